#include "shell_fixture.h"
#include "volantra/SavedState.h"
#include "volantra/Volantra.h"

#include <QSettings>

using namespace shell_test;

namespace {

class SavedStateTest : public ::testing::Test {
protected:
    // Active and flying the SR22 in cruise after the first frame.
    void flyInCruise()
    {
        ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("SR22"));
        MasterConfig::GetSingleton()->setStartPosition(
            std::make_unique<PositionForCruise>(0.8, 0.1, 1500, 0.6));
        sim.activate();
        ASSERT_TRUE(sim.isFlying());
        frame(0);
        frame(0.5);
    }
    void frame(double seconds)
    {
        env.now += seconds;
        nuvra::Mat4d view;
        sim.update(view);
    }
    QVariant saved(const QString& key) const { return env.userSetting("Volantra/SavedState/" + key); }
    QStringList savedKeys() const
    {
        QSettings settings(env.settingsFile(), QSettings::IniFormat);
        settings.beginGroup("Volantra");
        settings.beginGroup("SavedState");
        return settings.childKeys();
    }

    ShellEnvironment env;
    nuvra::vorn::RecordingEngine engine;
    Volantra sim{&engine};
};

} // namespace

TEST_F(SavedStateTest, ARestoredFlightHasTheSavedStateAndThePositionToSixteenDigits)
{
    flyInCruise();
    VehicleState& state = sim.getIntegrator()->state;
    state.position[0] += 0.123456789012; // more digits than a float keeps
    sim.getModel().controls[control::DF] = 0.25;
    sim.getModel().powerInputs[0] = 0.75;
    const VehicleState before = state;
    ASSERT_TRUE(sim.saveState(true));
    EXPECT_EQ(saved("Configuration").toString(), "SR22");
    EXPECT_EQ(saved("RbP1").toString(), QString::number(before.position[0], 'g', 16));

    Volantra other{&engine};
    MasterConfig::GetSingleton()->selectConfiguration("F16");
    ASSERT_TRUE(other.restoreState());
    EXPECT_TRUE(other.isFlying());
    EXPECT_EQ(MasterConfig::GetSingleton()->currentName(), "SR22");
    EXPECT_FALSE(MasterConfig::GetSingleton()->configurationChanged.take());
    EXPECT_FALSE(MasterConfig::GetSingleton()->initialStateChanged.take()); // no restart follows
    const VehicleState& after = other.getIntegrator()->state;
    for (std::size_t i : {0, 1, 2})
        EXPECT_EQ(after[i], QString::number(before[i], 'g', 16).toDouble()) << "position " << i;
    for (std::size_t i = 3; i <= 15; ++i) {
        if (i != 13) {
            EXPECT_EQ(after[i], before[i]) << "element " << i;
        }
    }
    EXPECT_EQ(after.terrainFirstOrder, 0); // not saved
    EXPECT_EQ(other.getModel().controls, sim.getModel().controls);
    EXPECT_EQ(other.getModel().powerInputs, std::vector<double>{0.75});
    EXPECT_EQ(other.getIntegrator()->contacts.size(), other.getModel().collision.patches.size());
}

TEST_F(SavedStateTest, LeavingAfterACrashSavesTheCrashMarkerWhichDoesNotRestore)
{
    flyInCruise();
    sim.leave(false);
    EXPECT_EQ(saved("Configuration").toString(), "CRASH");
    EXPECT_TRUE(saved("RbQ0").isValid()); // the values stay, unusable
    EXPECT_FALSE(sim.hasRestorableState());
    EXPECT_FALSE(sim.restoreState());
}

TEST_F(SavedStateTest, LeavingWithoutAnAircraftSavesNothingRestorable)
{
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("SR22"));
    QFile::remove(env.folder() + "sr22.ini");
    sim.activate();
    ASSERT_FALSE(sim.isFlying());
    sim.leave(true);
    EXPECT_EQ(saved("Configuration").toString(), "CRASH");
}

TEST_F(SavedStateTest, LeavingWhileInactiveSavesNothing)
{
    sim.leave(true);
    EXPECT_TRUE(savedKeys().isEmpty());
}

TEST_F(SavedStateTest, ASaveReplacesEveryEntryOfTheGroup)
{
    env.setUserSetting("Volantra/SavedState/Foreign", 7);
    env.setUserSetting("Volantra/SavedState/DPower3", 1);
    flyInCruise();
    ASSERT_TRUE(sim.saveState(true));
    QStringList expected = {"Configuration", "DPower0"};
    for (const QString& key : savedStateKeys()) expected << key;
    QStringList keys = savedKeys();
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
        QSettings settings(env.settingsFile(), QSettings::IniFormat);
        settings.beginGroup("Volantra/SavedState");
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

namespace {

struct RestoreCase {
    const char* name;
    const char* removedKey; // null: none
    const char* configuration;
    bool restored;
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class RestoreFailure : public SavedStateTest, public ::testing::WithParamInterface<RestoreCase> {};

} // namespace

TEST_P(RestoreFailure, AFlightMissingAValueOrItsAircraftDoesNotRestore)
{
    flyInCruise();
    ASSERT_TRUE(sim.saveState(true));
    const RestoreCase& c = GetParam();
    QSettings settings(env.settingsFile(), QSettings::IniFormat);
    if (c.removedKey) settings.remove(QString("Volantra/SavedState/") + c.removedKey);
    settings.setValue("Volantra/SavedState/Configuration", c.configuration);
    settings.sync();

    Volantra other{&engine};
    EXPECT_EQ(other.restoreState(), c.restored);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreFailure,
                         ::testing::Values(RestoreCase{"Complete", nullptr, "SR22", true},
                                           RestoreCase{"NoPosition", "RbP2", "SR22", false},
                                           RestoreCase{"NoEnginePower", "DPower0", "SR22", false},
                                           RestoreCase{"AnAircraftNoLongerConfigured", nullptr, "Glider",
                                                       false},
                                           RestoreCase{"NoConfiguration", nullptr, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavedStateTest, AnUnreadablePositionIsReadAsZeroAndFailsTheRestore)
{
    flyInCruise();
    ASSERT_TRUE(sim.saveState(true));
    env.setUserSetting("Volantra/SavedState/RbP1", "north");
    Volantra other{&engine};
    EXPECT_FALSE(other.restoreState());
    EXPECT_EQ(other.getIntegrator()->state.position[0], 0);
    EXPECT_NE(other.getIntegrator()->state.position[1], 0); // the other values were still taken
}
