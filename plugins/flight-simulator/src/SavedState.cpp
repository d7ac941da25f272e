/*
 * Turns a flight into keyed entries and back, and decides whether a saved flight can start. The
 * store is reached only through the reader and writer functions the caller passes in. Writing and
 * reading walk the same key tables, which keeps the two in step. probeSavedFlight runs the whole
 * reading side: the configuration name first, then the entries, then the checks on their values,
 * where the first failure becomes a translated reason.
 */
#include "volantra/SavedState.h"

#include <QCoreApplication>

#include <cmath>

#include "volantra/VehicleModel.h"

namespace nuvra::volantra {

namespace {

// Indexed in step with SavedFlight::controls: the loops run to controls.size(), so this table
// needs a key for each control, in the same order.
constexpr const char* CONTROL_KEYS[] = {"DA", "DE", "DR", "DE_T", "DF", "DG"};

// A state entry: its key, its element of VehicleState and whether it is
// the position, written as text.
struct StateEntry {
    const char* key;
    std::size_t element;
    bool asText;
};

// In the order they are written.
constexpr StateEntry STATE_ENTRIES[] = {
    {"te", 14, false},   {"dte_dt", 15, false}, {"RbP1", 0, true},  {"RbP2", 1, true},   {"RbP3", 2, true},
    {"RbV1", 3, false},  {"RbV2", 4, false},    {"RbV3", 5, false}, {"RbW1", 10, false}, {"RbW2", 11, false},
    {"RbW3", 12, false}, {"RbQ0", 6, false},    {"RbQ1", 7, false}, {"RbQ2", 8, false},  {"RbQ3", 9, false},
};

// Engines count from 0, so the first key is DPower0.
QString powerKey(int engine) { return QStringLiteral("DPower%1").arg(engine); }

QVariant positionText(double value) { return QString("%1").arg(value, 0, 'g', saved::POSITION_DIGITS); }

QString tr(const char* text, const char* comment)
{
    return QCoreApplication::translate("nuvra::volantra::SavedFlight", text, comment);
}

// A number of a reason, in full for the sizes of a planet.
QString number(double value) { return QString::number(value, 'g', 10); }

// A double of the store: 0 and the reason when missing or not a number.
std::optional<QString> readDouble(const EntryReader& read, const QString& key, double& value)
{
    const std::optional<QVariant> entry = read(key);
    bool ok = false;
    // ok stays false for a missing entry as well as for text that does not parse, so both go on to
    // the reasons below.
    value = entry ? entry->toDouble(&ok) : 0.0;
    if (ok) return std::nullopt;
    value = 0;
    if (!entry)
        return tr("%1 is missing", "Reason a saved flight cannot start. %1 - the key of the saved value.")
            .arg(key);
    return tr("%1 = %2 is not a number",
              "Reason a saved flight cannot start. %1 - the key of the saved value, %2 - its text.")
        .arg(key, entry->toString());
}

// Keeps the first reason.
void keepFirst(std::optional<QString>& first, std::optional<QString> reason)
{
    if (!first) first = std::move(reason);
}

// The saved values by key, in reading order.
std::vector<std::pair<QString, double>> savedValues(const SavedFlight& flight)
{
    std::vector<std::pair<QString, double>> values;
    for (const StateEntry& e : STATE_ENTRIES)
        values.emplace_back(QString::fromLatin1(e.key), flight.state[e.element]);
    for (std::size_t i = 0; i < flight.controls.size(); ++i)
        values.emplace_back(QString::fromLatin1(CONTROL_KEYS[i]), flight.controls[i]);
    for (std::size_t i = 0; i < flight.powerInputs.size(); ++i)
        values.emplace_back(powerKey(int(i)), flight.powerInputs[i]);
    return values;
}

} // namespace

// The power keys are not in this list, as their number depends on the engines, and neither is the
// configuration key.
std::vector<QString> savedStateKeys()
{
    std::vector<QString> keys;
    for (const char* key : CONTROL_KEYS) keys.push_back(QString::fromLatin1(key));
    for (const StateEntry& e : STATE_ENTRIES) keys.push_back(QString::fromLatin1(e.key));
    return keys;
}

// Stops at the first entry that cannot be written, so the entries before it may already be in the
// store. The configuration name goes last: a failure earlier on leaves that entry as it was.
bool writeSavedFlight(const SavedFlight& flight, const EntryWriter& write)
{
    for (std::size_t i = 0; i < flight.controls.size(); ++i)
        if (!write(QString::fromLatin1(CONTROL_KEYS[i]), flight.controls[i])) return false;
    for (std::size_t i = 0; i < flight.powerInputs.size(); ++i)
        if (!write(powerKey(int(i)), flight.powerInputs[i])) return false;
    for (const StateEntry& e : STATE_ENTRIES) {
        const double value = flight.state[e.element];
        if (!write(QString::fromLatin1(e.key), e.asText ? positionText(value) : QVariant(value)))
            return false;
    }
    return write(saved::configurationKey(), flight.configuration);
}

// Goes on after a failure, so each value is set, to 0 where its entry is unusable; the result is
// the reason for the first failure in reading order. The configuration name is not read here.
std::optional<QString> readSavedValues(const EntryReader& read, int engineCount, SavedFlight& flight)
{
    std::optional<QString> first;
    for (const StateEntry& e : STATE_ENTRIES)
        keepFirst(first, readDouble(read, QString::fromLatin1(e.key), flight.state[e.element]));
    for (std::size_t i = 0; i < flight.controls.size(); ++i)
        keepFirst(first, readDouble(read, QString::fromLatin1(CONTROL_KEYS[i]), flight.controls[i]));
    // Replaces the old inputs. With an engineCount of 2, DPower0 and DPower1 are read; a negative
    // count is taken as 0 and reads none.
    flight.powerInputs.assign(std::size_t(std::max(engineCount, 0)), 0.0);
    for (std::size_t i = 0; i < flight.powerInputs.size(); ++i)
        keepFirst(first, readDouble(read, powerKey(int(i)), flight.powerInputs[i]));
    return first;
}

// Counts up from DPower0 to the first gap: with DPower0, DPower1 and DPower3 stored the result is
// 2. The limit ends the loop even for a reader that answers any key.
int savedPowerInputCount(const EntryReader& read)
{
    int count = 0;
    while (count < saved::MOST_ENGINES && read(powerKey(count))) ++count;
    return count;
}

// No name means no flight to take up again: the entry is missing, is empty or holds the crash
// marker.
std::optional<QString> restorableConfiguration(const EntryReader& read)
{
    const std::optional<QVariant> entry = read(saved::configurationKey());
    const QString name = entry ? entry->toString() : QString();
    if (name.isEmpty() || name == saved::crashMarker()) return std::nullopt;
    return name;
}

// Returns the first fault found, or nothing when the flight can start. The finite check has to
// come first: a comparison with NaN is false, so the later tests of the form value > limit would
// let a NaN through.
std::optional<QString> savedFlightFault(const SavedFlight& flight, double planetRadius)
{
    for (const auto& [key, value] : savedValues(flight))
        if (!std::isfinite(value))
            return tr("%1 = %2 is not a finite number",
                      "Reason a saved flight cannot start. %1 - the key of the saved value, %2 - the value.")
                .arg(key, number(value));

    // Height above the sphere, not above the ground: a position 6371500 m from the centre with a
    // radius of 6371000 m gives 500 m.
    const double height = farNorm(flight.state.position) - planetRadius;
    // Written as the negation of "within range", so a NaN height, as from a NaN radius, is refused
    // too.
    if (!(height >= saved::LOWEST_HEIGHT && height <= saved::HIGHEST_HEIGHT))
        return tr("the position RbP1, RbP2, RbP3 is %1 m above the planet sphere, not within %2 to %3 m",
                  "Reason a saved flight cannot start. %1 - the height of the saved position, %2 and %3 - "
                  "the lowest and highest heights a flight starts at.")
            .arg(number(height), number(saved::LOWEST_HEIGHT), number(saved::HIGHEST_HEIGHT));

    const Quaternion& q = flight.state.attitude;
    // Nested hypot gives the norm of all four parts without squaring them directly, which could
    // overflow for large values. For (0.6, 0, 0.8, 0) it is hypot(0.6, 0.8) = 1.
    const double length = std::hypot(std::hypot(q[0], q[1]), std::hypot(q[2], q[3]));
    if (!attitudeNormAccepted(length))
        return tr("the attitude RbQ0 to RbQ3 is no unit quaternion: its norm %1 is not within %2 to %3",
                  "Reason a saved flight cannot start. %1 - the norm of the saved quaternion, %2 and %3 - "
                  "the norms a flight takes.")
            .arg(number(length), number(MIN_ATTITUDE_NORM), number(MAX_ATTITUDE_NORM));

    // What the flight model flies: a step of it would take any other value
    // apart within a few steps.
    const double speed = farNorm(flight.state.velocity);
    if (speed > saved::HIGHEST_SPEED)
        return tr("the speed RbV1, RbV2, RbV3 is %1 m/s, beyond the %2 m/s a flight takes",
                  "Reason a saved flight cannot start. %1 - the saved speed, %2 - the highest speed a flight "
                  "takes.")
            .arg(number(speed), number(saved::HIGHEST_SPEED));
    const double turnRate = farNorm(flight.state.angularVelocity);
    if (turnRate > saved::HIGHEST_TURN_RATE)
        return tr("the turn rate RbW1, RbW2, RbW3 is %1 rad/s, beyond the %2 rad/s a flight takes",
                  "Reason a saved flight cannot start. %1 - the saved turn rate, %2 - the highest turn rate "
                  "a "
                  "flight takes.")
            .arg(number(turnRate), number(saved::HIGHEST_TURN_RATE));
    const auto outside = [](const QString& key, double value, double lowest, double highest) {
        return tr("%1 = %2 is not within %3 to %4", "Reason a saved flight cannot start. %1 - the key of the "
                                                    "saved value, %2 - the value, %3 and "
                                                    "%4 - the values a flight takes.")
            .arg(key, number(value), number(lowest), number(highest));
    };
    // The saved ground elevation is held to the same limits as the height of the position.
    const double terrain = flight.state.terrainElevation;
    if (terrain < saved::LOWEST_HEIGHT || terrain > saved::HIGHEST_HEIGHT)
        return outside(QStringLiteral("te"), terrain, saved::LOWEST_HEIGHT, saved::HIGHEST_HEIGHT);
    const double terrainRate = flight.state.terrainElevationRate;
    if (std::fabs(terrainRate) > saved::HIGHEST_SPEED)
        return outside(QStringLiteral("dte_dt"), terrainRate, -saved::HIGHEST_SPEED, saved::HIGHEST_SPEED);
    for (std::size_t i = 0; i < flight.controls.size(); ++i)
        if (std::fabs(flight.controls[i]) > saved::CONTROL_STOP)
            return outside(QString::fromLatin1(CONTROL_KEYS[i]), flight.controls[i], -saved::CONTROL_STOP,
                           saved::CONTROL_STOP);
    for (std::size_t i = 0; i < flight.powerInputs.size(); ++i)
        if (std::fabs(flight.powerInputs[i]) > saved::CONTROL_STOP)
            return outside(powerKey(int(i)), flight.powerInputs[i], -saved::CONTROL_STOP,
                           saved::CONTROL_STOP);
    return std::nullopt;
}

// The result has three cases. No configuration name means there is no flight to restore; a name
// with a fault means there is one that cannot start; a name with an empty fault means it can.
SavedFlightProbe probeSavedFlight(const EntryReader& read,
                                  const std::function<bool(const QString& name)>& isConfigured,
                                  double planetRadius)
{
    SavedFlightProbe probe;
    const std::optional<QString> name = restorableConfiguration(read);
    if (!name) return probe;
    probe.configuration = *name;
    if (!isConfigured(*name)) {
        probe.fault = tr("the aircraft configuration %1 is not in the master configuration",
                         "Reason a saved flight cannot start. %1 - the saved aircraft configuration's name.")
                          .arg(*name);
        return probe;
    }
    SavedFlight flight;
    // The engine count comes from the stored keys themselves, so a missing power entry only
    // shortens the list and is not reported here.
    std::optional<QString> fault = readSavedValues(read, savedPowerInputCount(read), flight);
    // Values are checked only when all were read, since the 0 put in for a missing entry would
    // give a misleading second reason.
    if (!fault) fault = savedFlightFault(flight, planetRadius);
    probe.fault = fault.value_or(QString());
    return probe;
}

} // namespace nuvra::volantra
