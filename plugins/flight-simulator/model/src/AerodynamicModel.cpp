/*
 * Turns the motion relative to the air and the control settings into an aerodynamic force and a
 * moment about the centre of mass, both in body axes. The evaluation derives flow angles, the
 * excess past the lift limit and non-dimensional rates first, because the coefficient sums read
 * those members. Results stay in the object, and the vehicle model picks up force, moment and the
 * airspeed V from there. A table ties each coefficient's key to its member, so the aircraft reader
 * can fill them in one loop.
 */
#include "volantra/AerodynamicModel.h"

#include <cmath>

namespace nuvra::volantra {

namespace {

// Keeps the sign that a plain square would lose, so a quadratic rate term reverses with the
// rotation: -0.2 gives -0.04.
double signedSquare(double x) { return x * std::fabs(x); }

} // namespace

// The size of 40 must match the list: with fewer entries the array would still compile, ending in
// value-initialised ones that the reading loop would visit too.
const std::array<AerodynamicModel::Coefficient, 40>& AerodynamicModel::coefficients()
{
    using A = AerodynamicModel;
    static const std::array<Coefficient, 40> table{{
        {"alpha_z_0_deg", &A::alpha_z_0_deg},
        {"dalpha_z_deg_dDF", &A::dalpha_z_deg_dDF},
        {"C_D_0", &A::C_D_0},
        {"dC_D_dDG", &A::dC_D_dDG},
        {"dC_D_dDF", &A::dC_D_dDF},
        {"dC_L_dalpha_deg", &A::dC_L_dalpha_deg},
        {"dC_L_dS", &A::dC_L_dS},
        {"C_L_max_0", &A::C_L_max_0},
        {"dC_L_max_dDF", &A::dC_L_max_dDF},
        {"d2C_D_dC_L2", &A::d2C_D_dC_L2},
        {"d2C_D_dC_Y2", &A::d2C_D_dC_Y2},
        {"dC_Y_dDR", &A::dC_Y_dDR},
        {"dC_Y_dbeta_deg", &A::dC_Y_dbeta_deg},
        {"dC_Y_dp_hat", &A::dC_Y_dp_hat},
        {"dC_Y_dr_hat", &A::dC_Y_dr_hat},
        {"C_m_0", &A::C_m_0},
        {"dC_m_dDE", &A::dC_m_dDE},
        {"dC_m_dDE_T", &A::dC_m_dDE_T},
        {"dC_m_dDF", &A::dC_m_dDF},
        {"dC_m_dDG", &A::dC_m_dDG},
        {"dC_m_dS", &A::dC_m_dS},
        {"dC_m_dq_hat", &A::dC_m_dq_hat},
        {"dC_m_dalpha_deg", &A::dC_m_dalpha_deg},
        {"d2C_m_dbeta2", &A::d2C_m_dbeta2},
        {"dC_l_dDA", &A::dC_l_dDA},
        {"dC_l_dDR", &A::dC_l_dDR},
        {"dC_l_dbeta_deg", &A::dC_l_dbeta_deg},
        {"dC_l_dp_hat_0", &A::dC_l_dp_hat_0},
        {"dC_l_dp_hat_max", &A::dC_l_dp_hat_max},
        {"dC_l_dr_hat_0", &A::dC_l_dr_hat_0},
        {"ddC_l_dp_hat_0_dS", &A::ddC_l_dp_hat_0_dS},
        {"ddC_l_dr_hat_0_dS", &A::ddC_l_dr_hat_0_dS},
        {"dC_n_dDA", &A::dC_n_dDA},
        {"dC_n_dDR", &A::dC_n_dDR},
        {"dC_n_dbeta_deg", &A::dC_n_dbeta_deg},
        {"dC_n_dp_hat", &A::dC_n_dp_hat},
        {"dC_n_dr_hat", &A::dC_n_dr_hat},
        {"d2C_l_dp_hat2", &A::d2C_l_dp_hat2},
        {"d2C_m_dq_hat2", &A::d2C_m_dq_hat2},
        {"d2C_n_dr_hat2", &A::d2C_n_dr_hat2},
    }};
    return table;
}

void AerodynamicModel::evaluate(const ReferenceGeometry& ref, const Controls& controls, double rho,
                                const Vector3& p_AC_v, const Vector3& p_CM_v, const Vector3& omega,
                                const Vector3& v_rel)
{
    const double DA = controls[control::DA], DE = controls[control::DE];
    const double DR = controls[control::DR], DE_T = controls[control::DE_T];
    const double DF = controls[control::DF], DG = controls[control::DG];
    const auto [u, v, w] = v_rel;

    V = norm(v_rel);
    // Both angles need a usable direction: V guards the division below, and the second test
    // rejects purely sideways flow, where atan2 would work on noise. With u = 50 and w = 5, alpha
    // is about 0.0997 rad or 5.7 degrees.
    if (V >= EPSILON && std::fabs(u) + std::fabs(w) >= EPSILON) {
        alpha = std::atan2(w, u);
        beta = std::asin(v / V);
    } else {
        alpha = beta = 0;
    }
    alpha_deg = alpha / DEG_TO_RAD;
    beta_deg = beta / DEG_TO_RAD;

    alpha_z_deg = alpha_z_0_deg + dalpha_z_deg_dDF * DF;
    C_L_lin = dC_L_dalpha_deg * (alpha_deg - alpha_z_deg);
    C_L_max = C_L_max_0 + dC_L_max_dDF * DF;
    // S is how far the linear lift exceeds the limit, and zero below it. A linear value of 1.5
    // against a limit of 1.2 gives 0.3; with dC_L_dS = -1 the lift then stays at 1.2.
    S = C_L_lin - C_L_max > 0 ? C_L_lin - C_L_max : 0;

    dC_l_dp_hat = dC_l_dp_hat_0 + ddC_l_dp_hat_0_dS * S;
    // Written as a negated comparison so that a NaN is replaced by the limit as well.
    if (!(dC_l_dp_hat < dC_l_dp_hat_max)) dC_l_dp_hat = dC_l_dp_hat_max;
    dC_l_dr_hat = dC_l_dr_hat_0 + ddC_l_dr_hat_0_dS * S;

    // The rates are divided by 2V, so they are dropped near standstill instead of growing without
    // bound.
    if (V >= EPSILON) {
        p_hat = omega[0] * ref.b / (2 * V);
        q_hat = omega[1] * ref.c_bar / (2 * V);
        r_hat = omega[2] * ref.b / (2 * V);
    } else {
        p_hat = q_hat = r_hat = 0;
    }

    C_L_S = dC_L_dS * S;
    C_L = C_L_lin + C_L_S;
    C_Y_beta = dC_Y_dbeta_deg * beta_deg;
    C_Y_p = dC_Y_dp_hat * p_hat;
    C_Y_r = dC_Y_dr_hat * r_hat;
    C_Y_DR = dC_Y_dDR * DR;
    C_Y = C_Y_beta + C_Y_p + C_Y_r + C_Y_DR;
    C_D_DG = dC_D_dDG * DG;
    // Induced drag is built on the linear lift, so the term in S does not change it. The factor
    // 0.5 belongs to a second derivative in a Taylor expansion.
    C_D_induced = 0.5 * d2C_D_dC_L2 * C_L_lin * C_L_lin;
    C_D_DF = dC_D_dDF * DF;
    C_D_Y = 0.5 * d2C_D_dC_Y2 * C_Y_beta * C_Y_beta;
    C_D = C_D_0 + C_D_DG + C_D_induced + C_D_DF + C_D_Y;

    C_l = dC_l_dbeta_deg * beta_deg + dC_l_dp_hat * p_hat + dC_l_dr_hat * r_hat +
          0.5 * d2C_l_dp_hat2 * signedSquare(p_hat) + dC_l_dDA * DA + dC_l_dDR * DR;
    // Terms in alpha_deg take degrees, but the last, quadratic one takes beta in radians; its
    // coefficient has to be given to match.
    C_m = C_m_0 + dC_m_dalpha_deg * alpha_deg + dC_m_dq_hat * q_hat +
          0.5 * d2C_m_dq_hat2 * signedSquare(q_hat) + dC_m_dDE * DE + dC_m_dDE_T * DE_T + dC_m_dDF * DF +
          dC_m_dDG * DG + dC_m_dS * S + 0.5 * d2C_m_dbeta2 * beta * beta;
    C_n = dC_n_dbeta_deg * beta_deg + dC_n_dp_hat * p_hat + dC_n_dr_hat * r_hat +
          0.5 * d2C_n_dr_hat2 * signedSquare(r_hat) + dC_n_dDA * DA + dC_n_dDR * DR;

    const double ca = std::cos(alpha), sa = std::sin(alpha);
    const double cb = std::cos(beta), sb = std::sin(beta);
    // The first row is the direction of motion in body axes, so T leads from body to wind axes and
    // its transpose leads back.
    T = {cb * ca, sb, cb * sa, -sb * ca, cb, -sb * sa, -sa, 0, ca};
    T_t = transpose(T);

    q_bar = 0.5 * rho * V * V;
    const double qS = q_bar * ref.S;
    windForce = {-C_D * qS, 0, -C_L * qS};
    force = mul(T_t, windForce);
    sideForce = -C_Y * qS;
    // The side force acts along the body y axis, not the wind axis, so it is added after the
    // rotation. This must precede the moment below, which uses the complete force.
    force[1] += sideForce;

    // The coefficients describe moments about p_AC_v; the cross product moves the force's line of
    // action to the centre of mass.
    const Vector3 aeroMoment{C_l * qS * ref.b, C_m * qS * ref.c_bar, C_n * qS * ref.b};
    moment = add(aeroMoment, cross(sub(p_AC_v, p_CM_v), force));
}

} // namespace nuvra::volantra
