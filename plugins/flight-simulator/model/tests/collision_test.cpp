/*
 * Checks ground contact from the smallest part upwards: a strut's normal force, a tyre patch's
 * friction, then the whole model with vertices, gear and crash flags. The strut yields a force and
 * a ramp, and the patch uses both to scale and limit its friction. Static friction needs memory
 * between steps, held in a ContactState for each wheel. evaluate() works with that state, and
 * updateContactStates() then carries the outcome into the next step, so the order of the two calls
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "flight_helpers.h"
#include "volantra/CollisionModel.h"

using namespace nuvra::volantra;
using flight_test::errorOf;

namespace {

// In order: reference velocity, depth and force. They turn the dimensionless coefficients into
// forces, so C_s = 2 means 2000 at a depth of 0.5.
const ContactReference kRef{2, 0.5, 1000};

struct StrutCase {
    const char* name;
    // d is the depth below ground, negative while still above it, and d_dot is positive when
    // moving down.
    double C_f, d, d_dot;
    double force, ramp;
    int saturated;
};

TEST(SpringDamper, RampSpringDamperSaturationAndNoSuction)
{
    // C_0 0.1, C_s 2, C_d 0.5, C_max 5 with v_ref 2, d_ref 0.5, F_ref 1000.
    const StrutCase cases[] = {
        {"fading in: half preload, half damping, no spring", 0.2, -0.05, 1, 50 + 125, 0.5, 0},
        {"compressed", 0.2, 0.25, 0, 100 + 1000, 1, 0},
        {"compressed and moving down", 0.2, 0.25, 2, 100 + 1000 + 500, 1, 0},
        {"saturated at the limit", 0.2, 1.5, 0, 5000, 1, 1},
        {"extending fast: no suction", 0.2, 0.1, -4, 0, 1, 0},
        {"beyond the fade-in length", 0.2, -0.2, 1, 0, 0, 0},
        {"no fade-in: above the ground is free", 0, -0.01, 1, 0, 0, 0},
        {"no fade-in: touching", 0, 0, 0, 100, 1, 0},
    };
    for (const StrutCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpringDamper s({0.1, 2, 0.5, c.C_f, 5});
        EXPECT_NEAR(s.evaluate(c.d, c.d_dot, kRef), c.force, 1e-9);
        EXPECT_NEAR(s.force, c.force, 1e-9);
        EXPECT_NEAR(s.ramp, c.ramp, 1e-12);
        EXPECT_EQ(s.saturated, c.saturated);
    }
}

// Parameters are checked in row order and only the first negative one is named. A NaN is not less
// than zero, so that row is accepted. In a patch row the last two entries, breakaway and steering,
// may be negative.
TEST(SpringDamper, RowsRefuseTheFirstNegativeParameter)
{
    const struct {
        std::vector<double> row;
        const char* message;
    } struts[] = {
        {{0, 0, 0, 0, 0}, "no error"},
        {{-1, 0, -1, 0, 0}, "C_0 should be >= 0"},
        {{0, 1, -0.5, 0, -1}, "C_d should be >= 0"},
        {{0, 0, 0, 0, -1}, "C_max should be >= 0"},
        {{NAN, 0, 0, 0, 0}, "no error"},
    };
    for (const auto& c : struts) EXPECT_EQ(errorOf([&] { SpringDamper s(c.row); }), c.message);

    const struct {
        std::vector<double> row;
        const char* message;
    } patches[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, -1, -1}, "no error"},
        {{0, 0, 0, -1, 0, 0, 0, 0, 0, 0}, "C_y should be >= 0"},
        {{0, 0, 0, 0, 0, -2, 0, -1, 0, 0}, "K_d should be >= 0"},
        {{0, 0, 0, 0, 0, 0, 0, -1, 0, 0}, "C_max_y should be >= 0"},
    };
    for (const auto& c : patches) EXPECT_EQ(errorOf([&] { ContactPatch p(c.row); }), c.message);
}

// C_r_0 C_r C_b C_y K_s K_d C_max_x C_max_y breakaway steering
ContactPatch wheel(double breakaway = 2, double steering = 0)
{
    // The defaults allow static friction and do not steer. A breakaway of 0 turns static friction
    // off.
    return ContactPatch({0.01, 0.02, 0.3, 0.4, 0.5, 600, 0.8, 0.6, breakaway, steering});
}

const Vector3 kForward{1, 0, 0}, kRight{0, 1, 0};

TEST(ContactPatch, FreeRollingBrakingAndSideDamping)
{
    ContactPatch p = wheel();
    // N 1000, ramp 0.5, rolling at 4 and sliding sideways at 1, brake 0.5.
    p.evaluate(1000, 0.5, 4, 1, {0, 0, 0}, kForward, kRight, 0.5, 0, ContactState{}, kRef);
    // Rolling resistance has a part that grows with load and speed, and a constant part: 40 + 10.
    const double R = 0.02 * 1000 * 4 / 2 + 0.01 * 1000; // 50
    const double B = 0.3 * 1000 * 0.5;                  // 150
    const double Y = 0.4 * 1000 * 1 / 2;                // 200
    EXPECT_NEAR(p.rollingResistance, R, 1e-9);
    // The free forces are scaled by the ramp and oppose the motion. Both end at -100, well inside
    // the limits of 800 and 600, so no clamping occurs.
    EXPECT_NEAR(p.freeLongitudinal, -(B + R) * 0.5, 1e-9);
    EXPECT_NEAR(p.freeLateral, -Y * 0.5, 1e-9);
    EXPECT_NEAR(p.longitudinal, -100, 1e-9);
    EXPECT_NEAR(p.lateral, -100, 1e-9);
    EXPECT_EQ(p.zeroCrossing, 0);

    // Rolling backwards flips resistance and brake; the limits N*C_max clamp.
    p.evaluate(100, 1, -4, 3, {0, 0, 0}, kForward, kRight, 1, 0, ContactState{}, kRef);
    // A load of 100 separates what scales with N from what scales with F_ref. Brake and side
    // damping keep their full 300 and 600, while the limits shrink to 100 * 0.8 = 80 and 100 * 0.6
    // = 60.
    EXPECT_NEAR(p.freeLongitudinal, 0.3 * 1000 + 0.02 * 100 * 4 / 2 + 0.01 * 1000, 1e-9);
    EXPECT_NEAR(p.longitudinal, 80, 1e-9);
    EXPECT_NEAR(p.lateral, -60, 1e-9);
}

// A crossing is a change of sign, or a wheel that has come to rest or stays at rest. Starting from
// exactly 0 is not one, so a default ContactState does not trigger it for a moving wheel.
TEST(ContactPatch, ZeroCrossingAgainstThePreviousRollingVelocity)
{
    const struct {
        double previous, now;
        int crossing;
    } cases[] = {{1, -1, 1}, {-1, 1, 1}, {0, 0, 1}, {5, 0, 1}, {0, 2, 0}, {1, 2, 0}, {-1, -2, 0}};
    for (const auto& c : cases) {
        ContactPatch p = wheel();
        ContactState s;
        s.previousRollingVelocity = c.previous;
        p.evaluate(100, 1, c.now, 0, {}, kForward, kRight, 0, 0, s, kRef);
        EXPECT_EQ(p.zeroCrossing, c.crossing) << c.previous << " -> " << c.now;
    }
}

TEST(ContactPatch, SteeringTurnsThePatchAxes)
{
    ContactPatch p = wheel(2, 0.5);
    p.evaluate(100, 1, 3, 0, {}, kForward, kRight, 0, 1, ContactState{}, kRef);
    // The angle is the patch's steering factor times the steering input, 0.5 * 1. A positive angle
    // turns the rolling axis towards the right.
    EXPECT_NEAR(p.steeringAngle, 0.5, 1e-15);
    EXPECT_NEAR(p.axis1[0], std::cos(0.5), 1e-15);
    EXPECT_NEAR(p.axis1[1], std::sin(0.5), 1e-15);
    EXPECT_NEAR(p.axis2[0], -std::sin(0.5), 1e-15);
    EXPECT_NEAR(p.axis2[1], std::cos(0.5), 1e-15);
    // Straight-ahead motion seen from the turned wheel.
    EXPECT_NEAR(p.rollingVelocity, 3 * std::cos(0.5), 1e-14);
    EXPECT_NEAR(p.sideVelocity, -3 * std::sin(0.5), 1e-14);
}

TEST(ContactPatch, StuckForcesPullTowardsTheAnchor)
{
    ContactPatch p = wheel();
    ContactState s;
    s.stuck = 1;
    s.anchor = {-0.01, 0.02, 0};
    p.evaluate(1000, 1, 0.1, -0.2, {0, 0, 0}, kForward, kRight, 0, 0, s, kRef);
    // Spring stiffness scales with F_ref / d_ref, giving 1000, but K_d is divided by v_ref alone,
    // giving 300.
    const double k = 0.5 * 1000 / 0.5, c = 600 / 2.0;
    EXPECT_NEAR(p.springForce, -k * 0.01, 1e-12);
    // The wheel is 0.01 ahead of its anchor and 0.02 to the left of it. Spring and damper add up
    // to -30 - 10 = -40 along and 60 + 20 = 80 across, both within the limits.
    EXPECT_NEAR(p.longitudinal, -c * 0.1 - k * 0.01, 1e-9);
    EXPECT_NEAR(p.lateral, c * 0.2 + k * 0.02, 1e-9);
}

// One wheel under the centre of mass plus rigid points, over a flat ground
// 100 below the planet origin: down = +z, body axes = planet axes.
class Contact : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Vertex 0 is the wheel, with the only strut and patch. The vertices from first_fixed on
        // are rigid points.
        model.p_v = {{0, 0, 1}, {2, 0, 0.5}, {0, 3, 0}};
        model.springDampers = {SpringDamper({0.1, 2, 0.5, 0.2, 5})};
        model.patches = {wheel()};
        model.first_fixed = 1;
        states.assign(1, ContactState{});
    }
    // cmHeight is the height of the centre of mass above ground, so in level attitude the wheel's
    // depth is 1 - cmHeight.
    void evaluate(const Vector3& velocity, double cmHeight, double DG = 1, const Matrix3& C = IDENTITY3,
                  const Vector3& omega = {})
    {
        const Controls controls{0, 0, 0, 0, 0, DG};
        model.evaluate(kRef, states, {0, 0, -cmHeight - 100}, omega, brakes, controls, {0, 0, 1}, -100,
                       {0, 0, 0}, velocity, C);
    }
    CollisionModel model;
    std::vector<ContactState> states;
    std::vector<double> brakes{0, 0};
};

TEST_F(Contact, WheelForceAndMomentInBodyAxes)
{
    // Wheel 0.25 into the ground, the body moving at 3 while it pitches down
    // at 1 rad/s: the vertex 1 below the centre of mass rolls at 2.
    evaluate({3, 0, 0}, 0.75, 1, IDENTITY3, {0, -1, 0});
    EXPECT_TRUE(model.contact);
    EXPECT_EQ(model.crash, 0);
    EXPECT_NEAR(model.depths[0], 0.25, 1e-12);
    const double N = 100 + 1000;
    EXPECT_NEAR(model.springDampers[0].force, N, 1e-9);
    EXPECT_NEAR(model.rollingVelocities[0], 2, 1e-12);
    const double longitudinal = -(0.02 * N * 2 / 2 + 0.01 * 1000);
    // Resistance is 0.02 * 1100 * 1 + 10 = 32, with the brakes off.
    EXPECT_NEAR(model.force[0], longitudinal, 1e-9);
    EXPECT_NEAR(model.force[2], -N, 1e-9);
    // r = (0, 0, 1): r x F = (-F_y, F_x, 0).
    EXPECT_NEAR(model.moment[1], longitudinal, 1e-9);
}

TEST_F(Contact, RetractedGearRigidPointsAndNoseDown)
{
    // Gear up (DG below 0.5): vertex 0 is skipped entirely; vertex 1 is a
    // rigid point below the ground and only raises the crash flag.
    model.depths = {-7, -7, -7};
    evaluate({}, 0.25, 0.4);
    EXPECT_EQ(model.firstVertex, 1);
    // The -7 written beforehand survives, which proves that the retracted wheel was not even
    // measured.
    EXPECT_EQ(model.depths[0], -7);
    EXPECT_NEAR(model.depths[1], 0.25, 1e-12);
    EXPECT_EQ(model.crash, 1);
    EXPECT_FALSE(model.contact);
    EXPECT_EQ(model.force, (Vector3{0, 0, 0}));

    // Nose straight down: no ground axes, no forces, whatever the depths.
    const Matrix3 noseDown{0, 0, 1, 0, 1, 0, -1, 0, 0};
    evaluate({}, 0.5, 1, noseDown);
    EXPECT_EQ(model.force, (Vector3{0, 0, 0}));
    // The flag raised by the previous call is cleared again, although rigid points lie below the
    // ground in this attitude.
    EXPECT_EQ(model.crash, 0);
}

TEST_F(Contact, SaturationCrashes)
{
    evaluate({}, -0.5); // wheel 1.5 deep
    EXPECT_EQ(model.saturation, 1);
    EXPECT_EQ(model.crash, 1);
    // Uncapped, the strut would give 100 + 2000 * 1.5 / 0.5 = 6100, so the limit of 5000 applies.
    EXPECT_NEAR(model.force[2], -5000, 1e-9);
}

TEST_F(Contact, StaticFrictionSticksAfterAZeroCrossingAndReleases)
{
    evaluate({1, 0, 0}, 0.75);
    model.updateContactStates(states);
    // Going from the initial 0 to 1 is not a crossing, but the velocity is stored for the next
    // comparison.
    EXPECT_EQ(states[0].stuck, 0);
    EXPECT_EQ(states[0].previousRollingVelocity, 1);

    // Rolling back: the crossing engages static friction where the wheel is.
    evaluate({-0.5, 0, 0}, 0.75);
    model.updateContactStates(states);
    ASSERT_EQ(states[0].stuck, 1);
    // The anchor is the wheel's position in planet axes, not body axes, so it stays put while the
    // body moves.
    EXPECT_NEAR(states[0].anchor[2], -0.75 - 100 + 1, 1e-12);

    // Held near the anchor: the stuck spring acts and the state stays stuck.
    model.evaluate(kRef, states, {0.001, 0, -100.75}, {}, brakes, {0, 0, 0, 0, 0, 1}, {0, 0, 1}, -100,
                   {0, 0, 0}, {-0.5, 0, 0}, IDENTITY3);
    // At 0.001 from the anchor the spring pulls with 1. The free force at this speed is 5.5 + 10 =
    // 15.5, and the breakaway ratio of 2 sets the release at 31.
    const double k = 0.5 * 1000 / 0.5;
    EXPECT_NEAR(model.patches[0].springForce, -k * 0.001, 1e-9);
    model.updateContactStates(states);
    EXPECT_EQ(states[0].stuck, 1);

    // Pulled far away the spring beats twice the free force: released.
    model.evaluate(kRef, states, {0.2, 0, -100.75}, {}, brakes, {0, 0, 0, 0, 0, 1}, {0, 0, 1}, -100,
                   {0, 0, 0}, {-0.5, 0, 0}, IDENTITY3);
    // At 0.2 the spring reaches 200, far above 31. Release also clears the anchor, so a later
    // stick starts from a new position.
    model.updateContactStates(states);
    EXPECT_EQ(states[0].stuck, 0);
    EXPECT_EQ(states[0].anchor, (Vector3{0, 0, 0}));
}

TEST_F(Contact, NoStaticFrictionWithoutABreakawayRatio)
{
    model.patches = {wheel(0)};
    // The sequence includes a reversal and a stop, both of which count as zero crossings.
    for (double v : {1.0, -1.0, 0.0, 1.0}) {
        evaluate({v, 0, 0}, 0.75);
        model.updateContactStates(states);
        EXPECT_EQ(states[0].stuck, 0);
    }
}

// Patches may not outnumber struts, nor struts vertices, because they are matched by index from
// the first vertex. Equal counts are allowed.
TEST(CollisionModel, CountRules)
{
    CollisionModel m;
    m.p_v = {{0, 0, 0}};
    m.springDampers.resize(2);
    EXPECT_EQ(errorOf([&] { m.check(); }),
              "collision model: number of spring/damper systems must be <= number of vertices.");
    m.p_v.resize(2);
    m.patches.resize(3);
    EXPECT_EQ(errorOf([&] { m.check(); }),
              "collision model: number of contact patches must be <= number of spring/damper "
              "systems.");
    m.patches.resize(2);
    EXPECT_EQ(errorOf([&] { m.check(); }), "no error");
}

} // namespace
