/*
 * Checks the aerodynamic model by giving it a few hand-picked coefficients, one flight condition
 * and expected values worked out by hand. A table-driven test covers the dimensionless
 * coefficients one formula at a time. A second test turns them into body-axis forces and moments,
 * and a third covers airflow for which the angles cannot be formed. Results are read from the
 * model's public fields, which evaluate() overwrites, so each check belongs to the latest call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "volantra/AerodynamicModel.h"

using namespace nuvra::volantra;

namespace {

// The 10 scales roll and yaw rates, the 1.5 scales pitch rate and the pitch moment, and the 15 is
// the area that multiplies dynamic pressure.
const ReferenceGeometry kRef{10, 1.5, 15};
constexpr double kRho = 1.2;

// Body velocity of speed V at angle of attack alpha and sideslip beta (deg).
Vector3 airVelocity(double V, double alphaDeg, double betaDeg)
{
    // Body axes are x forward, y right, z down, so a positive alpha gives a positive z component.
    // For V = 50 and alpha = 10 the result is about (49.24, 0, 8.68).
    const double a = alphaDeg * DEG_TO_RAD, b = betaDeg * DEG_TO_RAD;
    return {V * std::cos(b) * std::cos(a), V * std::sin(b), V * std::cos(b) * std::sin(a)};
}

// One row sets some coefficients, flies one condition at speed 50 and reads a single output. The
// angles are in degrees and omega is in rad/s.
struct CoefficientCase {
    const char* name;
    std::function<void(AerodynamicModel&)> setUp;
    Controls controls;
    double alphaDeg, betaDeg;
    Vector3 omega;
    std::function<double(const AerodynamicModel&)> read;
    double expected;
};

TEST(Aerodynamics, CoefficientsFromTheirTerms)
{
    // With these values the lift line at 20 deg gives 0.1 * (20 + 2) = 2.2. That is 0.7 above the
    // maximum of 1.5, and the slope of -1 per unit of excess brings C_L back to 1.5. Full flaps
    // move the zero-lift angle to -7, so 5 deg gives 0.1 * 12 = 1.2.
    const auto stallWing = [](AerodynamicModel& a) {
        a.dC_L_dalpha_deg = 0.1;
        a.alpha_z_0_deg = -2;
        a.C_L_max_0 = 1.5;
        a.dalpha_z_deg_dDF = -5;
        a.dC_L_max_dDF = 0.3;
        a.dC_L_dS = -1;
    };
    const Controls none{};
    // The order is DA, DE, DR, DE_T, DF, DG, so this is full flaps with everything else neutral.
    const Controls flaps{0, 0, 0, 0, 1, 0};
    // V = 50: p_hat = p * 10 / 100, q_hat = q * 1.5 / 100.
    const CoefficientCase cases[] = {
        {"linear lift at 20 deg", stallWing, none, 20, 0, {}, [](auto& a) { return a.C_L_lin; }, 2.2},
        {"stall excess at 20 deg", stallWing, none, 20, 0, {}, [](auto& a) { return a.S; }, 0.7},
        {"lift reduced by the excess", stallWing, none, 20, 0, {}, [](auto& a) { return a.C_L; }, 1.5},
        {"flaps move the zero-lift angle",
         stallWing,
         flaps,
         5,
         0,
         {},
         [](auto& a) { return a.C_L_lin; },
         1.2},
        {"flaps raise the maximum", stallWing, flaps, 5, 0, {}, [](auto& a) { return a.C_L_max; }, 1.8},
        {"no stall at negative angles", stallWing, none, -25, 0, {}, [](auto& a) { return a.S; }, 0},
        {"induced drag from the linear lift",
         [&](AerodynamicModel& a) {
             // The drag term must use the 2.2 of the lift line, not the stalled 1.5, so drag keeps
             // growing past the stall.
             stallWing(a);
             a.C_D_0 = 0.02;
             a.d2C_D_dC_L2 = 0.1;
         },
         none,
         20,
         0,
         {},
         [](auto& a) { return a.C_D; },
         0.02 + 0.05 * 2.2 * 2.2},
        {"gear, flap and sideslip drag",
         [](AerodynamicModel& a) {
             a.dC_D_dDG = 0.03;
             a.dC_D_dDF = 0.04;
             // Sideslip drag goes through the side-force coefficient: 0.02 * 10 deg = 0.2, which
             // is then squared and halved.
             a.dC_Y_dbeta_deg = 0.02;
             a.d2C_D_dC_Y2 = 1;
         },
         Controls{0, 0, 0, 0, 0.5, 1},
         0,
         10,
         {},
         [](auto& a) { return a.C_D; },
         0.03 + 0.02 + 0.5 * 0.2 * 0.2},
        {"roll damping cut at its maximum",
         [&](AerodynamicModel& a) {
             // The stall excess of 0.7 moves the derivative from -0.4 to 0.3, and the maximum cuts
             // it to 0.1.
             stallWing(a);
             a.dC_l_dp_hat_0 = -0.4;
             a.ddC_l_dp_hat_0_dS = 1;
             a.dC_l_dp_hat_max = 0.1;
         },
         none,
         20,
         0,
         {},
         [](auto& a) { return a.dC_l_dp_hat; },
         0.1},
        {"yaw-rate roll derivative not cut",
         [&](AerodynamicModel& a) {
             stallWing(a);
             a.dC_l_dr_hat_0 = 0.1;
             a.ddC_l_dr_hat_0_dS = 1;
             // The same maximum is set here to show that it leaves this derivative alone: 0.1 +
             // 0.7 stays 0.8.
             a.dC_l_dp_hat_max = 0.1;
         },
         none,
         20,
         0,
         {},
         [](auto& a) { return a.dC_l_dr_hat; },
         0.8},
        {"side force terms",
         [](AerodynamicModel& a) {
             a.dC_Y_dbeta_deg = 0.01;
             a.dC_Y_dp_hat = 0.2;
             a.dC_Y_dr_hat = 0.3;
             a.dC_Y_dDR = 0.5;
         },
         Controls{0, 0, 0.4, 0, 0, 0},
         0,
         5,
         {0.5, 0, 1},
         [](auto& a) { return a.C_Y; },
         0.05 + 0.2 * 0.05 + 0.3 * 0.1 + 0.2},
        {"roll moment with signed quadratic damping",
         [](AerodynamicModel& a) {
             a.dC_l_dp_hat_0 = -0.4;
             a.dC_l_dp_hat_max = 1;
             // The quadratic term uses p_hat * |p_hat|, which keeps the sign of the rate. With
             // p_hat = -0.2 it is 0.5 * 2 * -0.04, where a plain square would give +0.04.
             a.d2C_l_dp_hat2 = 2;
             a.dC_l_dDA = 0.1;
             a.dC_l_dDR = 0.01;
         },
         Controls{1, 0, -1, 0, 0, 0},
         0,
         0,
         {-2, 0, 0},
         [](auto& a) { return a.C_l; },
         -0.4 * -0.2 + 0.5 * 2 * -0.04 + 0.1 - 0.01},
        {"pitch moment with signed quadratic damping",
         [](AerodynamicModel& a) {
             a.C_m_0 = 0.05;
             a.dC_m_dalpha_deg = -0.01;
             a.dC_m_dq_hat = -10;
             // q_hat is -10 * 1.5 / 100 = -0.15, so the signed square is -0.0225.
             a.d2C_m_dq_hat2 = 4;
             a.dC_m_dDE = -1;
             a.dC_m_dDE_T = -0.5;
             a.dC_m_dDF = 0.1;
             a.dC_m_dDG = 0.2;
         },
         Controls{0, 0.1, 0, 0.2, 0.5, 1},
         3,
         0,
         {0, -10, 0},
         [](auto& a) { return a.C_m; },
         0.05 - 0.03 + 1.5 + 0.5 * 4 * -0.0225 - 0.1 - 0.1 + 0.05 + 0.2},
        {"pitch moment from squared sideslip in radians",
         [](AerodynamicModel& a) { a.d2C_m_dbeta2 = 2; },
         none,
         0,
         10,
         {},
         [](auto& a) { return a.C_m; },
         std::pow(10 * DEG_TO_RAD, 2)},
        {"yaw moment terms",
         [](AerodynamicModel& a) {
             a.dC_n_dbeta_deg = 0.002;
             a.dC_n_dp_hat = -0.1;
             a.dC_n_dr_hat = -0.3;
             // r_hat is -0.3 and its signed square -0.09, so the negative coefficient adds +0.045.
             a.d2C_n_dr_hat2 = -1;
             a.dC_n_dDA = -0.01;
             a.dC_n_dDR = 0.05;
         },
         Controls{0.5, 0, 0.2, 0, 0, 0},
         0,
         -5,
         {1, 0, -3},
         [](auto& a) { return a.C_n; },
         -0.01 - 0.01 + 0.09 - 0.5 * -0.09 - 0.005 + 0.01},
    };
    for (const CoefficientCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each row keeps coefficients from leaking between cases. The expected
        // sums also rely on every coefficient that setUp leaves alone being zero.
        AerodynamicModel a;
        c.setUp(a);
        // Both reference points are at the origin, so no lever arm enters, and speed 50 is what
        // the expected p_hat, q_hat and r_hat assume.
        a.evaluate(kRef, c.controls, kRho, {}, {}, c.omega, airVelocity(50, c.alphaDeg, c.betaDeg));
        EXPECT_NEAR(c.read(a), c.expected, 1e-12);
    }
}

TEST(Aerodynamics, ForcesAndMomentAboutTheCentreOfMass)
{
    AerodynamicModel a;
    a.C_D_0 = 0.1;
    a.dC_L_dalpha_deg = 0.1;
    // A maximum far above the C_L of 1 reached at 10 deg keeps stall out of this test.
    a.C_L_max_0 = 10;
    a.dC_Y_dbeta_deg = 0.01;
    a.C_m_0 = 0.02;
    const double qS = 0.5 * kRho * 50 * 50 * 15; // 22500

    // Level: drag backwards, lift up (-z); no side force.
    a.evaluate(kRef, {}, kRho, {}, {}, {}, airVelocity(50, 0, 0));
    EXPECT_NEAR(a.q_bar, 1500, 1e-9);
    EXPECT_NEAR(a.force[0], -0.1 * qS, 1e-8);
    EXPECT_NEAR(a.force[1], 0, 1e-9);
    // The zero-lift angle is left at 0, so level flow produces no lift here.
    EXPECT_NEAR(a.force[2], 0, 1e-9);

    // 10 deg: lift C_L = 1 and drag rotated from the wind axes to the body.
    a.evaluate(kRef, {}, kRho, {}, {}, {}, airVelocity(50, 10, 0));
    const double al = 10 * DEG_TO_RAD;
    // Lift is perpendicular to the airflow, so at positive alpha it has a forward part: about
    // -2216 from drag plus 3907 from lift.
    EXPECT_NEAR(a.force[0], -0.1 * qS * std::cos(al) + 1.0 * qS * std::sin(al), 1e-7);
    EXPECT_NEAR(a.force[2], -0.1 * qS * std::sin(al) - 1.0 * qS * std::cos(al), 1e-7);
    // With both points at the origin only the C_m term remains: 0.02 * 22500 * 1.5 = 675.
    EXPECT_NEAR(a.moment[1], 0.02 * qS * 1.5, 1e-8);

    // Sideslip to the right: positive C_Y pushes along -y of the body, added
    // after the wind-to-body rotation.
    a.evaluate(kRef, {}, kRho, {}, {}, {}, airVelocity(50, 0, 4));
    EXPECT_NEAR(a.C_Y, 0.04, 1e-12);
    EXPECT_NEAR(a.sideForce, -0.04 * qS, 1e-8);
    // Two parts push left: drag turned by the sideslip angle, about -157, and the side force of
    // -900.
    EXPECT_NEAR(a.force[1], -0.1 * qS * std::sin(4 * DEG_TO_RAD) - 0.04 * qS, 1e-7);

    // An aerodynamic centre 1 behind the centre of mass turns lift into a
    // nose-down moment: (p_AC - p_CM) x F.
    a.evaluate(kRef, {}, kRho, {-1, 0, 0}, {0, 0, 0}, {}, airVelocity(50, 10, 0));
    const Vector3 F = a.force;
    // For r = (-1, 0, 0) the cross product r x F is (0, -F_z * -1, -F_y), so the upward (negative
    // z) force lowers the pitch moment.
    EXPECT_NEAR(a.moment[1], 0.02 * qS * 1.5 + F[2], 1e-7);
    EXPECT_NEAR(a.moment[2], -F[1], 1e-7);
}

TEST(Aerodynamics, NoAirflowOrPurelySideways)
{
    AerodynamicModel a;
    a.C_D_0 = 0.1;
    a.C_m_0 = 0.05;
    a.dC_L_dalpha_deg = 0.1;
    a.alpha_z_0_deg = -2;
    a.C_L_max_0 = 2;

    // The non-zero coefficients, rates and lever arm would all show up if zero speed were not
    // handled. The exact comparisons also fail on a NaN from a division by V.
    a.evaluate(kRef, {}, kRho, {1, 0, 0}, {}, {1, 2, 3}, {0, 0, 0});
    EXPECT_EQ(a.alpha, 0);
    EXPECT_EQ(a.beta, 0);
    EXPECT_EQ(a.p_hat, 0);
    EXPECT_EQ(a.r_hat, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.force[i], 0);
        EXPECT_EQ(a.moment[i], 0);
    }

    // Sideways only: angles stay 0 but the rates are normalised with V.
    a.evaluate(kRef, {}, kRho, {}, {}, {2, 0, 0}, {0, 20, 0});
    EXPECT_EQ(a.alpha, 0);
    EXPECT_EQ(a.beta, 0);
    // The rate is divided by twice the full speed, 2 * 20, even though the forward and downward
    // components are zero.
    EXPECT_NEAR(a.p_hat, 2 * 10 / 40.0, 1e-15);
    EXPECT_NEAR(a.V, 20, 1e-15);
}

} // namespace
