// Reading the HUD layout file, key by key in the file format's order.
#include "volantra/HUDLayout.h"

#include <climits>
#include <stdexcept>

#include "cpl/util/registry.h"

namespace nuvra::volantra {

namespace {

using cpl::util::registry;

// ORed onto every colour read from the file, so a value without an alpha part is still fully
// opaque: 0x0000FF00 becomes 0xFF00FF00.
constexpr std::uint32_t OPAQUE_ALPHA = 0xFF000000u;

struct PlacementWord {
    const char* word;
    int bit;
};
// Words are matched exactly, including case, and each adds its own bit to the result of
// readTextPlacement.
constexpr PlacementWord PLACEMENT_WORDS[] = {
    {"left", placement::LEFT},     {"right", placement::RIGHT},   {"top", placement::TOP},
    {"bottom", placement::BOTTOM}, {"center", placement::CENTER}, {"middle", placement::MIDDLE},
};

// Since this always throws, callers can go straight on after the check without a return. The key's
// description comes first in the message, so the user can find the bad entry.
[[noreturn]] void refuse(const registry& reg, const std::string& key, const std::string& what)
{
    throw std::runtime_error(reg.key_description(key) + ": " + what);
}

int readInteger(const registry& reg, const std::string& key)
{
    return reg.get_integer(key, INT_MIN, INT_MAX);
}

// A division of a scale: a whole number of steps, at least one.
int readDivision(const registry& reg, const std::string& key) { return reg.get_integer(key, 1, INT_MAX); }

std::uint32_t readColour(const registry& reg, const std::string& key)
{
    // The number arrives as a signed int and is cast to unsigned before the OR, so -1 becomes
    // 0xFFFFFFFF and 0x102030 becomes 0xFF102030.
    return std::uint32_t(readInteger(reg, key)) | OPAQUE_ALPHA;
}

// Bytes taken as Latin-1 characters.
QString readText(const registry& reg, const std::string& key)
{
    // The size is passed along with the data, so a zero byte inside the string does not cut the
    // text short.
    const std::string text = reg.get_string(key);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// A mark that drawing reads the first segment of.
HudMark readMarkWithSegment(const registry& reg, const std::string& key)
{
    // readMark first drops an incomplete last segment, so a list of three numbers comes back empty
    // and is refused here, while six numbers give one usable segment.
    HudMark mark = readMark(reg, key);
    if (mark.empty()) refuse(reg, key, "should hold at least one segment (4 numbers)");
    return mark;
}

void readTape(const registry& reg, const std::string& prefix, HudTapeLayout& t)
{
    // Joins the tape's prefix to the field's name, so "AirSpeed" and "Y0" give the key
    // "AirSpeedY0". One function thus serves both tapes, whose keys must follow the same pattern.
    auto key = [&prefix](const char* name) { return prefix + name; };
    t.x = reg.get_number(key("X"));
    t.factor = reg.get_number(key("Factor"));
    t.y0 = reg.get_number(key("Y0"));
    t.y1 = reg.get_number(key("Y1"));
    // Range and DV go through get_positive because scaleTicks divides by the span of the scale and
    // by the step between ticks.
    t.range = reg.get_positive(key("Range"));
    t.dv = reg.get_positive(key("DV"));
    // tickKind multiplies the step by this count and then divides by the product, so zero is not
    // allowed. With 1, every tick counts as large.
    t.smallInLarge = readDivision(reg, key("SmallInLarge"));
    t.largeX0 = reg.get_number(key("LargeX0"));
    t.largeX1 = reg.get_number(key("LargeX1"));
    t.smallX0 = reg.get_number(key("SmallX0"));
    t.smallX1 = reg.get_number(key("SmallX1"));
    t.valueX = reg.get_number(key("ValueX"));
    t.valueTextFlags = readTextPlacement(reg, key("ValueTextFlags"));
    t.pointerX = reg.get_number(key("PointerX"));
    t.pointerAngle = reg.get_number(key("PointerAngle"));
    t.pointerLength = reg.get_number(key("PointerLength"));
}

void readVerticalSpeed(const registry& reg, HUDLayout& l)
{
    l.verticalSpeedFactor = reg.get_number("VerticalSpeedFactor");
    l.verticalSpeedRound = reg.get_number("VerticalSpeedRound");
    l.verticalSpeedX = reg.get_number("VerticalSpeedX");
    l.verticalSpeedY = reg.get_number("VerticalSpeedY");
    l.verticalSpeedTextParams = readTextPlacement(reg, "VerticalSpeedTextParams");
    // An empty mark is accepted here, unlike in the pitch ladder: Painter::mark only loops over
    // the segments, so it simply draws nothing.
    l.velocityMark = readMark(reg, "VelocityMark");
    l.velocityMinSpeed = reg.get_number("VelocityMinSpeed");
}

void readCompass(const registry& reg, HUDLayout& l)
{
    // drawHeadingScale divides HUGE_HEADING_TICK by the product of these two counts to get its
    // step. Counts of 2 and 3 make each step a sixth of a huge tick.
    l.compassSmallInLarge = readDivision(reg, "CompassSmallInLarge");
    l.compassLargeInHuge = readDivision(reg, "CompassLargeInHuge");
    l.compassTextParams = readTextPlacement(reg, "CompassTextParams");
    // The tick kind is the array index, so drawHeadingScale can use the number from tickKind
    // directly to pick the two ends of a tick.
    l.compassY0[SMALL_TICK] = reg.get_number("CompassSmallY0");
    l.compassY1[SMALL_TICK] = reg.get_number("CompassSmallY1");
    l.compassY0[LARGE_TICK] = reg.get_number("CompassLargeY0");
    l.compassY1[LARGE_TICK] = reg.get_number("CompassLargeY1");
    l.compassY0[HUGE_TICK] = reg.get_number("CompassHugeY0");
    l.compassY1[HUGE_TICK] = reg.get_number("CompassHugeY1");
    l.compassTextY = reg.get_number("CompassTextY");
    l.compassRange = reg.get_positive("CompassRange");
    l.compassX0 = reg.get_number("CompassX0");
    l.compassX1 = reg.get_number("CompassX1");
}

void readRollScale(const registry& reg, HUDLayout& l)
{
    // The angles are in degrees on one side of the centre; drawing mirrors them to the other side.
    // Either list may be empty, which just leaves out those ticks.
    l.rollScaleAngles[SMALL_TICK] = reg.get_numbers("RollScaleSmall");
    l.rollScaleAngles[LARGE_TICK] = reg.get_numbers("RollScaleLarge");
    l.rollScaleR0[SMALL_TICK] = reg.get_number("RollScaleSmallR0");
    l.rollScaleR1[SMALL_TICK] = reg.get_number("RollScaleSmallR1");
    l.rollScaleR0[LARGE_TICK] = reg.get_number("RollScaleLargeR0");
    l.rollScaleR1[LARGE_TICK] = reg.get_number("RollScaleLargeR1");
    l.rollScaleHalfAngle = reg.get_number("RollScaleHalfAngle");
    l.rollScaleR = reg.get_number("RollScaleR");
    // Read as a double, so a fraction is accepted and later cut off. That is why the limit below
    // is the maximum plus one: the maximum plus 0.5 still passes and truncates to the maximum.
    const double segments = reg.get_number("RollScaleSegments");
    // Compared before the conversion, so that every value stays in range.
    if (segments >= MAX_ROLL_SCALE_SEGMENTS + 1)
        refuse(reg, "RollScaleSegments", "should be at most " + std::to_string(MAX_ROLL_SCALE_SEGMENTS));
    // A count that is too small is raised to the minimum instead of being refused, while one that
    // is too large is an error.
    l.rollScaleSegments = segments >= MIN_ROLL_SCALE_SEGMENTS ? int(segments) : MIN_ROLL_SCALE_SEGMENTS;
    l.rollScaleCenterX = reg.get_number("RollScaleCenterX");
    l.rollScaleCenterY = reg.get_number("RollScaleCenterY");
    l.rollScalePointerR = reg.get_number("RollScalePointerR");
    l.rollScalePointerL = reg.get_number("RollScalePointerL");
    l.rollScaleTextR = reg.get_number("RollScaleTextR");
    l.rollScaleTextParams = readTextPlacement(reg, "RollScaleTextParams");
}

void readSkidAndPlane(const registry& reg, HUDLayout& l)
{
    l.skidIndicatorMark = readMark(reg, "SkidIndicatorMark");
    l.skidIndicatorY = reg.get_number("SkidIndicatorY");
    l.skidIndicatorX0 = reg.get_number("SkidIndicatorX0");
    l.skidIndicatorX1 = reg.get_number("SkidIndicatorX1");
    // These bound the ratio of two acceleration components in drawSideslip; the minimum maps to
    // SkidIndicatorX0 and the maximum to SkidIndicatorX1.
    l.skidIndicatorMin = reg.get_number("SkidIndicatorMin");
    l.skidIndicatorMax = reg.get_number("SkidIndicatorMax");
    l.planeMark = readMark(reg, "PlaneMark");
}

void readPitchLadder(const registry& reg, HUDLayout& l)
{
    // Given in degrees; drawPitchLadder converts it to radians to match the pitch.
    l.pitchLadderDV = reg.get_positive("PitchLadderDV");
    l.pitchLadderSmallInLarge = readDivision(reg, "PitchLadderSmallInLarge");
    l.pitchLadderSmallMark = readMarkWithSegment(reg, "PitchLadderSmallMark");
    l.pitchLadderLargeMark = readMarkWithSegment(reg, "PitchLadderLargeMark");
    l.pitchLadderY0 = reg.get_number("PitchLadderY0");
    l.pitchLadderY1 = reg.get_number("PitchLadderY1");
    // The ladder's visible span is derived from the distance between the two ends, and scaleTicks
    // divides by it, so equal ends are refused. Y1 may lie below Y0, which reverses the scale's
    // direction.
    if (l.pitchLadderY1 == l.pitchLadderY0) refuse(reg, "PitchLadderY1", "should differ from PitchLadderY0");
    l.pitchLadderXOffset = reg.get_number("PitchLadderXOffset");
    l.pitchLadderLetterOffset = reg.get_number("PitchLadderLetterOffset");
}

void readStatusTexts(const registry& reg, HUDLayout& l)
{
    l.hudColor = readColour(reg, "HUDColor");
    l.stallColor = readColour(reg, "StallColor");
    l.gearText = readText(reg, "GearText");
    l.flapsText = readText(reg, "FlapsText");
    l.stallText = readText(reg, "StallText");
    l.gearX = reg.get_number("GearX");
    l.gearY = reg.get_number("GearY");
    l.flapsX = reg.get_number("FlapsX");
    l.flapsY = reg.get_number("FlapsY");
    l.stallX = reg.get_number("StallX");
    l.stallY = reg.get_number("StallY");
    l.stallMinSpeed = reg.get_number("StallMinSpeed");
    l.gearTextParams = readTextPlacement(reg, "GearTextParams");
    l.flapsTextParams = readTextPlacement(reg, "FlapsTextParams");
    l.stallTextParams = readTextPlacement(reg, "StallTextParams");
    l.hudLineSmooth = reg.get_bool("HUDLineSmooth");
    l.hudLineWidth = reg.get_number("HUDLineWidth");
}

void readBar(const registry& reg, const std::string& prefix, const char* at, const char* end0,
             const char* end1, HudBarLayout& bar)
{
    // The names are passed in because the axes swap: upright bars have a fixed X and ends Y0 and
    // Y1, while level bars have a fixed Y and ends X0 and X1.
    bar.at = reg.get_number(prefix + at);
    bar.end0 = reg.get_number(prefix + end0);
    bar.end1 = reg.get_number(prefix + end1);
    bar.width = reg.get_number(prefix + "Width");
}

} // namespace

// The bits are ORed together, so order and repetition do not matter: "left" with "top" gives LEFT
// | TOP. An empty list gives 0.
int readTextPlacement(const registry& reg, const std::string& key)
{
    int bits = 0;
    for (const std::string& word : reg.get_strings(key))
        for (const PlacementWord& p : PLACEMENT_WORDS)
            if (word == p.word) bits |= p.bit;
    return bits;
}

HudMark readMark(const registry& reg, const std::string& key)
{
    HudMark mark = reg.get_numbers(key);
    // Cuts the list to a multiple of the segment size, so drawing can take whole segments. With
    // four numbers to a segment, ten numbers become eight, or two lines.
    mark.resize(mark.size() - mark.size() % MARK_SEGMENT_SIZE);
    return mark;
}

// Fills the layout in place, without a temporary copy: if a read throws, the fields before it hold
// new values and the rest keep their old ones.
void readLayout(const registry& reg, HUDLayout& layout)
{
    readTape(reg, "AirSpeed", layout.airSpeed);
    readTape(reg, "Altitude", layout.altitude);
    readVerticalSpeed(reg, layout);
    readCompass(reg, layout);
    readRollScale(reg, layout);
    readSkidAndPlane(reg, layout);
    readPitchLadder(reg, layout);
    readStatusTexts(reg, layout);
    readBar(reg, "ThrottleIndicator", "X", "Y0", "Y1", layout.throttle);
    readBar(reg, "ElevatorIndicator", "X", "Y0", "Y1", layout.elevator);
    readBar(reg, "AileronIndicator", "Y", "X0", "X1", layout.aileron);
    readBar(reg, "RudderIndicator", "Y", "X0", "X1", layout.rudder);
}

} // namespace nuvra::volantra
