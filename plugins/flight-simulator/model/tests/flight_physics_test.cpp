// Whole-model checks over many fixed steps, each with a stated tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "flight_helpers.h"

using namespace flight_test;

namespace {

struct Flight {
    VehicleModel model;
    VehicleState state;
    std::vector<ContactState> contacts;

    explicit Flight(const char* file) { loadAircraft(model, VOLANTRA_DATA, file); }
    void fly(double seconds, double dt)
    {
        const long steps = std::lround(seconds / dt);
        for (long i = 0; i < steps; ++i) step(model, state, contacts, dt);
    }
    double altitude() const { return norm(state.position) - model.environment.R; }
};

// Wings level along `heading` with nose `pitch` above the horizon, flying
// horizontally at true airspeed `tas`; the attitude turns with the horizon.
void setLevel(Flight& f, double heading, double pitch, double tas)
{
    VehicleModel& m = f.model;
    const Vector3 p = f.state.position;
    m.environment.update(p, 0);
    const Matrix3 local = quaternionToMatrix(eulerToQuaternion({heading, pitch, 0}));
    f.state.attitude = eulerToQuaternion(eulerAngles(mul(local, transpose(m.environment.NED))));
    const Matrix3 horizon = quaternionToMatrix(eulerToQuaternion({heading, 0, 0}));
    const Matrix3 toPlanet = transpose(mul(horizon, transpose(m.environment.NED)));
    f.state.velocity = mul(toPlanet, Vector3{tas, 0, 0});
    f.state.angularVelocity = {0, tas / norm(p) * std::cos(pitch), -tas / norm(p) * std::sin(pitch)};
}

TEST(FlightPhysics, FreeFallWithoutAirFollowsTheTrajectory)
{
    Flight f("sr22/sr22.ini");
    f.model.environment.rho_ratio_coefficients.clear(); // no air: no aerodynamic force
    f.model.setPositionForCruise(0.5, 0.3, 10000, 0, 0, f.state, f.contacts);
    f.state.velocity = {0, 0, 0};
    f.model.powerInputs = {0};
    const Vector3 start = f.state.position;
    const double r0 = norm(start), g = f.model.environment.g, dt = 0.01;
    const int n = 1000;
    f.fly(n * dt, dt);

    const double t = n * dt;
    // Explicit Euler falls by g dt^2 n (n - 1) / 2 exactly; the analytic fall
    // g t^2 / 2 is ahead of it by g t dt / 2, the method's first-order error.
    const double r = norm(f.state.position);
    EXPECT_NEAR(r0 - r, g * dt * dt * n * (n - 1) / 2, 1e-6);
    EXPECT_NEAR((r0 - r) - 0.5 * g * t * t, -0.5 * g * t * dt, 1e-6);
    EXPECT_NEAR(norm(f.state.velocity), g * t, 1e-9);
    // Straight down along the start's radius: gravity points from the eye, a
    // metre or two off the centre of mass, so the drift stays below 0.1 mm.
    EXPECT_LT(norm(cross(f.state.position, start)) / r0, 1e-4);
    EXPECT_EQ(f.model.collision.crash, 0);
}

TEST(FlightPhysics, AircraftAtRestOnTheGroundStaysAtRest)
{
    for (const char* file : {"sr22/sr22.ini", "f16/f16.ini"}) {
        SCOPED_TRACE(file);
        Flight f(file);
        f.model.controls[control::DG] = 1;
        f.model.setPositionHeading(0.66, -2.14, 1.0, 120, f.state, f.contacts);
        const Vector3 start = f.state.position;
        const Vector3 up = scale(start, 1 / norm(start));

        // Settling on the struts: less than 0.2 m down, less than 5 mm sideways.
        f.fly(10, 0.01);
        Vector3 moved = sub(f.state.position, start);
        EXPECT_LT(std::fabs(dot(moved, up)), 0.2);
        EXPECT_LT(norm(combine(moved, 1, up, -dot(moved, up))), 0.005);
        EXPECT_TRUE(f.model.collision.contact);

        // Then at rest: under 0.1 mm of motion in 20 s, no speed, no rotation.
        const VehicleState settled = f.state;
        f.fly(20, 0.01);
        EXPECT_LT(norm(sub(f.state.position, settled.position)), 1e-4);
        EXPECT_LT(norm(f.state.velocity), 1e-5);
        EXPECT_LT(norm(f.state.angularVelocity), 1e-5);
        EXPECT_NEAR(f.model.rollDeg, 0, 0.5);
        EXPECT_NEAR(f.model.yaw, 1.0, 1e-3);
        EXPECT_EQ(f.model.collision.crash, 0);
        for (const ContactState& c : f.contacts) EXPECT_EQ(c.stuck, 1);
    }
}

// Falling level onto the wheels: the struts take a drop of a metre; from
// 20 m they saturate, which is a crash.
TEST(FlightPhysics, DropsOntoTheGearCrashOnlyWhenHard)
{
    const struct {
        double height;
        bool crash;
    } cases[] = {{0.3, false}, {1.0, false}, {20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Flight f("sr22/sr22.ini");
        // No air: a long fall would otherwise turn the nose into the airflow.
        f.model.environment.rho_ratio_coefficients.clear();
        f.model.setPositionHeading(-0.2, 0.9, 0.3, 10, f.state, f.contacts);
        f.model.placeAtAltitude(norm(f.state.position) - f.model.environment.R + c.height, f.state.position);
        bool crashed = false;
        for (int i = 0; i < 500 && !crashed; ++i) {
            step(f.model, f.state, f.contacts, 0.01);
            crashed = f.model.collision.crash != 0;
        }
        EXPECT_EQ(crashed, c.crash);
        EXPECT_EQ(f.model.collision.saturation != 0, c.crash);
        EXPECT_TRUE(f.model.collision.contact);
    }
}

// Pitch, trim and power that make the rates of speed, climb and pitch rate
// vanish, by Newton's method on finite differences.
void trim(Flight& f, double heading, double tas)
{
    const Vector3 position = f.state.position;
    double x[3] = {0, 0, f.model.D_P_cruise};
    const auto residual = [&](const double* v, double* out) {
        setLevel(f, heading, v[0], tas);
        f.model.controls[control::DE_T] = v[1];
        f.model.powerInputs[0] = v[2];
        std::vector<ContactState> none(f.contacts);
        VehicleState s = f.state;
        f.model.prepare(s);
        f.model.computeForces(s, none);
        const VehicleState d = f.model.derivative(s);
        const Vector3 up = scale(position, 1 / norm(position));
        const Vector3 along = scale(s.velocity, 1 / norm(s.velocity));
        out[0] = dot(d.velocity, along);
        out[1] = dot(d.velocity, up) + tas * tas / norm(position);
        out[2] = d.angularVelocity[1];
    };
    for (int iteration = 0; iteration < 20; ++iteration) {
        double r[3], J[9];
        residual(x, r);
        for (int j = 0; j < 3; ++j) {
            double y[3] = {x[0], x[1], x[2]}, rj[3];
            y[j] += 1e-6;
            residual(y, rj);
            for (int i = 0; i < 3; ++i) J[3 * i + j] = (rj[i] - r[i]) / 1e-6;
        }
        const Matrix3 Jinv = inverse(Matrix3{J[0], J[1], J[2], J[3], J[4], J[5], J[6], J[7], J[8]});
        const Vector3 dx = mul(Jinv, Vector3{r[0], r[1], r[2]});
        for (int i = 0; i < 3; ++i) x[i] -= dx[i];
    }
    double r[3];
    residual(x, r);
    ASSERT_LT(std::fabs(r[0]) + std::fabs(r[1]) + std::fabs(r[2]), 1e-9);
    ASSERT_GT(x[2], 0);
    ASSERT_LT(x[2], 1);
}

TEST(FlightPhysics, TrimmedLevelFlightHoldsAltitudeAndSpeedFor60Seconds)
{
    const struct {
        const char* file;
        double altitude;
    } cases[] = {{"sr22/sr22.ini", 1500}, {"f16/f16.ini", 6000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Flight f(c.file);
        f.model.setPositionForCruise(0.8, 0.1, c.altitude, 0.6, 0, f.state, f.contacts);
        const double tas = norm(f.state.velocity);
        trim(f, 0.6, tas);
        f.fly(60, 0.01);
        // Tolerances: 1 m of altitude and 0.1 m/s of speed after 60 s.
        EXPECT_NEAR(f.altitude(), c.altitude, 1);
        EXPECT_NEAR(norm(f.state.velocity), tas, 0.1);
        EXPECT_NEAR(f.model.rollDeg, 0, 0.01);
        EXPECT_NEAR(f.model.aerodynamics.beta_deg, 0, 0.01);
        // It has flown its distance along the ground (over 60 s at cruise).
        EXPECT_NEAR(f.model.groundSpeed * 60, tas * 60, 20);
    }
}

TEST(FlightPhysics, HalvingTheStepHalvesTheError)
{
    // A disturbed flight: elevator and aileron inputs from an untrimmed start.
    const auto flyWith = [](double dt) {
        Flight f("sr22/sr22.ini");
        f.model.setPositionForCruise(0.2, 0.4, 1000, 1.0, 0, f.state, f.contacts);
        f.model.controls[control::DE] = -0.05;
        f.model.controls[control::DA] = 0.1;
        f.fly(4, dt);
        return f.state;
    };
    const VehicleState a = flyWith(0.02), b = flyWith(0.01), c = flyWith(0.005);
    // First order: each halving removes half of the remaining error, so the
    // successive differences shrink by a factor 2 (here within 5 %).
    const double position = norm(sub(a.position, b.position)) / norm(sub(b.position, c.position));
    const double velocity = norm(sub(a.velocity, b.velocity)) / norm(sub(b.velocity, c.velocity));
    EXPECT_NEAR(position, 2, 0.1);
    EXPECT_NEAR(velocity, 2, 0.1);
    EXPECT_GT(norm(sub(a.position, b.position)), 1e-3); // the flight did change
}

TEST(FlightPhysics, SameInputsGiveBitIdenticalStates)
{
    const auto takeoffRoll = [] {
        Flight f("f16/f16.ini");
        f.model.controls[control::DG] = 1;
        f.model.setPositionHeading(0.4, 0.1, 2.0, 35, f.state, f.contacts);
        f.model.powerInputs[0] = 1;
        f.model.controls[control::DR] = 0.01;
        f.model.brakeInputs = {0.05, 0};
        f.model.terrainElevationTarget = 37; // rising terrain under the wheels
        f.fly(8, 0.01);
        return f;
    };
    const Flight one = takeoffRoll(), two = takeoffRoll();
    EXPECT_EQ(std::memcmp(&one.state, &two.state, sizeof(VehicleState)), 0);
    // The roll itself went somewhere: moving fast, turned by the steering.
    EXPECT_GT(one.model.groundSpeed, 30);
    EXPECT_GT(std::fabs(one.model.yaw - 2.0), 0.01);
    EXPECT_EQ(one.model.collision.crash, 0);
}

} // namespace
