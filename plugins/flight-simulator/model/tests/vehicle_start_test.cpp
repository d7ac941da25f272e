/*
 * Checks the VehicleModel defaults, its validation of counts, and the states it produces when a
 * vehicle is put on the ground, in cruise or at a given position and attitude. The aircraft()
 * fixture has constant air density and simple geometry, so the expected values can be worked out
 * by hand. The start tests pass in a state and a contact vector for the model to fill, then
 * compare these and the model's own controls and power inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "flight_helpers.h"
#include "volantra/VehicleModel.h"

using namespace nuvra::volantra;
using flight_test::errorOf;

namespace {

constexpr double kR = 6371000;

VehicleModel aircraft()
{
    VehicleModel m;
    m.environment.R = kR;
    m.environment.g = 9.8;
    m.environment.rho_0 = 1.2;
    m.environment.ALT_ref = 1000;
    m.environment.ALT_norm_max = 100;
    // The square root of 0.64 is 0.8, so true airspeed is equivalent airspeed divided by 0.8: 80
    // becomes 100 in cruise and 40 becomes 50 on approach.
    m.environment.rho_ratio_coefficients = {0.64}; // the same density everywhere
    m.p_CM_v = {-2, 0, 0.5};
    // z grows downward, so the two vertices with z 2 are the lowest; the ground start test depends
    // on that value.
    m.collision.p_v = {{-2.5, -1, 2}, {-2.5, 1, 2}, {0, 0, 1.8}, {-6, 0, 0}};
    m.collision.springDampers.resize(3);
    m.collision.patches.resize(2);
    m.V_cruise = 80;
    m.D_F_cruise = 0.1;
    m.D_P_cruise = 0.7;
    m.V_approach = 40;
    m.D_F_approach = 0.6;
    m.D_P_approach = 0.3;
    // Two entries let the start tests see that the setting is written to each power input, not
    // just the first.
    m.powerInputs = {0, 0};
    return m;
}

TEST(VehicleModel, Defaults)
{
    const VehicleModel m;
    EXPECT_EQ(m.controls, (Controls{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m.brakeInputs, (std::vector<double>{0, 0}));
    EXPECT_EQ(m.powerInputs, (std::vector<double>{0}));
    EXPECT_EQ(m.freezes, (std::array<double, 5>{0, 0, 0, 0, 1}));
    EXPECT_EQ(m.horizontalFilter.period, 6.283185307179586);
    EXPECT_EQ(m.verticalFilter.period, 0);
    EXPECT_EQ(m.terrainFilter.period, 0);
    EXPECT_TRUE(m.environment.rho_ratio_coefficients.empty());
    EXPECT_TRUE(m.collision.p_v.empty());
}

TEST(VehicleModel, ValidateBrakeInputsAgainstPatches)
{
    // Equal counts pass, including none of either; one brake input more than there are patches
    // fails.
    const struct {
        std::size_t brakes, patches;
        const char* message;
    } cases[] = {
        {2, 2, "no error"},
        {3, 2, "vehicle model: number of brake inputs must be <= number of contact patches."},
        {0, 0, "no error"},
        {2, 1, "vehicle model: number of brake inputs must be <= number of contact patches."},
    };
    for (const auto& c : cases) {
        VehicleModel m = aircraft();
        m.brakeInputs.assign(c.brakes, 0);
        m.collision.patches.resize(c.patches);
        EXPECT_EQ(errorOf([&] { m.validate(); }), c.message) << c.brakes << " " << c.patches;
    }
    VehicleModel counts = aircraft();
    // Five spring/dampers exceed the fixture's four vertices, while two brake inputs and two
    // patches still agree, so the collision check is the one that reports.
    counts.collision.springDampers.resize(5);
    EXPECT_EQ(errorOf([&] { counts.validate(); }),
              "collision model: number of spring/damper systems must be <= number of vertices.");
}

// Heading and attitude as seen in local north-east-down axes.
EulerAngles localAttitude(VehicleModel& m, const VehicleState& s)
{
    // NED depends on the position, so the environment has to be updated before the matrix is read.
    // This changes the caller's model.
    m.environment.update(s.position, 0);
    return eulerAngles(mul(quaternionToMatrix(s.attitude), m.environment.NED));
}

TEST(StartStates, OnTheGroundTheLowestVertexTouches)
{
    VehicleModel m = aircraft();
    m.controls = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    VehicleState s;
    s.velocity = {1, 2, 3};
    // Five contacts with one stuck show later that the vector is cut to the two patches and that
    // old contact state is cleared.
    std::vector<ContactState> contacts(5);
    contacts[0].stuck = 1;
    const double lat = 0.7, lon = -2.1, e = 250;
    m.setPositionHeading(lat, lon, 1.2, e, s, contacts);

    // Lowest vertex z 2, centre of mass z 0.5: the centre of mass is 1.5 up.
    EXPECT_NEAR(norm(s.position), kR + e + 1.5, 1e-8);
    EXPECT_NEAR(std::asin(s.position[2] / norm(s.position)), lat, 1e-12);
    EXPECT_NEAR(std::atan2(s.position[1], s.position[0]), lon, 1e-12);
    const EulerAngles a = localAttitude(m, s);
    EXPECT_NEAR(a.yaw, 1.2, 1e-12);
    EXPECT_NEAR(a.pitch, 0, 1e-12);
    EXPECT_NEAR(a.roll, 0, 1e-12);
    EXPECT_EQ(s.velocity, (Vector3{0, 0, 0}));
    EXPECT_EQ(s.terrainFirstOrder, e);
    EXPECT_EQ(s.terrainElevation, e);
    EXPECT_EQ(m.terrainElevationTarget, e);
    // Stops the test on a wrong size, because the next line reads the first element.
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].stuck, 0);
    // The pilot's settings stay.
    EXPECT_EQ(m.controls, (Controls{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
}

TEST(StartStates, WithoutContactVerticesTheCentreOfMassRestsOnTheGround)
{
    VehicleModel m = aircraft();
    m.collision.p_v.clear();
    m.collision.springDampers.clear();
    m.collision.patches.clear();
    VehicleState s;
    std::vector<ContactState> contacts;
    m.setPositionHeading(0.1, 0.2, 0, 40, s, contacts);
    EXPECT_NEAR(norm(s.position), kR + 40, 1e-8);
    EXPECT_TRUE(contacts.empty());
}

TEST(StartStates, CruiseFliesAtTrueAirspeedAlongTheNoseWithGearUp)
{
    VehicleModel m = aircraft();
    m.controls = {1, 1, 1, 1, 1, 1};
    VehicleState s;
    std::vector<ContactState> contacts;
    m.setPositionForCruise(-0.3, 0.4, 3000, 2.0, 100, s, contacts);
    EXPECT_NEAR(norm(s.position), kR + 3000, 1e-8);
    // Density ratio 0.64: 80 equivalent is 100 true.
    EXPECT_NEAR(norm(s.velocity), 100, 1e-10);
    const Matrix3 C = quaternionToMatrix(s.attitude);
    // The first row of C is the nose direction, so a dot product equal to the full speed means no
    // sideways or vertical part.
    EXPECT_NEAR(dot(s.velocity, {C[0], C[1], C[2]}), 100, 1e-10);
    EXPECT_NEAR(localAttitude(m, s).yaw, 2.0, 1e-12);
    // The fifth control takes D_F_cruise and the last one, the gear, is 0; the approach start
    // below sets it to 1.
    EXPECT_EQ(m.controls, (Controls{0, 0, 0, 0, 0.1, 0}));
    EXPECT_EQ(m.powerInputs, (std::vector<double>{0.7, 0.7}));
    EXPECT_EQ(s.terrainElevation, 100);
    EXPECT_EQ(contacts.size(), 2u);
}

TEST(StartStates, SixDofUsesTheGivenAttitudeInApproachConfiguration)
{
    VehicleModel m = aircraft();
    const EulerAngles e{0.3, -0.1, 0.2};
    const Matrix3 M = quaternionToMatrix(eulerToQuaternion(e));
    const Vector3 p{kR + 800, 0, 0};
    VehicleState s;
    std::vector<ContactState> contacts;
    m.setSixDof(p, M, 20, s, contacts);
    EXPECT_EQ(s.position, p);
    // 40 equivalent divided by 0.8 is 50 true.
    EXPECT_NEAR(norm(s.velocity), 50, 1e-10);
    EXPECT_NEAR(s.velocity[0], 50 * M[0], 1e-10);
    const Matrix3 C = quaternionToMatrix(s.attitude);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(C[i], M[i], 1e-12);
    EXPECT_EQ(m.controls, (Controls{0, 0, 0, 0, 0.6, 1}));
    EXPECT_EQ(m.powerInputs, (std::vector<double>{0.3, 0.3}));
}

TEST(StartStates, PlaceAtAltitudeAndTheCentreOfThePlanet)
{
    VehicleModel m = aircraft();
    // The vector has length 5, so its direction is (0.6, 0.8, 0) and only the length should
    // change.
    Vector3 p{3, 4, 0};
    m.placeAtAltitude(1000, p);
    EXPECT_NEAR(p[0], 0.6 * (kR + 1000), 1e-6);
    EXPECT_NEAR(p[1], 0.8 * (kR + 1000), 1e-6);

    VehicleState s;
    std::vector<ContactState> contacts;
    // The centre has no upward direction to build local axes from, so this start must be refused.
    EXPECT_EQ(errorOf([&] {
                  m.setSixDof({0, 0, 0}, IDENTITY3, 0, s, contacts);
              }),
              "Help! It's too hot in here!");
}

} // namespace
