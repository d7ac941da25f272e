#pragma once
// The head-up display's layout: every position, size, scale, text, colour
// and symbol of the display, read from the aircraft's HUD layout file.
// Positions and lengths are HUD coordinates (x and y from -1 to +1 across
// the viewport, y up).

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nuvra/vorn.h"

namespace cpl::util {
class registry;
}

namespace nuvra::volantra {

// Line segments (x0, y0, x1, y1) relative to where the mark is drawn; the
// length is always a multiple of four.
using HudMark = std::vector<double>;
constexpr std::size_t MARK_SEGMENT_SIZE = 4;

// Tick kinds of the scales, the index of the per-kind layout arrays.
enum HudTickKind { SMALL_TICK = 0, LARGE_TICK = 1, HUGE_TICK = 2 };

// Bits of the text placement words.
namespace placement = nuvra::vorn::text_placement;

// The speed or altitude tape ("AirSpeed..." or "Altitude..." keys).
struct HudTapeLayout {
    double x = 0;
    double factor = 0; // displayed units per reading unit
    double range = 0;  // displayed units between y0 and y1
    double dv = 0;     // displayed units between two small ticks
    int smallInLarge = 0;
    double y0 = 0, y1 = 0;
    double largeX0 = 0, largeX1 = 0; // offsets from x
    double smallX0 = 0, smallX1 = 0;
    double valueX = 0;
    double valueTextFlags = 0; // placement bits, truncated when drawn
    double pointerX = 0;
    double pointerAngle = 0; // radians
    double pointerLength = 0;
};

// A control indicator: a bar at `at` (x for vertical bars, y for
// horizontal ones) from `end0` to `end1`, with ticks and pointer of `width`.
struct HudBarLayout {
    double at = 0, end0 = 0, end1 = 0, width = 0;
};

struct HUDLayout {
    HudTapeLayout airSpeed;
    HudTapeLayout altitude;

    // Climb-rate readout.
    double verticalSpeedX = 0, verticalSpeedY = 0;
    double verticalSpeedTextParams = 0;
    double verticalSpeedFactor = 0, verticalSpeedRound = 0;

    // Flight-path marker.
    HudMark velocityMark;
    double velocityMinSpeed = 0; // metres per second

    // Heading scale; the per-kind arrays are indexed by HudTickKind.
    int compassSmallInLarge = 0, compassLargeInHuge = 0;
    int compassTextParams = 0;
    std::array<double, 3> compassY0{}, compassY1{};
    double compassTextY = 0, compassRange = 0, compassX0 = 0, compassX1 = 0;

    // Roll scale (angles in degrees); lists and offsets indexed by small, large.
    std::array<std::vector<double>, 2> rollScaleAngles;
    std::array<double, 2> rollScaleR0{}, rollScaleR1{};
    double rollScaleHalfAngle = 0, rollScaleR = 0, rollScaleCenterX = 0, rollScaleCenterY = 0;
    double rollScaleTextR = 0, rollScalePointerR = 0, rollScalePointerL = 0;
    int rollScaleSegments = 0;
    int rollScaleTextParams = 0;

    // Sideslip indicator.
    double skidIndicatorX0 = 0, skidIndicatorX1 = 0, skidIndicatorMin = 0, skidIndicatorMax = 0;
    double skidIndicatorY = 0;
    HudMark skidIndicatorMark;

    HudMark planeMark;

    // Pitch ladder.
    double pitchLadderDV = 0; // degrees
    int pitchLadderSmallInLarge = 0;
    HudMark pitchLadderSmallMark, pitchLadderLargeMark;
    double pitchLadderY0 = 0, pitchLadderY1 = 0, pitchLadderXOffset = 0, pitchLadderLetterOffset = 0;

    // Colours, status texts and lines.
    std::uint32_t hudColor = 0;
    QString gearText, flapsText, stallText;
    std::uint32_t stallColor = 0;
    double stallMinSpeed = 0; // metres per second
    double gearX = 0, gearY = 0, flapsX = 0, flapsY = 0, stallX = 0, stallY = 0;
    int gearTextParams = 0, flapsTextParams = 0, stallTextParams = 0;
    bool hudLineSmooth = false;
    double hudLineWidth = 0;

    // Control indicators.
    HudBarLayout throttle, elevator, aileron, rudder;
};

// Roll-scale segment count below which the arc is not cut more coarsely.
constexpr int MIN_ROLL_SCALE_SEGMENTS = 5;
// More segments per side are refused: the arc is drawn every frame.
constexpr int MAX_ROLL_SCALE_SEGMENTS = 1000;

// Reads every key of a HUD layout file into `layout`, in the file's key
// order; a field keeps its value until its key was read. Errors of the
// store's typed access pass out, and so do values that drawing cannot use
// (tick steps, divisions and spans not above 0, equal pitch-ladder ends, a
// pitch-ladder mark without a segment, more than
// MAX_ROLL_SCALE_SEGMENTS roll-scale segments).
void readLayout(const cpl::util::registry& reg, HUDLayout& layout);
// The placement bits of the words of a list.
int readTextPlacement(const cpl::util::registry& reg, const std::string& key);
// The list of numbers cut to whole segments.
HudMark readMark(const cpl::util::registry& reg, const std::string& key);

} // namespace nuvra::volantra
