#pragma once
// The flight saved when the user leaves: the aircraft configuration's
// name, its controls and power settings and the rigid-body state, as
// entries of the user-settings group "/Volantra/SavedState". The rules
// here work on entry writers and readers, so that any store (and a store
// that fails) can hold them.

#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "volantra/VehicleState.h"

namespace nuvra::volantra {

namespace saved {
inline QString configurationKey() { return QStringLiteral("Configuration"); }
// The configuration name of a flight that is not to be restored.
inline QString crashMarker() { return QStringLiteral("CRASH"); }
// The settings groups, outer then inner.
inline QString outerGroup() { return QStringLiteral("Volantra"); }
inline QString innerGroup() { return QStringLiteral("SavedState"); }
// Significant digits of the position entries, written as text.
constexpr int POSITION_DIGITS = 16;
// The heights above the planet sphere a saved flight may start at,
// metres: from below the deepest sea floor up to the highest view a host
// starts a flight from.
constexpr double LOWEST_HEIGHT = -12000;
constexpr double HIGHEST_HEIGHT = 1e8;
// The fastest a saved flight may move, m/s: faster than anything that
// falls onto the planet from the highest start.
constexpr double HIGHEST_SPEED = 20000;
// The fastest a saved flight may turn about any axis, rad/s: more than
// three turns a second, beyond any aircraft's roll rate; a step of the
// flight model stays well within a turn.
constexpr double HIGHEST_TURN_RATE = 20;
// The controls and power inputs the pilot's inputs move (ratedControl,
// ratedPower) stay within -1 to 1.
constexpr double CONTROL_STOP = 1;
// The most engines whose power inputs a saved flight holds.
constexpr int MOST_ENGINES = 64;
} // namespace saved

struct SavedFlight {
    QString configuration;            // the aircraft configuration, or the crash marker
    std::array<double, 6> controls{}; // DA, DE, DR, DE_T, DF, DG
    std::vector<double> powerInputs;  // one per engine
    VehicleState state;               // elements 0-12, 14 and 15 are kept
};

// Writes one entry; false when it failed.
using EntryWriter = std::function<bool(const QString& key, const QVariant& value)>;
// Reads one entry; nothing when it is missing.
using EntryReader = std::function<std::optional<QVariant>(const QString& key)>;

// The keys of the values, in the order they are written and read (without
// "Configuration" and the power inputs).
std::vector<QString> savedStateKeys();

// Writes the values, then "Configuration" last, stopping at the first
// failure: a save that fails halfway leaves no configuration name behind,
// so it never restores. True when every write succeeded.
bool writeSavedFlight(const SavedFlight& flight, const EntryWriter& write);

// Reads every value into `flight` whether or not the others were found
// (a missing or unreadable value reads as 0), with one "DPower%1" per
// engine of `engineCount`. Nothing when every value was read, else why the
// first that was not ("RbP2 is missing").
std::optional<QString> readSavedValues(const EntryReader& read, int engineCount, SavedFlight& flight);

// The configuration name of a restorable flight, or nothing when none was
// saved or it was saved after a crash.
std::optional<QString> restorableConfiguration(const EntryReader& read);

// The number of engines whose power inputs ("DPower0", "DPower1", ...) the
// saved flight holds, at most saved::MOST_ENGINES.
int savedPowerInputCount(const EntryReader& read);

// Nothing when the saved values can start a flight, else the reason they
// cannot: as a flight's start and steps demand, every value is finite,
// the position lies on the planet (its height above the sphere of
// `planetRadius` metres within saved::LOWEST_HEIGHT to
// saved::HIGHEST_HEIGHT, and so does the terrain elevation "te"), the
// attitude is a unit quaternion (its norm within what a step of the flight
// model takes), the speed and the turn rate are ones the flight model flies
// (saved::HIGHEST_SPEED, also for the terrain's rate "dte_dt", and
// saved::HIGHEST_TURN_RATE), and the controls and power inputs lie within
// their stops (saved::CONTROL_STOP).
std::optional<QString> savedFlightFault(const SavedFlight& flight, double planetRadius);

// The saved flight as the start dialog finds it before offering it.
struct SavedFlightProbe {
    QString configuration; // empty: none saved, or saved after a crash
    QString fault;         // why it cannot start; empty when it can
    bool restorable() const { return !configuration.isEmpty() && fault.isEmpty(); }
};

// Finds the saved flight's configuration, whether `isConfigured` knows
// it, and reads and checks its values (savedFlightFault), the power inputs
// it holds included (whether they are as many as the aircraft's engines
// only the loaded aircraft tells).
SavedFlightProbe probeSavedFlight(const EntryReader& read,
                                  const std::function<bool(const QString& name)>& isConfigured,
                                  double planetRadius);

} // namespace nuvra::volantra
