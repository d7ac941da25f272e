#pragma once
// The head-up display: the engine calls draw whenever it draws the view;
// draw paints tapes, scales, marks, status texts, control indicators and
// the crash veil from the layout and the simulator's readings of the
// moment, through the engine's canvas. No state survives a frame.

#include <span>

#include "nuvra/vorn.h"
#include "volantra/HUDLayout.h"
#include "volantra/HudFrame.h"

namespace nuvra::volantra {

// Settings of the drawing that are not the layout's.
namespace hud {
constexpr double FADE_RATE = 30;           // per squared radian of view turn
constexpr double TINY = 1e-5;              // thresholds of the readings
constexpr double SPEED_TAPE_FLOOR = -0.01; // no speed tick below it
constexpr int PITCH_LABEL_PLACEMENT = 18;  // right and center
constexpr double HUGE_HEADING_TICK = 30;   // degrees between huge heading ticks
constexpr int MAX_TICKS = 4096;            // per scale and frame
} // namespace hud

// The kind of the tick at t on a scale with step D: 0 plus one for every
// division (in order) that t is a whole multiple of, stopping at the first
// that it is not.
int tickKind(double t, double step, std::span<const int> divisions);
// The heading scale's label of a huge tick at `degrees`: N, E, S, W or the
// tens of degrees.
QString headingLabel(double degrees);
// The pitch ladder's label number of a rung at `pitch` radians.
int pitchLabel(double pitch);

// Draws one frame of the HUD as `draw` does, from values.
void drawHud(const HUDLayout& layout, const HudFrame& frame, const nuvra::vorn::HUDDrawContext& context);

class HUDRenderer : public nuvra::vorn::IHUDRenderer {
public:
    // The source is not owned; null draws nothing.
    explicit HUDRenderer(HudSource* source = nullptr) : source(source) {}

    void draw(nuvra::vorn::HUDDrawContext& context) override;
    // Reads the layout from a parsed HUD layout file (readLayout).
    void readLayout(const cpl::util::registry& reg);

    void setSource(HudSource* s) { source = s; }
    const HUDLayout& getLayout() const { return layout; }

private:
    HUDLayout layout;
    HudSource* source;
};

} // namespace nuvra::volantra
