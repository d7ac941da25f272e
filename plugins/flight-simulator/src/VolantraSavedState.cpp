// The flight saved when the user leaves, and the start at the last
// position from it.
#include "volantra/Volantra.h"

#include <QFileInfo>
#include <QSettings>

#include <memory>

#include "nuvra/file.h"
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
            writtenBytes += key.size() + value.toString().size() + kEntryFrameBytes;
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
    // True when the writes reached the file. Else `whyNot` says why, as the
    // file layer finds it where the file would have been written (Qt's
    // writer says only that it failed); empty when it cannot tell.
    bool store(QString& whyNot)
    {
        settings->sync();
        if (settings->status() == QSettings::NoError) return true;
        const QString file = settings->fileName();
        whyNot = nuvra::file::writeFailure(file, QFileInfo(file).size() + writtenBytes);
        return false;
    }

private:
    // What an entry's line takes beside its key and value: the group's
    // name, the separators and the line's end.
    static constexpr qint64 kEntryFrameBytes = 32;
    std::unique_ptr<QSettings> settings;
    qint64 writtenBytes = 0;
};

} // namespace

bool Volantra::saveState(bool keepAsValid, QString* whyNot)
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
    QString why;
    const bool stored = group.store(why);
    if (whyNot) *whyNot = why;
    return stored && written;
}

SavedFlightProbe Volantra::probeSavedState() const
{
    const SavedStateGroup group;
    const MasterConfig* config = MasterConfig::GetSingleton();
    return probeSavedFlight(
        group.reader(), [config](const QString& name) { return config->configurations().count(name) != 0; },
        nuvra::System::sPlanetRadius);
}

bool Volantra::restoreState()
{
    // Checked before anything changes: a saved flight that cannot start
    // loads no aircraft.
    const SavedFlightProbe probe = probeSavedState();
    if (!probe.restorable()) {
        if (!probe.fault.isEmpty()) showSavedFlightMessage(probe.fault);
        return false;
    }
    MasterConfig* config = MasterConfig::GetSingleton();
    if (!config->selectConfiguration(probe.configuration)) return false;

    config->configurationChanged.take();
    flying = startFlight();
    config->initialStateChanged.take(); // the saved state replaces the start position
    if (!flying || !integrator) return false;

    SavedStateGroup group;
    SavedFlight flight;
    std::optional<QString> fault = readSavedValues(group.reader(), int(model.powerInputs.size()), flight);
    if (!fault) fault = savedFlightFault(flight, nuvra::System::sPlanetRadius);
    // The elements that are not saved are at rest.
    const VehicleState& state = flight.state;
    const std::vector<ContactState> contacts(model.collision.patches.size(), ContactState());
    if (!fault) fault = firstStepFault(model, integrator->dt, state, contacts);
    if (fault) {
        // The aircraft is loaded, but no flight starts from values it refused.
        flying = false;
        showSavedFlightMessage(*fault);
        return false;
    }
    integrator->state = state;
    integrator->contacts = contacts;
    model.controls = flight.controls;
    // Element by element: bindings point into the power inputs.
    for (std::size_t i = 0; i < model.powerInputs.size(); ++i) model.powerInputs[i] = flight.powerInputs[i];
    resetClock.set();
    model.computeForces(integrator->state, integrator->contacts);
    return true;
}

} // namespace nuvra::volantra
