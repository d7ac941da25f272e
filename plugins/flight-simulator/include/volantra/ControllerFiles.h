#pragma once
// Choosing the controller binding file for the active controller: the
// first file of the controller folder (by name, case ignored) whose
// "controllers_supported" entries match the device, else the default file.

#include <QString>

#include <functional>
#include <string>

namespace cpl::util {
class registry;
}

namespace nuvra::volantra {

constexpr const char* CONTROLLERS_SUPPORTED = "controllers_supported";

// What a "Controller" entry is compared with.
struct ControllerIdentity {
    std::string name;
    int secondCount = 0; // the device's one integer besides the axis count
    int axisCount = 0;
};

// True when `pattern` (wildcards * and ?, case ignored) is found anywhere in `text`.
bool wildcardFound(const QString& pattern, const QString& text);
// True at the first "Controller"(pattern, second min, second max, axis min,
// axis max) entry of the file's "controllers_supported" that the device
// matches. Throws for a missing key, an element that is no expression or
// a "Controller" entry with fewer than five arguments.
bool controllerFileSupports(const cpl::util::registry& file, const ControllerIdentity& device);
// The first file of the folder (folder + name, the folder ending in its
// separator) other than the default that `supports`; the default file
// when there is none or the folder cannot be listed.
QString chooseControllerFile(const QString& folder, const QString& defaultFile,
                             const std::function<bool(const QString& path)>& supports);

} // namespace nuvra::volantra
