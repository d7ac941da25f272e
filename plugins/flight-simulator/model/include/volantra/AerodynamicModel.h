#pragma once
// Linear stability-derivative aerodynamics with a simple stall: force and
// moment about the centre of mass in body axes.

#include <array>

#include "volantra/Vector.h"

namespace nuvra::volantra {

// Indices of the six control values (controls[DA] ...).
namespace control {
enum : int { DA, DE, DR, DE_T, DF, DG };
}
using Controls = std::array<double, 6>;

struct ReferenceGeometry {
    double b;     // span
    double c_bar; // mean chord
    double S;     // b * c_bar
};

class AerodynamicModel {
public:
    struct Coefficient {
        const char* key;
        double AerodynamicModel::*member;
    };
    // The 40 coefficients in the order the aircraft file is read.
    static const std::array<Coefficient, 40>& coefficients();

    void evaluate(const ReferenceGeometry& ref, const Controls& controls, double rho, const Vector3& p_AC_v,
                  const Vector3& p_CM_v, const Vector3& omega, const Vector3& v_rel);

    double alpha_z_0_deg = 0;
    double dalpha_z_deg_dDF = 0;
    double C_D_0 = 0;
    double dC_D_dDG = 0;
    double dC_D_dDF = 0;
    double dC_L_dalpha_deg = 0;
    double dC_L_dS = 0;
    double C_L_max_0 = 0;
    double dC_L_max_dDF = 0;
    double d2C_D_dC_L2 = 0;
    double d2C_D_dC_Y2 = 0;
    double dC_Y_dDR = 0;
    double dC_Y_dbeta_deg = 0;
    double dC_Y_dp_hat = 0;
    double dC_Y_dr_hat = 0;
    double C_m_0 = 0;
    double dC_m_dDE = 0;
    double dC_m_dDE_T = 0;
    double dC_m_dDF = 0;
    double dC_m_dDG = 0;
    double dC_m_dS = 0;
    double dC_m_dq_hat = 0;
    double dC_m_dalpha_deg = 0;
    double d2C_m_dbeta2 = 0;
    double dC_l_dDA = 0;
    double dC_l_dDR = 0;
    double dC_l_dbeta_deg = 0;
    double dC_l_dp_hat_0 = 0;
    double dC_l_dp_hat_max = 0;
    double dC_l_dr_hat_0 = 0;
    double ddC_l_dp_hat_0_dS = 0;
    double ddC_l_dr_hat_0_dS = 0;
    double dC_n_dDA = 0;
    double dC_n_dDR = 0;
    double dC_n_dbeta_deg = 0;
    double dC_n_dp_hat = 0;
    double dC_n_dr_hat = 0;
    double d2C_l_dp_hat2 = 0;
    double d2C_m_dq_hat2 = 0;
    double d2C_n_dr_hat2 = 0;

    // Values of the last evaluation.
    double alpha = 0, beta = 0; // radians
    double alpha_deg = 0, beta_deg = 0;
    double alpha_z_deg = 0;
    double q_bar = 0; // dynamic pressure
    double V = 0;     // airspeed
    double p_hat = 0, q_hat = 0, r_hat = 0;
    double dC_l_dp_hat = 0, dC_l_dr_hat = 0;
    double C_L = 0, C_D = 0, C_Y = 0;
    double C_L_lin = 0;
    double C_L_S = 0; // dC_L_dS * S
    double C_D_induced = 0, C_D_DG = 0, C_D_DF = 0, C_D_Y = 0;
    double C_Y_beta = 0, C_Y_p = 0, C_Y_r = 0, C_Y_DR = 0;
    double C_l = 0, C_m = 0, C_n = 0;
    double S = 0; // stall excess
    double C_L_max = 0;
    Matrix3 T{};      // body to wind
    Matrix3 T_t{};    // wind to body
    Vector3 force{};  // body axes
    Vector3 moment{}; // body axes, about the centre of mass
    Vector3 windForce{};
    double sideForce = 0; // along the body y axis
};

} // namespace nuvra::volantra
