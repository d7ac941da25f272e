#pragma once
// Ground contact: landing-gear struts (spring/dampers), tyres (contact
// patches with rolling resistance, brakes, steering and static friction)
// and rigid points that only detect a crash.

#include <cstdint>
#include <vector>

#include "volantra/AerodynamicModel.h"
#include "volantra/Vector.h"

namespace nuvra::volantra {

struct ContactReference {
    double v_ref;
    double d_ref;
    double F_ref;
};

// Memory of one contact patch from step to step.
struct ContactState {
    double previousRollingVelocity = 0;
    Vector3 anchor{}; // planet frame
    int stuck = 0;
};

class SpringDamper {
public:
    SpringDamper() = default;
    // C_0, C_s, C_d, C_f, C_max; throws "<name> should be >= 0".
    explicit SpringDamper(const std::vector<double>& row);

    // Strut force for depth d (positive below the ground) and its rate.
    double evaluate(double d, double d_dot, const ContactReference& ref);

    double C_0 = 0, C_s = 0, C_d = 0, C_f = 0, C_max = 0;
    double force = 0;
    double ramp = 0;
    int saturated = 0;
};

class ContactPatch {
public:
    ContactPatch() = default;
    // The ten parameters; the first eight must be >= 0.
    explicit ContactPatch(const std::vector<double>& row);

    // N: strut force; a: its ramp; f, r: ground forward and right axes.
    void evaluate(double N, double a, double v_long, double v_lat, const Vector3& p, const Vector3& f,
                  const Vector3& r, double brake, double DR, const ContactState& state,
                  const ContactReference& ref);

    double C_r_0 = 0, C_r = 0, C_b = 0, C_y = 0, K_s = 0, K_d = 0, C_max_x = 0, C_max_y = 0;
    double breakawayRatio = 0;
    double steeringGain = 0;

    std::uint8_t zeroCrossing = 0;
    double stuckLongitudinal = 0, stuckLateral = 0;
    double freeLongitudinal = 0, freeLateral = 0;
    double longitudinal = 0, lateral = 0;
    double rollingResistance = 0;
    double springForce = 0;
    double rollingVelocity = 0, sideVelocity = 0;
    Vector3 position{};
    Vector3 axis1{}, axis2{};
    double steeringAngle = 0;
};

class CollisionModel {
public:
    // Count rules between vertices, spring/dampers and patches.
    void check() const;

    void evaluate(const ContactReference& ref, const std::vector<ContactState>& contactStates,
                  const Vector3& position, const Vector3& omega, const std::vector<double>& brakeInputs,
                  const Controls& controls, const Vector3& down, double groundOffset, const Vector3& p_CM_v,
                  const Vector3& v_rel, const Matrix3& C);
    // Static friction engages after a zero crossing and releases when its
    // spring pulls harder than the breakaway share of the free force.
    void updateContactStates(std::vector<ContactState>& contactStates) const;

    std::vector<Vector3> p_v;
    int first_fixed = 0;
    std::vector<SpringDamper> springDampers;
    std::vector<ContactPatch> patches;

    Vector3 force{};
    Vector3 moment{};
    bool contact = false;
    int crash = 0;
    int saturation = 0;
    int firstVertex = 0;
    std::vector<double> depths;
    std::vector<ContactState> contactStates;
    std::vector<double> rollingVelocities;
    std::vector<double> rollingResistances;
};

} // namespace nuvra::volantra
