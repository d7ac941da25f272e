/*
 * Drives a whole simulator object against a recording engine and checks what reaches the engine
 * and what the getters report. The fixture holds the shell environment and the engine; tests build
 * simulators from them, after writing any user settings the case needs. Control then runs through
 * activation, an optional update, and deactivation. The engine's window text, window flag and
 * float property are the shared state on which the two ends of a flight are compared.
 */
#include "shell_fixture.h"
#include "volantra/Volantra.h"

using namespace shell_test;

namespace {

// The simulator gets a raw pointer to the fixture's engine. Tests keep it in a local, so it is
// destroyed at the end of the test body, before the engine and the environment.
class SimulatorTest : public ::testing::Test {
protected:
    std::unique_ptr<Volantra> makeSimulator() { return std::make_unique<Volantra>(&engine); }

    ShellEnvironment env;
    nuvra::vorn::RecordingEngine engine;
};

} // namespace

TEST_F(SimulatorTest, StartsEnabledOnlyWhenTheUserSettingsSaySo)
{
    // This temporary simulator is gone at the end of the statement, so the one built below is the
    // sole instance when GetInstance() is compared.
    EXPECT_FALSE(makeSimulator()->isEnabled());
    env.setUserSetting("Volantra/IsEnabled", true);
    auto sim = makeSimulator();
    // The setting is written before construction; the simulator built above, without it, reported
    // false.
    EXPECT_TRUE(sim->isEnabled());
    EXPECT_EQ(Volantra::GetInstance(), sim.get());
    sim.reset();
    EXPECT_EQ(Volantra::GetInstance(), nullptr);
}

TEST_F(SimulatorTest, AFreshSimulatorIsAvailableInactiveAndHasNoAircraft)
{
    auto sim = makeSimulator();
    EXPECT_TRUE(sim->isAvailable());
    EXPECT_FALSE(sim->isActive());
    EXPECT_FALSE(sim->isFlying());
    EXPECT_FALSE(sim->isMouseControlOn());
    EXPECT_EQ(sim->getIntegrator(), nullptr);
    EXPECT_EQ(sim->getSavedViewValue(), -1.0f);
    EXPECT_EQ(sim->getActiveController(), Volantra::NO_CONTROLLER);
    EXPECT_EQ(sim->getInput(), static_cast<nuvra::IVolantraInput*>(sim.get()));
}

TEST_F(SimulatorTest, ASecondActivationRequestDoesNothing)
{
    auto sim = makeSimulator();
    sim->requestDeactivation(); // nothing requested yet
    EXPECT_FALSE(engine.windowFlag);

    sim->requestActivation();
    ASSERT_TRUE(sim->isActive());
    EXPECT_TRUE(sim->isFlying());
    // The step count and the replaced window text act as markers: a second run of the activation
    // would write the help page into the window again, and might step the integrator.
    const long steps = sim->getIntegrator()->stepCount;
    engine.windowText = "changed by the host";
    sim->requestActivation();
    EXPECT_EQ(engine.windowText, "changed by the host"); // activation did not run again
    EXPECT_EQ(sim->getIntegrator()->stepCount, steps);

    sim->requestDeactivation();
    EXPECT_FALSE(sim->isActive());
    EXPECT_FALSE(engine.windowFlag);
    sim->requestDeactivation();
    // The deactivation request re-arms activation. Without it this call would be ignored like the
    // second one above.
    sim->requestActivation(); // a new request activates again
    EXPECT_TRUE(sim->isActive());
}

TEST_F(SimulatorTest, ActivationStartsTheConfiguredAircraftAndShowsTheHelpPageInTheWindow)
{
    engine.floatProperty = 2.5f;
    auto sim = makeSimulator();
    sim->activate();
    EXPECT_TRUE(sim->isFlying());
    EXPECT_EQ(sim->getModel().d_E_min, 1); // the F16 of the sample configuration
    EXPECT_EQ(engine.floatProperty, 1.0f);
    // The value found on activation, 2.5, is kept here while the property reads 1 during the
    // flight. Deactivation writes it back and leaves 0 as the saved value.
    EXPECT_EQ(sim->getSavedViewValue(), 2.5f);
    EXPECT_EQ(engine.windowText, "/shortcuts.html"); // appText is empty before the first entry
    EXPECT_TRUE(engine.windowFlag);

    sim->deactivate();
    EXPECT_EQ(engine.floatProperty, 2.5f);
    EXPECT_EQ(sim->getSavedViewValue(), 0.0f);
    EXPECT_EQ(engine.windowText, "");
    EXPECT_FALSE(engine.windowFlag);
}

TEST_F(SimulatorTest, AViewValueNeverTakenIsNotGivenBack)
{
    engine.floatProperty = 7;
    auto sim = makeSimulator();
    sim->deactivate(); // never activated: savedViewValue is still -1
    EXPECT_EQ(engine.floatProperty, 7.0f);
    EXPECT_EQ(sim->getSavedViewValue(), -1.0f);

    engine.floatProperty = 0; // a value that is not above 0 is not written back
    // Activation saves the 0 and sets the property to 1. Deactivation then finds a saved value
    // that is not above 0 and skips the write, so the 1 remains.
    sim->activate();
    sim->deactivate();
    EXPECT_EQ(engine.floatProperty, 1.0f);
}

namespace {

struct HudCase {
    const char* name;
    int hud;
    int controls;
    bool visible;
};

void PrintTo(const HudCase& c, std::ostream* os) { *os << c.name; }

// Combines the simulator fixture with a parameter, so each switch combination runs with a fresh
// environment and engine.
class HudVisibility : public SimulatorTest, public ::testing::WithParamInterface<HudCase> {};

} // namespace

TEST_P(HudVisibility, NeedsAFlyingActiveSimulatorAndOneOfTheTwoSwitches)
{
    // Both switches are set before the simulator is built. They alone do not show the HUD: it is
    // expected hidden before activation and again after deactivation, even with both at 1.
    env.setUserSetting("hud_enabled", GetParam().hud);
    env.setUserSetting("show_controls", GetParam().controls);
    auto sim = makeSimulator();
    EXPECT_FALSE(sim->isHudVisible());
    sim->activate();
    ASSERT_TRUE(sim->isFlying());
    EXPECT_EQ(sim->isHudVisible(), GetParam().visible);
    sim->deactivate();
    EXPECT_FALSE(sim->isHudVisible());
}

INSTANTIATE_TEST_SUITE_P(Switches, HudVisibility,
                         ::testing::Values(HudCase{"Both", 1, 1, true}, HudCase{"HudOnly", 1, 0, true},
                                           HudCase{"ControlsOnly", 0, 1, true},
                                           HudCase{"NeitherSwitch", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatorTest, MouseButtonOneSwitchesMouseFlying)
{
    auto sim = makeSimulator();
    sim->mouseButton({2});
    EXPECT_FALSE(sim->isMouseControlOn());
    sim->mouseButton({1});
    EXPECT_TRUE(sim->isMouseControlOn());
    sim->mouseButton({1});
    EXPECT_FALSE(sim->isMouseControlOn());
}

TEST_F(SimulatorTest, MarkingAnEventSetsItsHandledFlag)
{
    auto sim = makeSimulator();
    nuvra::HostEvent event;
    sim->ignoreEvent(event);
    EXPECT_FALSE(event.handled);
    sim->markHandled(event);
    EXPECT_TRUE(event.handled);
    sim->markHandled(event);
    EXPECT_TRUE(event.handled);
}

TEST_F(SimulatorTest, RemovingAControllerThatIsNotActiveChangesNothing)
{
    // No controller is active on a fresh simulator, so the removal of id 3 must leave
    // NO_CONTROLLER in place.
    auto sim = makeSimulator();
    sim->controllerRemoved({3});
    EXPECT_EQ(sim->getActiveController(), Volantra::NO_CONTROLLER);
}

TEST_F(SimulatorTest, TheViewQueryGivesTheViewportSize)
{
    engine.viewportWidth = 1024;
    engine.viewportHeight = 768;
    auto sim = makeSimulator();
    int width = 0, height = 0;
    EXPECT_EQ(sim->queryView(width, height), 0);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
}

TEST_F(SimulatorTest, WithoutAnEngineTheSimulatorStillFlies)
{
    Volantra sim(nullptr);
    sim.activate();
    EXPECT_TRUE(sim.isFlying());
    nuvra::Mat4d view;
    EXPECT_TRUE(sim.update(view));
    int width = 0, height = 0;
    // Without an engine there is no viewport to read, and the query reports that with a nonzero
    // result, where success is 0.
    EXPECT_NE(sim.queryView(width, height), 0);
    sim.deactivate();
}

TEST_F(SimulatorTest, TheReadoutsFollowTheFlightModel)
{
    auto sim = makeSimulator();
    sim->activate();
    nuvra::Mat4d view;
    sim->update(view);
    VehicleModel& model = sim->getModel();
    // Model values are written after update() and read back with no further step between, so the
    // flight model cannot overwrite them before readouts() looks.
    model.controls[control::DA] = 0.25;
    model.powerInputs[0] = -0.2;
    HudReadouts r = sim->readouts();
    EXPECT_EQ(r.controls[control::DA], 0.25);
    EXPECT_EQ(r.power0, 0); // reverse power reads as 0
    EXPECT_EQ(r.altitude, model.environment.altitude);
    // The climb rate is the local z velocity with its sign turned, so a negative z component reads
    // as a climb.
    EXPECT_EQ(r.climbRate, -model.velocityLocal[2]);
    model.powerInputs[0] = 0.7;
    model.aerodynamics.S = 2e-5;
    // The readouts are held by value, so they must be fetched again after the model changes. The
    // power input 0.7 now passes through unchanged, where -0.2 was raised to 0.
    r = sim->readouts();
    EXPECT_EQ(r.power0, 0.7);
    EXPECT_TRUE(r.stalled);
}
