#include "volantra/StateIntegrator.h"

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

void StateIntegrator::step()
{
    model->prepare(state);
    model->computeForces(state, contacts);
    model->updateContactStates(contacts);
    derivative = model->derivative(state);
    derivative *= dt;
    state += derivative;
    time += dt;
    ++stepCount;
}

} // namespace nuvra::volantra
