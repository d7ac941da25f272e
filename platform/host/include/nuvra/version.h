#pragma once
// Version information and the user's application settings.
#include <QSettings>
#include <QString>

class VersionInfo {
public:
    // A new settings object the caller deletes. By default the user's
    // settings of the viewer; setUserSettingsFile points it at an INI file
    // (tests use a temporary one). An empty path restores the default.
    static QSettings* createUserAppSettings();
    static void setUserSettingsFile(const QString& path);

    // A "control" installation must not change stored user settings.
    static bool isControlType();
    static void setControlType(bool control);

    // 0 and 1 are the professional editions; others the standard one.
    static int getAppType();
    static void setAppType(int type);
};
