/*
 * Handles the simulator's standing in the host: enabling it, starting and ending it on request,
 * leaving a flight, and reporting its state. The enabled flag is kept in the user settings and
 * mirrored in the application's menu. Requests from the host are paired through hostRequested, so
 * repeated ones have no effect. For the HUD and the flight status, values are copied out of the
 * model and the integrator into plain structures.
 */
#include "volantra/Volantra.h"

#include <QCoreApplication>
#include <QSettings>

#include <cmath>
#include <limits>
#include <memory>

#include "nuvra/version.h"
#include "volantra/HostModules.h"
#include "volantra/MasterConfig.h"
#include "volantra/Shared.h"
#include "volantra/UserPrompt.h"
#include "volantra/VolantraStats.h"

namespace nuvra::volantra {

namespace {

constexpr int APPLICATION_MENU_AVAILABLE = 0;
constexpr int APPLICATION_MENU_ENABLED = 1;

// Puts the key in the simulator's group: IsEnabled becomes Volantra/IsEnabled.
QString settingKey(const QString& key) { return Volantra::SETTINGS_GROUP + QLatin1Char('/') + key; }

QString unsavedFlightText(const QString& file, const QString& why)
{
    // A sentence of its own for an unknown reason; the other one would end in a colon with nothing
    // after it.
    if (why.isEmpty())
        return QCoreApplication::translate(
                   "nuvra::volantra::Volantra",
                   "The flight is not saved: the settings file %1 could not be written.",
                   "Message shown when the flight saved on leaving did not reach the file. "
                   "%1 - the settings file.")
            .arg(file);
    return QCoreApplication::translate(
               "nuvra::volantra::Volantra",
               "The flight is not saved: the settings file %1 could not be written: %2.",
               "Message shown when the flight saved on leaving did not reach the file. %1 - the settings "
               "file, %2 - why, e.g. \"No space left on device (make room on that disk, or write the file "
               "elsewhere)\".")
        .arg(file, why);
}

// The navigation mode to give back: "none" means the host's mode 0.
int navigationModeToRestore(int saved) { return saved == Volantra::NO_NAVIGATION_MODE ? 0 : saved; }

} // namespace

const QString Volantra::SETTINGS_GROUP = QStringLiteral("Volantra");
const QString Volantra::ENABLED_KEY = QStringLiteral("IsEnabled");
const QString Volantra::UNLOCK_WORD_KEY = QStringLiteral("UnlockWord");
const QString Volantra::DEFAULT_UNLOCK_WORD = QStringLiteral("quorvandex");

Volantra* Volantra::sInstance = nullptr;

Volantra::Volantra(nuvra::vorn::API* api)
    : api(api), view(api ? api->getView() : nullptr), appWindow(api ? api->getAppWindow() : nullptr),
      crashTime(std::numeric_limits<double>::lowest())
{
    sInstance = this;
    std::unique_ptr<QSettings> settings(VersionInfo::createUserAppSettings());
    enabled = settings->value(settingKey(ENABLED_KEY), false).toBool();
}

Volantra::~Volantra()
{
    // An instance created later has already taken over the pointer and must keep it.
    if (sInstance == this) sInstance = nullptr;
}

Volantra* Volantra::GetInstance() { return sInstance; }

// Read from the settings on each call, so a changed word applies at once. The default stands in
// only for a missing key; a word stored as empty stays empty, and checkText then refuses it.
QString Volantra::unlockWord()
{
    std::unique_ptr<QSettings> settings(VersionInfo::createUserAppSettings());
    return settings->value(settingKey(UNLOCK_WORD_KEY), DEFAULT_UNLOCK_WORD).toString();
}

nuvra::IVolantraInput* Volantra::getInput() { return this; }

void Volantra::requestActivation()
{
    if (hostRequested) return;
    // Forgets the mode of an earlier flight before the new one starts, so leave() cannot restore
    // an outdated one.
    savedNavigationMode = NO_NAVIGATION_MODE;
    hostRequested = true;
    activate();
}

void Volantra::requestDeactivation()
{
    if (!hostRequested) return;
    // The flag is cleared only after deactivate(), just as it is set before activate(): both run
    // with it raised.
    deactivate();
    hostRequested = false;
}

// The configuration is read only when flying and active are both true, so it has to exist by then.
bool Volantra::isHudVisible()
{
    const MasterConfig* config = MasterConfig::GetSingleton();
    return flying && active && (config->hudEnabled() != 0 || config->showControls() != 0);
}

void Volantra::leave(bool keepAsValid)
{
    if (!active) return;
    VolantraStats::GetSingleton()->recordFlightEnd();
    // A failed save is counted for flightStatus() and shown to the user, but does not stop the
    // leaving: navigation and the controller are still given back below.
    if (QString why; !saveState(keepAsValid, &why)) {
        ++unsavedFlights;
        const std::unique_ptr<QSettings> settings(VersionInfo::createUserAppSettings());
        userPrompt().warning(displayName(), unsavedFlightText(settings->fileName(), why));
    }
    if (nuvra::navigate::INavigateContext* navigation = findNavigationModule()) {
        navigation->setMode(navigationModeToRestore(savedNavigationMode));
        navigation->reset();
    }
    if (nuvra::input::IController* input = findInputModule()) input->setEnabled(controllerPresent);
}

void Volantra::setAvailable(bool on)
{
    // The menu is told only about a change, so repeated calls cost nothing.
    if (on == available) return;
    available = on;
    if (nuvra::client::IApplicationContext* application = findApplicationModule())
        application->setMenuState(APPLICATION_MENU_AVAILABLE, on);
}

void Volantra::enable()
{
    if (enabled) return;
    {
        // The inner block destroys the settings object before the menu is updated, and its
        // destructor writes out pending changes.
        std::unique_ptr<QSettings> settings(VersionInfo::createUserAppSettings());
        settings->setValue(settingKey(ENABLED_KEY), true);
    }
    enabled = true;
    if (nuvra::client::IApplicationContext* application = findApplicationModule())
        application->setMenuState(APPLICATION_MENU_ENABLED, true);
}

// True only when this very text enabled the simulator; once it is enabled, later texts are
// ignored.
bool Volantra::checkText(const QString& text)
{
    if (isEnabled()) return false;
    const QString word = unlockWord();
    // An empty word is contained in any text and would enable the simulator at the first one, so a
    // blank word never matches. Case is ignored: the word "fly" is found in "Let's FLY".
    if (word.trimmed().isEmpty() || !text.contains(word, Qt::CaseInsensitive)) return false;
    enable();
    enter(0, -1);
    return true;
}

// Returns 0 on success, which hudFrame() checks before using the width. Without a view the result
// is -1 and both sizes stay untouched.
int Volantra::queryView(int& width, int& height)
{
    if (!view) return -1;
    int x = 0, y = 0; // the viewport's origin, not wanted
    return view->queryViewport(x, y, width, height);
}

void Volantra::markHandled(nuvra::HostEvent& event)
{
    if (!event.handled) event.handled = true;
}

void Volantra::ignoreEvent(nuvra::HostEvent&) {}

HudReadouts Volantra::readouts() const
{
    HudReadouts r;
    r.controls = model.controls;
    // Shows the first power input only, with negative values cut to 0: -0.3 reads as 0, and so
    // does a model without power inputs.
    r.power0 = !model.powerInputs.empty() && model.powerInputs[0] > 0 ? model.powerInputs[0] : 0;
    r.equivalentAirspeed = model.equivalentAirspeed;
    r.altitude = model.environment.altitude;
    r.yaw = model.yaw;
    r.pitch = model.pitch;
    r.roll = model.roll;
    r.velocityBody = model.velocityBody;
    r.acceleration = scale(model.force, model.rigidBody.m_inv);
    // The third local component counts downwards, so a value of -3 is a climb of 3.
    r.climbRate = -model.velocityLocal[2];
    r.stalled = model.aerodynamics.S > HudReadouts::STALL_THRESHOLD;
    r.crashFade = crashFade;
    // Before an integrator exists the view angles keep their defaults.
    if (integrator) {
        r.verticalView = integrator->state.verticalView;
        r.horizontalView = integrator->state.horizontalView;
    }
    return r;
}

HudFrame Volantra::hudFrame()
{
    const MasterConfig* config = MasterConfig::GetSingleton();
    HudFrame frame;
    frame.visible = isHudVisible();
    frame.hudEnabled = config->hudEnabled() != 0;
    frame.showControls = config->showControls() != 0;
    int width = 0, height = 0;
    if (queryView(width, height) == 0) frame.viewportWidth = width;
    frame.readouts = readouts();
    return frame;
}

nuvra::FlightStatus Volantra::flightStatus()
{
    nuvra::FlightStatus s;
    s.unsavedFlights = unsavedFlights;
    s.flying = flying && integrator;
    // When not flying, only the count of unsaved flights is filled in and the rest keeps its
    // defaults.
    if (!s.flying) return s;
    const EnvironmentModel& e = model.environment;
    s.latitude = e.latitude * RAD_TO_DEG;
    s.longitude = e.longitude * RAD_TO_DEG;
    // The terrain lookup takes the angles in radians, unlike the degrees stored in the status
    // above.
    s.heightAboveGround = e.altitude - terrainHeight(e.latitude, e.longitude);
    s.airspeed = model.equivalentAirspeed;
    // Brings the yaw into 0 to 360: -90 degrees gives 270, and 90 gives 450 and then 90. This
    // holds for yaws from -360 degrees up.
    s.heading = std::fmod(model.yaw * RAD_TO_DEG + 360, 360);
    s.climbRate = -model.velocityLocal[2];
    // The cast relies on both enumerations numbering their values alike, so a change to one must
    // be made in the other.
    s.crash = nuvra::FlightStatus::Crash(int(crashState));
    return s;
}

} // namespace nuvra::volantra
