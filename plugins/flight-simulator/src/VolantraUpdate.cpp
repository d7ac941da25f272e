// The per-frame update: the aircraft advanced to the host clock in fixed
// steps, the controls moved by their rates, the eye kept above the
// terrain, and the view handed to the engine when something visible changed.
#include "volantra/Volantra.h"

#include <QCoreApplication>

#include <exception>
#include <memory>

#include "nuvra/system.h"
#include "volantra/MasterConfig.h"
#include "volantra/Shared.h"
#include "volantra/UserPrompt.h"

namespace nuvra::volantra {

// Returns true when the caller has a new view to apply. While active, the matrix is written even
// if the result is false. A changed configuration is handled first, so a flight that fails to
// start shows the fixed view in the same frame.
bool Volantra::update(nuvra::Mat4d& viewMatrix)
{
    if (!active) return false;
    if (MasterConfig::GetSingleton()->configurationChanged.take()) flying = startFlight();
    viewMatrix = flying ? flightView() : fixedViewMatrix();

    const ViewSnapshot next = takeSnapshot(viewMatrix);
    // The comparison is with the last view reported, not the last one computed. Small movements
    // therefore add up until they count as a change, instead of being dropped frame by frame.
    if (!viewChanged(next, snapshot, nuvra::System::sPlanetRadius)) return false;
    snapshot = next;
    return true;
}

nuvra::Mat4d Volantra::flightView()
{
    MasterConfig* config = MasterConfig::GetSingleton();
    const double now = nuvra::System::getTime();
    // Both clocks jump to the present, so stepTo finds no backlog and the control rates see no
    // elapsed time.
    if (resetClock.take()) {
        integrator->time = now;
        lastControlTime = now; // the time away is not caught up by the rates either
    }
    // A restart comes before the advance so that this frame's steps already run from the new
    // initial state.
    if (config->initialStateChanged.take()) restart();
    advanceTo(now);

    // Looked up after the advance, so the height belongs to the position the aircraft has just
    // reached.
    const double terrain = terrainHeight(model.environment.latitude, model.environment.longitude);
    model.terrainElevationTarget = terrain;
    const Vector3 eye = eyeAboveTerrain(model.eyePosition, terrain, model.environment.R);
    nuvra::Mat4d m = buildViewMatrix(eye, model.C, model.environment.R);
    return m.mul(m, viewAngleRotation(integrator->state.horizontalView, integrator->state.verticalView));
}

ViewSnapshot Volantra::takeSnapshot(const nuvra::Mat4d& viewMatrix) const
{
    const MasterConfig* config = MasterConfig::GetSingleton();
    ViewSnapshot s;
    s.view = viewMatrix;
    s.crashFade = crashFade;
    // Reduced to 0 or 1, so two different nonzero settings do not look like a change.
    s.hudOn = config->hudEnabled() != 0 ? 1 : 0;
    s.controlsOn = config->showControls() != 0 ? 1 : 0;
    s.readings = {model.powerInputs.empty() ? 0.0 : model.powerInputs[0],
                  model.controls[control::DR],
                  model.controls[control::DE],
                  model.controls[control::DA],
                  model.controls[control::DG],
                  model.controls[control::DF],
                  model.equivalentAirspeed,
                  model.environment.altitude,
                  -model.velocityLocal[2]};
    return s;
}

// Once a crash is recorded, neither the model nor the controls move on. The fade then runs from 0
// to 1 over one second, and recovery is offered a single time when it is full.
void Volantra::advanceTo(double now)
{
    if (crashState == CrashState::None) {
        stepTo(now);
        applyControlRates(now - lastControlTime);
        model.verticalViewTarget = pilotInputs.vAngle;
        model.horizontalViewTarget = pilotInputs.hAngle;
        lastControlTime = now;
    }
    // The crash time is read after now was taken, so in the frame of the crash the difference can
    // be negative and is held at 0. A crash at 100.0 gives 0.25 at 100.25.
    crashFade = crashState == CrashState::None ? 0 : std::min(1.0, std::max(0.0, now - crashTime));
    if (crashState != CrashState::None && crashFade >= 1 && !recoveryOffered) {
        // Set before the call, so an update that ran while the prompt was open would not offer
        // recovery again.
        recoveryOffered = true;
        recoverFromCrash();
    }
}

// Asks the pilot, then stores a cruise start at the last latitude and longitude with the current
// yaw. This happens whichever button is chosen. Setting initialStateChanged leaves the restart
// itself to flightView, in a later frame.
void Volantra::recoverFromCrash()
{
    const bool brokeApart = crashState == CrashState::BrokeApart;
    if (brokeApart) {
        showBrokeApartMessage();
    } else {
        // Every output pushed to the extreme opposite to where it stands.
        driveControllerOutputs([](int, double value) { return value < 0 ? 1.0 : -1.0; });
        showCrashMessage();
    }
    const double latitude = model.environment.latitude;
    const double longitude = model.environment.longitude;
    const double altitude =
        recoveryAltitude(brokeApart, model.environment.altitude, terrainHeight(latitude, longitude));
    MasterConfig* config = MasterConfig::GetSingleton();
    config->setStartPosition(std::make_unique<PositionForCruise>(latitude, longitude, altitude, model.yaw));
    config->initialStateChanged.set();
}

// Returns true for resume, which is the first of the two labels and so answers to index 0. The
// context, text and note passed to translate form the lookup key, so editing any of them loses the
// existing translation.
bool Volantra::askResume(const QString& text)
{
    const QString resume = QCoreApplication::translate("nuvra::volantra::Volantra", "Resume flight",
                                                       "Button label for resuming the flight after crash");
    const QString exit =
        QCoreApplication::translate("nuvra::volantra::Volantra", "Exit flight simulator",
                                    "Button label for leaving Volantra Mode (choice is: leave/resume).");
    return userPrompt().information(displayName(), text, resume, exit) == 0;
}

void Volantra::showBrokeApartMessage()
{
    const QString text = QCoreApplication::translate(
        "nuvra::volantra::Volantra",
        "Your aircraft broke apart in flight.\n\nYou can resume your flight or exit the flight simulator. If "
        "you chose\nto resume your flight, your aircraft will be placed in-flight in cruise\nconfiguration "
        "at "
        "your last position.",
        "Message shown when the plane has broken apart");
    if (!askResume(text)) leave(false);
}

void Volantra::showCrashMessage()
{
    const QString text = QCoreApplication::translate(
        "nuvra::volantra::Volantra",
        "Your aircraft has crashed.\n\nYou can resume your flight or exit the flight simulator. If you "
        "choose\nto resume your flight, your aircraft will be placed in-flight above the site\nof the crash.",
        "Message shown when the plane has crashed");
    if (!askResume(text)) leave(false);
}

// Runs whole steps until the integrator has reached now, so it may end slightly ahead and the next
// frame continues from there. With steps of 0.01, going from 5.00 to 5.025 takes three steps and
// ends at 5.03.
void Volantra::stepTo(double now)
{
    const int stepLimit = catchUpStepLimit(integrator->dt);
    try {
        for (int steps = 0; integrator->time < now; ++steps) {
            // Reached only when the allowed number of steps has run and the integrator is still
            // behind.
            if (steps == stepLimit) {
                integrator->time = now; // a long stall is skipped, not simulated
                return;
            }
            integrator->step();
            if (model.collision.crash) {
                crashState = CrashState::Crashed;
                crashTime = nuvra::System::getTime();
                return;
            }
        }
    } catch (const std::exception&) {
        // An exception thrown by a step is how a break-up in flight shows itself here. It gets its
        // own state because recovery uses another message and passes a different flag to the
        // altitude calculation.
        crashState = CrashState::BrokeApart;
        crashTime = nuvra::System::getTime();
    }
}

// Moves each control by its rate times the frame time in seconds. The horizontal angle has no
// limits here: 0.2 at a rate of 0.5 becomes 0.25 after 0.1 seconds. The vertical angle is computed
// with the configured minimum and maximum.
void Volantra::applyControlRates(double frameTime)
{
    const MasterConfig* config = MasterConfig::GetSingleton();
    PilotInputs& p = pilotInputs;
    p.vAngle = verticalViewAngle(p.vAngle, p.vAngleRate, frameTime, config->vAngleMin(), config->vAngleMax());
    p.hAngle += frameTime * p.hAngleRate;
    for (std::size_t i = 0; i < model.powerInputs.size(); ++i) {
        // An engine without an entry in powerRates gets rate 0, which also keeps the index within
        // the vector.
        const double rate = i < p.powerRates.size() ? p.powerRates[i] : 0.0;
        model.powerInputs[i] =
            ratedPower(model.powerInputs[i], rate, frameTime, model.propulsion.P_ratio_reverse);
    }
    Controls& c = model.controls;
    c[control::DA] = ratedControl(c[control::DA], p.aileronRate, frameTime);
    c[control::DR] = ratedControl(c[control::DR], p.rudderRate, frameTime);
    c[control::DE] = ratedControl(c[control::DE], p.elevatorRate, frameTime);
    c[control::DE_T] = ratedControl(c[control::DE_T], p.elevatorTrimRate, frameTime);
}

// Takes radians, while the view wants degrees. The view's answer is a fraction of the planet
// radius, so 0.001 with a radius of 6371000 gives 6371. Without a view the height is 0.
double Volantra::terrainHeight(double latitude, double longitude) const
{
    if (!view) return 0;
    return view->getTerrainHeight(latitude * RAD_TO_DEG, longitude * RAD_TO_DEG) *
           nuvra::System::sPlanetRadius;
}

} // namespace nuvra::volantra
