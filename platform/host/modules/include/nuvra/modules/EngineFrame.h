#pragma once
// One frame of the stand-in engine (nuvra/vorn_recording.h): the
// registered simulator updates the view, then every HUD renderer draws
// onto the canvas.
#include "nuvra/IVolantra.h"
#include "nuvra/vorn_recording.h"

namespace nuvra::modules {

struct EngineFrameResult {
    bool simulated = false; // a simulator was registered
    bool redraw = false;    // it asked the engine to draw the view again
};

inline EngineFrameResult runEngineFrame(nuvra::vorn::RecordingEngine& engine, nuvra::vorn::HUDCanvas& canvas,
                                        nuvra::Mat4d& view, double fieldOfView = 1.0)
{
    EngineFrameResult result;
    if (nuvra::IVolantra* simulator = engine.getSimulator()) {
        result.simulated = true;
        result.redraw = simulator->update(view);
    }
    engine.drawFrame(canvas, fieldOfView);
    return result;
}

} // namespace nuvra::modules
