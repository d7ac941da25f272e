/*
 * Keeps process-wide choices: the user settings file, a control flag and an application type. The
 * mutex guards the path, while the two numbers are independent atomics. A path set later affects
 * just the settings objects created after it.
 */
#include "nuvra/version.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex settingsMutex;
QString settingsFile;
std::atomic<bool> controlType{false};
std::atomic<int> appType{2};

} // namespace

// The caller owns the returned object and must delete it.
QSettings* VersionInfo::createUserAppSettings()
{
    std::lock_guard<std::mutex> l(settingsMutex);
    if (!settingsFile.isEmpty()) return new QSettings(settingsFile, QSettings::IniFormat);
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Trivok"),
                         QStringLiteral("Nuvra"));
}

void VersionInfo::setUserSettingsFile(const QString& path)
{
    std::lock_guard<std::mutex> l(settingsMutex);
    settingsFile = path;
}

bool VersionInfo::isControlType() { return controlType.load(); }
void VersionInfo::setControlType(bool control) { controlType.store(control); }
int VersionInfo::getAppType() { return appType.load(); }
void VersionInfo::setAppType(int type) { appType.store(type); }
