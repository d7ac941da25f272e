#pragma once
// Texts and constants that the flight simulator's pieces share.

#include <QString>

namespace cpl::util {
class registry;
}

namespace nuvra::volantra {

// Master configuration file and its keys.
inline const QString& masterConfigFileName()
{
    static const QString name = QStringLiteral("volantra.ini");
    return name;
}
// The host's resource directory followed by "/volantra/".
QString resourceFolder();

namespace keys {
constexpr const char* TAKEOFF_LOCATIONS = "takeoff_locations";
constexpr const char* DEFAULT_LOCATION = "default_location";
constexpr const char* CONFIGURATIONS = "configurations";
constexpr const char* DEFAULT_CONFIGURATION = "default_configuration";
constexpr const char* KEYBOARD_SHORTCUTS_URL = "keyboard_shortcuts_url";
constexpr const char* MOUSE_SENSITIVITY_AILERON = "mouse_sensitivity_aileron";
constexpr const char* MOUSE_SENSITIVITY_ELEVATOR = "mouse_sensitivity_elevator";
constexpr const char* T_CRASH_THRESHOLD = "t_crash_threshold";
constexpr const char* AGL_LIMIT = "agl_limit";
constexpr const char* DT = "dt";
constexpr const char* V_ANGLE_MIN = "VAngleMin";
constexpr const char* V_ANGLE_MAX = "VAngleMax";
} // namespace keys

// User-settings keys of the display switches (top level, no group).
inline QString hudEnabledKey() { return QStringLiteral("hud_enabled"); }
inline QString showControlsKey() { return QStringLiteral("show_controls"); }

// The simulator's display name, the title of its message boxes.
QString displayName();

// True when the name survives the conversion to 8-bit file-name text.
bool convertsTo8Bit(const QString& name);
// Reads a file of the configuration language in the simulator's file
// style, refusing redefinitions; the store's errors pass out.
void readConfigurationFile(cpl::util::registry& store, const QString& path);

} // namespace nuvra::volantra
