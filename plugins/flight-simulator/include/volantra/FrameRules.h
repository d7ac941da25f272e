#pragma once
// The rules of one frame of the simulator, as functions of values: the
// view matrix handed to the engine, whether what the engine shows changed
// enough to draw again, the eye kept above the terrain, the controls moved
// by their rates, and how far one frame may catch up.

#include <array>

#include "nuvra/math.h"
#include "volantra/StartPositions.h"
#include "volantra/Vector.h"

namespace nuvra::volantra {

// What the engine was last shown.
struct ViewSnapshot {
    enum Reading : int {
        Power0,
        RudderDR,
        ElevatorDE,
        AileronDA,
        GearDG,
        FlapsDF,
        EquivalentAirspeed,
        AltitudeAboveSphere,
        ClimbRate,
        READING_COUNT
    };

    nuvra::Mat4d view; // identity
    double crashFade = -1;
    int hudOn = -1;
    int controlsOn = -1;
    std::array<double, READING_COUNT> readings{-1, -1000, -1000, -1000, -1, -1, -1, -1e8, -1e8};
};

// Change thresholds of viewChanged.
namespace change {
constexpr double CRASH_FADE = 0.005;
constexpr double CONTROL_READING = 0.005; // readings 0 to 3
constexpr double FLAPS_READING = 0.005;
constexpr double GEAR_READING = 0.5;
constexpr double AIRSPEED_READING = 0.025;
constexpr double ROTATION_SQUARED = 1e-10; // sum over the nine rotation elements
constexpr double TRANSLATION_METRES = 0.001;
} // namespace change

// True when the engine should draw again: the crash fade, the readings
// shown by the control indicators or the HUD, the rotation or the
// translation (planetRadius: metres per unit of translation) moved enough.
bool viewChanged(const ViewSnapshot& next, const ViewSnapshot& last, double planetRadius);

// The view shown while no aircraft flies.
nuvra::Mat4d fixedViewMatrix();

// The eye's frame in the engine's axes, whose (x, y, z) are the
// simulator's (-y, z, x): eye in planet-fixed metres, orientation the
// planet-to-body matrix (row by row), translation in planet radii.
nuvra::Mat4d buildViewMatrix(const Vector3& eye, const Matrix3& orientation, double planetRadius);

// The pilot's head turned by the horizontal, then the vertical view angle
// (radians): Ry(horizontal) × Rx(vertical), to be applied after the view.
nuvra::Mat4d viewAngleRotation(double horizontal, double vertical);

// Minimum height of the eye above the terrain, metres.
constexpr double MIN_EYE_HEIGHT = 0.5;
// The eye (planet-fixed, metres) moved out along itself to at least
// MIN_EYE_HEIGHT above a terrain of terrainHeight over a sphere of planetRadius.
Vector3 eyeAboveTerrain(const Vector3& eye, double terrainHeight, double planetRadius);

// The vertical view angle moved by its rate, kept within [minDegrees,
// maxDegrees] (the minimum wins when the two cross). Radians.
double verticalViewAngle(double angle, double rate, double frameTime, double minDegrees, double maxDegrees);
// A control moved by its rate, within [-1, 1].
double ratedControl(double value, double rate, double frameTime);
// A power input moved by its rate, within [-reverseRatio, 1].
double ratedPower(double value, double rate, double frameTime, double reverseRatio);

// Simulated time one frame may catch up, seconds: after a longer stall
// the integrator's time moves to the clock instead of stepping it all.
constexpr double MAX_CATCH_UP_SECONDS = 0.25;
// Steps of dt that one frame may take (at least one).
int catchUpStepLimit(double dt);

// A start from the engine's camera: the camera matrix (row-vector
// convention, translation in row 3 in planet radii) turned into the
// simulator's planet-fixed axes, with the position in metres.
SixDOF sixDofFromCamera(const nuvra::Mat4d& camera, double planetRadius);

// Height above the terrain of the cruise start that follows a crash, metres.
constexpr double RECOVERY_HEIGHT = 1500;
// Altitude above the planet sphere of the cruise start after a crash
// (terrain + RECOVERY_HEIGHT) or a break-apart (the last altitude, but
// never lower than after a crash).
double recoveryAltitude(bool brokeApart, double lastAltitude, double terrainHeight);

} // namespace nuvra::volantra
