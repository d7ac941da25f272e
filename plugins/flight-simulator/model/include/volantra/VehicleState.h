#pragma once
// The integrated state of one flight: a rigid body followed by the filtered
// terrain elevation and the two view angles. Both parts add and scale
// component-wise, which is all the fixed-step integration needs.

#include <cstddef>

#include "volantra/Vector.h"

namespace nuvra::volantra {

struct RigidBodyState {
    Vector3 position{};        // centre of mass, planet frame
    Vector3 velocity{};        // planet frame
    Quaternion attitude{};     // planet to body
    Vector3 angularVelocity{}; // p, q, r in body axes

    RigidBodyState& operator+=(const RigidBodyState& o);
    RigidBodyState& operator*=(double s);
};

struct VehicleState : RigidBodyState {
    static constexpr std::size_t SIZE = 20;

    double terrainFirstOrder = 0;    // 13
    double terrainElevation = 0;     // 14, second-order filtered
    double terrainElevationRate = 0; // 15
    double verticalView = 0;         // 16
    double verticalViewRate = 0;     // 17
    double horizontalView = 0;       // 18
    double horizontalViewRate = 0;   // 19

    VehicleState& operator+=(const VehicleState& o);
    VehicleState& operator*=(double s);

    // The 20 values in saved-state order.
    double& operator[](std::size_t i);
    double operator[](std::size_t i) const;
    bool isFinite() const;
};

} // namespace nuvra::volantra
