/*
 * Derives gravity, the local frame and the air data from a position measured from the planet's
 * centre. Geometry is always updated before the atmosphere, which needs the altitude; callers that
 * only place the aircraft can stop after the geometry.
 */
#include "volantra/EnvironmentModel.h"

#include <cmath>
#include <stdexcept>

namespace nuvra::volantra {

namespace {

// Coefficients run from the constant term upwards: {1, -0.1} at h = 2 gives 0.8. An empty list
// gives 0.
double polynomial(const std::vector<double>& coefficients, double h)
{
    double sum = 0;
    double power = 1;
    for (double c : coefficients) {
        sum += c * power;
        power *= h;
    }
    return sum;
}

} // namespace

Vector3 unitVectorFromAngles(double azimuth, double polar)
{
    return {std::cos(azimuth) * std::sin(polar), std::sin(azimuth) * std::sin(polar), std::cos(polar)};
}

PlanetAngles anglesFromVector(const Vector3& v)
{
    const auto [x, y, z] = v;
    const double r = farNorm(v);
    if (r < EPSILON) return {r, 0, 0};
    // On the polar axis the azimuth is undefined, so 0 is chosen.
    const double azimuth = (std::fabs(x) < EPSILON && std::fabs(y) < EPSILON) ? 0 : std::atan2(y, x);
    return {r, azimuth, std::acos(z / r)};
}

// North, east and down are the columns, so the matrix leads from local to planet axes. At the
// poles it falls back to the identity.
Matrix3 localNorthEastDownFrame(const Vector3& v)
{
    const auto [x, y, z] = v;
    const double h = std::hypot(x, y);
    if (h < EPSILON) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double r = farNorm(v);
    const Vector3 north{-(z / r) * (x / h), -(z / r) * (y / h), h / r};
    const Vector3 east{-y / h, x / h, 0};
    const Vector3 down{-x / r, -y / r, -z / r};
    return {north[0], east[0], down[0], //
            north[1], east[1], down[1], //
            north[2], east[2], down[2]};
}

void EnvironmentModel::update(const Vector3& p, double terrainElevation)
{
    const PlanetAngles a = anglesFromVector(p);
    if (a.radius / R < EPSILON) throw std::runtime_error("Help! It's too hot in here!");
    down = {-p[0] / a.radius, -p[1] / a.radius, -p[2] / a.radius};
    gravity = {g * down[0], g * down[1], g * down[2]};
    // This is the coordinate along down of the ground surface, hence negative.
    groundOffset = -terrainElevation - R;
    altitude = a.radius - R;
    latitude = 1.5707963267948966 - a.polar;
    longitude = a.azimuth;
    NED = localNorthEastDownFrame(p);
}

void EnvironmentModel::updateAtmosphere(const Vector3& p, double terrainElevation)
{
    update(p, terrainElevation);
    double h = altitude / ALT_ref;
    // Holding h at the range limits keeps the polynomials from being extrapolated.
    if (h < ALT_norm_min) {
        h = ALT_norm_min;
    } else if (h > ALT_norm_max) {
        h = ALT_norm_max;
    }
    pressureRatio = polynomial(P_ratio_coefficients, h);
    densityRatio = polynomial(rho_ratio_coefficients, h);
    pressure = pressureRatio * P_0;
    density = densityRatio * rho_0;
}

} // namespace nuvra::volantra
