#pragma once
// What the head-up display reads of the simulator for one frame, and the
// interface through which it asks for it.

#include "volantra/AerodynamicModel.h"
#include "volantra/Vector.h"

namespace nuvra::volantra {

// Readings of the flight model and the simulator.
struct HudReadouts {
    static constexpr double STALL_THRESHOLD = 1e-5;

    Controls controls{}; // DA, DE, DR, DE_T, DF, DG
    double power0 = 0;   // engine 0, 0 when not above 0
    double equivalentAirspeed = 0;
    double altitude = 0; // above the planet sphere
    double yaw = 0, pitch = 0, roll = 0;
    Vector3 velocityBody{};
    Vector3 acceleration{}; // force over mass
    double climbRate = 0;
    bool stalled = false;
    double crashFade = 0;
    double verticalView = 0; // the integrator's view angles
    double horizontalView = 0;
};

struct HudFrame {
    bool visible = false;      // flying, entered, and one of the switches on
    bool hudEnabled = false;   // the HUD switch
    bool showControls = false; // the controls-indication switch
    int viewportWidth = 0;     // pixels, as the simulator's view query gives it; 0 when unknown
    HudReadouts readouts;
};

class HudSource {
public:
    virtual ~HudSource() = default;
    virtual HudFrame hudFrame() = 0;
};

} // namespace nuvra::volantra
