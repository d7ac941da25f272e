#pragma once
// Engines that share one available power and one static thrust, both
// lapsing with air density; negative power inputs reverse the thrust.

#include <vector>

#include "volantra/Vector.h"

namespace nuvra::volantra {

class PropulsionModel {
public:
    // After p_T_v and d_T_v are read: one thrust per engine, unit directions.
    // Throws "propulsion model: d_T_v vectors must be nonzero.".
    void finishReading();
    // V: speed; sigma: density ratio. Throws std::out_of_range when fewer
    // directions or power inputs than thrust points exist.
    void evaluate(double V, double sigma, const Vector3& p_CM_v, const std::vector<double>& powerInputs);

    double P_max = 0;
    double F_max = 0;
    double P_ratio_reverse = 0;
    double P_ratio_alpha = 0;
    std::vector<Vector3> p_T_v;
    std::vector<Vector3> d_T_v;

    // Values of the last evaluation.
    double availablePower = 0;
    double availableThrust = 0;
    double thrustPerUnitInput = 0;
    double lapse = 0;
    std::vector<double> engineThrusts;
    Vector3 force{};
    Vector3 moment{};
};

} // namespace nuvra::volantra
