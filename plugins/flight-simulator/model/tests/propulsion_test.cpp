/*
 * Checks the thrust, force and moment that PropulsionModel derives from airspeed, density ratio,
 * centre of mass and engine inputs. engines() fills in a model and calls finishReading(), which
 * normalises the directions and sizes the per-engine results, before a test calls evaluate().
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "volantra/PropulsionModel.h"

using namespace nuvra::volantra;

namespace {

// The limits meet at 200000 / 5000 = 40 m/s: below that F_max caps the thrust, above it P_max / V
// does.
PropulsionModel engines(std::vector<Vector3> points, std::vector<Vector3> directions)
{
    PropulsionModel p;
    p.P_max = 200000;
    p.F_max = 5000;
    p.P_ratio_reverse = 0.5;
    p.P_ratio_alpha = 1;
    p.p_T_v = std::move(points);
    p.d_T_v = std::move(directions);
    p.finishReading();
    return p;
}

struct ThrustCase {
    const char* name;
    double V, sigma, alphaExponent, input;
    double perUnitInput; // expected T
    double thrust;       // expected signed thrust along the direction
};

TEST(Propulsion, ThrustLaw)
{
    // Thrust is the smaller of F_max and P_max / V, times sigma to the exponent. At V = 100 and
    // sigma = 0.5 that is 2000 * 0.5 = 1000; with sigma = 0.25 and exponent 0.5 it is 5000 * 0.5 =
    // 2500.
    const ThrustCase cases[] = {
        {"static thrust at rest", 0, 1, 1, 1, 5000, 5000},
        {"power limited at speed", 100, 0.5, 1, 1, 1000, 1000},
        {"thrust limited below the crossover", 30, 1, 1, 1, 5000, 5000},
        {"exactly at the crossover", 40, 1, 1, 0.5, 5000, 2500},
        {"reverse thrust", 0, 1, 1, -0.3, 5000, -1500},
        {"density lapse exponent", 0, 0.25, 0.5, 1, 2500, 2500},
    };
    for (const ThrustCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The direction has length 2 on purpose: without normalisation the force would come out
        // doubled.
        PropulsionModel p = engines({{0, 0, 0}}, {{2, 0, 0}});
        p.P_ratio_alpha = c.alphaExponent;
        p.evaluate(c.V, c.sigma, {0, 0, 0}, {c.input});
        EXPECT_NEAR(p.thrustPerUnitInput, c.perUnitInput, 1e-9);
        EXPECT_NEAR(p.force[0], c.thrust, 1e-9);
        // Engine thrusts are magnitudes, so an input of -0.3 gives a force of -1500 but an engine
        // thrust of 1500.
        EXPECT_NEAR(p.engineThrusts[0], std::fabs(c.thrust), 1e-9);
    }
}

TEST(Propulsion, DirectionsAreNormalisedAndMustBeNonZero)
{
    PropulsionModel p = engines({{0, 0, 0}}, {{3, 0, 4}});
    EXPECT_NEAR(p.d_T_v[0][0], 0.6, 1e-15);
    EXPECT_NEAR(p.d_T_v[0][2], 0.8, 1e-15);
    ASSERT_EQ(p.engineThrusts.size(), 1u);

    // Only the second direction is zero, so checking just the first engine would not be enough.
    PropulsionModel bad;
    bad.p_T_v = {{0, 0, 0}, {0, 0, 0}};
    bad.d_T_v = {{1, 0, 0}, {0, 0, 0}};
    try {
        bad.finishReading();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "propulsion model: d_T_v vectors must be nonzero.");
    }
}

TEST(Propulsion, MomentsOfTwoEnginesAboutTheCentreOfMass)
{
    PropulsionModel p = engines({{-1, -2, 0}, {-1, 2, 0}}, {{1, 0, 0}, {1, 0, 0}});
    const Vector3 cm{-1, 0, 0};
    // Relative to cm the engines sit at y = -2 and y = 2, so their yaw moments of 10000 and -10000
    // cancel.
    p.evaluate(0, 1, cm, {1, 1});
    EXPECT_NEAR(p.force[0], 10000, 1e-9);
    EXPECT_NEAR(p.moment[2], 0, 1e-9);

    // More thrust on the left engine yaws the nose right (positive r).
    p.evaluate(0, 1, cm, {1, 0.5});
    EXPECT_NEAR(p.moment[2], 2 * 5000 - 2 * 2500, 1e-9);

    // A thrust line below the centre of mass pitches the nose up.
    PropulsionModel low = engines({{0, 0, 1}}, {{1, 0, 0}});
    low.evaluate(0, 1, {0, 0, 0}, {1});
    EXPECT_NEAR(low.moment[1], 5000, 1e-9);
}

TEST(Propulsion, MissingDirectionOrInputIsOutOfRange)
{
    PropulsionModel p = engines({{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}});
    // finishReading() accepts the unequal lists; the mismatch only shows in evaluate().
    // std::out_of_range is not a std::runtime_error, so handlers for the latter do not catch it.
    EXPECT_THROW(p.evaluate(0, 1, {}, {1, 1}), std::out_of_range);
    PropulsionModel q = engines({{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 0, 0}});
    EXPECT_THROW(q.evaluate(0, 1, {}, {1}), std::out_of_range);
}

} // namespace
