/*
 * Checks that a flight written to the user settings file by one simulator object can be flown
 * again by another, and that an incomplete or unusable one is refused. The fixture brings the SR22
 * into cruise on a scripted clock, the tests save it with saveState or leave, and the result is
 * read back from the file itself. A second Volantra on the same engine, settings file and
 * MasterConfig singleton then tries the restore. The table at the end starts from a complete save
 * and edits single entries, so a refusal can be traced to those edits.
 */
#include "shell_fixture.h"
#include "volantra/SavedState.h"
#include "volantra/Volantra.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <csignal>
#include <sys/resource.h>

using namespace shell_test;

// The tests share one simulator, which is not active until flyInCruise or the test itself
// activates it. The helpers saved and savedKeys go to the settings file and not to the simulator,
// so they show what a later run would find.
class SavedStateTest : public ::testing::Test {
protected:
    // Room for the settings file as it is, not for the saved flight.
    static constexpr rlim_t kBytesOnTheFullDisk = 40;
    // Active and flying the SR22 in cruise after the first frame.
    void flyInCruise()
    {
        // The aircraft and the start must be set before activate, which takes both from the
        // singleton. Its ASSERT only leaves this helper, not the calling test.
        ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("SR22"));
        MasterConfig::GetSingleton()->setStartPosition(
            std::make_unique<PositionForCruise>(0.8, 0.1, 1500, 0.6));
        sim.activate();
        ASSERT_TRUE(sim.isFlying());
        // The first frame leaves the clock where it is, and the second moves it by 0.5 s, which is
        // 50 of the 0.01 s steps in the sample master configuration.
        frame(0);
        frame(0.5);
    }
    void frame(double seconds)
    {
        // The clock hook set by the environment returns env.now, so adding to it before update is
        // what makes time pass. No test has to wait.
        env.now += seconds;
        nuvra::Mat4d view;
        sim.update(view);
    }
    QVariant saved(const QString& key) const { return env.userSetting("Volantra/SavedState/" + key); }
    QStringList savedKeys() const
    {
        // A new QSettings object is opened for the call, and childKeys gives the entries directly
        // in the group without their prefix.
        QSettings settings(env.settingsFile(), QSettings::IniFormat);
        settings.beginGroup("Volantra");
        settings.beginGroup("SavedState");
        return settings.childKeys();
    }

    // The order of these members matters: env is built first and destroyed last, so the resource
    // folder, the clock and the singletons are there for the whole life of sim. The engine
    // likewise outlives the simulator that holds its address.
    ShellEnvironment env;
    nuvra::vorn::RecordingEngine engine;
    Volantra sim{&engine};
};

TEST_F(SavedStateTest, ARestoredFlightHasTheSavedStateAndThePositionToSixteenDigits)
{
    flyInCruise();
    VehicleState& state = sim.getIntegrator()->state;
    state.position[0] += 0.123456789012; // more digits than a float keeps
    sim.getModel().controls[control::DF] = 0.25;
    sim.getModel().powerInputs[0] = 0.75;
    // A copy, not a reference, so the later comparisons use the state as it was when saved.
    const VehicleState before = state;
    ASSERT_TRUE(sim.saveState(true));
    EXPECT_EQ(saved("Configuration").toString(), "SR22");
    // The position is stored as decimal text with 16 significant digits. A double can need 17 to
    // come back exactly, which is why the restored position is compared further down with the
    // value rounded through the same text.
    EXPECT_EQ(saved("RbP1").toString(), QString::number(before.position[0], 'g', 16));

    Volantra other{&engine};
    // Another aircraft is selected first, so the check for SR22 below passes only if the restore
    // itself switches the configuration back.
    MasterConfig::GetSingleton()->selectConfiguration("F16");
    ASSERT_TRUE(other.restoreState());
    EXPECT_TRUE(other.isFlying());
    EXPECT_EQ(MasterConfig::GetSingleton()->currentName(), "SR22");
    EXPECT_FALSE(MasterConfig::GetSingleton()->configurationChanged.take());
    EXPECT_FALSE(MasterConfig::GetSingleton()->initialStateChanged.take()); // no restart follows
    const VehicleState& after = other.getIntegrator()->state;
    for (std::size_t i : {0, 1, 2})
        EXPECT_EQ(after[i], QString::number(before[i], 'g', 16).toDouble()) << "position " << i;
    // From element 3 on the values must be exactly equal, with no rounding of the expected value
    // as for the position. Element 13 is left out of the comparison.
    for (std::size_t i = 3; i <= 15; ++i) {
        if (i != 13) {
            EXPECT_EQ(after[i], before[i]) << "element " << i;
        }
    }
    EXPECT_EQ(after.terrainFirstOrder, 0); // not saved
    EXPECT_EQ(other.getModel().controls, sim.getModel().controls);
    // Comparing whole vectors checks the count too: one power input was saved, as DPower0, and one
    // must come back.
    EXPECT_EQ(other.getModel().powerInputs, std::vector<double>{0.75});
    // Contacts are not read from the file here but must match the loaded model, one for each
    // collision patch.
    EXPECT_EQ(other.getIntegrator()->contacts.size(), other.getModel().collision.patches.size());
}

TEST_F(SavedStateTest, LeavingAfterACrashSavesTheCrashMarkerWhichDoesNotRestore)
{
    flyInCruise();
    // The argument false marks a flight that ended in a crash. The marker replaces the aircraft
    // name in Configuration, and that alone makes the group unusable although the other values are
    // still there.
    sim.leave(false);
    EXPECT_EQ(saved("Configuration").toString(), "CRASH");
    EXPECT_TRUE(saved("RbQ0").isValid()); // the values stay, unusable
    EXPECT_FALSE(sim.hasRestorableState());
    EXPECT_FALSE(sim.restoreState());
}

TEST_F(SavedStateTest, LeavingWithoutAnAircraftSavesNothingRestorable)
{
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("SR22"));
    // The aircraft file goes after the selection and before activate, so the selection succeeds
    // and the loading fails. Even leave(true) must then write the marker, as there is no state to
    // save.
    QFile::remove(env.folder() + "sr22.ini");
    sim.activate();
    ASSERT_FALSE(sim.isFlying());
    sim.leave(true);
    EXPECT_EQ(saved("Configuration").toString(), "CRASH");
}

TEST_F(SavedStateTest, LeavingWhileInactiveSavesNothing)
{
    // Nothing was activated, so leave must not touch the file, not even to write the crash marker.
    sim.leave(true);
    EXPECT_TRUE(savedKeys().isEmpty());
}

// A flight left on a full disk is not lost without a word: the user is
// told why, in the words every writer of the program uses (a file beyond
// the size the system lets the program write stands for the full disk),
// and the host hears that it was not saved.
TEST_F(SavedStateTest, AFlightLeftOnAFullDiskIsSaidAndCountedNotSaved)
{
    // Gives the file something to keep. The group header and this entry take about 19 bytes, which
    // fits under the limit of 40, while the saved flight does not.
    env.setUserSetting("Volantra/Other", 1);
    flyInCruise();
    {
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error instead, whose text "File too large" appears in the warning.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        const struct rlimit full {
            kBytesOnTheFullDisk, before.rlim_max
        };
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
        sim.leave(true);
        ::setrlimit(RLIMIT_FSIZE, &before);
        // The limit and the handler belong to the whole process, so both are put back before the
        // checks and before any later test writes a file.
        std::signal(SIGXFSZ, previous);
    }
    QFile file(env.settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("SavedState")) << "the file keeps what it held";
    ASSERT_EQ(env.prompt.warned.size(), 1);
    EXPECT_EQ(env.prompt.warned[0].toStdString(),
              "Flight Simulator|The flight is not saved: the settings file " +
                  env.settingsFile().toStdString() +
                  " could not be written: File too large (the file is larger than the system lets this "
                  "program write).");
    // Hidden files are asked for as well, since entryList leaves them out otherwise and a leftover
    // with a leading dot would go unnoticed.
    EXPECT_TRUE(
        QFileInfo(env.settingsFile()).dir().entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty())
        << "finding why leaves nothing beside the file";
    EXPECT_EQ(sim.flightStatus().unsavedFlights, 1);
}

TEST_F(SavedStateTest, ASaveReplacesEveryEntryOfTheGroup)
{
    // Both entries are planted before the save: one key the simulator does not know, and a power
    // input with an index the SR22 does not have. A save that only overwrote its own keys would
    // leave them behind.
    env.setUserSetting("Volantra/SavedState/Foreign", 7);
    env.setUserSetting("Volantra/SavedState/DPower3", 1);
    flyInCruise();
    ASSERT_TRUE(sim.saveState(true));
    QStringList expected = {"Configuration", "DPower0"};
    for (const QString& key : savedStateKeys()) expected << key;
    QStringList keys = savedKeys();
    // Both lists are sorted because the order of keys in the file is of no interest, only that
    // none is missing or left over.
    keys.sort();
    expected.sort();
    EXPECT_EQ(keys, expected);
}

TEST_F(SavedStateTest, ASaveThatFailsHalfwayLeavesNothingToRestore)
{
    flyInCruise();
    SavedFlight flight;
    flight.configuration = "SR22";
    flight.powerInputs = {0.5};
    QStringList written;
    {
        // The inner scope matters: the destructor of QSettings writes pending changes to the file,
        // so the simulator below reads what was stored.
        QSettings settings(env.settingsFile(), QSettings::IniFormat);
        settings.beginGroup("Volantra/SavedState");
        // The callback accepts DA and refuses DE, so writeSavedFlight has to stop there and return
        // false. As Configuration is not among the keys written by then, the half group names no
        // aircraft and cannot be taken for a flight.
        const bool ok = writeSavedFlight(flight, [&](const QString& key, const QVariant& value) {
            if (key == "DE") return false;
            written << key;
            settings.setValue(key, value);
            return true;
        });
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(written, QStringList({"DA"}));
    EXPECT_FALSE(sim.hasRestorableState());
    EXPECT_FALSE(sim.restoreState());
}

// One value of the saved group changed by hand: a text, or removed (null).
struct SavedEdit {
    const char* key;
    const char* value;
};

// One row of the table: the edits made to a complete save and the outcome expected. The name
// becomes part of the test's name, so it must be unique and hold only letters and digits, or
// underscores.
struct RestoreCase {
    const char* name;
    std::vector<SavedEdit> edits;
    bool restores;
    // What the warning says; null: nothing is said.
    const char* reason;
    // Refused before its aircraft loads (the dialog does not offer it).
    bool refusedByTheProbe;
};

// GoogleTest finds this overload by its name and uses it to print the parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class RestoreFailure : public SavedStateTest, public ::testing::WithParamInterface<RestoreCase> {};

// A saved flight that cannot start is said and not flown: no aircraft
// flies from values a start or a step would refuse, and one refused
// before its aircraft loads is not offered at all.
TEST_P(RestoreFailure, AFlightThatCannotStartIsSaidAndNotFlown)
{
    flyInCruise();
    ASSERT_TRUE(sim.saveState(true));
    const RestoreCase& c = GetParam();
    {
        QSettings settings(env.settingsFile(), QSettings::IniFormat);
        for (const SavedEdit& e : c.edits) {
            const QString key = QString("Volantra/SavedState/") + e.key;
            if (e.value)
                settings.setValue(key, QString(e.value));
            else
                settings.remove(key);
        }
    }

    // A fresh simulator has no integrator yet, so a null one after the restore proves that the
    // refusal came before any aircraft was loaded.
    Volantra other{&engine};
    EXPECT_EQ(other.hasRestorableState(), !c.refusedByTheProbe);
    EXPECT_EQ(other.restoreState(), c.restores);
    EXPECT_EQ(other.isFlying(), c.restores);
    if (c.refusedByTheProbe) {
        EXPECT_EQ(other.getIntegrator(), nullptr); // no aircraft loaded
    }
    if (!c.reason) {
        // A null reason covers two rows: Complete, which restores, and NoConfiguration, which does
        // not but counts as no saved flight and so needs no message.
        EXPECT_TRUE(env.prompt.warned.isEmpty()) << env.prompt.warned.join('\n').toStdString();
        return;
    }
    // Both hasRestorableState and restoreState have run by now, yet a single warning is expected,
    // so the probe alone says nothing.
    ASSERT_EQ(env.prompt.warned.size(), 1);
    EXPECT_EQ(env.prompt.warned[0].toStdString(),
              std::string("Flight Simulator|The last position in flight simulator cannot be restored: ") +
                  c.reason + ".");
}

// The limits can be followed in the rows. A position at the centre gives 0 - 6378137 = -6378137 m,
// below -12000. The norm of a quaternion must lie between 0.9 and 1 / 0.9 = 1.111111111. A turn
// rate of -1e6 is reported as 1000000, because the length of the vector is tested and not its
// sign. Where several entries are missing, the first one is named. NoEnginePower is the one row
// the probe lets through, since the number of engines is known only from the loaded aircraft.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreFailure,
    ::testing::Values(
        RestoreCase{"Complete", {}, true, nullptr, false},
        RestoreCase{"NoPosition", {{"RbP2", nullptr}}, false, "RbP2 is missing", true},
        RestoreCase{"NoRigidBody",
                    {{"RbP1", nullptr}, {"RbP2", nullptr}, {"RbP3", nullptr}, {"RbQ0", nullptr}},
                    false,
                    "RbP1 is missing",
                    true},
        RestoreCase{"AnUnreadablePosition", {{"RbP1", "north"}}, false, "RbP1 = north is not a number", true},
        RestoreCase{"AnUnreadableRate", {{"RbW2", "fast"}}, false, "RbW2 = fast is not a number", true},
        RestoreCase{
            "PositionNotANumber", {{"RbP1", "nan"}}, false, "RbP1 = nan is not a finite number", true},
        RestoreCase{"InfiniteControl", {{"DA", "inf"}}, false, "DA = inf is not a finite number", true},
        RestoreCase{"PositionFarOut",
                    {{"RbP1", "1e300"}},
                    false,
                    "the position RbP1, RbP2, RbP3 is 1e+300 m above the planet sphere, not within -12000 to "
                    "100000000 m",
                    true},
        RestoreCase{
            "PositionAtTheCentre",
            {{"RbP1", "0"}, {"RbP2", "0"}, {"RbP3", "0"}},
            false,
            "the position RbP1, RbP2, RbP3 is -6378137 m above the planet sphere, not within -12000 to "
            "100000000 m",
            true},
        RestoreCase{"ZeroQuaternion",
                    {{"RbQ0", "0"}, {"RbQ1", "0"}, {"RbQ2", "0"}, {"RbQ3", "0"}},
                    false,
                    "the attitude RbQ0 to RbQ3 is no unit quaternion: its norm 0 is not within 0.9 to "
                    "1.111111111",
                    true},
        RestoreCase{"AnAircraftNoLongerConfigured",
                    {{"Configuration", "Glider"}},
                    false,
                    "the aircraft configuration Glider is not in the master configuration",
                    true},
        RestoreCase{"NoConfiguration", {{"Configuration", ""}}, false, nullptr, true},
        // Values the flight model does not fly: refused before the dialog
        // offers them.
        RestoreCase{"ASpeedNoFlightTakes",
                    {{"RbV1", "1e30"}},
                    false,
                    "the speed RbV1, RbV2, RbV3 is 1e+30 m/s, beyond the 20000 m/s a flight takes",
                    true},
        RestoreCase{"ASpeedNoStepTakes",
                    {{"RbV1", "1e300"}},
                    false,
                    "the speed RbV1, RbV2, RbV3 is 1e+300 m/s, beyond the 20000 m/s a flight takes",
                    true},
        RestoreCase{"ATurnRateNoFlightTakes",
                    {{"RbW3", "-1e6"}},
                    false,
                    "the turn rate RbW1, RbW2, RbW3 is 1000000 rad/s, beyond the 20 rad/s a flight takes",
                    true},
        RestoreCase{
            "APowerThatIsNoNumber", {{"DPower0", "lots"}}, false, "DPower0 = lots is not a number", true},
        RestoreCase{"APowerBeyondFull", {{"DPower0", "5"}}, false, "DPower0 = 5 is not within -1 to 1", true},
        RestoreCase{"AControlBeyondItsStop", {{"DE", "-3"}}, false, "DE = -3 is not within -1 to 1", true},
        RestoreCase{"ATerrainRateNoFlightTakes",
                    {{"dte_dt", "1e9"}},
                    false,
                    "dte_dt = 1000000000 is not within -20000 to 20000",
                    true},
        // Known only once the aircraft is loaded: its engines.
        RestoreCase{"NoEnginePower", {{"DPower0", nullptr}}, false, "DPower0 is missing", false}),
    [](const auto& info) { return std::string(info.param.name); });
