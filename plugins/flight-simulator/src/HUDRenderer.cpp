// Drawing the head-up display over the view, step by step from the gate
// to the crash veil.
#include "volantra/HUDRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace nuvra::volantra {

namespace {

using nuvra::vorn::HUDCanvas;
using std::numbers::pi;

constexpr double FULL_CIRCLE_DEG = 360;
constexpr double RIGHT_ANGLE_DEG = 90;
constexpr double HALF_CIRCLE_DEG = 180;
constexpr int ALPHA_SHIFT = 24;
constexpr std::uint32_t RGB_MASK = 0x00FFFFFFu;
constexpr int FULL_ALPHA = 255;
constexpr double LABEL_ROUNDING = 0.01; // pitch labels
constexpr int PERCENT = 100;
constexpr int GENERAL_PRECISION = 6; // the "g" number format

// Replaces the top byte and keeps the other three, so 0xFF00FF00 with alpha 128 gives 0x8000FF00.
// The alpha must lie in 0 to 255 to fit that byte.
std::uint32_t withAlpha(std::uint32_t colour, int alpha)
{
    return (colour & RGB_MASK) | (std::uint32_t(alpha) << ALPHA_SHIFT);
}

// Trailing zeros are dropped, and large values switch to an exponent: 250 prints as "250" and
// 1234567 as "1.23457e+06".
QString generalNumber(double value) { return QString::asprintf("%.*g", GENERAL_PRECISION, value); }

// Calls tick(t, u, kind) for every tick of a scale showing `value` with
// half span `half`, step `step` and `divisions`, with the low end of the
// span at u0 and the high end at u1. At most hud::MAX_TICKS ticks; none
// when the reading is not finite.
template <class Tick>
void scaleTicks(double value, double half, double step, std::span<const int> divisions, double u0, double u1,
                Tick&& tick)
{
    const double lo = value - half, hi = value + half;
    // The first multiple of the step at or above the low end. For a value of 103, half span 20 and
    // step 10, lo is 83 and the ticks run from 90 to 120.
    const double first = std::ceil(lo / step) * step;
    // Negative when u1 is below u0, which makes the scale run the other way without any special
    // case.
    const double scale = (u1 - u0) / (hi - lo);
    if (!std::isfinite(first) || !std::isfinite(hi) || !std::isfinite(scale)) return;
    for (int i = 0; i < hud::MAX_TICKS; ++i) {
        // Computed from the index instead of by repeated addition, so rounding errors do not build
        // up along the scale.
        const double t = first + i * step;
        if (t > hi) break;
        tick(t, (t - lo) * scale + u0, tickKind(t, step, divisions));
    }
}

// The canvas with the frame's HUD colour.
struct Painter {
    // A reference, so a Painter must not outlive the canvas; drawHud makes one for each frame.
    HUDCanvas& canvas;
    std::uint32_t colour;

    void line(double x0, double y0, double x1, double y1) const
    {
        canvas.drawLine(x0, y0, colour, x1, y1, colour);
    }
    void text(double x, double y, const QString& s, int flags, float rotation = 0) const
    {
        canvas.drawText(x, y, colour, s, flags, rotation);
    }
    // An outlined triangle with its tip at (x, y) pointing along `angle`.
    void pointer(double x, double y, double angle, double side) const
    {
        // The back corners lie 30 degrees to either side of the direction opposite to `angle`,
        // both at distance `side` from the tip, so the triangle is equilateral. With angle 0 and
        // side 2 they are at about (-1.73, -1) and (-1.73, 1) from the tip.
        const double a1 = angle + pi + pi / 6, a2 = angle + pi - pi / 6;
        const double x1 = x + side * std::cos(a1), y1 = y + side * std::sin(a1);
        const double x2 = x + side * std::cos(a2), y2 = y + side * std::sin(a2);
        line(x, y, x1, y1);
        line(x, y, x2, y2);
        line(x2, y2, x1, y1);
    }
    void mark(const HudMark& m, double x, double y) const
    {
        // Adding the segment size before comparing skips an incomplete last segment and makes an
        // empty mark a no-op, without an unsigned subtraction that could wrap.
        for (std::size_t i = 0; i + MARK_SEGMENT_SIZE <= m.size(); i += MARK_SEGMENT_SIZE)
            line(x + m[i], y + m[i + 1], x + m[i + 2], y + m[i + 3]);
    }
    void verticalBar(const HudBarLayout& b, double value) const
    {
        // Keeps the pointer between the two ends. With ends at -0.8 and 0.8, a value of 0.25 puts
        // it at -0.4.
        value = std::clamp(value, 0.0, 1.0);
        line(b.at, b.end0, b.at, b.end1);
        line(b.at, b.end0, b.at + b.width, b.end0);
        line(b.at, b.end1, b.at + b.width, b.end1);
        // Pointing along -pi puts the body of the triangle on the side of larger x, where the end
        // marks also extend when the width is positive.
        pointer(b.at, b.end0 + (b.end1 - b.end0) * value, -pi, b.width);
    }
    void horizontalBar(const HudBarLayout& b, double value) const
    {
        value = std::clamp(value, 0.0, 1.0);
        line(b.end0, b.at, b.end1, b.at);
        line(b.end0, b.at, b.end0, b.at - b.width);
        line(b.end1, b.at, b.end1, b.at - b.width);
        pointer(b.end0 + (b.end1 - b.end0) * value, b.at, pi / 2, b.width);
    }
};

// h into (-pi, pi].
double reduceHorizontal(double h)
{
    // fmod keeps the sign of its first argument, so a negative result is lifted into [0, 2 pi)
    // before the upper half is folded down. For example, 3.5 becomes about -2.78.
    h = std::fmod(h, 2 * pi);
    if (h < 0) h += 2 * pi;
    if (h > pi) h -= 2 * pi;
    return h;
}

// phi into [-pi, pi].
double reduceRoll(double phi)
{
    // Adding pi first makes the wrap fall at half a turn instead of at zero; it is taken off again
    // below, where the clamp catches rounding at the ends.
    double r = std::fmod(phi + pi, 2 * pi);
    if (r < 0) r += 2 * pi;
    return std::clamp(r - pi, -pi, pi);
}

void drawControlIndicators(const Painter& p, const HUDLayout& l, const HudReadouts& r)
{
    p.verticalBar(l.throttle, r.power0);
    // Maps -1..1 onto 1..0, so the elevator's scale runs opposite to the aileron's and rudder's,
    // which map -1..1 onto 0..1. The throttle value is used as it is.
    p.verticalBar(l.elevator, 0.5 - 0.5 * r.controls[control::DE]);
    p.horizontalBar(l.aileron, (r.controls[control::DA] + 1) / 2);
    p.horizontalBar(l.rudder, (r.controls[control::DR] + 1) / 2);
}

void drawTape(const Painter& p, const HudTapeLayout& t, double reading, double lowerLimit)
{
    const int division[] = {t.smallInLarge};
    const int flags = int(t.valueTextFlags);
    // The factor converts the reading into the tape's displayed unit; the range, step, labels and
    // lower limit all use that unit too.
    scaleTicks(reading * t.factor, t.range / 2, t.dv, division, t.y0, t.y1,
               [&](double v, double y, int kind) {
                   if (v < lowerLimit) return;
                   if (kind == SMALL_TICK) {
                       p.line(t.x + t.smallX0, y, t.x + t.smallX1, y);
                       return;
                   }
                   p.text(t.x + t.valueX, y, generalNumber(v), flags);
                   p.line(t.x + t.largeX0, y, t.x + t.largeX1, y);
               });
    p.line(t.x, t.y0, t.x, t.y1);
    // The pointer stays at the middle of the tape while the ticks move past it, because scaleTicks
    // centres its span on the reading.
    p.pointer(t.x + t.pointerX, (t.y0 + t.y1) / 2, t.pointerAngle, t.pointerLength);
}

void drawClimbRate(const Painter& p, const HUDLayout& l, double climbRate)
{
    // Rounds to the nearest multiple of the rounding step: a rate of 3.27 with factor 1 and step
    // 0.5 gives floor(6.54 + 0.5) * 0.5 = 3.5.
    const double r =
        std::floor(climbRate * l.verticalSpeedFactor / l.verticalSpeedRound + 0.5) * l.verticalSpeedRound;
    p.text(l.verticalSpeedX, l.verticalSpeedY, generalNumber(r), int(l.verticalSpeedTextParams));
}

void drawFlightPathMarker(const Painter& p, const HUDLayout& l, const HudReadouts& r,
                          const nuvra::vorn::HUDDrawContext& context)
{
    // Written as a negated comparison so that a NaN airspeed also skips the marker.
    if (!(r.equivalentAirspeed >= l.velocityMinSpeed)) return;
    // The velocity's direction is projected onto the screen, with the edge of the field of view at
    // 1. For a 90 degree field and a 1600 by 800 viewport, t is 1 and a is 0.5, so a velocity of
    // (100, 10, 5) puts the mark at (0.1, -0.1).
    const double t = std::tan(context.fieldOfView / 2);
    const double a = t * context.viewportHeight / context.viewportWidth;
    const auto& [vx, vy, vz] = r.velocityBody;
    // With almost no forward speed, or backward motion, the division would blow up or mirror the
    // mark, so it goes to the centre instead.
    if (vx >= hud::TINY)
        p.mark(l.velocityMark, vy / (vx * t), -vz / (vx * a));
    else
        p.mark(l.velocityMark, 0, 0);
}

void drawHeadingScale(const Painter& p, const HUDLayout& l, double yaw)
{
    const int divisions[] = {l.compassSmallInLarge, l.compassLargeInHuge};
    // The product is taken in double so that two large counts cannot overflow an int. Multiplying
    // this step by both counts leads back to HUGE_HEADING_TICK, which is how tickKind finds the
    // huge ticks.
    const double step = hud::HUGE_HEADING_TICK / (double(l.compassSmallInLarge) * l.compassLargeInHuge);
    scaleTicks(yaw * RAD_TO_DEG, l.compassRange / 2, step, divisions, l.compassX0, l.compassX1,
               [&](double v, double x, int kind) {
                   p.line(x, l.compassY0[kind], x, l.compassY1[kind]);
                   // Near north, v can fall below 0 or go past 360, so headingLabel wraps it
                   // before choosing the text.
                   if (kind == HUGE_TICK) p.text(x, l.compassTextY, headingLabel(v), l.compassTextParams);
               });
}

void drawRollScale(const Painter& p, const HUDLayout& l, double phi)
{
    auto at = [&](double radius, double direction) {
        return std::array<double, 2>{l.rollScaleCenterX + radius * std::cos(direction),
                                     l.rollScaleCenterY + radius * std::sin(direction)};
    };
    // Zero degrees lies straight up when the roll is zero; adding phi turns the whole scale with
    // the roll, and `side` mirrors the angle.
    auto direction = [phi](double side, double degrees) { return side * degrees * pi / 180 + phi + pi / 2; };
    const double sides[] = {-1, 1};

    // The arc is drawn as straight pieces, so the tick angles are added as corners to make the
    // ticks meet the line exactly. Evenly spaced points fill in the rest: a half angle of 60 and 4
    // segments add 0, 15, 30, 45 and 60.
    std::vector<double> arc(l.rollScaleAngles[SMALL_TICK]);
    arc.insert(arc.end(), l.rollScaleAngles[LARGE_TICK].begin(), l.rollScaleAngles[LARGE_TICK].end());
    for (int i = 0; i <= l.rollScaleSegments; ++i)
        arc.push_back(i * l.rollScaleHalfAngle / l.rollScaleSegments);
    std::sort(arc.begin(), arc.end());
    // unique removes only neighbouring equals, hence the sort before it. A repeated angle would
    // otherwise give a piece of zero length.
    arc.erase(std::unique(arc.begin(), arc.end()), arc.end());
    for (double s : sides)
        for (std::size_t j = 1; j < arc.size(); ++j) {
            const auto a = at(l.rollScaleR, direction(s, arc[j]));
            const auto b = at(l.rollScaleR, direction(s, arc[j - 1]));
            p.line(a[0], a[1], b[0], b[1]);
        }

    for (int kind : {SMALL_TICK, LARGE_TICK})
        for (double s : sides)
            for (double d : l.rollScaleAngles[kind]) {
                const auto a = at(l.rollScaleR + l.rollScaleR0[kind], direction(s, d));
                const auto b = at(l.rollScaleR + l.rollScaleR1[kind], direction(s, d));
                p.line(a[0], a[1], b[0], b[1]);
            }

    // This pointer turns with the roll and points inward at the centre. The one after it stays
    // fixed and points straight up, so the two line up when the roll is zero.
    const auto tip = at(l.rollScaleR + l.rollScalePointerR, phi + pi / 2);
    p.pointer(tip[0], tip[1], phi - pi / 2, l.rollScalePointerL);
    p.pointer(l.rollScaleCenterX, l.rollScaleCenterY + l.rollScaleR - l.rollScalePointerR, pi / 2,
              l.rollScalePointerL);
}

void drawSideslip(const Painter& p, const HUDLayout& l, const Vector3& f)
{
    // The middle of the scale is the fallback when f[2] is too close to zero to divide by.
    double x = (l.skidIndicatorX0 + l.skidIndicatorX1) / 2;
    if (std::abs(f[2]) > hud::TINY) {
        // With limits -0.2 and 0.2, and ends -0.1 and 0.1, an f[1] of 1 over an f[2] of 10 gives c
        // = 0.1, three quarters of the way along, so x is 0.05.
        const double c = std::clamp(f[1] / f[2], l.skidIndicatorMin, l.skidIndicatorMax);
        x = (c - l.skidIndicatorMin) / (l.skidIndicatorMax - l.skidIndicatorMin) *
                (l.skidIndicatorX1 - l.skidIndicatorX0) +
            l.skidIndicatorX0;
    }
    p.mark(l.skidIndicatorMark, x, l.skidIndicatorY);
}

void drawPitchLadder(const Painter& p, const HUDLayout& l, double pitch, double phi,
                     const nuvra::Mat4d& offset, const nuvra::vorn::HUDDrawContext& context,
                     int viewportWidth)
{
    nuvra::Mat4d ladder;
    ladder.buildRotation(0, 0, 1, -phi);
    ladder.mul(ladder, offset);
    p.canvas.setTransform(ladder);

    const double width = viewportWidth;
    const int division[] = {l.pitchLadderSmallInLarge};
    const float rotation = float(phi * 180 / pi);
    // The half span follows the field of view: ends at -1 and 1 give 2 * fieldOfView / 4, half the
    // field of view, so the rungs keep step with the scene. Pitch and step are both in radians
    // here.
    scaleTicks(pitch, std::abs(l.pitchLadderY1 - l.pitchLadderY0) * context.fieldOfView / 4,
               l.pitchLadderDV * pi / 180, division, l.pitchLadderY0, l.pitchLadderY1,
               [&](double v, double y, int kind) {
                   const HudMark& g = kind == SMALL_TICK ? l.pitchLadderSmallMark : l.pitchLadderLargeMark;
                   p.mark(g, 0, y);
                   if (g.size() < MARK_SEGMENT_SIZE) return; // a layout that was never read
                   const QString label = QString::number(pitchLabel(v));
                   const double labelY = float(y + g[1]);
                   // The left label is moved out by its length, since longer text needs more room:
                   // "-10" with a letter offset of 8 in an 800 wide viewport moves by 3 * 8 / 800
                   // = 0.03.
                   p.text(g[0] - l.pitchLadderXOffset - label.size() * l.pitchLadderLetterOffset / width,
                          labelY, label, hud::PITCH_LABEL_PLACEMENT, rotation);
                   p.text(g[2] + l.pitchLadderXOffset, labelY, label, hud::PITCH_LABEL_PLACEMENT, rotation);
               });
    // Puts back the transform without the roll, which the status texts drawn next rely on.
    p.canvas.setTransform(offset);
}

void drawStatusTexts(const Painter& p, const HUDLayout& l, const HudReadouts& r)
{
    if (r.controls[control::DG] > hud::TINY) p.text(l.gearX, l.gearY, l.gearText, l.gearTextParams);
    const double flaps = r.controls[control::DF];
    if (flaps > hud::TINY) {
        // Capped at 100 and rounded to the nearest percent, so 0.333 shows as 33.
        const int percent = int(std::min(flaps, 1.0) * PERCENT + 0.5);
        p.text(l.flapsX, l.flapsY, l.flapsText + QStringLiteral(" %1%").arg(percent), l.flapsTextParams);
    }
    // Drawn straight on the canvas because it uses its own colour; the Painter would apply the HUD
    // colour with its view fade.
    if (r.stalled && r.equivalentAirspeed >= l.stallMinSpeed)
        p.canvas.drawText(l.stallX, l.stallY, l.stallColor, l.stallText, l.stallTextParams, 0);
}

void drawCrashVeil(HUDCanvas& canvas, double fade)
{
    // The view offset must be dropped first, so that the two triangles cover the full square from
    // -1 to 1 wherever the pilot looks.
    canvas.resetTransform();
    const std::uint32_t c = withAlpha(0, int(fade * FULL_ALPHA));
    canvas.drawTriangle(-1, -1, c, -1, 1, c, 1, 1, c);
    canvas.drawTriangle(1, 1, c, 1, -1, c, -1, -1, c);
}

} // namespace

// Counts how many successive division levels t is a multiple of. With step 10 and divisions 5 and
// 2, t = 50 passes the level of 50 but not that of 100, so the kind is 1; zero passes every level.
int tickKind(double t, double step, std::span<const int> divisions)
{
    int kind = 0;
    double s = step;
    for (int d : divisions) {
        s *= d;
        const double q = std::abs(t) / s;
        // Compares with the nearest whole number within a tolerance, as t carries rounding errors.
        // A coarser level is not tried once a finer one fails.
        if (std::abs(q - std::floor(q + 0.5)) > hud::TINY) break;
        ++kind;
    }
    return kind;
}

QString headingLabel(double degrees)
{
    double v = degrees - FULL_CIRCLE_DEG * std::floor(degrees / FULL_CIRCLE_DEG);
    v = std::clamp(v, 0.0, FULL_CIRCLE_DEG);
    // Rounding to a whole degree comes before taking the tens, so 89.9999 becomes 90 and shows "E"
    // instead of 8.
    const int n = int(std::floor(v + 0.5) * 0.1);
    switch (n) {
    case 0: return QStringLiteral("N");
    case 9: return QStringLiteral("E");
    case 18: return QStringLiteral("S");
    case 27: return QStringLiteral("W");
    default: return QString::number(n);
    }
}

int pitchLabel(double pitch)
{
    const double degrees = pitch * RAD_TO_DEG;
    // The small nudge away from zero stops truncation from losing a degree: 9.9999 becomes 10.0099
    // and then 10.
    int n = int(pitch > 0 ? degrees + LABEL_ROUNDING : degrees - LABEL_ROUNDING);
    // Past the vertical the label counts back down, so 100 shows as 80 and -100 as -80.
    if (n > RIGHT_ANGLE_DEG) n = int(HALF_CIRCLE_DEG) - n;
    if (n < -RIGHT_ANGLE_DEG) n = -int(HALF_CIRCLE_DEG) - n;
    return n;
}

void drawHud(const HUDLayout& l, const HudFrame& frame, const nuvra::vorn::HUDDrawContext& context)
{
    if (!frame.visible || !context.canvas) return;
    HUDCanvas& canvas = *context.canvas;
    const HudReadouts& r = frame.readouts;

    // View offset and fade.
    const double v = r.verticalView, h = reduceHorizontal(r.horizontalView);
    // Fades the HUD with the square of the view's distance from straight ahead; h is reduced first
    // so that a full turn of the head counts as no turn.
    const double k = std::clamp(1 - hud::FADE_RATE * (v * v + h * h), 0.0, 1.0);
    const int alpha = int(k * int(l.hudColor >> ALPHA_SHIFT));
    const Painter p{canvas, withAlpha(l.hudColor, alpha)};
    nuvra::Mat4d offset;
    // The offset is opposite to the view's movement, so the instruments stay in place ahead of the
    // aircraft as the pilot looks around.
    offset(3, 0) = -h;
    offset(3, 1) = -v;
    canvas.setTransform(offset);

    if (frame.showControls) drawControlIndicators(p, l, r);
    if (frame.hudEnabled) {
        canvas.setLineStyle(l.hudLineWidth, l.hudLineSmooth);
        drawTape(p, l.airSpeed, r.equivalentAirspeed, hud::SPEED_TAPE_FLOOR);
        drawTape(p, l.altitude, r.altitude, std::numeric_limits<double>::lowest());
        drawClimbRate(p, l, r.climbRate);
        drawFlightPathMarker(p, l, r, context);
        drawHeadingScale(p, l, r.yaw);
        const double phi = reduceRoll(r.roll);
        drawRollScale(p, l, phi);
        drawSideslip(p, l, r.acceleration);
        p.mark(l.planeMark, 0, 0);
        // The frame's own width is preferred for spacing the labels, with the context's width used
        // when the frame has none.
        drawPitchLadder(p, l, r.pitch, phi, offset, context,
                        frame.viewportWidth > 0 ? frame.viewportWidth : context.viewportWidth);
        drawStatusTexts(p, l, r);
    }
    // Drawn last so that it covers the instruments, and it does not depend on the HUD or the
    // control indicators being switched on.
    if (r.crashFade > 0) drawCrashVeil(canvas, r.crashFade);
}

void HUDRenderer::draw(nuvra::vorn::HUDDrawContext& context)
{
    // Without a source there are no readouts, so nothing is drawn.
    if (source) drawHud(layout, source->hudFrame(), context);
}

// The qualified name is needed because this member hides the free function of the same name.
void HUDRenderer::readLayout(const cpl::util::registry& reg) { nuvra::volantra::readLayout(reg, layout); }

} // namespace nuvra::volantra
