// The flight saved when the user leaves, and the start at the last
// position from it.
#include "volantra/Volantra.h"

#include <QSettings>

#include <memory>

#include "nuvra/system.h"
#include "nuvra/version.h"
#include "volantra/MasterConfig.h"
#include "volantra/SavedState.h"

namespace nuvra::volantra {

namespace {

// The user settings opened in the saved flight's group while it lives.
class SavedStateGroup {
public:
    SavedStateGroup() : settings(VersionInfo::createUserAppSettings())
    {
        settings->beginGroup(saved::outerGroup());
        settings->beginGroup(saved::innerGroup());
    }
    ~SavedStateGroup()
    {
        settings->endGroup();
        settings->endGroup();
    }
    SavedStateGroup(const SavedStateGroup&) = delete;
    SavedStateGroup& operator=(const SavedStateGroup&) = delete;

    void removeAll()
    {
        for (const QString& key : settings->childKeys()) settings->remove(key);
    }
    EntryWriter writer()
    {
        return [this](const QString& key, const QVariant& value) {
            settings->setValue(key, value);
            return true;
        };
    }
    EntryReader reader() const
    {
        return [this](const QString& key) -> std::optional<QVariant> {
            if (!settings->contains(key)) return std::nullopt;
            return settings->value(key);
        };
    }
    // True when the writes reached the file.
    bool store()
    {
        settings->sync();
        return settings->status() == QSettings::NoError;
    }

private:
    std::unique_ptr<QSettings> settings;
};

} // namespace

bool Volantra::saveState(bool keepAsValid)
{
    SavedFlight flight;
    // Without a flight there is no position worth restoring.
    const bool restorable = keepAsValid && flying && integrator;
    flight.configuration = restorable ? MasterConfig::GetSingleton()->currentName() : saved::crashMarker();
    flight.controls = model.controls;
    flight.powerInputs = model.powerInputs;
    if (integrator) flight.state = integrator->state;

    SavedStateGroup group;
    group.removeAll();
    const bool written = writeSavedFlight(flight, group.writer());
    return group.store() && written;
}

bool Volantra::hasRestorableState() const
{
    const SavedStateGroup group;
    const std::optional<QString> name = restorableConfiguration(group.reader());
    return name && MasterConfig::GetSingleton()->configurations().count(*name) != 0;
}

bool Volantra::restoreState()
{
    SavedStateGroup group;
    const std::optional<QString> name = restorableConfiguration(group.reader());
    MasterConfig* config = MasterConfig::GetSingleton();
    if (!name || !config->selectConfiguration(*name)) return false;

    config->configurationChanged.take();
    flying = startFlight();
    bool ok = flying;
    config->initialStateChanged.take(); // the saved state replaces the start position

    SavedFlight flight;
    ok = readSavedValues(group.reader(), int(model.powerInputs.size()), flight) && ok;
    if (integrator) {
        integrator->state = VehicleState();
        integrator->state.attitude = Quaternion{1, 0, 0, 0};
        integrator->contacts.assign(model.collision.patches.size(), ContactState());
        for (std::size_t i = 0; i < VehicleState::SIZE; ++i) integrator->state[i] = flight.state[i];
    }
    model.controls = flight.controls;
    for (std::size_t i = 0; i < model.powerInputs.size(); ++i) model.powerInputs[i] = flight.powerInputs[i];
    resetClock.set();
    if (ok && integrator) model.computeForces(integrator->state, integrator->contacts);
    return ok;
}

} // namespace nuvra::volantra
