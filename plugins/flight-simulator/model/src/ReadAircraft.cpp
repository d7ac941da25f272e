// Reading an aircraft and its environment from two configuration stores.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "cpl/util/registry.h"
#include "volantra/VehicleModel.h"

namespace nuvra::volantra {

namespace {

Vector3 vector3(const cpl::util::registry& reg, const std::string& key)
{
    const std::vector<double> v = reg.get_numbers(key, 3);
    return {v[0], v[1], v[2]};
}

// Each row must have three columns; the number of rows decides how many vertices or engines there
// are.
std::vector<Vector3> rows3(const cpl::util::registry& reg, const std::string& key)
{
    std::vector<Vector3> result;
    for (const std::vector<double>& row : reg.get_matrix(key, -1, 3))
        result.push_back({row[0], row[1], row[2]});
    return result;
}

// Builds the keys from a suffix, so "vertical" reads spring_vertical and damper_vertical.
void readFilter(const cpl::util::registry& reg, const std::string& name, SpringDamperFilter& filter)
{
    filter.spring = reg.get_non_negative("spring_" + name);
    filter.damper = reg.get_non_negative("damper_" + name);
}

} // namespace

// Fills the model field by field, so an exception leaves the earlier fields already replaced. The
// counts of vertices, struts, patches and brakes are not compared here; validate() does that.
void VehicleModel::readAircraft(const cpl::util::registry& aircraft, const cpl::util::registry& env)
{
    b = aircraft.get_positive("b");
    c_bar = aircraft.get_positive("c_bar");
    // The reference area is derived rather than read: a span of 10 and a chord of 1.5 give 15.
    S = b * c_bar;
    // These three scales make the contact coefficients dimensionless. v_ref and d_ref are divisors
    // there, so zero must be refused.
    v_ref = aircraft.get_positive("v_ref");
    d_ref = aircraft.get_positive("d_ref");
    F_ref = aircraft.get_positive("F_ref");
    V_approach = aircraft.get_positive("V_approach");
    D_F_approach = aircraft.get_non_negative("D_F_approach");
    D_P_approach = aircraft.get_non_negative("D_P_approach");
    V_cruise = aircraft.get_positive("V_cruise");
    D_F_cruise = aircraft.get_non_negative("D_F_cruise");
    D_P_cruise = aircraft.get_non_negative("D_P_cruise");

    p_E_v = vector3(aircraft, "p_E_v");
    p_CM_v = vector3(aircraft, "p_CM_v");
    p_AC_v = vector3(aircraft, "p_AC_v");
    d_E_min = aircraft.get_positive("d_E_min");

    // Must be positive, as the check for being too near the planet's centre divides by it.
    environment.R = env.get_positive("R");
    environment.g = env.get_non_negative("g");
    environment.P_0 = env.get_non_negative("P_0");
    environment.rho_0 = env.get_non_negative("rho_0");
    environment.ALT_ref = env.get_positive("ALT_ref");
    // Both limits are in multiples of ALT_ref, because they are compared with the altitude after
    // that division.
    environment.ALT_norm_min = env.get_number("ALT_norm_min");
    environment.ALT_norm_max = env.get_number("ALT_norm_max");
    environment.P_ratio_coefficients = env.get_numbers("P_ratio_coefficients", -1);
    environment.rho_ratio_coefficients = env.get_numbers("rho_ratio_coefficients", -1);

    rigidBody.m = aircraft.get_positive("m");
    rigidBody.m_inv = 1 / rigidBody.m;
    const std::vector<std::vector<double>> J = aircraft.get_matrix("J", 3, 3);
    // Row-major storage: row 1, column 2 goes to element 5.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rigidBody.J[3 * i + j] = J[i][j];
    // A (nearly) singular inertia matrix would give infinite angular
    // accelerations in flight; refuse it here, relative to the matrix's scale.
    double largest = 0;
    for (double x : rigidBody.J) largest = std::max(largest, std::fabs(x));
    const double det = determinant(rigidBody.J);
    // The determinant grows with the cube of the entries, so the cubed scale makes the test
    // independent of units: entries 1000 times larger raise both sides by 1e9. The negated
    // comparison also refuses an all-zero matrix, where 0 > 0 is false.
    if (!std::isfinite(det) || !(std::fabs(det) > 1e-12 * largest * largest * largest))
        throw std::runtime_error(aircraft.key_description("J") + ": should not be singular");
    rigidBody.J_inv = inverse(rigidBody.J);

    collision.p_v = rows3(aircraft, "p_v");
    // Cleared first because the rows are appended; reading a second aircraft would otherwise keep
    // the struts of the first. The same holds for the patches.
    collision.springDampers.clear();
    for (const std::vector<double>& row : aircraft.get_matrix("spring_damper", -1, 5))
        collision.springDampers.emplace_back(row);
    collision.patches.clear();
    for (const std::vector<double>& row : aircraft.get_matrix("contact_patch", -1, 10))
        collision.patches.emplace_back(row);
    // The lower bound of 0 keeps it a valid starting index; a value beyond the last vertex means
    // that none is checked with the gear up.
    collision.first_fixed = aircraft.get_integer("first_fixed", 0, 2147483647);
    collision.depths.assign(collision.p_v.size(), 0.0);

    for (const AerodynamicModel::Coefficient& c : AerodynamicModel::coefficients())
        aerodynamics.*c.member = aircraft.get_number(c.key);

    propulsion.P_max = aircraft.get_positive("P_max");
    propulsion.F_max = aircraft.get_positive("F_max");
    propulsion.P_ratio_reverse = aircraft.get_non_negative("P_ratio_reverse");
    propulsion.P_ratio_alpha = aircraft.get_positive("P_ratio_alpha");
    propulsion.p_T_v = rows3(aircraft, "p_T_v");
    propulsion.d_T_v = rows3(aircraft, "d_T_v");
    // Has to follow both lists above, since it sizes the thrust array from the positions and
    // normalises the directions.
    propulsion.finishReading();

    // Divides the first-order terrain lag in derivative(), so it cannot be zero.
    TC_e_T = aircraft.get_positive("TC_e_T");
    terrainFilter.spring = aircraft.get_non_negative("spring_e_T");
    terrainFilter.damper = aircraft.get_non_negative("damper_e_T");
    readFilter(aircraft, "vertical", verticalFilter);
    readFilter(aircraft, "horizontal", horizontalFilter);

    // One input per engine, as the propulsion model looks each one up with a bounds check.
    powerInputs.assign(propulsion.p_T_v.size(), 0.0);
}

} // namespace nuvra::volantra
