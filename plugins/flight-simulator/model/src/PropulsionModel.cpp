/*
 * Sums engine forces and their moments about the centre of mass, with thrust limited by both force
 * and power.
 */
#include "volantra/PropulsionModel.h"

#include <cmath>
#include <stdexcept>

namespace nuvra::volantra {

void PropulsionModel::finishReading()
{
    engineThrusts.assign(p_T_v.size(), 0.0);
    // Unit directions let the input alone set the thrust magnitude.
    for (Vector3& d : d_T_v) {
        const double n = norm(d);
        if (n < EPSILON) throw std::runtime_error("propulsion model: d_T_v vectors must be nonzero.");
        d = scale(d, 1 / n);
    }
}

void PropulsionModel::evaluate(double V, double sigma, const Vector3& p_CM_v,
                               const std::vector<double>& powerInputs)
{
    force = {0, 0, 0};
    moment = {0, 0, 0};
    lapse = std::pow(sigma, P_ratio_alpha);
    availablePower = lapse * P_max;
    availableThrust = lapse * F_max;
    thrustPerUnitInput = availableThrust;
    // With 3000 of thrust and 90000 of power, V = 20 keeps 3000 but V = 60 leaves 1500. At V = 0
    // the test fails, so no division occurs.
    if (V * availableThrust > availablePower) thrustPerUnitInput = availablePower / V;
    if (engineThrusts.size() < p_T_v.size()) engineThrusts.resize(p_T_v.size());

    for (std::size_t i = 0; i < p_T_v.size(); ++i) {
        // Throws if an engine has no input.
        const double input = powerInputs.at(i);
        const double s = input < 0 ? -1 : 1;
        engineThrusts[i] = std::fabs(input) * thrustPerUnitInput;
        const Vector3 F = scale(d_T_v.at(i), s * engineThrusts[i]);
        force = add(force, F);
        moment = add(moment, cross(sub(p_T_v[i], p_CM_v), F));
    }
}

} // namespace nuvra::volantra
