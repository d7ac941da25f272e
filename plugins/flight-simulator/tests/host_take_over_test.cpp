/*
 * Checks what the simulator takes from its host on activation and what it gives back afterwards.
 * Fake host modules and a recording engine log what is done to them, so the tests can compare the
 * order of calls as well as end states. The last fixture repeats the round trip with a single host
 * module named, to show that the others are optional.
 */
#include "shell_fixture.h"
#include "volantra/Volantra.h"

using namespace shell_test;
using nuvra::modules::RecordingLayerItem;

namespace {

// The members are built in this order and destroyed in reverse, so the engine outlives the
// simulator that was given its address, and the fake host is in place before the simulator is
// constructed.
class HostTest : public ::testing::Test {
protected:
    RecordingLayerItem& terrainRoot() { return *host.layers()->layer("Terrain")->root; }
    QStringList terrainStates()
    {
        // Depth first, parents before children and siblings in order. The stack pops from its end,
        // so children are pushed in reverse to make the first child come out next.
        QStringList out;
        std::vector<RecordingLayerItem*> stack{&terrainRoot()};
        while (!stack.empty()) {
            RecordingLayerItem* item = stack.back();
            stack.pop_back();
            out << item->name() + (item->on ? ":on" : ":off");
            std::vector<RecordingLayerItem*> children;
            for (auto* c = static_cast<RecordingLayerItem*>(item->getFirstChild()); c;
                 c = static_cast<RecordingLayerItem*>(c->getNextSibling()))
                children.push_back(c);
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
        return out;
    }

    ShellEnvironment env;
    HostModules host;
    nuvra::vorn::RecordingEngine engine;
    Volantra sim{&engine};
};

} // namespace

TEST(HostInterfaces, WithoutAModuleFrameworkNoModuleIsFound)
{
    // This is a plain TEST without the fixture, so no HostModules object is alive and each lookup
    // must return null.
    EXPECT_EQ(findApplicationModule(), nullptr);
    EXPECT_EQ(findNavigationModule(), nullptr);
    EXPECT_EQ(findLayerModule(), nullptr);
    EXPECT_EQ(findInputModule(), nullptr);
}

TEST_F(HostTest, EachModuleIsFoundByIdAsItsOwnInterfaceOnly)
{
    EXPECT_NE(host.application(), nullptr);
    EXPECT_NE(host.navigation(), nullptr);
    EXPECT_NE(host.layers(), nullptr);
    EXPECT_NE(host.input(), nullptr);
    EXPECT_EQ(findHostInterface<nuvra::layer::ILayerContext>("NavigateModule"), nullptr);
    EXPECT_EQ(findHostInterface<nuvra::navigate::INavigateContext>("MissingModule"), nullptr);
    EXPECT_EQ(findHostInterface<nuvra::module::IModule>("LayerModule"),
              nuvra::module::ModuleContext::GetModule("LayerModule"));
}

TEST_F(HostTest, ActivationTakesOverTheHostAndDeactivationGivesEverythingBack)
{
    RecordingNavigateContext& navigation = *host.navigation();
    // The starting values must differ from the flight's false, 3 and 1.0, otherwise the restore
    // checks below would pass even if nothing had been saved.
    navigation.flag = true;
    navigation.value = 1;
    engine.floatProperty = 4;
    sim.activate();

    EXPECT_EQ(navigation.calls, QStringList({"getFlag", "getValue", "setValue 3", "setFlag false"}));
    EXPECT_EQ(host.application()->calls, QStringList({"takeOver"}));
    EXPECT_EQ(terrainStates(), QStringList({"Terrain:off", "A:off", "3D Buildings:on", "C:on", "B:off"}));
    EXPECT_TRUE(host.layers()->layer("Imagery")->visible);
    EXPECT_TRUE(host.layers()->layer("Terrain")->visible);
    // The two are Terrain and A, which were on and went off. B was off before the flight and must
    // not come back on.
    EXPECT_EQ(sim.getSavedTerrainItems().size(), 2u);
    EXPECT_EQ(engine.floatProperty, 1.0f);      // the F16's minimum eye distance
    EXPECT_TRUE(host.input()->outputs.empty()); // no active controller to drive

    navigation.calls.clear();
    sim.deactivate();
    EXPECT_EQ(navigation.calls, QStringList({"setFlag true", "setValue 1"}));
    EXPECT_EQ(host.input()->deactivations, std::vector<int>{Volantra::NO_CONTROLLER});
    EXPECT_EQ(terrainStates(), QStringList({"Terrain:on", "A:on", "3D Buildings:on", "C:on", "B:off"}));
    EXPECT_EQ(host.application()->calls, QStringList({"takeOver", "release"}));
    EXPECT_EQ(engine.floatProperty, 4.0f);
    // The states alone would not reveal a switch off and on again; the count shows that the
    // buildings were never touched.
    EXPECT_EQ(terrainRoot().child("3D Buildings")->switchCount, 0);
}

TEST_F(HostTest, ATerrainItemRenamedWhileFlyingIsTheOnlyOneLeftOff)
{
    // B starts on this time and ends on. A is the same object under a new name, and its staying
    // off shows that items are matched by name on the way back.
    terrainRoot().child("B")->on = true;
    sim.activate();
    terrainRoot().child("A")->rename("A2");
    sim.deactivate();
    EXPECT_EQ(terrainStates(), QStringList({"Terrain:on", "A2:off", "3D Buildings:on", "C:on", "B:on"}));
}

TEST_F(HostTest, AnAppWindowTextFromTheFirstEntryIsGivenBack)
{
    engine.windowText = "Nuvra";
    sim.activate();
    EXPECT_EQ(engine.windowText, "/shortcuts.html");
    sim.deactivate();
    EXPECT_EQ(engine.windowText, ""); // no entry has read the text yet
}

TEST_F(HostTest, LeavingGivesBackTheNavigationModeAndTheControllerAndCountsTheFlight)
{
    sim.leave(true); // not active: nothing
    EXPECT_TRUE(host.navigation()->calls.isEmpty());

    sim.requestActivation();
    // The start must be recorded before the clock moves: the 20 units up to the leave are what
    // gets counted once in time30VT.
    VolantraStats::GetSingleton()->recordFlightStart();
    env.now += 20;
    host.navigation()->calls.clear();
    sim.leave(true);
    EXPECT_EQ(host.navigation()->calls, QStringList({"setMode 0", "reset"}));
    EXPECT_EQ(host.input()->enabledCalls, std::vector<bool>{false});
    EXPECT_EQ(VolantraStats::GetSingleton()->time30VT.get(), 1);
    EXPECT_TRUE(sim.isActive()); // the host deactivates when the mode changes
}

TEST_F(HostTest, EnteringWhileActiveLeavesOnlyForTheDialogChoice)
{
    sim.activate();
    host.navigation()->calls.clear();
    sim.enter(2, -1);
    EXPECT_TRUE(host.navigation()->calls.isEmpty());
    sim.enter(0, -1);
    EXPECT_EQ(host.navigation()->calls, QStringList({"setMode 0", "reset"}));
}

TEST_F(HostTest, AvailabilityAndEnablingUpdateTheApplicationMenu)
{
    // The setters report changes only: these five calls give just two menu updates, one for
    // becoming unavailable and one for the first enable.
    sim.setAvailable(true); // unchanged
    sim.setAvailable(false);
    sim.setAvailable(false);
    EXPECT_FALSE(sim.isAvailable());
    sim.enable();
    sim.enable();
    EXPECT_TRUE(sim.isEnabled());
    EXPECT_EQ(env.userSetting("Volantra/IsEnabled").toBool(), true);
    EXPECT_EQ(host.application()->calls, QStringList({"menu 0 false", "menu 1 true"}));
}

namespace {

class PartialHostTest : public ::testing::Test {
protected:
    ShellEnvironment env;
    HostModules host{{"NavigateModule"}};
    nuvra::vorn::RecordingEngine engine;
    Volantra sim{&engine};
};

} // namespace

TEST_F(PartialHostTest, MissingModulesAreSkippedAndTheRestRuns)
{
    engine.floatProperty = 3;
    // With an application module these two calls would update its menu; here they must pass
    // without one, before activation meets the other gaps.
    sim.setAvailable(false);
    sim.enable();
    sim.activate();
    EXPECT_EQ(host.navigation()->calls, QStringList({"getFlag", "getValue", "setValue 3", "setFlag false"}));
    EXPECT_EQ(engine.floatProperty, 1.0f);
    EXPECT_TRUE(engine.windowFlag);
    EXPECT_TRUE(sim.isFlying());
    sim.deactivate();
    EXPECT_EQ(engine.floatProperty, 3.0f);
    EXPECT_FALSE(engine.windowFlag);
}
