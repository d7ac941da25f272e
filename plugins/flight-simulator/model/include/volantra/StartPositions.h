#pragma once
// Where and how the next flight begins.

#include "volantra/Vector.h"

namespace nuvra::volantra {

class InitialState {
public:
    virtual ~InitialState();
    virtual int kind() const = 0;
};

// On the ground, at rest. Radians.
class PositionHeading : public InitialState {
public:
    PositionHeading() = default;
    PositionHeading(double latitude, double longitude, double heading)
        : latitude(latitude), longitude(longitude), heading(heading)
    {}
    int kind() const override { return 0; }

    double latitude = 0;
    double longitude = 0;
    double heading = 0;
};

// In flight, in cruise configuration. Radians; altitude above the planet
// sphere in metres.
class PositionForCruise : public InitialState {
public:
    PositionForCruise(double latitude, double longitude, double altitude, double heading)
        : latitude(latitude), longitude(longitude), altitude(altitude), heading(heading)
    {}
    int kind() const override { return 1; }

    double latitude;
    double longitude;
    double altitude;
    double heading;
};

// Position in the planet frame and orientation, row by row; in flight, or
// on the ground when too low.
class SixDOF : public InitialState {
public:
    SixDOF(const Vector3& position, const Matrix3& orientation) : position(position), orientation(orientation)
    {}
    int kind() const override { return 2; }

    Vector3 position;
    Matrix3 orientation;
};

} // namespace nuvra::volantra
