/*
 * Checks how a planet-centred position becomes latitude, longitude, altitude, a north-east-down
 * frame, gravity and air data. The tests that use a model start from the settings in earth(), call
 * update() or updateAtmosphere(), and read the results from the model's public fields. The last
 * test covers the free functions that convert between vectors and angles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "volantra/EnvironmentModel.h"

using namespace nuvra::volantra;

namespace {

constexpr double R = 6378137.0;

// With ALT_ref at 10000, the polynomials take h = altitude / 10000, limited to -0.5 to 3. The
// expected values in kPlaces depend on these coefficients, so changing one means recomputing that
// table.
EnvironmentModel earth()
{
    EnvironmentModel env;
    env.R = R;
    env.g = 9.80665;
    env.P_0 = 101325;
    env.rho_0 = 1.225;
    env.ALT_ref = 10000;
    env.P_ratio_coefficients = {1, -0.11, 0.004};
    env.rho_ratio_coefficients = {1, -0.095, 0.003};
    env.ALT_norm_min = -0.5;
    env.ALT_norm_max = 3;
    return env;
}

// Matrices are stored row by row, so the entries of one column lie three apart.
Vector3 column(const Matrix3& m, int c) { return {m[c], m[3 + c], m[6 + c]}; }

void expectNear(const Vector3& a, const Vector3& b, double tol)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

struct Place {
    double latDeg, lonDeg, altitude;
    // Hand-computed from the polynomials at the clamped h = altitude / 10000.
    double pressureRatio, densityRatio, pressure, density;
};

// At 1000 m, h is 0.1 and the pressure ratio is 1 - 0.011 + 0.00004 = 0.98904; times 101325 that
// gives 100214.478. The last two rows would have h = 4 and h = -0.8 without the limits.
const Place kPlaces[] = {
    {0, 0, 0, 1.0, 1.0, 101325.0, 1.225},
    {45, 90, 1000, 0.98904, 0.99053, 100214.478, 1.21339925},
    {-30, -120, 5000, 0.946, 0.95325, 95853.45, 1.16773125},
    {60, 10, 40000, 0.706, 0.742, 71535.45, 0.90895},       // h clamped to 3
    {10, 170, -8000, 1.056, 1.04825, 106999.2, 1.28410625}, // h clamped to -0.5
};

TEST(Environment, GeometryAndAtmosphereAtSeveralPlaces)
{
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(::testing::Message() << p.latDeg << " " << p.lonDeg << " " << p.altitude);
        const double lat = p.latDeg * M_PI / 180, lon = p.lonDeg * M_PI / 180;
        const double r = R + p.altitude;
        const Vector3 pos{r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon),
                          r * std::sin(lat)};
        EnvironmentModel env = earth();
        env.updateAtmosphere(pos, 250);

        EXPECT_NEAR(env.latitude, lat, 1e-12);
        EXPECT_NEAR(env.longitude, lon, 1e-12);
        EXPECT_NEAR(env.altitude, p.altitude, 1e-6);
        // The second argument, 250, is a ground elevation measured from the radius R; the offset
        // is the negated sum of both.
        EXPECT_DOUBLE_EQ(env.groundOffset, -250 - R);

        const Vector3 north{-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
        const Vector3 east{-std::sin(lon), std::cos(lon), 0};
        const Vector3 down{-std::cos(lat) * std::cos(lon), -std::cos(lat) * std::sin(lon), -std::sin(lat)};
        expectNear(column(env.NED, 0), north, 1e-12);
        expectNear(column(env.NED, 1), east, 1e-12);
        expectNear(column(env.NED, 2), down, 1e-12);
        expectNear(env.down, down, 1e-12);
        // The tolerance is ten times that of the unit vectors because g scales their rounding
        // error by nearly ten.
        expectNear(env.gravity, {9.80665 * down[0], 9.80665 * down[1], 9.80665 * down[2]}, 1e-11);

        EXPECT_NEAR(env.pressureRatio, p.pressureRatio, 1e-12);
        EXPECT_NEAR(env.densityRatio, p.densityRatio, 1e-12);
        EXPECT_NEAR(env.pressure, p.pressure, 1e-8);
        EXPECT_NEAR(env.density, p.density, 1e-12);
    }
}

TEST(Environment, PolarAxisAndEquatorFrames)
{
    EnvironmentModel env = earth();
    env.update({0, 0, R + 1000}, 0);
    EXPECT_EQ(env.longitude, 0);
    EXPECT_DOUBLE_EQ(env.latitude, M_PI / 2);
    // Exactly on the axis the expected frame is the identity matrix, compared without any
    // tolerance.
    EXPECT_EQ(env.NED, (Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));

    env.update({R, 0, 0}, 0);
    EXPECT_EQ(env.latitude, 0);
    EXPECT_EQ(env.longitude, 0);
    EXPECT_EQ(env.altitude, 0);
    // A tolerance of zero demands exact values but still accepts -0 for 0, which negated sines can
    // produce.
    expectNear(column(env.NED, 0), {0, 0, 1}, 0);
    expectNear(column(env.NED, 1), {0, 1, 0}, 0);
    expectNear(column(env.NED, 2), {-1, 0, 0}, 0);
}

TEST(Environment, CentreOfThePlanetFailsAndKeepsThePreviousValues)
{
    EnvironmentModel env = earth();
    env.updateAtmosphere({R + 500, 0, 0}, 0);
    // The copy is taken after a successful update at 500 m, so the comparisons below show that a
    // failing call leaves these results alone.
    const EnvironmentModel before = env;
    try {
        env.updateAtmosphere({0, 0, 0}, 0);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Help! It's too hot in here!");
    }
    EXPECT_EQ(env.altitude, before.altitude);
    EXPECT_EQ(env.down, before.down);
    EXPECT_EQ(env.density, before.density);
}

TEST(Environment, PolynomialEdgeCases)
{
    EnvironmentModel env = earth();
    env.ALT_ref = 1000;
    env.P_ratio_coefficients = {1, -0.1};
    env.rho_ratio_coefficients = {};
    // Here h = 2000 / 1000 = 2, inside the range, so the pressure ratio is 1 - 0.1 * 2 = 0.8.
    env.updateAtmosphere({R + 2000, 0, 0}, 0);
    EXPECT_NEAR(env.pressureRatio, 0.8, 1e-12);
    EXPECT_EQ(env.densityRatio, 0); // no coefficients: no air
    EXPECT_EQ(env.density, 0);

    // Far above the range the clamped altitude gives the value, never a
    // negative extrapolation.
    env.rho_ratio_coefficients = {1, -0.3};
    // Unclamped, h would be 1000 and the ratio 1 - 300 = -299; limited to 3 it is 0.1.
    env.updateAtmosphere({R + 1e6, 0, 0}, 0);
    EXPECT_NEAR(env.densityRatio, 1 - 0.3 * 3, 1e-12);
    EXPECT_GT(env.density, 0);

    // A reversed range picks the minimum below it and the maximum above it.
    env.ALT_norm_min = 2;
    env.ALT_norm_max = 1;
    // h = 0.5 must give 2 and h = 5 must give 1. Nesting min and max would return the same bound
    // for both, so the comparisons have to be made on the original h.
    env.updateAtmosphere({R + 500, 0, 0}, 0);
    EXPECT_NEAR(env.densityRatio, 1 - 0.3 * 2, 1e-12);
    env.updateAtmosphere({R + 5000, 0, 0}, 0);
    EXPECT_NEAR(env.densityRatio, 1 - 0.3 * 1, 1e-12);
}

TEST(Environment, AnglesAndUnitVectors)
{
    // The zero vector has no direction; all three results must be plain zeros rather than the NaN
    // a division by the radius would give.
    const PlanetAngles zero = anglesFromVector({0, 0, 0});
    EXPECT_EQ(zero.radius, 0);
    EXPECT_EQ(zero.azimuth, 0);
    EXPECT_EQ(zero.polar, 0);
    const PlanetAngles down = anglesFromVector({0, 0, -2});
    EXPECT_EQ(down.azimuth, 0);
    EXPECT_DOUBLE_EQ(down.polar, M_PI);
    // The radius is sqrt(1 + 1 + 2) = 2. The polar angle is measured from +z, and the azimuth lies
    // in the third quadrant, which needs the signs of both x and y.
    const PlanetAngles a = anglesFromVector({-1, -1, std::sqrt(2.0)});
    EXPECT_DOUBLE_EQ(a.radius, 2);
    EXPECT_DOUBLE_EQ(a.azimuth, -3 * M_PI / 4);
    EXPECT_DOUBLE_EQ(a.polar, M_PI / 4);
    expectNear(unitVectorFromAngles(a.azimuth, a.polar), {-0.5, -0.5, std::sqrt(0.5)}, 1e-15);
}

} // namespace
