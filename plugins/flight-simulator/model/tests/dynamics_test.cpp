#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "flight_helpers.h"
#include "volantra/VehicleModel.h"

using namespace nuvra::volantra;
using flight_test::errorOf;

namespace {

constexpr double kR = 1000000;

// A body with gravity and no air (empty density polynomial), no engines and
// no contact vertices, so every force is the test's own.
VehicleModel body()
{
    VehicleModel m;
    m.environment.R = kR;
    m.environment.g = 10;
    m.environment.ALT_ref = 1000;
    m.environment.ALT_norm_max = 10;
    m.rigidBody.m = 2;
    m.rigidBody.m_inv = 0.5;
    m.rigidBody.J = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    m.rigidBody.J_inv = inverse(m.rigidBody.J);
    m.TC_e_T = 0.5;
    m.terrainFilter = {4, 3, 0};
    m.verticalFilter = {9, 6, 0};
    m.horizontalFilter.spring = 9;
    m.horizontalFilter.damper = 6;
    m.propulsion.finishReading();
    return m;
}

VehicleState aloft()
{
    VehicleState s;
    s.position = {kR + 500, 0, 0};
    s.velocity = {3, 4, 5};
    s.attitude = {1, 0, 0, 0};
    return s;
}

TEST(Attitude, EulerQuaternionMatrixRoundTrip)
{
    const EulerAngles cases[] = {
        {0, 0, 0}, {1.2, 0.3, -0.4}, {-2.5, -1.2, 3.0}, {3.1, 0.01, 1.5}, {0.5, 1.5, -2.9}};
    for (const EulerAngles& e : cases) {
        const Quaternion q = eulerToQuaternion(e);
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1, 1e-15);
        const Matrix3 m = quaternionToMatrix(q);
        // Row 1 is the nose direction: (cos pitch cos yaw, cos pitch sin yaw, -sin pitch).
        EXPECT_NEAR(m[0], std::cos(e.pitch) * std::cos(e.yaw), 1e-14);
        EXPECT_NEAR(m[1], std::cos(e.pitch) * std::sin(e.yaw), 1e-14);
        EXPECT_NEAR(m[2], -std::sin(e.pitch), 1e-14);
        const EulerAngles back = eulerAngles(m);
        EXPECT_NEAR(back.yaw, e.yaw, 1e-12);
        EXPECT_NEAR(back.pitch, e.pitch, 1e-12);
        EXPECT_NEAR(back.roll, e.roll, 1e-12);
    }
    const EulerAngles undefined = eulerAngles({NAN, NAN, 2, 0, 0, NAN, 0, 0, NAN});
    EXPECT_EQ(undefined.yaw, 0);
    EXPECT_EQ(undefined.roll, 0);
    EXPECT_NEAR(undefined.pitch, -M_PI / 2, 1e-15); // clamped to 1
}

TEST(VehicleState, AddsAndScalesAllTwentyValues)
{
    VehicleState a, b;
    for (std::size_t i = 0; i < VehicleState::SIZE; ++i) {
        a[i] = static_cast<double>(i);
        b[i] = 100.0 * static_cast<double>(i);
    }
    EXPECT_EQ(a.attitude[0], 6);
    EXPECT_EQ(a.terrainElevation, 14);
    EXPECT_EQ(a.horizontalViewRate, 19);
    a += b;
    a *= 0.5;
    for (std::size_t i = 0; i < VehicleState::SIZE; ++i) EXPECT_EQ(a[i], 50.5 * i) << i;
    EXPECT_THROW(a[20], std::out_of_range);
}

TEST(Prepare, QuaternionNormTolerance)
{
    const struct {
        double norm;
        bool accepted;
    } cases[] = {{0.95, true}, {0.9, true}, {1.1111111111111112, true}, {1.05, true}, {0.85, false},
                 {1.2, false}, {0, false}};
    const VehicleModel m = body();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.norm);
        VehicleState s = aloft();
        s.attitude = {0.6 * c.norm, 0, 0.8 * c.norm, 0};
        if (c.accepted) {
            m.prepare(s);
            EXPECT_NEAR(s.attitude[0], 0.6, 1e-15);
            EXPECT_NEAR(s.attitude[2], 0.8, 1e-15);
        } else {
            EXPECT_EQ(errorOf([&] { m.prepare(s); }), "quaternion norm out of tolerance.");
            EXPECT_EQ(s.attitude[0], 0.6 * c.norm); // left unchanged
        }
    }
}

TEST(Prepare, NonFiniteStateIsReported)
{
    const VehicleModel m = body();
    for (std::size_t i : {0u, 4u, 11u, 14u, 19u}) {
        VehicleState s = aloft();
        s[i] = i % 2 ? INFINITY : NAN;
        EXPECT_EQ(errorOf([&] { m.prepare(s); }), "vehicle model: state is not finite.") << i;
    }
}

TEST(Derivative, RigidBodyRates)
{
    VehicleModel m = body();
    std::vector<ContactState> contacts;
    VehicleState s = aloft();
    s.angularVelocity = {1, 1, 0};
    m.computeForces(s, contacts);
    m.force = {2, 0, 0}; // as if the sub-models gave them
    m.moment = {0, 0, 3};
    const VehicleState d = m.derivative(s);
    EXPECT_EQ(d.position, s.velocity);
    // Identity attitude: body and planet axes agree; gravity points at -x.
    EXPECT_NEAR(d.velocity[0], 1 - 10, 1e-12);
    EXPECT_NEAR(d.velocity[1], 0, 1e-12);
    // q_dot = q (x) (0, w) / 2
    EXPECT_NEAR(d.attitude[1], 0.5, 1e-15);
    EXPECT_NEAR(d.attitude[2], 0.5, 1e-15);
    // w_dot = J^-1 (M - w x J w) = J^-1 ((0,0,3) - (0,0,1))
    EXPECT_NEAR(d.angularVelocity[2], 2.0 / 3, 1e-15);
    EXPECT_NEAR(d.angularVelocity[0], 0, 1e-15);

    // A pure roll rate from the identity attitude.
    s.angularVelocity = {0.4, 0, 0};
    m.computeForces(s, contacts);
    const VehicleState roll = m.derivative(s);
    EXPECT_EQ(roll.attitude, (Quaternion{0, 0.2, 0, 0}));
}

TEST(Derivative, FiltersAndTheirWrap)
{
    VehicleModel m = body();
    std::vector<ContactState> contacts;
    VehicleState s = aloft();
    s.terrainFirstOrder = 10;
    s.terrainElevation = 12;
    s.terrainElevationRate = 1;
    s.verticalView = 0.2;
    s.horizontalView = 3.1;
    s.horizontalViewRate = 0.5;
    m.terrainElevationTarget = 20;
    m.horizontalViewTarget = -3.1;
    m.computeForces(s, contacts);
    VehicleState d = m.derivative(s);
    EXPECT_NEAR(d.terrainFirstOrder, (20 - 10) / 0.5, 1e-12);
    EXPECT_NEAR(d.terrainElevation, 1, 1e-12);
    EXPECT_NEAR(d.terrainElevationRate, -3 * 1 - 4 * (12 - 20), 1e-12);
    EXPECT_NEAR(d.verticalViewRate, -9 * 0.2, 1e-12);
    // The short way round: the error is 6.2 - 2 pi, not 6.2.
    EXPECT_NEAR(d.horizontalViewRate, -6 * 0.5 - 9 * (6.2 - 2 * M_PI), 1e-12);

    // Time stretch 0 stops the body and the terrain, not the view.
    m.freezes[freeze::TimeStretch] = 0;
    d = m.derivative(s);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(d[i], 0) << i;
    EXPECT_NE(d.verticalViewRate, 0);
    EXPECT_NE(d.horizontalViewRate, 0);
}

TEST(Derivative, Freezes)
{
    VehicleModel m = body();
    std::vector<ContactState> contacts;
    VehicleState s = aloft();
    s.angularVelocity = {0.1, 0.2, 0.3};
    s.terrainElevationRate = 2; // the filtered terrain rises
    m.terrainElevationTarget = 5;
    m.computeForces(s, contacts);
    const Vector3 down = m.environment.down; // (-1, 0, 0)
    const VehicleState free = m.derivative(s);

    const auto with = [&](int which, double value, bool onGround) {
        VehicleModel f = m;
        f.freezes[which] = value;
        f.collision.contact = onGround;
        return f.derivative(s);
    };

    // Exactly 0.5 does not freeze.
    EXPECT_EQ(with(freeze::TotalFreeze, 0.5, false).velocity, free.velocity);

    // Altitude: no radial motion, the horizontal part stays.
    const VehicleState alt = with(freeze::AltitudeFreeze, 1, false);
    EXPECT_NEAR(alt.position[0], 0, 1e-15);
    EXPECT_EQ(alt.position[1], 4);
    EXPECT_EQ(alt.velocity, free.velocity);

    // Attitude: the quaternion stops, the rates still change.
    const VehicleState att = with(freeze::AttitudeFreeze, 1, false);
    EXPECT_EQ(att.attitude, (Quaternion{0, 0, 0, 0}));
    EXPECT_EQ(att.angularVelocity, free.angularVelocity);

    // Position and total freeze in the air: no motion at all.
    EXPECT_EQ(with(freeze::PositionFreeze, 1, false).position, (Vector3{0, 0, 0}));
    const VehicleState total = with(freeze::TotalFreeze, 1, false);
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(total[i], 0) << i;

    // On the ground the frozen position still follows the terrain filter,
    // and the velocity follows its acceleration.
    const VehicleState ground = with(freeze::TotalFreeze, 1, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(ground.position[i], -free.terrainElevation * down[i], 1e-12);
        EXPECT_NEAR(ground.velocity[i], -free.terrainElevationRate * down[i], 1e-12);
    }
    EXPECT_EQ(ground.attitude, (Quaternion{0, 0, 0, 0}));

    m.resetFreezeFlags();
    EXPECT_EQ(m.freezes, (std::array<double, 5>{0, 0, 0, 0, 1}));
}

TEST(Derivative, NonFiniteRatesAreReportedNotReturned)
{
    VehicleModel m = body();
    m.TC_e_T = 0; // a division by zero in the terrain filter
    std::vector<ContactState> contacts;
    VehicleState s = aloft();
    m.terrainElevationTarget = 1;
    m.computeForces(s, contacts);
    EXPECT_EQ(errorOf([&] { m.derivative(s); }), "vehicle model: state is not finite.");
}

TEST(ComputeForces, AttitudeAndEyeOutputsInLocalAxes)
{
    VehicleModel m = body();
    m.environment.rho_0 = 1.2;
    m.environment.rho_ratio_coefficients = {0.64};
    m.p_E_v = {1, 0, -1};
    m.p_CM_v = {0, 0, 0};
    std::vector<ContactState> contacts;
    // At latitude 0, longitude 0 the local axes are north = z, east = y,
    // down = -x. Heading 30 deg, pitch 5 deg, roll -10 deg in those axes.
    const EulerAngles local{30 * DEG_TO_RAD, 5 * DEG_TO_RAD, -10 * DEG_TO_RAD};
    const Matrix3 L = quaternionToMatrix(eulerToQuaternion(local));
    const Matrix3 NED{0, 0, -1, 0, 1, 0, 1, 0, 0};
    VehicleState s = aloft();
    s.attitude = eulerToQuaternion(eulerAngles(mul(L, transpose(NED))));
    m.computeForces(s, contacts);
    // The local axes are taken at the eye, 1.4 off the centre of mass at
    // radius 1e6: they turn by about 1e-4 deg against those at the centre.
    EXPECT_NEAR(m.yawDeg, 30, 2e-4);
    EXPECT_NEAR(m.pitchDeg, 5, 2e-4);
    EXPECT_NEAR(m.rollDeg, -10, 2e-4);
    const Vector3 eye = add(s.position, mul(transpose(m.C), m.p_E_v));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m.eyePosition[i], eye[i], 1e-9);
    EXPECT_NEAR(m.groundSpeed, std::sqrt(50.0), 1e-12);
    EXPECT_NEAR(m.equivalentAirspeed, 0.8 * std::sqrt(50.0), 1e-12);
    // The specific force is the previous evaluation's force per mass.
    m.force = {4, 0, 0};
    m.computeForces(s, contacts);
    EXPECT_EQ(m.specificForce, (Vector3{2, 0, 0}));
}

} // namespace
