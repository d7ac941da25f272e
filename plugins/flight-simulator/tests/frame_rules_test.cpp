/*
 * Checks the pure calculations behind each frame: the view matrix, the decision whether a view
 * differs enough to be shown again, the lowest eye height, the clamped control rates and the
 * catch-up limit. It also checks the way back from a camera matrix to a flight start, and the
 * angles read from a rotation. The functions get all their input as arguments, so most tests are
 * tables of named cases run through one parameterized body. Simulator positions are in metres from
 * the planet's centre, while the matrices hold lengths in planet radii.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "volantra/FrameRules.h"

using namespace nuvra::volantra;

namespace {

constexpr double PI = 3.141592653589793;
constexpr double PLANET_RADIUS = 6378137.0;

std::array<double, 16> values(const nuvra::Mat4d& m)
{
    std::array<double, 16> v{};
    // Flattens row by row: value 6 is row 1, column 2. The numbers in failure messages follow this
    // order.
    for (int i = 0; i < 16; ++i) v[std::size_t(i)] = m.m[i / 4][i % 4];
    return v;
}

void expectMatrix(const nuvra::Mat4d& m, const std::array<double, 16>& expected)
{
    const std::array<double, 16> actual = values(m);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "value " << i;
}

// The eye and the radius are in metres, and the orientation is stored row by row, its rows being
// the forward, right and down axes of the eye. The expected values are in the order that values()
// produces.
struct ViewMatrixCase {
    const char* name;
    Vector3 eye;
    Matrix3 orientation;
    double radius;
    std::array<double, 16> expected;
};

void PrintTo(const ViewMatrixCase& c, std::ostream* os) { *os << c.name; }

class BuildViewMatrix : public ::testing::TestWithParam<ViewMatrixCase> {};

} // namespace

TEST_P(BuildViewMatrix, GivesTheEyeFrameInEngineAxesAndPlanetRadii)
{
    const ViewMatrixCase& c = GetParam();
    expectMatrix(buildViewMatrix(c.eye, c.orientation, c.radius), c.expected);
}

// The last row is the eye's position seen in its own axes, as minus right, down and forward,
// divided by the radius. In AxesPermuted the orientation turns (1, 2, 3) into forward 3, right 1,
// down 2, which gives -1, 2, 3. In Level, an eye 2 m out on a planet of radius 2 gives a forward
// value of 1.
INSTANTIATE_TEST_SUITE_P(
    Orientations, BuildViewMatrix,
    ::testing::Values(
        ViewMatrixCase{"Level", {2, 0, 0}, IDENTITY3, 2, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}},
        ViewMatrixCase{"YawedQuarterTurn",
                       {0, 4, 0},
                       {0, 1, 0, -1, 0, 0, 0, 0, 1},
                       4,
                       {0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1}},
        ViewMatrixCase{"AxesPermuted",
                       {1, 2, 3},
                       {0, 0, 1, 1, 0, 0, 0, 1, 0},
                       1,
                       {0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, -1, 2, 3, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixedViewMatrix, HoldsTheSixteenValuesShownWithoutAnAircraft)
{
    // The rotation part keeps lengths, so the -1.01 in the last row puts the eye 1.01 planet radii
    // from the centre, one hundredth of a radius above the sphere.
    expectMatrix(fixedViewMatrix(), {-1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, -1.01, 0, 1});
}

TEST(ViewAngleRotation, TurnsHorizontallyThenVertically)
{
    expectMatrix(viewAngleRotation(0, 0), values(nuvra::Mat4d()));
    expectMatrix(viewAngleRotation(PI / 2, 0), {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    expectMatrix(viewAngleRotation(0, PI / 2), {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    // Two quarter turns do not commute, so this case fixes the order: the result is the horizontal
    // matrix of the second check times the vertical matrix of the third. The reverse product would
    // have 0, 0, -1 in its first row.
    expectMatrix(viewAngleRotation(PI / 2, PI / 2), {0, -1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, 1});
}

namespace {

struct ChangeCase {
    const char* name;
    // Applied to a copy of the last snapshot, so the two differ only by what the case changes.
    std::function<void(ViewSnapshot&)> change;
    bool changed;
    bool switchesOff = false; // the HUD and the control indicators off in both snapshots
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ViewChanged : public ::testing::TestWithParam<ChangeCase> {
protected:
    // The HUD and the control indicators are both on, so that a change in a reading counts.
    // bothSwitchesOff() takes that away for the case that needs it.
    static ViewSnapshot shown()
    {
        ViewSnapshot s;
        s.crashFade = 0;
        s.hudOn = 1;
        s.controlsOn = 1;
        s.readings = {0.5, 0.1, -0.2, 0.05, 1, 0.3, 80, 1500, 2};
        s.view.m[3][0] = 0.7;
        return s;
    }
};

void bothSwitchesOff(ViewSnapshot& s)
{
    s.hudOn = 0;
    s.controlsOn = 0;
}

} // namespace

TEST_P(ViewChanged, ComparesShownValuesWithThresholds)
{
    ViewSnapshot last = shown();
    // Switched off before the copy is made. Otherwise the switches themselves would differ and
    // count as a change.
    if (GetParam().switchesOff) bothSwitchesOff(last);
    ViewSnapshot next = last;
    GetParam().change(next);
    EXPECT_EQ(viewChanged(next, last, PLANET_RADIUS), GetParam().changed);
}

// Most limits are held from both sides by a pair of cases, such as 0.004 and 0.006 for the crash
// fade or 0.4 and 0.6 for the gear. The view's last row is in planet radii: 2 mm is 0.002 /
// 6378137, about 3.1e-10, far below the limit for the rotation values of around 1e-5. Position
// therefore needs a limit of its own, and viewChanged() needs the radius to work it out.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ViewChanged,
    ::testing::Values(
        ChangeCase{"Nothing", [](ViewSnapshot&) {}, false},
        ChangeCase{"CrashFadeBelowThreshold", [](ViewSnapshot& s) { s.crashFade += 0.004; }, false},
        ChangeCase{"CrashFadeAboveThreshold", [](ViewSnapshot& s) { s.crashFade += 0.006; }, true},
        ChangeCase{"ControlIndicatorsSwitched", [](ViewSnapshot& s) { s.controlsOn = 0; }, true},
        ChangeCase{"ControlReadingBelowThreshold",
                   [](ViewSnapshot& s) { s.readings[ViewSnapshot::ElevatorDE] += 0.004; }, false},
        ChangeCase{"ControlReadingAboveThreshold",
                   [](ViewSnapshot& s) { s.readings[ViewSnapshot::ElevatorDE] += 0.006; }, true},
        ChangeCase{"ControlReadingWithSwitchesOff",
                   [](ViewSnapshot& s) {
                       // Both steps are far beyond the limits in the cases above, yet must not
                       // count while neither display that shows them is on.
                       s.readings[ViewSnapshot::Power0] += 0.5;
                       s.readings[ViewSnapshot::GearDG] += 1;
                   },
                   false, true},
        ChangeCase{"HudSwitched", [](ViewSnapshot& s) { s.hudOn = 0; }, true},
        ChangeCase{"GearBelowThreshold", [](ViewSnapshot& s) { s.readings[ViewSnapshot::GearDG] -= 0.4; },
                   false},
        ChangeCase{"GearAboveThreshold", [](ViewSnapshot& s) { s.readings[ViewSnapshot::GearDG] -= 0.6; },
                   true},
        ChangeCase{"FlapsAboveThreshold", [](ViewSnapshot& s) { s.readings[ViewSnapshot::FlapsDF] += 0.006; },
                   true},
        ChangeCase{"AirspeedBelowThreshold",
                   [](ViewSnapshot& s) { s.readings[ViewSnapshot::EquivalentAirspeed] += 0.02; }, false},
        ChangeCase{"AirspeedAboveThreshold",
                   [](ViewSnapshot& s) { s.readings[ViewSnapshot::EquivalentAirspeed] += 0.03; }, true},
        ChangeCase{"AltitudeAndClimbNotCompared",
                   [](ViewSnapshot& s) {
                       // These readings alone do not trigger a new view. A real change of height
                       // also moves the eye, and the view's last row is compared down to about a
                       // millimetre.
                       s.readings[ViewSnapshot::AltitudeAboveSphere] += 1000;
                       s.readings[ViewSnapshot::ClimbRate] += 1000;
                   },
                   false},
        ChangeCase{"RotationBelowThreshold", [](ViewSnapshot& s) { s.view.m[1][2] += 0.9e-5; }, false},
        ChangeCase{"RotationAboveThreshold", [](ViewSnapshot& s) { s.view.m[1][2] += 2e-5; }, true},
        ChangeCase{"HalfAMillimetre", [](ViewSnapshot& s) { s.view.m[3][1] += 0.0005 / PLANET_RADIUS; },
                   false},
        ChangeCase{"TwoMillimetres", [](ViewSnapshot& s) { s.view.m[3][1] += 0.002 / PLANET_RADIUS; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewChanged, AFreshSnapshotDiffersFromTheFirstViewShown)
{
    // The fade is the only difference from a new ViewSnapshot, so the default fade must be a value
    // from which 0 counts as a change. Without that, a first view equal to the defaults would not
    // be seen as new.
    ViewSnapshot first;
    first.crashFade = 0;
    EXPECT_TRUE(viewChanged(first, ViewSnapshot(), PLANET_RADIUS));
}

TEST(EyeAboveTerrain, PushesAnEyeCloserThanHalfAMetreOutAlongItself)
{
    const double radius = 1000, terrain = 10;
    // A unit vector, 0.36 + 0.64 = 1, so eyeAt() gives exactly the height asked for above the
    // terrain.
    const Vector3 direction{0.6, 0, 0.8};
    auto eyeAt = [&](double height) { return scale(direction, radius + terrain + height); };

    // An eye 0.2 m above the terrain is 1010.2 m from the centre and is moved out to 1010.5 m. The
    // ratio 0.6 / 0.8 = 0.75 has to survive the push.
    const Vector3 pushed = eyeAboveTerrain(eyeAt(0.2), terrain, radius);
    EXPECT_NEAR(norm(pushed), radius + terrain + MIN_EYE_HEIGHT, 1e-9);
    EXPECT_NEAR(pushed[1], 0, 1e-12);
    EXPECT_NEAR(pushed[0] / pushed[2], 0.75, 1e-12); // same direction
    // An eye 50 m under the terrain is lifted to the same minimum height.
    EXPECT_NEAR(norm(eyeAboveTerrain(eyeAt(-50), terrain, radius)), radius + terrain + MIN_EYE_HEIGHT, 1e-9);
    // Compared exactly: an eye that is high enough comes back unchanged, not rescaled.
    EXPECT_EQ(eyeAboveTerrain(eyeAt(3), terrain, radius), eyeAt(3));
    // The centre has no direction to push along, so it is returned as it is instead of being
    // divided by its zero length.
    EXPECT_EQ(eyeAboveTerrain(Vector3{0, 0, 0}, terrain, radius), (Vector3{0, 0, 0}));
}

namespace {

struct RateCase {
    const char* name;
    std::function<double()> rule;
    double expected;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class ControlRates : public ::testing::TestWithParam<RateCase> {};

constexpr double DEG = PI / 180;

} // namespace

TEST_P(ControlRates, MoveByRateTimesFrameTimeWithinTheirBounds)
{
    EXPECT_NEAR(GetParam().rule(), GetParam().expected, 1e-12);
}

// Each result is value + rate x time, then clamped. View angles are in radians but their bounds in
// degrees: 0.1 + 0.5 x 0.2 = 0.2 stays free, while 0 + 1 x 10 stops at 30 degrees. With crossed
// bounds the minimum wins. Power may go below zero only as far as its last argument: 0.5 - 1 x 2 =
// -1.5 becomes -0.3.
INSTANTIATE_TEST_SUITE_P(
    Clamps, ControlRates,
    ::testing::Values(
        RateCase{"ViewAngleFree", [] { return verticalViewAngle(0.1, 0.5, 0.2, -60, 30); }, 0.2},
        RateCase{"ViewAngleAtMaximum", [] { return verticalViewAngle(0, 1, 10, -60, 30); }, 30 * DEG},
        RateCase{"ViewAngleAtMinimum", [] { return verticalViewAngle(0, -1, 10, -60, 30); }, -60 * DEG},
        RateCase{"ViewAngleBoundsCrossed", [] { return verticalViewAngle(0, 0, 1, 10, -10); }, 10 * DEG},
        RateCase{"PowerIntoReverse", [] { return ratedPower(0.5, -1, 2, 0.3); }, -0.3},
        RateCase{"PowerAtFull", [] { return ratedPower(0.9, 1, 1, 0.3); }, 1},
        RateCase{"PowerFree", [] { return ratedPower(0.2, 0.5, 0.2, 0); }, 0.3},
        RateCase{"ControlAtPlusOne", [] { return ratedControl(0.9, 1, 0.5); }, 1},
        RateCase{"ControlAtMinusOne", [] { return ratedControl(-0.9, -1, 0.5); }, -1},
        RateCase{"ControlFree", [] { return ratedControl(0, 0.5, 0.5); }, 0.25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CatchUpStepLimit, AllowsAQuarterSecondOfStepsAndAtLeastOne)
{
    // 0.25 / 0.01 = 25 steps. A step of 0.3 s is longer than the quarter second and still gets one
    // step, as does a step of 0, which cannot be divided by.
    EXPECT_EQ(catchUpStepLimit(0.01), 25);
    EXPECT_EQ(catchUpStepLimit(1e-4), 2500);
    EXPECT_EQ(catchUpStepLimit(0.3), 1);
    EXPECT_EQ(catchUpStepLimit(0), 1);
}

namespace {

constexpr double R = 6378137.0;

struct CameraCase {
    const char* name;
    nuvra::Mat4d camera;
    Vector3 position;
    Matrix3 orientation;
};

void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

nuvra::Mat4d camera(std::array<double, 16> m)
{
    nuvra::Mat4d c;
    // Takes the values row by row, so the last four are the translation row.
    c.inline_set(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13],
                 m[14], m[15]);
    return c;
}

class StartFromView : public ::testing::TestWithParam<CameraCase> {};

} // namespace

TEST_P(StartFromView, TurnsTheCameraIntoAPlanetFixedStart)
{
    const CameraCase& c = GetParam();
    const SixDOF start = sixDofFromCamera(c.camera, R);
    // Flight starts tell their type by number, and a six-degree-of-freedom start is 2.
    EXPECT_EQ(start.kind(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(start.position[i], c.position[i], 1e-6) << i;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(start.orientation[i], c.orientation[i], 1e-12) << i;
}

// Lengths are scaled from planet radii to metres, so 1.5 becomes 1.5 x R. In the last case the
// camera turns about the very axis on which the eye lies, so the position stays on the simulator's
// x axis and only the orientation changes.
INSTANTIATE_TEST_SUITE_P(Cameras, StartFromView,
                         ::testing::Values(
                             // The engine's z is the simulator's x: above the point (0 N, 0 E).
                             CameraCase{"Unturned",
                                        camera({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1.5, 1}),
                                        {1.5 * R, 0, 0},
                                        {1, 0, 0, 0, -1, 0, 0, 0, -1}},
                             // The engine's x is the simulator's -y.
                             CameraCase{"AlongEngineX",
                                        camera({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1}),
                                        {0, 0.5 * R, 0},
                                        {1, 0, 0, 0, -1, 0, 0, 0, -1}},
                             CameraCase{"TurnedAboutEngineZ",
                                        camera({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1}),
                                        {2 * R, 0, 0},
                                        {1, 0, 0, 0, 0, -1, 0, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartFromView, TheViewTheSimulatorShowsStartsWhereItsEyeIs)
{
    // The direction has length 1 (0.36 + 0.2304 + 0.4096), which puts the eye 800 m above the
    // sphere. Its components and the three angles all differ, so a swapped axis or a lost sign in
    // either function would show. The test holds the two functions to being each other's inverse
    // and has to be kept in step with both.
    const Vector3 eye = scale(Vector3{0.6, -0.48, 0.64}, R + 800);
    const Matrix3 orientation = quaternionToMatrix(eulerToQuaternion({0.3, -0.2, 0.1}));
    const SixDOF start = sixDofFromCamera(buildViewMatrix(eye, orientation, R), R);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(start.position[i], eye[i], 1e-6) << i;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(start.orientation[i], orientation[i], 1e-12) << i;
}

namespace {

struct EulerCase {
    const char* name;
    Matrix3 m;
    double yaw, pitch, roll; // degrees
};

void PrintTo(const EulerCase& c, std::ostream* os) { *os << c.name; }

class EulerAnglesOfMatrix : public ::testing::TestWithParam<EulerCase> {};

} // namespace

TEST_P(EulerAnglesOfMatrix, GivesYawPitchAndRoll)
{
    const EulerCase& c = GetParam();
    const EulerAngles e = eulerAngles(c.m);
    EXPECT_NEAR(e.yaw, c.yaw * DEG_TO_RAD, 1e-9);
    EXPECT_NEAR(e.pitch, c.pitch * DEG_TO_RAD, 1e-9);
    EXPECT_NEAR(e.roll, c.roll * DEG_TO_RAD, 1e-9);
}

// The third matrix value is minus the sine of the pitch: -0.866 gives 60 degrees up. Yaw comes
// from the first two values and roll from the sixth and ninth, as the quarter turns show. In the
// last case those four are not numbers, and yaw and roll must come out as 0 instead of passing the
// NaN on.
INSTANTIATE_TEST_SUITE_P(
    Matrices, EulerAnglesOfMatrix,
    ::testing::Values(
        EulerCase{"Identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0},
        EulerCase{"YawedEast", {0, 1, 0, -1, 0, 0, 0, 0, 1}, 90, 0, 0},
        EulerCase{"PitchedUp", {0.5, 0, -0.8660254037844386, 0, 1, 0, 0.8660254037844386, 0, 0.5}, 0, 60, 0},
        EulerCase{"RolledRight", {1, 0, 0, 0, 0, 1, 0, -1, 0}, 0, 0, 90},
        // Rounding past 1: limited, straight down rather than not a number.
        EulerCase{"SineJustAboveOne", {0, 0, 1.0000000001, 0, 1, 0, -1, 0, 0}, 0, -90, 0},
        EulerCase{"NotANumberYawAndRoll", {NAN, NAN, 0, 0, 0, NAN, 0, 0, NAN}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });
