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
// engine of `engineCount`. True when every value was read.
bool readSavedValues(const EntryReader& read, int engineCount, SavedFlight& flight);

// The configuration name of a restorable flight, or nothing when none was
// saved or it was saved after a crash.
std::optional<QString> restorableConfiguration(const EntryReader& read);

} // namespace nuvra::volantra
