// Starting a flight: a fresh aircraft read from the current
// configuration's files, and its placement at the start position.
#include "volantra/Volantra.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "cpl/util/registry.h"
#include "nuvra/system.h"
#include "volantra/MasterConfig.h"
#include "volantra/Shared.h"
#include "volantra/UserPrompt.h"

namespace nuvra::volantra {

namespace {

// InitialState kinds.
constexpr int POSITION_HEADING = 0;
constexpr int POSITION_FOR_CRUISE = 1;
constexpr int SIX_DOF = 2;

QString aircraftFileMessage()
{
    return QCoreApplication::translate(
        "nuvra::volantra::Volantra",
        "Bad flight simulator aircraft-specific config file.  Flight simulator mode will be disabled.",
        "Message shown when a flight simulatoraircraft-specific config file is broken.");
}

// The largest difference between the environment file's planet radius and
// the viewer's that is the viewer's sphere to the rounding of a file.
constexpr double PLANET_RADIUS_TOLERANCE = 0.5; // metres

// The warning on an environment file whose planet is not the viewer's.
QString otherPlanetText(const QString& environmentFile, double environmentRadius, double viewerRadius)
{
    return QCoreApplication::translate(
               "nuvra::volantra::Volantra",
               "The environment file %1 gives the planet radius R = %2 m, which is not the viewer's planet "
               "radius, %3 m.  The flight simulator uses the viewer's planet radius.",
               "Message shown when a flight simulator environment file gives another planet radius than the "
               "viewer's. %1 - the file, %2 - its radius, %3 - the viewer's radius, in metres.")
        .arg(environmentFile, QString::number(environmentRadius, 'f', 1),
             QString::number(viewerRadius, 'f', 1));
}

// True when the aircraft would reach the ground within the crash-time
// threshold at approach speed, or starts lower than the AGL limit: it
// then starts on the ground instead.
// Runs one step of a flight's load; its failure is named by the file the
// step reads ("The HUD layout file F:"), before the cause.
template <class Step> void loadFile(const QString& file, Step step)
{
    try {
        step();
    } catch (const std::exception& e) {
        throw std::runtime_error((file + QStringLiteral(":\n")).toLocal8Bit().toStdString() + e.what());
    }
}

bool tooLowForFlight(double pitch, double heightAboveTerrain, double approachSpeed, double crashTimeThreshold,
                     double aglLimit)
{
    return std::sin(-pitch) * approachSpeed * crashTimeThreshold > heightAboveTerrain ||
           heightAboveTerrain < aglLimit;
}

} // namespace

bool Volantra::startFlight()
{
    MasterConfig* config = MasterConfig::GetSingleton();
    if (!config->valid()) {
        config->reportLoadError();
        return false;
    }
    // No binding may outlive the model it points into.
    clearBindings();
    model = VehicleModel();
    integrator = std::make_unique<StateIntegrator>(config->dt(), &model);
    if (!loadConfigurationFiles()) return false;
    config->initialStateChanged.set();
    return true;
}

bool Volantra::loadConfigurationFiles()
{
    const AircraftConfiguration& files = MasterConfig::GetSingleton()->currentFiles();
    // The bindings point into the model that the aircraft file resizes:
    // they are rebuilt after every load, and stay empty when it fails.
    clearBindings();
    try {
        loadFile(QStringLiteral("The aircraft file %1 (with the environment file %2)")
                     .arg(files.aircraftFile, files.environmentFile),
                 [&] { loadAircraft(files.aircraftFile, files.environmentFile); });
        // A reloaded aircraft may have another number of contact patches.
        if (integrator) integrator->contacts.resize(model.collision.patches.size());
        // One rate per engine, all at rest.
        pilotInputs.powerRates.assign(model.powerInputs.size(), 0.0);
        loadFile(QStringLiteral("The key and controller binding files %1").arg(files.keyboardFile), [&] {
            loadBindings(files.keyboardFile, files.controllerFolder, files.defaultControllerFile);
        });
        loadFile(QStringLiteral("The HUD layout file %1").arg(files.hudLayoutFile),
                 [&] { loadHudLayout(files.hudLayoutFile); });
    } catch (const std::exception& e) {
        showAircraftFileMessage(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

void Volantra::showAircraftFileMessage(const QString& cause)
{
    userPrompt().critical(displayName(), cause.isEmpty()
                                             ? aircraftFileMessage()
                                             : aircraftFileMessage() + QStringLiteral("\n\n") + cause);
}

void Volantra::loadAircraft(const QString& aircraftFile, const QString& environmentFile)
{
    if (!convertsTo8Bit(aircraftFile) || !convertsTo8Bit(environmentFile)) return;
    cpl::util::registry aircraft, environment;
    readConfigurationFile(aircraft, aircraftFile);
    readConfigurationFile(environment, environmentFile);
    model.readAircraft(aircraft, environment);
    // The flight model measures heights on the environment file's sphere,
    // the viewer places views and terrain on its own: they are one planet,
    // the viewer's.
    const double viewerRadius = nuvra::System::sPlanetRadius;
    if (std::abs(model.environment.R - viewerRadius) > PLANET_RADIUS_TOLERANCE)
        warnOnce(otherPlanetText(environmentFile, model.environment.R, viewerRadius));
    model.environment.R = viewerRadius;
    model.validate();
}

void Volantra::restart()
{
    if (!integrator) return;
    model.resetFreezeFlags();
    mouseControl = false;

    crashState = CrashState::None;
    recoveryOffered = false;
    if (const InitialState* start = MasterConfig::GetSingleton()->startPosition()) {
        try {
            placeAtStart(*start);
        } catch (const std::exception&) {
            // A start the flight model cannot place (at the planet's centre)
            // ends like a failed step.
            crashState = CrashState::BrokeApart;
            crashTime = nuvra::System::getTime();
        }
    }

    const double now = nuvra::System::getTime();
    lastControlTime = now;
    PilotInputs& p = pilotInputs;
    p.vAngle = p.hAngle = p.vAngleRate = p.hAngleRate = 0;
    std::fill(p.powerRates.begin(), p.powerRates.end(), 0.0);
    p.aileronRate = p.rudderRate = p.elevatorRate = p.elevatorTrimRate = 0;
    integrator->time = now;
    if (crashState == CrashState::None) model.computeForces(integrator->state, integrator->contacts);
}

void Volantra::startOnGround(double latitude, double longitude, double heading, double terrain)
{
    model.controls[control::DG] = 1;
    for (double& power : model.powerInputs) power = 0;
    model.setPositionHeading(latitude, longitude, heading, terrain, integrator->state, integrator->contacts);
}

void Volantra::placeAtStart(const InitialState& start)
{
    VehicleState& state = integrator->state;
    std::vector<ContactState>& contacts = integrator->contacts;
    switch (start.kind()) {
    case POSITION_HEADING: {
        const auto& s = static_cast<const PositionHeading&>(start);
        startOnGround(s.latitude, s.longitude, s.heading, terrainHeight(s.latitude, s.longitude));
        break;
    }
    case POSITION_FOR_CRUISE: {
        const auto& s = static_cast<const PositionForCruise&>(start);
        model.setPositionForCruise(s.latitude, s.longitude, s.altitude, s.heading,
                                   terrainHeight(s.latitude, s.longitude), state, contacts);
        break;
    }
    case SIX_DOF: {
        const auto& s = static_cast<const SixDOF&>(start);
        EnvironmentModel scratch;
        scratch.R = nuvra::System::sPlanetRadius;
        scratch.update(s.position, 0);
        const double terrain = terrainHeight(scratch.latitude, scratch.longitude);
        const EulerAngles attitude = eulerAngles(mul(s.orientation, scratch.NED));
        const double height = scratch.altitude - terrain;
        const MasterConfig* config = MasterConfig::GetSingleton();
        if (tooLowForFlight(attitude.pitch, height, model.V_approach, config->crashTimeThreshold(),
                            config->aglLimit())) {
            startOnGround(scratch.latitude, scratch.longitude, attitude.yaw, terrain);
            break;
        }
        model.setSixDof(s.position, s.orientation, terrain, state, contacts);
        model.computeForces(state, contacts);
        if (model.environment.altitude > model.environment.ALT_ref)
            model.placeAtAltitude(model.environment.ALT_ref, state.position);
        break;
    }
    default: break;
    }
}

} // namespace nuvra::volantra
