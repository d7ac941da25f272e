#pragma once
// The flight simulator's usage counters, the host's setting group
// "VolantraStats": entries by start and aircraft, flight durations, and
// the controller in use with the travel seen on its X and Y axes.

#include <QString>

#include <array>

#include "nuvra/settings.h"

namespace nuvra::volantra {

// Upper limits (seconds, inclusive) of the six flight-duration counters.
constexpr std::array<double, 6> FLIGHT_DURATION_LIMITS{10, 30, 60, 300, 900, 3600};
// Index of the duration counter a flight of that length counts in; -1
// when it is longer than the last limit.
int flightDurationBucket(double seconds);
// An axis value as the range counters keep it: thousandths, truncated
// towards zero.
int axisRangeValue(double value);

class VolantraStats : public nuvra::SettingGroup {
public:
    static constexpr double NO_FLIGHT_START = 1.7976931348623157e308; // the largest double

    // Made on the first call; the simulator never deletes it.
    static VolantraStats* GetSingleton();
    static VolantraStats* CheckSingleton();
    // Destroys it (process shut-down, tests).
    static void DeleteSingleton();

    // An entry into a flight with the named aircraft configuration: its
    // aircraft counter ("F16" or "SR22"), then "enterVT", then the start time.
    void countEntry(const QString& configurationName);
    void recordFlightStart();
    // Counts the time since the flight's start in its duration counter.
    void recordFlightEnd();
    // Marks the five controller settings as in use.
    void markControllerSettings();
    void resetControllerRange();
    // Axis 0 (X) and 1 (Y) widen their range counters; other axes are not kept.
    void recordAxis(int axis, double value);

    nuvra::CountSetting enterVT{this, "enterVT", 0, true, false};
    nuvra::CountSetting enterWithCurrentViewVT{this, "enterWithCurrentViewVT", 0, true, false};
    nuvra::CountSetting enterWithAirportVT{this, "enterWithAirportVT", 0, true, false};
    nuvra::CountSetting enterWithLastPositionVT{this, "enterWithLastPositionVT", 0, true, false};
    nuvra::CountSetting enterWithaircraft1VT{this, "enterWithaircraft1VT", 0, true, false};
    nuvra::CountSetting enterWithaircraft2VT{this, "enterWithaircraft2VT", 0, true, false};
    nuvra::CountSetting time10VT{this, "time10VT", 0, true, false};
    nuvra::CountSetting time30VT{this, "time30VT", 0, true, false};
    nuvra::CountSetting time60VT{this, "time60VT", 0, true, false};
    nuvra::CountSetting time300VT{this, "time300VT", 0, true, false};
    nuvra::CountSetting time900VT{this, "time900VT", 0, true, false};
    nuvra::CountSetting time3600VT{this, "time3600VT", 0, true, false};
    nuvra::StringSetting joystick{this, "joystick", QString(), false, false};
    nuvra::IntSetting joystickXMinVT{this, "joystickXMinVT", 0, false, false};
    nuvra::IntSetting joystickXMaxVT{this, "joystickXMaxVT", 0, false, false};
    nuvra::IntSetting joystickYMinVT{this, "joystickYMinVT", 0, false, false};
    nuvra::IntSetting joystickYMaxVT{this, "joystickYMaxVT", 0, false, false};

    double flightStart = NO_FLIGHT_START; // host clock, seconds
    bool xRangeSeen = false;
    bool yRangeSeen = false;

private:
    VolantraStats();
    ~VolantraStats() override;

    static VolantraStats* sSingleton;
};

} // namespace nuvra::volantra
