/*
 * Loads the simulator's master configuration and keeps it in one shared object. readContents fills
 * a plain structure and throws at the first bad entry; readMasterConfigFile turns that into an
 * error text, and load takes over the main values only when the whole is valid. load and
 * selectConfiguration also set change flags, and a failed load leaves an error pending for
 * reportLoadError. The two display switches live apart from the file: the constructor reads them
 * from the user's settings, and DeleteSingleton writes them back.
 */
#include "volantra/MasterConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <climits>
#include <stdexcept>

#include "cpl/util/registry.h"
#include "nuvra/version.h"
#include "volantra/Shared.h"
#include "volantra/UserPrompt.h"

namespace nuvra::volantra {

namespace {

using cpl::util::registry;
using list_t = std::vector<boost::any>;

QString text8(const std::string& s) { return QString::fromLocal8Bit(s.c_str(), int(s.size())); }

// The last factor is 1/180, so 180 degrees gives pi.
double degreesToRadians(double degrees) { return degrees * 3.141592653589793 * 0.005555555555555556; }

const std::string* stringAt(const list_t& list, std::size_t i)
{
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, which is how
    // the readers below detect a malformed group.
    return boost::any_cast<std::string>(&list[i]);
}
const double* numberAt(const list_t& list, std::size_t i) { return boost::any_cast<double>(&list[i]); }

// Groups of six: code, airport name, runway, latitude, longitude, heading
// (degrees). The first malformed group ends the list; earlier ones stay.
void readTakeoffLocations(const list_t& list, std::vector<TakeoffLocation>& out)
{
    for (std::size_t g = 0; g + 6 <= list.size(); g += 6) {
        const std::string *code = stringAt(list, g), *name = stringAt(list, g + 1),
                          *runway = stringAt(list, g + 2);
        const double *lat = numberAt(list, g + 3), *lon = numberAt(list, g + 4),
                     *heading = numberAt(list, g + 5);
        if (!code || !name || !runway || !lat || !lon || !heading) return;
        out.push_back(
            {text8(*code), text8(*name), text8(*runway),
             PositionHeading(degreesToRadians(*lat), degreesToRadians(*lon), degreesToRadians(*heading))});
    }
}

// Groups of seven strings: the name, then the six file names.
void readConfigurations(const list_t& list, std::map<QString, AircraftConfiguration>& out)
{
    const QString folder = resourceFolder();
    for (std::size_t g = 0; g + 7 <= list.size(); g += 7) {
        QString s[7];
        for (std::size_t i = 0; i < 7; ++i) {
            const std::string* text = stringAt(list, g + i);
            // Leaves before the map is touched, so a group with a non-string entry adds nothing
            // and earlier groups stay.
            if (!text) return;
            s[i] = text8(*text);
        }
        // The folder and file names are joined without adding a separator. A later group with the
        // same name replaces the earlier one.
        out[s[0]] = AircraftConfiguration{folder + s[1], folder + s[2], folder + s[3],
                                          folder + s[4], folder + s[5], folder + s[6]};
    }
}

[[noreturn]] void invalid(const registry& reg, const char* key, const std::string& what)
{
    throw std::runtime_error(reg.key_description(key) + ": " + what);
}

void readContents(MasterConfigContents& c)
{
    namespace k = keys;
    const QString path = resourceFolder() + masterConfigFileName();
    registry reg;
    const cpl::util::syntax syn = cpl::util::bracket_syntax();
    reg.read_from_file(QFile::encodeName(path).toStdString(), syn.lexer_style, syn.parser_style, true);

    c.aileronSensitivity = reg.get_positive(k::MOUSE_SENSITIVITY_AILERON);
    c.elevatorSensitivity = reg.get_positive(k::MOUSE_SENSITIVITY_ELEVATOR);
    c.crashTimeThreshold = reg.get_positive(k::T_CRASH_THRESHOLD);
    c.aglLimit = reg.get_positive(k::AGL_LIMIT);
    c.dt = reg.get_positive(k::DT);
    if (c.dt < MasterConfig::MIN_DT) invalid(reg, k::DT, "should be >= 0.0001");
    c.vAngleMin = reg.get_number(k::V_ANGLE_MIN);
    c.vAngleMax = reg.get_number(k::V_ANGLE_MAX);
    c.keyboardShortcutsUrl = text8(reg.get_string(k::KEYBOARD_SHORTCUTS_URL));
    // Counts from zero. Only the lower bound can be checked here; the upper one has to wait until
    // the locations have been read.
    c.defaultLocation = reg.get_integer(k::DEFAULT_LOCATION, 0, INT_MAX);
    c.defaultConfiguration = text8(reg.get_string(k::DEFAULT_CONFIGURATION));

    const list_t& locations = reg.get_list(k::TAKEOFF_LOCATIONS);
    // The count is checked before any group is read: 12 elements make two locations, while 13 are
    // refused.
    if (locations.size() % 6 != 0) {
        invalid(reg, k::TAKEOFF_LOCATIONS, "should have a multiple of 6 elements");
    }
    readTakeoffLocations(locations, c.takeoffLocations);

    const list_t& configurations = reg.get_list(k::CONFIGURATIONS);
    if (configurations.size() % 7 != 0) {
        invalid(reg, k::CONFIGURATIONS, "should have a multiple of 7 elements");
    }
    readConfigurations(configurations, c.configurations);

    // Still possible after the size check: the list may be empty, or its first group may hold a
    // wrong type.
    if (c.takeoffLocations.empty()) {
        invalid(reg, k::TAKEOFF_LOCATIONS, "should hold at least one takeoff location");
    }
    // load indexes the locations with this value unchecked, so it must be in range here: three
    // locations allow 0 to 2.
    if (c.defaultLocation >= int(c.takeoffLocations.size())) {
        invalid(reg, k::DEFAULT_LOCATION,
                "should be below the number of takeoff locations (" +
                    std::to_string(c.takeoffLocations.size()) + ")");
    }
    if (c.configurations.empty()) {
        invalid(reg, k::CONFIGURATIONS, "should hold at least one configuration");
    }
    // Ensures that the lookup with at() in load finds an entry.
    if (!c.configurations.count(c.defaultConfiguration)) {
        invalid(reg, k::DEFAULT_CONFIGURATION, "should name one of the configurations");
    }
    c.valid = true;
}

} // namespace

MasterConfig* MasterConfig::sSingleton = nullptr;

MasterConfigContents MasterConfig::readMasterConfigFile()
{
    MasterConfigContents contents;
    try {
        readContents(contents);
    } catch (const std::exception& e) {
        // What was read so far stays, but the whole is not valid.
        contents.valid = false;
        // The exception goes no further; callers see the failure through `valid` and this text.
        contents.error = text8(e.what());
    }
    return contents;
}

MasterConfig* MasterConfig::GetSingleton()
{
    if (!sSingleton) {
        sSingleton = new MasterConfig();
        sSingleton->load();
    }
    return sSingleton;
}

void MasterConfig::DeleteSingleton()
{
    if (!sSingleton) return;
    {
        // The switches are saved before the object holding them is deleted. The inner block
        // destroys the settings object first, which also writes out its pending changes.
        std::unique_ptr<QSettings> settings(VersionInfo::createUserAppSettings());
        settings->setValue(hudEnabledKey(), sSingleton->hudEnabled_);
        settings->setValue(showControlsKey(), sSingleton->showControls_);
    }
    delete sSingleton;
    sSingleton = nullptr;
}

MasterConfig::MasterConfig()
{
    std::unique_ptr<QSettings> settings(VersionInfo::createUserAppSettings());
    // A switch that was never saved counts as on.
    hudEnabled_ = settings->value(hudEnabledKey(), true).toBool() ? 1 : 0;
    showControls_ = settings->value(showControlsKey(), true).toBool() ? 1 : 0;
}

MasterConfig::~MasterConfig() = default;

void MasterConfig::load()
{
    MasterConfigContents c = readMasterConfigFile();
    // Taken over before the validity check, so the address survives a failed load if it was read
    // before the error.
    keyboardShortcutsUrl_ = c.keyboardShortcutsUrl;
    valid_ = c.valid;
    if (!valid_) {
        loadError_ = c.error;
        // A failed load also counts as a configuration change, but there is no new initial state
        // to announce. The message is only marked as pending here, and reportLoadError shows it
        // later.
        configurationChanged.set();
        initialStateChanged.clear();
        loadErrorPending.set();
        return;
    }
    aileronSensitivity_ = c.aileronSensitivity;
    elevatorSensitivity_ = c.elevatorSensitivity;
    crashTimeThreshold_ = c.crashTimeThreshold;
    aglLimit_ = c.aglLimit;
    dt_ = c.dt;
    vAngleMin_ = c.vAngleMin;
    vAngleMax_ = c.vAngleMax;
    defaultLocation_ = c.defaultLocation;
    takeoffLocations_ = std::move(c.takeoffLocations);
    // A copy of the chosen start, so replacing the start position later leaves the list of
    // locations as it was.
    setStartPosition(std::make_unique<PositionHeading>(takeoffLocations_[defaultLocation_].start));
    configurations_ = std::move(c.configurations);
    currentFiles_ = configurations_.at(c.defaultConfiguration);
    configurationChanged.set();
    initialStateChanged.set();
}

void MasterConfig::reportLoadError()
{
    if (loadErrorPending.take()) sayLoadError();
}

void MasterConfig::reportLoadErrorNow()
{
    // The result is ignored because the message is shown either way; the call uses up the pending
    // mark so that reportLoadError does not repeat it.
    loadErrorPending.take();
    sayLoadError();
}

void MasterConfig::sayLoadError() const
{
    QString text =
        QCoreApplication::translate("nuvra::volantra::MasterConfig",
                                    "Bad or inexistent flight simulator master config file %1. Flight "
                                    "simulator may not work properly.",
                                    "The argument is the name of the config file")
            .arg(masterConfigFileName());
    if (!loadError_.isEmpty()) text += QStringLiteral("\n\n") + loadError_;
    userPrompt().critical(displayName(), text);
}

bool MasterConfig::selectConfiguration(const QString& name)
{
    const auto it = configurations_.find(name);
    // An unknown name changes nothing and sets no flags.
    if (it == configurations_.end()) return false;
    currentFiles_ = it->second;
    currentName_ = name;
    configurationChanged.set();
    initialStateChanged.set();
    return true;
}

void MasterConfig::addSwitchVariables(cpl::util::variable_table& table)
{
    // The table receives the addresses of the members, so these entries must not be used after
    // DeleteSingleton.
    table.set("HUDEnabled", &hudEnabled_);
    table.set("ControlsIndicationEnabled", &showControls_);
}

void MasterConfig::setStartPosition(std::unique_ptr<InitialState> position)
{
    // Takes ownership and destroys the previous position, so pointers to the old one become
    // invalid.
    startPosition_ = std::move(position);
}

} // namespace nuvra::volantra
