#pragma once
// Where the host's view looks from when a flight starts "from the view":
// the viewer's camera, which the viewer host has no globe to move, stands
// at a place given on the command line (or the default, above Brasília).
#include "nuvra/math.h"

#include <QString>

#include <optional>

namespace viewer_host {

struct ViewPosition {
    double latitude = -15.7939;  // degrees, north positive
    double longitude = -47.8828; // degrees, east positive
    double height = 1500;        // metres above the planet sphere
    double heading = 0;          // degrees clockwise from north
};

// The highest view a flight may start from, far above any view of the
// whole globe.
constexpr double MAX_VIEW_HEIGHT = 1e8; // metres

// "LAT,LON[,HEIGHT[,HEADING]]" (degrees, metres); nothing for text that is
// not that, lies outside the planet's angles, below the sphere or above
// MAX_VIEW_HEIGHT, with the reason in `error`.
std::optional<ViewPosition> parseViewPosition(const QString& text, QString& error);

// The engine's camera matrix for the place, level and facing the heading:
// row-vector convention, the planet-fixed frame's axes as the engine turns
// them, translation in row 3 in planet radii.
nuvra::Mat4d cameraMatrix(const ViewPosition& view, double planetRadius);

} // namespace viewer_host
