#pragma once
// One flight's fixed-step integrator: explicit Euler steps of the flight
// model's state, in host-clock seconds.

#include <QString>

#include <optional>
#include <vector>

#include "volantra/VehicleModel.h"

namespace nuvra::volantra {

class StateIntegrator {
public:
    // Time 0; the state at rest at the planet's centre with the attitude
    // quaternion (1, 0, 0, 0); one zero contact state per contact patch.
    StateIntegrator(double dt, VehicleModel* model);

    // prepare, forces, contact update, derivative; state += derivative * dt;
    // time += dt. Throws what the model throws (the state keeps the last
    // completed step).
    void step();

    double time = 0;
    long stepCount = 0; // steps taken since construction
    double dt;
    VehicleModel* model; // not owned
    VehicleState state;  // element 16: vertical view angle, 18: horizontal
    std::vector<ContactState> contacts;
    VehicleState derivative; // scratch of the last step
};

// Nothing when the model takes a step of dt from the state, else the
// message of what the step threw (without its closing full stop). The step runs on copies: the model and
// the state stay as they are.
std::optional<QString> firstStepFault(const VehicleModel& model, double dt, const VehicleState& state,
                                      const std::vector<ContactState>& contacts);

} // namespace nuvra::volantra
