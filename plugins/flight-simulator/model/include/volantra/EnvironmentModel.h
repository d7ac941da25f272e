#pragma once
// A spherical planet: position-derived geometry, gravity, the ground plane
// under the aircraft, and the air's pressure and density.

#include <vector>

#include "volantra/Vector.h"

namespace nuvra::volantra {

struct PlanetAngles {
    double radius;
    double azimuth; // longitude
    double polar;   // angle from the +z axis
};

// (cos a sin t, sin a sin t, cos t)
Vector3 unitVectorFromAngles(double azimuth, double polar);
PlanetAngles anglesFromVector(const Vector3& v);
// Columns north, east, down at v; the identity on the polar axis.
Matrix3 localNorthEastDownFrame(const Vector3& v);

class EnvironmentModel {
public:
    // Throws std::runtime_error at the planet's centre; the previous values stay.
    void update(const Vector3& position, double terrainElevation);
    // update, then pressure and density at the clamped normalised altitude.
    void updateAtmosphere(const Vector3& position, double terrainElevation);

    // Constants from the environment file.
    double R = 0;
    double g = 0;
    double P_0 = 0;
    double rho_0 = 0;
    double ALT_ref = 0;
    std::vector<double> P_ratio_coefficients;   // constant term first
    std::vector<double> rho_ratio_coefficients; // constant term first
    double ALT_norm_min = 0;
    double ALT_norm_max = 0;

    // Results of the last update.
    Vector3 gravity{};
    Vector3 down{};
    double groundOffset = 0; // -(R + terrain elevation) along down
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    Matrix3 NED{};
    double pressureRatio = 0;
    double densityRatio = 0;
    double pressure = 0;
    double density = 0;
};

} // namespace nuvra::volantra
