/*
 * Joins the environment, contact, aerodynamic and propulsion models into the equations of motion
 * and sets up starting states. For each evaluation, computeForces() must run first: it leaves the
 * rotation, force, moment and environment in members, and derivative() combines those with the
 * same state. prepare() checks and normalises a state, while contact states move on only through
 * their own update. The start functions reset the state, place the aircraft, refresh the
 * environment and then derive attitude from it or accept one directly.
 */
#include "volantra/VehicleModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace nuvra::volantra {

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double HALF_PI = 1.5707963267948966;

} // namespace

// A damped spring pulling x towards the target, returned as two first-order rates for the
// integrator.
void SpringDamperFilter::rate(double x, double x_dot, double target, double& dx, double& dx_dot) const
{
    double e = x - target;
    // For an angle the error is wrapped to the shorter way round. In degrees, x = 350 and target
    // 10 give 340, which becomes -20, so x moves forward through 360. fmod keeps the sign of its
    // argument, hence the step that lifts negative results.
    if (period > 0) {
        e = std::fmod(e, period);
        if (e < 0) e += period;
        if (e > period / 2) e -= period;
    }
    dx = x_dot;
    dx_dot = -damper * x_dot - spring * e;
}

VehicleModel::VehicleModel() : brakeInputs(2, 0.0), powerInputs(1, 0.0)
{
    // Time stretch multiplies the rates, so its neutral value is 1 and not 0.
    freezes[freeze::TimeStretch] = 1;
    horizontalFilter.period = TWO_PI;
}

// Brake input i acts on patch i, so surplus inputs would have no wheel. Fewer are allowed, as a
// patch without one is evaluated with zero brake.
void VehicleModel::validate() const
{
    collision.check();
    if (!brakeInputs.empty() && brakeInputs.size() > collision.patches.size())
        throw std::runtime_error(
            "vehicle model: number of brake inputs must be <= number of contact patches.");
}

void VehicleModel::prepare(VehicleState& state) const
{
    // A non-finite value would otherwise travel through every later step;
    // reporting it here lets the caller treat it like any failed step.
    if (!state.isFinite()) throw std::runtime_error("vehicle model: state is not finite.");
    Quaternion& q = state.attitude;
    // Integration adds quaternions component by component, which lets the norm drift from 1. A
    // small drift is scaled away here and a large one is reported as a failure.
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!attitudeNormAccepted(n)) throw std::runtime_error("quaternion norm out of tolerance.");
    const double k = 1 / n;
    for (double& x : q) x *= k;
}

void VehicleModel::computeForces(const VehicleState& state, std::vector<ContactState>& contactStates)
{
    position = state.position;
    velocity = state.velocity;
    groundSpeed = norm(velocity);

    Quaternion q = state.attitude;
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // The state is const and may come from the middle of an integration step, so a local copy is
    // normalised before building the matrix.
    for (double& x : q) x /= n;
    C = quaternionToMatrix(q);
    rigidBody.C = C;

    C_t = transpose(C);
    eyePosition = mulAdd(C_t, sub(p_E_v, p_CM_v), position);

    lastTerrainFirstOrder = state.terrainFirstOrder;
    lastTerrainElevation = state.terrainElevation;
    lastTerrainElevationRate = state.terrainElevationRate;

    // Air data, gravity and the down direction are all taken at the eye point, not at the centre
    // of mass.
    environment.updateAtmosphere(eyePosition, state.terrainElevation);

    NED_t = transpose(environment.NED);
    // NED leads from local to planet axes and C from there to body axes, so the product carries
    // the attitude relative to the horizon.
    localToBody = mul(C, environment.NED);
    positionBody = mul(C, position);
    positionLocal = mul(NED_t, position);
    velocityBody = mul(C, velocity);
    velocityLocal = mul(NED_t, velocity);

    // The force member still holds the sum of the preceding call here, because the new one is
    // formed only at the end.
    specificForce = scale(force, rigidBody.m_inv);

    airVelocityBody = velocityBody;
    // On the ground the aircraft moves relative to a surface that follows the
    // filtered terrain elevation; in the air there is no such term.
    groundVelocity =
        collision.contact ? scale(environment.down, state.terrainElevationRate) : Vector3{0, 0, 0};
    groundVelocityBody = mul(C, groundVelocity);
    // Rising terrain adds a downward part, just as if the aircraft were sinking towards a fixed
    // surface.
    const Vector3 relative = add(velocityBody, groundVelocityBody);

    collision.evaluate({v_ref, d_ref, F_ref}, contactStates, state.position, state.angularVelocity,
                       brakeInputs, controls, environment.down, environment.groundOffset, p_CM_v, relative,
                       C);
    aerodynamics.evaluate(reference(), controls, environment.density, p_AC_v, p_CM_v, state.angularVelocity,
                          relative);
    // Uses V from the aerodynamic evaluation just above. At a density ratio of 0.64, a true
    // airspeed of 100 becomes 80.
    equivalentAirspeed = std::sqrt(environment.densityRatio) * aerodynamics.V;
    propulsion.evaluate(groundSpeed, environment.densityRatio, p_CM_v, powerInputs);

    const EulerAngles e = eulerAngles(localToBody);
    yaw = e.yaw;
    pitch = e.pitch;
    roll = e.roll;
    yawDeg = yaw * RAD_TO_DEG;
    pitchDeg = pitch * RAD_TO_DEG;
    rollDeg = roll * RAD_TO_DEG;

    force = add(add(collision.force, aerodynamics.force), propulsion.force);
    moment = add(add(collision.moment, aerodynamics.moment), propulsion.moment);
}

void VehicleModel::updateContactStates(std::vector<ContactState>& contactStates) const
{
    collision.updateContactStates(contactStates);
}

// Reads C_t, force, moment, contact and gravity as computeForces() left them, so both must be
// given the same state. Later blocks override earlier ones, which makes the order of the freezes
// significant.
VehicleState VehicleModel::derivative(const VehicleState& state) const
{
    VehicleState d;
    const Quaternion& q = state.attitude;
    const Vector3& w = state.angularVelocity;

    d.position = state.velocity;
    d.velocity = add(scale(mul(C_t, force), rigidBody.m_inv), environment.gravity);
    // The quaternion rate is half the product of the attitude and the body rates written as a pure
    // quaternion.
    const Quaternion qd = mul(q, Quaternion{0, w[0], w[1], w[2]});
    d.attitude = {0.5 * qd[0], 0.5 * qd[1], 0.5 * qd[2], 0.5 * qd[3]};
    // Euler's equation for a rigid body; the cross product is the gyroscopic part that arises from
    // working in rotating axes.
    d.angularVelocity = mul(rigidBody.J_inv, sub(moment, cross(w, mul(rigidBody.J, w))));

    const double stretch = freezes[freeze::TimeStretch];
    // The base-class operator is named explicitly so that only the rigid-body part is scaled. The
    // terrain rates are scaled one by one below, and the view angles stay unscaled.
    d.RigidBodyState::operator*=(stretch);

    // A first-order lag: target 100, current value 90 and TC_e_T = 2 give a rate of 5 before
    // stretching.
    d.terrainFirstOrder = (terrainElevationTarget - state.terrainFirstOrder) / TC_e_T * stretch;
    terrainFilter.rate(state.terrainElevation, state.terrainElevationRate, terrainElevationTarget,
                       d.terrainElevation, d.terrainElevationRate);
    d.terrainElevation *= stretch;
    d.terrainElevationRate *= stretch;

    const Vector3& down = environment.down;
    if (freezes[freeze::AltitudeFreeze] > 0.5) {
        // Removing the part along the radius leaves motion over the surface only, so the altitude
        // holds while the aircraft still travels.
        const Vector3 u = scale(state.position, 1 / norm(state.position));
        d.position = combine(d.position, 1, u, -dot(u, d.position));
    }
    if (freezes[freeze::AttitudeFreeze] > 0.5) d.attitude = {0, 0, 0, 0};
    // A frozen aircraft standing on the ground still rides up and down with the filtered terrain;
    // otherwise the moving surface would sink away or push into it.
    const Vector3 followTerrain = collision.contact ? scale(down, -d.terrainElevation) : Vector3{0, 0, 0};
    if (freezes[freeze::PositionFreeze] > 0.5) d.position = followTerrain;
    if (freezes[freeze::TotalFreeze] > 0.5) {
        d.position = followTerrain;
        d.velocity = {0, 0, 0};
        d.attitude = {0, 0, 0, 0};
        d.angularVelocity = {0, 0, 0};
    }
    // Must come after the total freeze, which would wipe it out. It gives the aircraft the
    // acceleration of the surface it stands on.
    if (collision.contact) d.velocity = combine(d.velocity, 1, down, -d.terrainElevationRate);

    verticalFilter.rate(state.verticalView, state.verticalViewRate, verticalViewTarget, d.verticalView,
                        d.verticalViewRate);
    horizontalFilter.rate(state.horizontalView, state.horizontalViewRate, horizontalViewTarget,
                          d.horizontalView, d.horizontalViewRate);

    if (!d.isFinite()) throw std::runtime_error("vehicle model: state is not finite.");
    return d;
}

// The last entry is the time stretch, which has to return to 1.
void VehicleModel::resetFreezeFlags() { freezes = {0, 0, 0, 0, 1}; }

// Starts the target and all terrain filters at the same elevation, so the ground does not move
// just after a start. Contact states are recreated free, one for each patch.
void VehicleModel::commonStart(double e, VehicleState& state, std::vector<ContactState>& contactStates)
{
    state = VehicleState{};
    contactStates.assign(collision.patches.size(), ContactState{});
    terrainElevationTarget = e;
    state.terrainFirstOrder = e;
    state.terrainElevation = e;
    state.terrainElevationRate = 0;
    lastTerrainFirstOrder = e;
    lastTerrainElevation = e;
    lastTerrainElevationRate = 0;
}

// Gives a level attitude, so environment.NED must already belong to the new position.
void VehicleModel::attitudeFromHeading(double heading, VehicleState& state) const
{
    const Matrix3 L = quaternionToMatrix(eulerToQuaternion({heading, 0, 0}));
    const Matrix3 planetToBody = mul(L, transpose(environment.NED));
    state.attitude = eulerToQuaternion(eulerAngles(planetToBody));
}

void VehicleModel::setPositionHeading(double latitude, double longitude, double heading, double e,
                                      VehicleState& state, std::vector<ContactState>& contactStates)
{
    commonStart(e, state, contactStates);
    double lowest = -std::numeric_limits<double>::infinity();
    // Body z points down, so the lowest vertex is the one with the largest z.
    for (const Vector3& v : collision.p_v) lowest = std::max(lowest, v[2]);
    // No vertex at all: the centre of mass itself rests on the ground.
    if (collision.p_v.empty()) lowest = p_CM_v[2];
    // Puts that vertex exactly on the ground for a level aircraft: with e = 100, lowest = 1.5 and
    // a centre of mass at z = 0.2, the radius is R + 101.3.
    const double r = environment.R + e + lowest - p_CM_v[2];
    state.position = scale(unitVectorFromAngles(longitude, HALF_PI - latitude), r);
    environment.update(state.position, e);
    attitudeFromHeading(heading, state);
}

void VehicleModel::setPositionForCruise(double latitude, double longitude, double altitude, double heading,
                                        double e, VehicleState& state,
                                        std::vector<ContactState>& contactStates)
{
    commonStart(e, state, contactStates);
    state.position = scale(unitVectorFromAngles(longitude, HALF_PI - latitude), environment.R + altitude);
    // The zero elevation affects only the ground offset, which computeForces() sets again; density
    // depends on the altitude alone.
    environment.updateAtmosphere(state.position, 0);
    attitudeFromHeading(heading, state);
    // V_cruise is an equivalent airspeed: 100 at a density ratio of 0.64 needs a true airspeed of
    // 125.
    const double tas = V_cruise / std::sqrt(environment.densityRatio);
    // The speed lies along the body x axis, so the start has no angle of attack or sideslip; the
    // transpose turns it into the planet frame.
    state.velocity = mul(transpose(quaternionToMatrix(state.attitude)), Vector3{tas, 0, 0});
    std::fill(powerInputs.begin(), powerInputs.end(), D_P_cruise);
    controls = {0, 0, 0, 0, D_F_cruise, 0};
}

// The matrix must lead from planet to body, as its transpose is used to turn the approach speed
// into the planet frame. Unlike the cruise start, this one has the gear down.
void VehicleModel::setSixDof(const Vector3& pos, const Matrix3& attitude, double e, VehicleState& state,
                             std::vector<ContactState>& contactStates)
{
    commonStart(e, state, contactStates);
    state.position = pos;
    environment.updateAtmosphere(pos, 0);
    const double tas = V_approach / std::sqrt(environment.densityRatio);
    state.velocity = mul(transpose(attitude), Vector3{tas, 0, 0});
    state.attitude = eulerToQuaternion(eulerAngles(attitude));
    std::fill(powerInputs.begin(), powerInputs.end(), D_P_approach);
    controls = {0, 0, 0, 0, D_F_approach, 1};
}

// Moves the point along its own radius, keeping latitude and longitude. The vector must not be
// zero, as its length is the divisor.
void VehicleModel::placeAtAltitude(double h, Vector3& pos) const
{
    pos = scale(pos, (environment.R + h) / farNorm(pos));
}

} // namespace nuvra::volantra
