/*
 * Holds the per-frame arithmetic of the view and controls as functions without stored state. One
 * group compares two view snapshots to decide whether anything visible has changed, another builds
 * view matrices and reads a position back from one, and the rest limit eye height, angles,
 * controls, power and catch-up steps. View translations are in planet radii, while eye positions
 * and heights are in the same unit as the radius passed in.
 */
#include "volantra/FrameRules.h"

#include <algorithm>
#include <cmath>

namespace nuvra::volantra {

namespace {

bool differs(double a, double b, double threshold) { return std::fabs(a - b) > threshold; }

double rotationChangeSquared(const nuvra::Mat4d& a, const nuvra::Mat4d& b)
{
    double sum = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) sum += (a.m[r][c] - b.m[r][c]) * (a.m[r][c] - b.m[r][c]);
    return sum;
}

double translationChangeSquared(const nuvra::Mat4d& a, const nuvra::Mat4d& b)
{
    double sum = 0;
    // The translation is in row 3, where buildViewMatrix puts it.
    for (int c = 0; c < 3; ++c) sum += (a.m[3][c] - b.m[3][c]) * (a.m[3][c] - b.m[3][c]);
    return sum;
}

bool controlIndicatorsChanged(const ViewSnapshot& next, const ViewSnapshot& last)
{
    if (next.controlsOn != last.controlsOn) return true;
    // With the indicators off in both snapshots, their readings can't affect the picture.
    if (!next.controlsOn) return false;
    // Relies on the enumerators from Power0 to AileronDA being consecutive.
    for (int i = ViewSnapshot::Power0; i <= ViewSnapshot::AileronDA; ++i)
        if (differs(next.readings[i], last.readings[i], change::CONTROL_READING)) return true;
    return false;
}

bool hudChanged(const ViewSnapshot& next, const ViewSnapshot& last)
{
    if (next.hudOn != last.hudOn) return true;
    if (!next.hudOn) return false;
    const auto& n = next.readings;
    const auto& l = last.readings;
    return differs(n[ViewSnapshot::FlapsDF], l[ViewSnapshot::FlapsDF], change::FLAPS_READING) ||
           differs(n[ViewSnapshot::GearDG], l[ViewSnapshot::GearDG], change::GEAR_READING) ||
           differs(n[ViewSnapshot::EquivalentAirspeed], l[ViewSnapshot::EquivalentAirspeed],
                   change::AIRSPEED_READING);
}

} // namespace

bool viewChanged(const ViewSnapshot& next, const ViewSnapshot& last, double planetRadius)
{
    if (differs(next.crashFade, last.crashFade, change::CRASH_FADE)) return true;
    if (controlIndicatorsChanged(next, last)) return true;
    if (hudChanged(next, last)) return true;
    if (rotationChangeSquared(next.view, last.view) > change::ROTATION_SQUARED) return true;
    // The threshold is converted to planet radii to match the matrices, and squared below to avoid
    // a square root.
    const double step = change::TRANSLATION_METRES / planetRadius;
    return translationChangeSquared(next.view, last.view) > step * step;
}

nuvra::Mat4d fixedViewMatrix()
{
    nuvra::Mat4d m;
    m.inline_set(-1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, -1.01, 0, 1);
    return m;
}

nuvra::Mat4d buildViewMatrix(const Vector3& eye, const Matrix3& orientation, double planetRadius)
{
    const auto R = [&orientation](int i, int j) { return orientation[std::size_t(3 * i + j)]; };
    const Vector3 t = scale(mul(orientation, eye), 1 / planetRadius);
    nuvra::Mat4d m;
    // View x is the vehicle's y axis, view y its negated z and view z its negated x. The rows
    // stand for the negated y, the z and the negated x of the planet axes. sixDofFromCamera
    // depends on this layout.
    m.inline_set(-R(1, 1), R(2, 1), R(0, 1), 0,  //
                 R(1, 2), -R(2, 2), -R(0, 2), 0, //
                 -R(1, 0), R(2, 0), R(0, 0), 0,  //
                 -t[1], t[2], t[0], 1);
    return m;
}

nuvra::Mat4d viewAngleRotation(double horizontal, double vertical)
{
    const double ch = std::cos(horizontal), sh = std::sin(horizontal);
    const double cv = std::cos(vertical), sv = std::sin(vertical);
    nuvra::Mat4d ry, rx, r;
    ry.inline_set(ch, 0, -sh, 0, 0, 1, 0, 0, sh, 0, ch, 0, 0, 0, 0, 1);
    rx.inline_set(1, 0, 0, 0, 0, cv, -sv, 0, 0, sv, cv, 0, 0, 0, 0, 1);
    return r.mul(ry, rx);
}

Vector3 eyeAboveTerrain(const Vector3& eye, double terrainHeight, double planetRadius)
{
    const double lowest = terrainHeight + planetRadius + MIN_EYE_HEIGHT;
    const double length = norm(eye);
    // The negated test also returns a NaN eye unchanged.
    if (!(length < lowest)) return eye;
    // An eye at the planet's centre has no direction to move along.
    if (length == 0) return eye;
    return scale(eye, lowest / length);
}

double verticalViewAngle(double angle, double rate, double frameTime, double minDegrees, double maxDegrees)
{
    const double lowest = minDegrees * DEG_TO_RAD;
    const double highest = maxDegrees * DEG_TO_RAD;
    // If the limits are reversed, the lower one wins, because it is applied last.
    return std::max(lowest, std::min(highest, angle + frameTime * rate));
}

double ratedControl(double value, double rate, double frameTime)
{
    // A value of 0.9 with rate 0.5 over 0.4 seconds would reach 1.1 and is held at 1.
    return std::max(-1.0, std::min(1.0, value + frameTime * rate));
}

double ratedPower(double value, double rate, double frameTime, double reverseRatio)
{
    // A ratio of 0.3 allows power down to -0.3, and a ratio of 0 stops it at zero.
    return std::max(-reverseRatio, std::min(1.0, value + frameTime * rate));
}

int catchUpStepLimit(double dt)
{
    // Zero, negative and NaN steps get a limit of 1, which also avoids dividing by zero.
    if (!(dt > 0)) return 1;
    return std::max(1, int(std::lround(MAX_CATCH_UP_SECONDS / dt)));
}

SixDOF sixDofFromCamera(const nuvra::Mat4d& c, double planetRadius)
{
    // Undoes buildViewMatrix by picking each entry from the place and sign it was written with.
    // The transposed orientation then turns the translation back into planet axes.
    const Matrix3 orientation{c(2, 2), c(0, 2), -c(1, 2), -c(2, 0), -c(0, 0),
                              c(1, 0), c(2, 1), c(0, 1),  -c(1, 1)};
    const Vector3 p = scale(Vector3{c(3, 2), -c(3, 0), c(3, 1)}, planetRadius);
    return SixDOF(mul(transpose(orientation), p), orientation);
}

double recoveryAltitude(bool brokeApart, double lastAltitude, double terrainHeight)
{
    const double aboveTerrain = terrainHeight + RECOVERY_HEIGHT;
    // The last altitude counts only after a break-up, and only when it is higher than the standard
    // recovery height above the terrain.
    return brokeApart && lastAltitude > aboveTerrain ? lastAltitude : aboveTerrain;
}

} // namespace nuvra::volantra
