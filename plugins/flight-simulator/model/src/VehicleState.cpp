/*
 * Treats a vehicle's state as a flat vector of numbers, so that states and their rates can be
 * added, scaled and checked component by component. The operators pass the rigid-body part to the
 * base class and then walk one table of filter members. Indexing uses the same table after the 13
 * rigid-body values, and the finiteness check goes through that indexing.
 */
#include "volantra/VehicleState.h"

#include <cmath>
#include <stdexcept>

namespace nuvra::volantra {

namespace {

template <std::size_t N> void addTo(std::array<double, N>& a, const std::array<double, N>& b)
{
    for (std::size_t i = 0; i < N; ++i) a[i] += b[i];
}

template <std::size_t N> void scaleBy(std::array<double, N>& a, double s)
{
    for (double& x : a) x *= s;
}

using FilterMember = double VehicleState::*;
// The order fixes the indices: entry k is state[13 + k], so state[14] is terrainElevation.
// Reordering the table renumbers the state.
constexpr FilterMember kFilters[7] = {&VehicleState::terrainFirstOrder,    &VehicleState::terrainElevation,
                                      &VehicleState::terrainElevationRate, &VehicleState::verticalView,
                                      &VehicleState::verticalViewRate,     &VehicleState::horizontalView,
                                      &VehicleState::horizontalViewRate};

} // namespace

RigidBodyState& RigidBodyState::operator+=(const RigidBodyState& o)
{
    addTo(position, o.position);
    addTo(velocity, o.velocity);
    // The quaternion is summed as four plain numbers, so its norm can leave 1 and must be restored
    // before use as a rotation.
    addTo(attitude, o.attitude);
    addTo(angularVelocity, o.angularVelocity);
    return *this;
}

RigidBodyState& RigidBodyState::operator*=(double s)
{
    scaleBy(position, s);
    scaleBy(velocity, s);
    scaleBy(attitude, s);
    scaleBy(angularVelocity, s);
    return *this;
}

VehicleState& VehicleState::operator+=(const VehicleState& o)
{
    RigidBodyState::operator+=(o);
    for (FilterMember m : kFilters) this->*m += o.*m;
    return *this;
}

VehicleState& VehicleState::operator*=(double s)
{
    RigidBodyState::operator*=(s);
    for (FilterMember m : kFilters) this->*m *= s;
    return *this;
}

double& VehicleState::operator[](std::size_t i)
{
    if (i < 3) return position[i];
    if (i < 6) return velocity[i - 3];
    if (i < 10) return attitude[i - 6];
    if (i < 13) return angularVelocity[i - 10];
    if (i < SIZE) return this->*kFilters[i - 13];
    throw std::out_of_range("VehicleState index out of range");
}

// Returning by value keeps the cast from exposing a writable reference into a const state.
double VehicleState::operator[](std::size_t i) const { return const_cast<VehicleState&>(*this)[i]; }

bool VehicleState::isFinite() const
{
    for (std::size_t i = 0; i < SIZE; ++i)
        if (!std::isfinite((*this)[i])) return false;
    return true;
}

} // namespace nuvra::volantra
