#pragma once
// What the simulator reads from disk, made fresh in a temporary folder for
// tests and benchmarks: the resource folder with "volantra.ini", the
// sample aircraft, the F16's HUD layout, the keyboard file and the
// controller folder (VOLANTRA_DATA), and the user settings file.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "nuvra/system.h"
#include "nuvra/version.h"

namespace shell_test {

// Three airports, the two sample aircraft, steps of 0.01 s.
inline QByteArray sampleMasterConfig()
{
    return R"(mouse_sensitivity_aileron = 0.5
mouse_sensitivity_elevator = 0.4
t_crash_threshold = 10
agl_limit = 30
dt = 0.01
VAngleMin = -60
VAngleMax = 30
keyboard_shortcuts_url = '/shortcuts.html'
default_location = 1
default_configuration = F16
takeoff_locations = [
  'KSFO' 'San Francisco International' '28R' 37.6188 -122.3754 298
  'LFPG' 'Paris Charles de Gaulle'     '09L' 49.0097    2.5479  90
  'EDDF' 'Frankfurt'                   '25C' 50.0379    8.5622 250
]
configurations = [
  F16  'f16.ini'  'earth.ini' 'hud.ini' 'keyboard.ini' 'controllers/' 'controllers/default.ini'
  SR22 'sr22.ini' 'earth.ini' 'hud.ini' 'keyboard.ini' 'controllers/' 'controllers/default.ini'
]
)";
}

// Points the host's resource folder and user settings at a temporary
// folder while it lives. An empty master configuration writes no file.
class SimulatorResources {
public:
    explicit SimulatorResources(const QByteArray& masterConfig = sampleMasterConfig())
    {
        QDir().mkpath(folder());
        for (const char* file : {"f16/f16.ini", "sr22/sr22.ini", "earth.ini", "keyboard.ini"})
            QFile::copy(QStringLiteral(VOLANTRA_DATA "/") + file, folder() + QFileInfo(file).fileName());
        QFile::copy(QStringLiteral(VOLANTRA_DATA "/f16/hud.ini"), folder() + "hud.ini");
        QDir().mkpath(folder() + "controllers");
        for (const char* file : {"default.ini", "twist-stick.ini", "yoke.ini"})
            QFile::copy(QStringLiteral(VOLANTRA_DATA "/controllers/") + file,
                        folder() + "controllers/" + file);
        if (!masterConfig.isEmpty()) write("volantra.ini", masterConfig);
        nuvra::System::setResourceDirectory(dir.path());
        VersionInfo::setUserSettingsFile(settingsFile());
    }
    ~SimulatorResources()
    {
        VersionInfo::setUserSettingsFile(QString());
        nuvra::System::setResourceDirectory(QString());
    }
    SimulatorResources(const SimulatorResources&) = delete;
    SimulatorResources& operator=(const SimulatorResources&) = delete;

    // The simulator's resource folder, with its trailing separator.
    QString folder() const { return dir.path() + "/volantra/"; }
    QString settingsFile() const { return dir.path() + "/user.ini"; }
    bool write(const QString& name, const QByteArray& text)
    {
        QFile f(folder() + name);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    }

    QTemporaryDir dir;
};

} // namespace shell_test
