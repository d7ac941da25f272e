#pragma once
// Six-degree-of-freedom flight model of one aircraft over a spherical
// planet. The model holds the aircraft, its surroundings and the pilot's
// controls; the motion lives in a VehicleState that the caller integrates:
//   prepare(s); computeForces(s, contacts); updateContactStates(contacts);
//   d = derivative(s); d *= dt; s += d;

#include <array>
#include <vector>

#include "volantra/AerodynamicModel.h"
#include "volantra/CollisionModel.h"
#include "volantra/EnvironmentModel.h"
#include "volantra/PropulsionModel.h"
#include "volantra/Vector.h"
#include "volantra/VehicleState.h"

namespace cpl::util {
class registry;
}

namespace nuvra::volantra {

// Indices of the five freeze values.
namespace freeze {
enum : int { AltitudeFreeze, AttitudeFreeze, PositionFreeze, TotalFreeze, TimeStretch };
}

struct RigidBody {
    double m = 0;
    double m_inv = 0;
    Matrix3 J{}; // body axes
    Matrix3 J_inv{};
    Matrix3 C{}; // planet to body, last evaluation
};

// Second-order filter of a value towards a target; a period > 0 makes the
// error wrap so the value takes the short way round.
struct SpringDamperFilter {
    double spring = 0;
    double damper = 0;
    double period = 0;

    // Rates of (x, x_dot).
    void rate(double x, double x_dot, double target, double& dx, double& dx_dot) const;
};

// The norms of the attitude quaternion that a step takes (and
// normalises); a state with another breaks the aircraft apart.
constexpr double MIN_ATTITUDE_NORM = 0.9;
constexpr double MAX_ATTITUDE_NORM = 1 / MIN_ATTITUDE_NORM;
inline bool attitudeNormAccepted(double norm)
{
    return norm >= MIN_ATTITUDE_NORM && norm <= MAX_ATTITUDE_NORM;
}

class VehicleModel {
public:
    VehicleModel();

    // Reads both configuration stores; the first failing key stops reading
    // with its message, fields read before it keep their new values.
    void readAircraft(const cpl::util::registry& aircraft, const cpl::util::registry& environment);
    void validate() const;

    // Normalises the quaternion in place; throws when its norm is not
    // accepted (attitudeNormAccepted) or the state holds a non-finite value.
    void prepare(VehicleState& state) const;
    void computeForces(const VehicleState& state, std::vector<ContactState>& contactStates);
    void updateContactStates(std::vector<ContactState>& contactStates) const;
    // Rates of the state from the last computeForces of the same state;
    // throws when they are not finite.
    VehicleState derivative(const VehicleState& state) const;
    void resetFreezeFlags();

    // Start states (radians; altitude above the sphere; e the terrain
    // elevation at the start point).
    void setPositionHeading(double latitude, double longitude, double heading, double e, VehicleState& state,
                            std::vector<ContactState>& contactStates);
    void setPositionForCruise(double latitude, double longitude, double altitude, double heading, double e,
                              VehicleState& state, std::vector<ContactState>& contactStates);
    void setSixDof(const Vector3& position, const Matrix3& attitude, double e, VehicleState& state,
                   std::vector<ContactState>& contactStates);
    void placeAtAltitude(double h, Vector3& position) const;

    ReferenceGeometry reference() const { return {b, c_bar, S}; }

    double b = 0;
    double c_bar = 0;
    double S = 0;
    double v_ref = 0, d_ref = 0, F_ref = 0;
    double V_approach = 0, D_F_approach = 0, D_P_approach = 0;
    double V_cruise = 0, D_F_cruise = 0, D_P_cruise = 0;
    Vector3 p_E_v{}, p_CM_v{}, p_AC_v{};
    double d_E_min = 0;
    Controls controls{};             // DA, DE, DR, DE_T, DF, DG
    std::vector<double> brakeInputs; // "DB_i"
    std::vector<double> powerInputs; // "DP_i"
    std::array<double, 5> freezes{}; // AltitudeFreeze ... TimeStretch
    double terrainElevationTarget = 0;
    double verticalViewTarget = 0;
    double horizontalViewTarget = 0;
    EnvironmentModel environment;
    RigidBody rigidBody;
    CollisionModel collision;
    AerodynamicModel aerodynamics;
    PropulsionModel propulsion;
    double TC_e_T = 0;
    double lastTerrainFirstOrder = 0;
    SpringDamperFilter terrainFilter;
    double lastTerrainElevation = 0;
    double lastTerrainElevationRate = 0;
    SpringDamperFilter verticalFilter;
    SpringDamperFilter horizontalFilter;

    // Outputs of the last evaluation.
    Matrix3 C{};
    Matrix3 C_t{};
    Matrix3 NED_t{};
    Matrix3 localToBody{};
    Vector3 position{}, positionLocal{}, positionBody{};
    Vector3 velocity{}, velocityLocal{}, velocityBody{};
    Vector3 groundVelocity{}, groundVelocityBody{};
    Vector3 airVelocityBody{};
    double groundSpeed = 0;
    double equivalentAirspeed = 0;
    Vector3 specificForce{};
    Vector3 eyePosition{};
    double yaw = 0, pitch = 0, roll = 0;
    double yawDeg = 0, pitchDeg = 0, rollDeg = 0;
    Vector3 force{};  // total, body axes
    Vector3 moment{}; // total, body axes, about the centre of mass

private:
    void commonStart(double e, VehicleState& state, std::vector<ContactState>& contactStates);
    void attitudeFromHeading(double heading, VehicleState& state) const;
};

} // namespace nuvra::volantra
