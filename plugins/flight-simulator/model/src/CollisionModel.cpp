/*
 * Computes what the ground does to the aircraft at a list of body-fixed vertices. The list is
 * layered by index: the first vertices carry a spring and damper, the first of those also carry a
 * friction patch, and the rest merely detect a crash. For each vertex the depth below ground gives
 * a normal force, which then limits the friction. Evaluation reads the stick or slip states
 * without changing the caller's copy; a separate update moves them on, using the patch values left
 * by the latest evaluation.
 */
#include "volantra/CollisionModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace nuvra::volantra {

namespace {

// Stores row[i] into the i-th member, refusing a negative value among the
// first `checked` (a NaN passes, as the comparison is false for it).
template <class T, std::size_t N>
void parseRow(T& object, const std::vector<double>& row, const char* const (&names)[N],
              double T::*const (&members)[N], std::size_t checked)
{
    // Surplus values at the end of a row are ignored.
    if (row.size() < N) throw std::out_of_range("row too short");
    for (std::size_t i = 0; i < N; ++i) {
        if (i < checked && row[i] < 0) throw std::runtime_error(std::string(names[i]) + " should be >= 0");
        object.*members[i] = row[i];
    }
}

double sign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

} // namespace

SpringDamper::SpringDamper(const std::vector<double>& row)
{
    // Names and members are matched by position, and both follow the column order of the row.
    static const char* const names[] = {"C_0", "C_s", "C_d", "C_f", "C_max"};
    static double SpringDamper::*const members[] = {
        &SpringDamper::C_0, &SpringDamper::C_s, &SpringDamper::C_d, &SpringDamper::C_f, &SpringDamper::C_max};
    parseRow(*this, row, names, members, 5);
}

// Here d is the depth below ground, negative above it, and d_dot is the sinking speed. The
// saturation flag is taken before the cap, since the capped force no longer shows it.
double SpringDamper::evaluate(double d, double d_dot, const ContactReference& ref)
{
    // Preload and damping fade in over this height above ground, avoiding a jump at touchdown.
    // With C_f = 0.5 and d_ref = 0.2 the height is 0.1, so d = -0.025 gives a ramp of 0.75. If C_f
    // is zero the middle branch cannot be reached, so nothing is divided by zero.
    const double fade = C_f * ref.d_ref;
    if (d >= 0) {
        ramp = 1;
    } else if (d > -fade) {
        ramp = 1 + d / fade;
    } else {
        ramp = 0;
    }
    const double spring = d > 0 ? C_s * ref.F_ref * d / ref.d_ref : 0;
    double F = C_0 * ref.F_ref * ramp + spring + C_d * ref.F_ref * ramp * d_dot / ref.v_ref;
    saturated = F > C_max * ref.F_ref;
    if (saturated) F = C_max * ref.F_ref;
    // Strong rebound damping can make the sum negative, but the ground can only push.
    if (F < 0) F = 0;
    force = F;
    return F;
}

ContactPatch::ContactPatch(const std::vector<double>& row)
{
    static const char* const names[] = {
        "C_r_0", "C_r", "C_b", "C_y", "K_s", "K_d", "C_max_x", "C_max_y", "breakaway ratio", "steering gain"};
    using P = ContactPatch;
    static double P::*const members[] = {
        &P::C_r_0,          &P::C_r,         &P::C_b, &P::C_y, &P::K_s, &P::K_d, &P::C_max_x, &P::C_max_y,
        &P::breakawayRatio, &P::steeringGain};
    // Only the first eight values must be non-negative. A breakaway ratio of zero or less keeps
    // the patch from ever sticking, and a negative steering gain reverses the steering.
    parseRow(*this, row, names, members, 8);
}

// Computes both the stuck and the free friction forces whatever the state is, because the later
// state update compares them. N is the strut's normal force and a its ramp, which fades friction
// out as the wheel lifts.
void ContactPatch::evaluate(double N, double a, double v_long, double v_lat, const Vector3& p,
                            const Vector3& f, const Vector3& r, double brake, double DR,
                            const ContactState& state, const ContactReference& ref)
{
    steeringAngle = DR * steeringGain;
    const double cd = std::cos(steeringAngle), sd = std::sin(steeringAngle);
    rollingVelocity = cd * v_long + sd * v_lat;
    sideVelocity = cd * v_lat - sd * v_long;
    // Both axes turn by the steering angle within the ground plane and stay perpendicular, so the
    // forces below act along and across the steered wheel.
    axis1 = combine(f, cd, r, sd);
    axis2 = combine(r, cd, f, -sd);
    position = p;

    const double vr = rollingVelocity, prev = state.previousRollingVelocity;
    // Detects that the wheel has stopped or reversed since the state was last updated; this is the
    // only moment at which it may begin to stick.
    zeroCrossing = (vr == 0 || (vr > 0 && prev < 0) || (vr < 0 && prev > 0)) ? 1 : 0;
    const double sgn = sign(vr);

    // The constant part follows the sign of the speed and so vanishes at exactly zero, where it
    // could otherwise push a resting wheel.
    rollingResistance = C_r * N * vr / ref.v_ref + sgn * C_r_0 * ref.F_ref;
    const double B = sgn * C_b * ref.F_ref * brake;
    const double Y = C_y * ref.F_ref * sideVelocity / ref.v_ref;

    const Vector3 delta = sub(p, state.anchor);
    const double d1 = dot(delta, axis1), d2 = dot(delta, axis2);
    const double k = K_s * ref.F_ref * a / ref.d_ref;
    const double c = K_d * a / ref.v_ref;
    springForce = -k * d1;

    // A stuck wheel is held by a spring and damper tied to the anchor point, which lets the
    // aircraft stand still where pure sliding friction would let it creep.
    stuckLongitudinal = -c * vr - k * d1;
    stuckLateral = -c * sideVelocity - k * d2;
    freeLongitudinal = -(B + rollingResistance) * a;
    freeLateral = -Y * a;

    longitudinal = state.stuck ? stuckLongitudinal : freeLongitudinal;
    lateral = state.stuck ? stuckLateral : freeLateral;
    // Grip is limited in proportion to the load: N = 2000 with C_max_y = 0.8 allows at most 1600
    // sideways. N and the limits must not be negative, as clamp requires ordered bounds. The
    // separate stuck and free values remain unclamped.
    longitudinal = std::clamp(longitudinal, -N * C_max_x, N * C_max_x);
    lateral = std::clamp(lateral, -N * C_max_y, N * C_max_y);
}

// Enforces patches <= struts <= vertices, on which the shared index in evaluate() relies.
void CollisionModel::check() const
{
    if (springDampers.size() > p_v.size())
        throw std::runtime_error(
            "collision model: number of spring/damper systems must be <= number of vertices.");
    if (patches.size() > springDampers.size())
        throw std::runtime_error(
            "collision model: number of contact patches must be <= number of spring/damper "
            "systems.");
}

void CollisionModel::evaluate(const ContactReference& ref, const std::vector<ContactState>& states,
                              const Vector3& position, const Vector3& omega,
                              const std::vector<double>& brakeInputs, const Controls& controls,
                              const Vector3& down, double groundOffset, const Vector3& p_CM_v,
                              const Vector3& v_rel, const Matrix3& C)
{
    contactStates.assign(states.begin(), states.end());
    contact = false;
    crash = 0;
    saturation = 0;
    force = {0, 0, 0};
    moment = {0, 0, 0};
    rollingVelocities.resize(patches.size());
    rollingResistances.resize(patches.size());
    // Grows only, so entries of skipped vertices keep their earlier depth.
    if (depths.size() < p_v.size()) depths.resize(p_v.size());

    // Ground axes: the nose direction flattened onto the ground plane.
    Vector3 f{C[0], C[1], C[2]};
    f = combine(f, 1, down, -dot(f, down));
    const double fn = norm(f);
    // With the nose straight up or down the flattened vector has no direction to normalise, so the
    // zeroed results from above stand.
    if (fn <= EPSILON) return;
    f = scale(f, 1 / fn);
    const Vector3 r = cross(down, f);

    const Matrix3 C_t = transpose(C);
    // With the gear retracted, the vertices before first_fixed are left out. The max() below keeps
    // a negative index from wrapping to a huge unsigned one.
    firstVertex = controls[control::DG] >= 0.5 ? 0 : first_fixed;
    for (std::size_t i = static_cast<std::size_t>(std::max(firstVertex, 0)); i < p_v.size(); ++i) {
        const Vector3 ri = sub(p_v[i], p_CM_v);
        const Vector3 pi = mulAdd(C_t, ri, position);
        const Vector3 vi = mul(C_t, add(v_rel, cross(omega, ri)));
        const double v_long = dot(f, vi), v_lat = dot(r, vi), d_dot = dot(down, vi);
        // Positive means below ground. A point at radius R + 10 over terrain of 12 gives -(R + 10)
        // - (-12 - R) = 2.
        const double di = dot(down, pi) - groundOffset;
        depths[i] = di;

        if (i < springDampers.size()) {
            if (di > 0) contact = true;
            SpringDamper& strut = springDampers[i];
            const double N = strut.evaluate(di, d_dot, ref);
            if (strut.saturated) {
                saturation = 1;
                crash = 1;
            }
            Vector3 fi = scale(down, -N);
            if (i < patches.size()) {
                const double brake = i < brakeInputs.size() ? brakeInputs[i] : 0;
                ContactPatch& patch = patches[i];
                patch.evaluate(N, strut.ramp, v_long, v_lat, pi, f, r, brake, controls[control::DR],
                               contactStates.at(i), ref);
                fi = add(fi, combine(patch.axis1, patch.longitudinal, patch.axis2, patch.lateral));
                rollingVelocities[i] = v_long;
                rollingResistances[i] = patch.rollingResistance;
            }
            // Contact forces were built in the planet frame; rotating them first lets the moment
            // use the body-axis arm from the centre of mass.
            const Vector3 fb = mul(C, fi);
            force = add(force, fb);
            moment = add(moment, cross(ri, fb));
        } else if (di > 0) {
            // A vertex without a strut has nothing to carry load, so touching the ground counts as
            // a crash.
            crash = 1;
        }
    }
}

// Expects no more states than patches, otherwise at() throws. The old rolling velocity may be
// overwritten first because the zero crossing was already worked out during evaluation.
void CollisionModel::updateContactStates(std::vector<ContactState>& states) const
{
    for (std::size_t i = 0; i < states.size(); ++i) {
        ContactState& s = states[i];
        const ContactPatch& patch = patches.at(i);
        s.previousRollingVelocity = patch.rollingVelocity;
        if (s.stuck) {
            // The anchor spring lets go once it pulls harder than the scaled sliding resistance:
            // with 500 of resistance and a ratio of 1.2, beyond 600.
            if (std::fabs(patch.freeLongitudinal) * patch.breakawayRatio < std::fabs(patch.springForce)) {
                s.stuck = 0;
                s.anchor = {0, 0, 0};
            }
        } else if (patch.breakawayRatio > 0 && patch.zeroCrossing) {
            s.stuck = 1;
            // Anchoring at the present position starts the spring unstretched, so sticking adds no
            // sudden spring force.
            s.anchor = patch.position;
        }
    }
}

} // namespace nuvra::volantra
