#pragma once
// The flight simulator's process-wide settings: "volantra.ini" in the
// simulator's resource folder, the current configuration and start
// position, and the display switches kept in the user settings.

#include <QString>

#include <map>
#include <memory>
#include <vector>

#include "volantra/StartPositions.h"

namespace cpl::util {
class variable_table;
}

namespace nuvra::volantra {

// Hands work to the next frame: set once, taken once.
class OneShotFlag {
public:
    void set() { value_ = true; }
    void clear() { value_ = false; }
    bool take()
    {
        const bool value = value_;
        value_ = false;
        return value;
    }

private:
    bool value_ = false;
};

struct TakeoffLocation {
    QString code; // the airport's four-letter code
    QString airportName;
    QString runway;
    PositionHeading start; // radians
};

// Each path is the simulator's resource folder followed by the name given
// in "volantra.ini".
struct AircraftConfiguration {
    QString aircraftFile;
    QString environmentFile;
    QString hudLayoutFile;
    QString keyboardFile;
    QString controllerFolder;
    QString defaultControllerFile;
};

// What one reading of "volantra.ini" produced.
struct MasterConfigContents {
    std::vector<TakeoffLocation> takeoffLocations;
    int defaultLocation = 0;
    std::map<QString, AircraftConfiguration> configurations;
    QString defaultConfiguration;
    QString keyboardShortcutsUrl;
    bool valid = false;
    double aileronSensitivity = 0;
    double elevatorSensitivity = 0;
    double crashTimeThreshold = 0;
    double aglLimit = 0;
    double dt = 0;
    double vAngleMin = 0;
    double vAngleMax = 0;
    // Why the contents are not valid, in the configuration language's words.
    QString error;
};

class MasterConfig {
public:
    // Smallest fixed step accepted from the file: a tinier one would make
    // the per-frame stepping loop practically endless.
    static constexpr double MIN_DT = 1e-4;

    // Creates and loads it on the first call.
    static MasterConfig* GetSingleton();
    // Writes the display switches to the user settings and destroys it.
    static void DeleteSingleton();
    static MasterConfigContents readMasterConfigFile();

    MasterConfig(const MasterConfig&) = delete;
    MasterConfig& operator=(const MasterConfig&) = delete;

    // Shows the load error once, when one is pending.
    void reportLoadError();
    // Shows the load error of a refused file now, also when it was shown
    // before: a flight the user asks for is answered each time.
    void reportLoadErrorNow();
    // False (and nothing changes) when no configuration has that name.
    bool selectConfiguration(const QString& name);
    // "HUDEnabled" and "ControlsIndicationEnabled" -> the switches (int*).
    void addSwitchVariables(cpl::util::variable_table& table);

    OneShotFlag configurationChanged;
    OneShotFlag initialStateChanged;
    OneShotFlag loadErrorPending;

    const InitialState* startPosition() const { return startPosition_.get(); }
    // Replaces (and deletes) the previous start position.
    void setStartPosition(std::unique_ptr<InitialState> position);

    const AircraftConfiguration& currentFiles() const { return currentFiles_; }
    const QString& currentName() const { return currentName_; }
    double aileronSensitivity() const { return aileronSensitivity_; }
    double elevatorSensitivity() const { return elevatorSensitivity_; }
    double crashTimeThreshold() const { return crashTimeThreshold_; }
    double aglLimit() const { return aglLimit_; }
    double dt() const { return dt_; }
    int defaultLocation() const { return defaultLocation_; }
    double vAngleMin() const { return vAngleMin_; }
    double vAngleMax() const { return vAngleMax_; }
    bool valid() const { return valid_; }
    int hudEnabled() const { return hudEnabled_; }
    int showControls() const { return showControls_; }
    const QString& keyboardShortcutsUrl() const { return keyboardShortcutsUrl_; }
    const std::vector<TakeoffLocation>& takeoffLocations() const { return takeoffLocations_; }
    const std::map<QString, AircraftConfiguration>& configurations() const { return configurations_; }

private:
    MasterConfig();
    ~MasterConfig();
    void load();
    void sayLoadError() const;

    static MasterConfig* sSingleton;

    std::unique_ptr<InitialState> startPosition_;
    AircraftConfiguration currentFiles_;
    QString currentName_;
    double aileronSensitivity_ = 0;
    double elevatorSensitivity_ = 0;
    double crashTimeThreshold_ = 0;
    double aglLimit_ = 0;
    double dt_ = 0;
    int defaultLocation_ = 0;
    double vAngleMin_ = 0;
    double vAngleMax_ = 0;
    bool valid_ = false;
    int hudEnabled_ = 1;
    int showControls_ = 1;
    QString keyboardShortcutsUrl_;
    std::vector<TakeoffLocation> takeoffLocations_;
    std::map<QString, AircraftConfiguration> configurations_;
    QString loadError_;
};

} // namespace nuvra::volantra
