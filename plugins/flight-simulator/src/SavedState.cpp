#include "volantra/SavedState.h"

namespace nuvra::volantra {

namespace {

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

QString powerKey(int engine) { return QStringLiteral("DPower%1").arg(engine); }

QVariant positionText(double value) { return QString("%1").arg(value, 0, 'g', saved::POSITION_DIGITS); }

// A double of the store: 0 and false when missing or not a number.
bool readDouble(const EntryReader& read, const QString& key, double& value)
{
    const std::optional<QVariant> entry = read(key);
    bool ok = false;
    value = entry ? entry->toDouble(&ok) : 0.0;
    if (!ok) value = 0;
    return ok;
}

} // namespace

std::vector<QString> savedStateKeys()
{
    std::vector<QString> keys;
    for (const char* key : CONTROL_KEYS) keys.push_back(QString::fromLatin1(key));
    for (const StateEntry& e : STATE_ENTRIES) keys.push_back(QString::fromLatin1(e.key));
    return keys;
}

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

bool readSavedValues(const EntryReader& read, int engineCount, SavedFlight& flight)
{
    bool ok = true;
    for (const StateEntry& e : STATE_ENTRIES)
        ok = readDouble(read, QString::fromLatin1(e.key), flight.state[e.element]) && ok;
    for (std::size_t i = 0; i < flight.controls.size(); ++i)
        ok = readDouble(read, QString::fromLatin1(CONTROL_KEYS[i]), flight.controls[i]) && ok;
    flight.powerInputs.assign(std::size_t(std::max(engineCount, 0)), 0.0);
    for (std::size_t i = 0; i < flight.powerInputs.size(); ++i)
        ok = readDouble(read, powerKey(int(i)), flight.powerInputs[i]) && ok;
    return ok;
}

std::optional<QString> restorableConfiguration(const EntryReader& read)
{
    const std::optional<QVariant> entry = read(saved::configurationKey());
    const QString name = entry ? entry->toString() : QString();
    if (name.isEmpty() || name == saved::crashMarker()) return std::nullopt;
    return name;
}

} // namespace nuvra::volantra
