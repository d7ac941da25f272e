/*
 * Turns a comma-separated position into a checked ViewPosition, and such a position into a camera
 * matrix. The parser rejects bad fields and ranges, so the matrix code does no checks of its own.
 * Angles stay in degrees until cameraMatrix converts them.
 */
#include "ViewPosition.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace viewer_host {

namespace {

constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180;
constexpr double MAX_LATITUDE = 90;
constexpr double MAX_LONGITUDE = 180;

using Vector = std::array<double, 3>;

Vector plus(const Vector& a, double s, const Vector& b)
{
    return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
}
Vector times(double s, const Vector& a) { return {s * a[0], s * a[1], s * a[2]}; }

} // namespace

std::optional<ViewPosition> parseViewPosition(const QString& text, QString& error)
{
    // Empty fields are kept, so "1,,2" has three parts and fails below as not a number.
    const QStringList parts = text.split(',');
    if (parts.size() < 2 || parts.size() > 4) {
        error = QStringLiteral("'%1' is not LAT,LON[,HEIGHT[,HEADING]]").arg(text);
        return std::nullopt;
    }
    // Fields left out keep these values: "10,20" gives height 1500 and heading 0.
    double values[4] = {0, 0, ViewPosition().height, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(values[i])) {
            error = QStringLiteral("'%1' is not a number").arg(parts[i].trimmed());
            return std::nullopt;
        }
    }
    const ViewPosition v{values[0], values[1], values[2], values[3]};
    // The limits themselves are allowed. The heading has no range, since only its sine and cosine
    // are used: 370 acts as 10.
    if (std::abs(v.latitude) > MAX_LATITUDE)
        error = QStringLiteral("the latitude %1 is not within -90 to 90 degrees").arg(v.latitude);
    else if (std::abs(v.longitude) > MAX_LONGITUDE)
        error = QStringLiteral("the longitude %1 is not within -180 to 180 degrees").arg(v.longitude);
    else if (v.height < 0)
        error = QStringLiteral("the height %1 m is below the planet sphere").arg(v.height);
    else if (v.height > MAX_VIEW_HEIGHT)
        error = QStringLiteral("the height %1 m is above the highest view, %2 m")
                    .arg(v.height)
                    .arg(MAX_VIEW_HEIGHT, 0, 'f', 0);
    else
        return v;
    return std::nullopt;
}

nuvra::Mat4d cameraMatrix(const ViewPosition& view, double planetRadius)
{
    const double lat = view.latitude * DEG_TO_RAD, lon = view.longitude * DEG_TO_RAD;
    const double heading = view.heading * DEG_TO_RAD;
    // The local frame of the planet-fixed place: north, east, down.
    const Vector up{std::cos(lon) * std::cos(lat), std::sin(lon) * std::cos(lat), std::sin(lat)};
    // At latitude 0, longitude 0, up is (1,0,0), north (0,0,1) and east (0,1,0). At a pole the
    // longitude still fixes north and east.
    const Vector north{-std::cos(lon) * std::sin(lat), -std::sin(lon) * std::sin(lat), std::cos(lat)};
    const Vector east{-std::sin(lon), std::cos(lon), 0};
    // The level body's axes: forward along the heading, right, down.
    const Vector x = plus(times(std::cos(heading), north), std::sin(heading), east);
    // Heading 90 makes forward east and right south.
    const Vector y = plus(times(-std::sin(heading), north), std::cos(heading), east);
    const Vector z = times(-1, up);
    const std::array<Vector, 3> R{x, y, z};
    // The eye in the body's axes, in planet radii: straight above, so only
    // along the body's down axis.
    const double t[3] = {0, 0, -(planetRadius + view.height) / planetRadius};
    nuvra::Mat4d m;
    // The first three rows stand for the planet's y, negated z and x axes; the columns hold the
    // body's left, down and forward components. Row 3 puts t in the same column order, so a height
    // of one planet radius gives (0, -2, 0).
    m.inline_set(-R[1][1], R[2][1], R[0][1], 0,  //
                 R[1][2], -R[2][2], -R[0][2], 0, //
                 -R[1][0], R[2][0], R[0][0], 0,  //
                 -t[1], t[2], t[0], 1);
    return m;
}

} // namespace viewer_host
