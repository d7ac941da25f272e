/*
 * Advances a vehicle state by fixed Euler steps, and can try one step on a copy of the model to
 * learn whether it would throw.
 */
#include "volantra/StateIntegrator.h"

#include <exception>

namespace nuvra::volantra {

namespace {

VehicleState restingState()
{
    VehicleState s;
    s.attitude = {1, 0, 0, 0};
    return s;
}

} // namespace

StateIntegrator::StateIntegrator(double dt, VehicleModel* model)
    : dt(dt), model(model), state(restingState()),
      contacts(model ? model->collision.patches.size() : 0, ContactState{}), derivative(state)
{}

// Needs a model, although the constructor accepts null.
void StateIntegrator::step()
{
    model->prepare(state);
    model->computeForces(state, contacts);
    model->updateContactStates(contacts);
    derivative = model->derivative(state);
    // From here derivative holds the change over this step, no longer the rate.
    derivative *= dt;
    state += derivative;
    time += dt;
    ++stepCount;
}

std::optional<QString> firstStepFault(const VehicleModel& model, double dt, const VehicleState& state,
                                      const std::vector<ContactState>& contacts)
{
    // The step changes the model it runs on, so it works on a copy and the caller's model stays as
    // it was.
    VehicleModel trial = model;
    StateIntegrator integrator(dt, &trial);
    integrator.state = state;
    integrator.contacts = contacts;
    try {
        integrator.step();
    } catch (const std::exception& e) {
        QString what = QString::fromLocal8Bit(e.what());
        if (what.endsWith(QLatin1Char('.'))) what.chop(1);
        return what;
    }
    return std::nullopt;
}

} // namespace nuvra::volantra
