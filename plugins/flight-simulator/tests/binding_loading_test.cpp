/*
 * Runs the whole simulator against a stand-alone environment and checks which bindings and HUD
 * layout a flight loads, and what it reports when a file is bad. Tests write changed files into
 * the environment's folder, activate the simulator or run a frame, then look at the bindings, the
 * model and the recorded prompts. Several also apply a binding and read the model afterwards,
 * which shows that the binding points at the model now in use.
 */
#include "nuvra/common.h"
#include "shell_fixture.h"
#include "volantra/BindingReaders.h"
#include "volantra/HUDRenderer.h"
#include "volantra/Volantra.h"

using namespace shell_test;
using nuvra::common::ShiftBit;

namespace {

constexpr int PAGE_UP = 0x1016;
const QString AIRCRAFT_MESSAGE = "Bad flight simulator aircraft-specific config file.";
const QString KEYBOARD_MESSAGE = "Bad keyboard config file format.";

// The SR22 with three engines.
QByteArray threeEngineAircraft()
{
    // The replacements look for exact text. If the shipped file were worded differently they would
    // do nothing and the aircraft would keep one engine, which the size check in the reload test
    // would catch.
    QFile f(VOLANTRA_DATA "/sr22/sr22.ini");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll()
        .replace("p_T_v = [[0 0 0.2]]", "p_T_v = [[0 0 0.2] [0 -2 0.2] [0 2 0.2]]")
        .replace("d_T_v = [[1 0 0]]", "d_T_v = [[1 0 0] [1 0 0] [1 0 0]]");
}

class BindingLoadingTest : public ::testing::Test {
protected:
    // Runs one update and drops the matrix, since these tests look at the simulator's state and
    // not at the view.
    void frame()
    {
        nuvra::Mat4d view;
        sim.update(view);
    }
    // The bar in front ties the text to the start of the message body, and the size check rules
    // out a second prompt.
    bool shownOnce(const QString& start) const
    {
        return env.prompt.shown.size() == 1 && env.prompt.shown.front().contains("|" + start);
    }
    VehicleModel& model() { return sim.getModel(); }

    // Declaration order matters: the simulator receives the engine's address, so it is built after
    // the engine and destroyed before it.
    ShellEnvironment env;
    HostModules host;
    nuvra::vorn::RecordingEngine engine;
    Volantra sim{&engine};
};

} // namespace

TEST_F(BindingLoadingTest, AFlightLoadsTheKeyboardTheDefaultControllerFileAndTheHudLayout)
{
    // The HUD is handed over before activation, so the flight has somewhere to put the layout it
    // loads.
    HUDRenderer hud(&sim);
    sim.setHudRenderer(&hud);
    sim.activate();
    ASSERT_TRUE(sim.isFlying());
    EXPECT_TRUE(env.prompt.shown.isEmpty()) << env.prompt.shown.join("\n").toStdString();
    EXPECT_EQ(hud.getLayout().hudColor, 0xFF00FF00u);

    // The result is the number of bindings that acted, so 1 means that G had a binding, and the
    // next line shows that it reached the model.
    EXPECT_EQ(applyKeyBindings(sim.getKeyPressBindings(), 'G', 0), 1);
    EXPECT_EQ(model().controls[control::DG], 1);
    applyKeyBindings(sim.getKeyPressBindings(), 'H', 0);
    EXPECT_EQ(MasterConfig::GetSingleton()->hudEnabled(), 0);
    applyAxisBindings(sim.getAxisBindings(), 2, -1); // the default file's throttle axis
    EXPECT_EQ(model().powerInputs[0], 1);
    EXPECT_EQ(sim.getAxisBindings().size(), 3u);
    EXPECT_FALSE(sim.getKeyReleaseBindings().empty());
    EXPECT_FALSE(sim.getButtonReleaseBindings().empty());
    EXPECT_EQ(sim.getPovBindings().size(), 1u);
}

TEST_F(BindingLoadingTest, TheEngineDrawsTheHudFromTheSimulatorsReadingsOnlyWhileFlying)
{
    HUDRenderer hud(&sim);
    sim.setHudRenderer(&hud);
    ASSERT_TRUE(engine.addHUDRenderer(&hud));
    // A frame drawn before activation must leave the canvas without a single call.
    nuvra::vorn::RecordingCanvas idle;
    engine.drawFrame(idle);
    EXPECT_TRUE(idle.calls.empty());

    sim.activate();
    frame(); // on the ground at the default airport, gear down
    nuvra::vorn::RecordingCanvas flying;
    engine.drawFrame(flying);
    EXPECT_EQ(flying.count(nuvra::vorn::RecordingCanvas::Call::LineStyle), 1);
    bool gearShown = false;
    for (const auto& call : flying.calls) gearShown = gearShown || call.text == "GEAR";
    EXPECT_TRUE(gearShown);
}

// A name missing from this map makes a binding that uses it fail to read, so the expected names
// are listed one by one.
TEST_F(BindingLoadingTest, TheControlVariablesNameTheModelTheSimulatorAndTheSwitches)
{
    sim.activate();
    const ControlVariableMap variables = sim.buildControlVariables();
    for (const char* name : {"DA",          "DE",      "DR",      "DE_T",   "DF",
                             "DG",          "DB_0",    "DB_1",    "DP_0",   "AltitudeFreeze",
                             "TimeStretch", "dVAngle", "dHAngle", "VAngle", "HAngle",
                             "dDP_0",       "dDA",     "dDR",     "dDE",    "dDE_T"})
        EXPECT_NE(findDoubleVariable(variables, name), nullptr) << name;
    // This aircraft has a single engine, so index 0 is the only one registered.
    EXPECT_EQ(findDoubleVariable(variables, "DP_1"), nullptr);
    // Comparing addresses proves that a binding writes straight into the simulator's own rate, not
    // into a copy.
    EXPECT_EQ(findDoubleVariable(variables, "dDP_0"), &sim.pilot().powerRates[0]);
    EXPECT_NE(findIntVariable(variables, "HUDEnabled"), nullptr);
    EXPECT_NE(findIntVariable(variables, "ControlsIndicationEnabled"), nullptr);
}

// The number of axes tells which file was loaded: four for the twist stick's file, three for the
// default. The default is expected for a device no file supports, for no controller, and for
// number 9, which has no device.
TEST_F(BindingLoadingTest, TheActiveControllersFileIsChosenFromTheFolder)
{
    host.input()->devices[3] = {"Acme Twist Stick", 4, {0, 0, 0, 0}, {false, false, false, false}, 12};
    host.input()->devices[4] = {"Acme Gamepad", 2, {0, 0}, {false, false}, 10};
    const std::pair<int, std::size_t> cases[] = {{3, 4}, {4, 3}, {Volantra::NO_CONTROLLER, 3}, {9, 3}};
    for (const auto& [controller, axes] : cases) {
        sim.setActiveController(controller);
        // Cleared before each load so that the count comes from that load alone.
        sim.clearBindings();
        const AircraftConfiguration& files = MasterConfig::GetSingleton()->currentFiles();
        sim.loadBindings(files.keyboardFile, files.controllerFolder, files.defaultControllerFile);
        EXPECT_EQ(sim.getAxisBindings().size(), axes) << controller;
    }
    sim.setActiveController(3);
    EXPECT_EQ(
        sim.chooseControllerFile(env.folder() + "controllers/", env.folder() + "controllers/default.ini"),
        env.folder() + "controllers/twist-stick.ini");
}

// The folder still holds a file that suits this stick, yet one controller file without a support
// list is enough to stop the flight. The failure is reported with the aircraft message, not as a
// bad binding.
TEST_F(BindingLoadingTest, AControllerFileWithoutItsSupportListStopsTheFlight)
{
    env.write("controllers/a-broken.ini", "axes = []\n");
    host.input()->devices[3] = {"Acme Twist Stick", 4, {}, {}, 12};
    sim.setActiveController(3);
    sim.activate();
    EXPECT_FALSE(sim.isFlying());
    EXPECT_TRUE(shownOnce(AIRCRAFT_MESSAGE)) << env.prompt.shown.join("\n").toStdString();
}

// The second entry names an unknown variable, which ends the section. G is kept, while H is never
// read although it is valid, hence a size of 1.
TEST_F(BindingLoadingTest, ABadKeyboardEntryIsReportedAndTheFlightStillRuns)
{
    env.write("keyboard.ini", "key_press = [ G toggle(DG) T toggle(Nothing) H toggle(HUDEnabled) ]\n"
                              "key_release = []\n");
    sim.activate();
    EXPECT_TRUE(sim.isFlying());
    EXPECT_TRUE(shownOnce(KEYBOARD_MESSAGE)) << env.prompt.shown.join("\n").toStdString();
    EXPECT_EQ(sim.getKeyPressBindings().size(), 1u);
}

TEST_F(BindingLoadingTest, MissingOrBrokenFilesGiveTheAircraftMessageAndNameTheFileByWhatItIs)
{
    struct Broken {
        QString file;
        QByteArray text;
        QString named;
    };
    // The first text is a list that is never closed, the second a layout that reads but holds just
    // one entry. Both must stop the flight, and the label in the message must fit the kind of
    // file.
    for (const auto& [file, text, named] : std::vector<Broken>{
             {"keyboard.ini", "key_press = [ G toggle(DG) ", "The key and controller binding files "},
             {"hud.ini", "HUDColor = 1\n", "The HUD layout file "}}) {
        // Each case gets its own environment and simulator, so one broken file cannot affect the
        // next case, and the prompt list starts out empty.
        ShellEnvironment broken;
        broken.write(file, text);
        nuvra::vorn::RecordingEngine otherEngine;
        Volantra other(&otherEngine);
        other.activate();
        EXPECT_FALSE(other.isFlying()) << file.toStdString();
        EXPECT_TRUE(broken.prompt.shown.size() == 1 && broken.prompt.shown.front().contains(AIRCRAFT_MESSAGE))
            << file.toStdString() << broken.prompt.shown.join("\n").toStdString();
        EXPECT_TRUE(!broken.prompt.shown.isEmpty() &&
                    broken.prompt.shown.front().contains("\n\n" + named + broken.folder() + file + ":\n"))
            << broken.prompt.shown.join("\n").toStdString();
        if (file == "keyboard.ini") {
            EXPECT_TRUE(other.getKeyPressBindings().empty());
        }
    }
}

// Bindings hold addresses inside the model. After a reload they have to be built again, or a key
// would write to the aircraft that was replaced.
TEST_F(BindingLoadingTest, ReloadingAnAircraftWithAnotherEngineCountRebindsTheNewModel)
{
    sim.activate();
    ASSERT_EQ(model().powerInputs.size(), 1u);
    env.write("sr22.ini", threeEngineAircraft());
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("SR22"));
    frame(); // starts the flight with the new aircraft
    ASSERT_TRUE(sim.isFlying());
    ASSERT_EQ(model().powerInputs.size(), 3u);
    EXPECT_EQ(sim.pilot().powerRates.size(), 3u);

    // Shift+PgUp: full power on engine 0, written into the new model.
    EXPECT_EQ(applyKeyBindings(sim.getKeyPressBindings(), PAGE_UP, ShiftBit), 1);
    EXPECT_EQ(model().powerInputs[0], 1);
    // Without Shift the same key sets a rate instead of the power. This also checks the address
    // into powerRates, which has grown from one entry to three.
    applyKeyBindings(sim.getKeyPressBindings(), PAGE_UP, 0);
    EXPECT_EQ(sim.pilot().powerRates[0], 0.5);
    EXPECT_TRUE(env.prompt.shown.isEmpty());
}

// The new aircraft file is too incomplete to fly. The bindings made for the first aircraft must go
// as well, since what they point to no longer exists.
TEST_F(BindingLoadingTest, AFailedReloadLeavesNoBindings)
{
    sim.activate();
    ASSERT_FALSE(sim.getKeyPressBindings().empty());
    env.write("sr22.ini", "m = 1\n");
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("SR22"));
    frame();
    EXPECT_FALSE(sim.isFlying());
    EXPECT_TRUE(sim.getKeyPressBindings().empty());
    EXPECT_TRUE(sim.getAxisBindings().empty());
    // A key press reaches nothing of the destroyed model.
    EXPECT_EQ(applyKeyBindings(sim.getKeyPressBindings(), PAGE_UP, ShiftBit), 0);
}
