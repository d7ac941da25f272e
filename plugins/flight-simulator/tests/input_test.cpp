/*
 * Drives the simulator object directly with key, mouse and controller events and checks what
 * reaches the model's controls, the pilot's view angle and the active controller. The tests that
 * send events first call fly(), which installs a known keyboard file and starts a flight, because
 * bindings and model are read from files at that point. Controllers are described in the fake host
 * before the first event that names them, since a device is adopted when it is first heard. The
 * return value of a key handler is checked along with its effect: true means the key is used up,
 * false that the host may handle it too.
 */
#include "nuvra/common.h"
#include "shell_fixture.h"
#include "volantra/Volantra.h"

using namespace shell_test;
using namespace nuvra::common;

namespace {

// Bindings on the keys the simulator also handles itself.
const QByteArray KEYBOARD = R"(key_press = [
  Ctrl Shift R set(DF, 0.5)
  Ctrl Alt Shift R set(DE_T, 0.5)
  Shift H set(DG, 0.25)
  X add(DA, 0.1)
]
key_release = [
  X add(DR, 0.1)
]
)";

// The simulator keeps to the engine passed by pointer, so sim is declared last: it is built after
// the environment, the host and the engine, and destroyed before them.
class InputTest : public ::testing::Test {
protected:
    // Starts a flight with the bindings above. A failed assertion here returns from this helper
    // alone; the calling test runs on.
    void fly()
    {
        // The file has to be in place before activate(), or the flight would start without these
        // bindings.
        env.write("keyboard.ini", KEYBOARD);
        sim.activate();
        ASSERT_TRUE(sim.isFlying());
        nuvra::Mat4d view;
        sim.update(view);
    }
    static nuvra::KeyEvent key(const char* name, int modifiers = 0, int flags = 0)
    {
        return {std::uint16_t(TranslateKeyName(name)), std::uint16_t(modifiers), flags};
    }
    // Reads the live model at each call, so a value is never left over from before a reload.
    double control(int c) { return sim.getModel().controls[std::size_t(c)]; }

    ShellEnvironment env;
    HostModules host;
    nuvra::vorn::RecordingEngine engine;
    Volantra sim{&engine};
};

} // namespace

TEST_F(InputTest, CtrlShiftRFiresItsBindingsAndIsLeftToTheHost)
{
    fly();
    // False although a binding fired: the simulator acts on the key and still leaves it to the
    // host.
    EXPECT_FALSE(sim.keyPress(key("R", ControlBit | ShiftBit)));
    EXPECT_EQ(control(control::DF), 0.5);
}

TEST_F(InputTest, CtrlAltShiftRReloadsTheAircraftAndItsBindings)
{
    fly();
    // A marker that the aircraft file does not hold. Finding 1 there afterwards proves that the
    // file was read again.
    sim.getModel().d_E_min = 42;
    EXPECT_TRUE(sim.keyPress(key("R", ControlBit | AltBit | ShiftBit)));
    EXPECT_EQ(sim.getModel().d_E_min, 1); // read again from the F16's file
    EXPECT_EQ(control(control::DE_T), 0); // handled, not dispatched
    EXPECT_TRUE(sim.isFlying());
    EXPECT_TRUE(sim.keyPress(key("X")));
    EXPECT_DOUBLE_EQ(control(control::DA), 0.1); // the rebuilt bindings reach the model
}

TEST_F(InputTest, ABrokenAircraftOnReloadStopsTheFlightWithTheAircraftMessage)
{
    fly();
    // An unclosed list cannot be parsed. It is written after fly(), so the flight starts from a
    // good file and the reload is the first to meet the broken one.
    env.write("f16.ini", "broken = [");
    EXPECT_TRUE(sim.keyPress(key("R", ControlBit | AltBit | ShiftBit)));
    EXPECT_FALSE(sim.isFlying());
    ASSERT_EQ(env.prompt.shown.size(), 1);
    EXPECT_TRUE(env.prompt.shown[0].contains("Bad flight simulator aircraft-specific config file."));
    // The old bindings are gone as well; a failed reload does not fall back to them.
    EXPECT_TRUE(sim.getKeyPressBindings().empty());
}

TEST_F(InputTest, ShiftHIsNotSpecialAndReachesTheBindings)
{
    fly();
    // Without Ctrl the key is an ordinary one, so the binding's 0.25 arrives and no page is
    // opened.
    EXPECT_TRUE(sim.keyPress(key("H", ShiftBit)));
    EXPECT_EQ(control(control::DG), 0.25);
    EXPECT_TRUE(nuvra::System::launchedUrls().isEmpty());
}

TEST_F(InputTest, CtrlHOpensTheHelpPageWhateverElseIsHeld)
{
    fly();
    EXPECT_TRUE(sim.keyPress(key("H", ControlBit | AltBit)));
    EXPECT_EQ(nuvra::System::launchedUrls(), QStringList({"/shortcuts.html"}));
}

// A repeat reports true, as a handled key does, but changes nothing. The plain release at the end
// adds 0.1, which shows that the flag, not a missing binding, held the others back.
TEST_F(InputTest, AutoRepeatedKeysAreUsedUpWithoutFiring)
{
    fly();
    EXPECT_TRUE(sim.keyPress(key("X", 0, nuvra::KeyEvent::AUTO_REPEAT)));
    EXPECT_TRUE(sim.keyRelease(key("X", 0, nuvra::KeyEvent::AUTO_REPEAT)));
    EXPECT_EQ(control(control::DA), 0);
    EXPECT_EQ(control(control::DR), 0);
    EXPECT_TRUE(sim.keyRelease(key("X")));
    EXPECT_DOUBLE_EQ(control(control::DR), 0.1);
}

TEST_F(InputTest, EscapeLeavesAndSavesTheFlight)
{
    // Selected by name before the flight, so that there is a name for Escape to save.
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("F16"));
    fly();
    // Shift is held to show that Escape leaves with a modifier down too.
    EXPECT_TRUE(sim.keyPress(key("Esc", ShiftBit)));
    EXPECT_EQ(env.userSetting("Volantra/SavedState/Configuration").toString(), "F16");
}

namespace {

struct MouseCase {
    const char* name;
    bool mouseFlying;
    double x, y;
    double aileron, elevator; // expected; the controls start at 0.3
};

// Googletest finds this by argument type and prints the case's name in a failure message rather
// than its raw bytes.
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class MouseFlying : public InputTest, public ::testing::WithParamInterface<MouseCase> {};

} // namespace

// Each control becomes the pointer position times its sensitivity, with the vertical one negated:
// at (-1, 0.5) the aileron is -1 * 0.5 = -0.5 and the elevator -(0.5 * 0.4) = -0.2. A position
// outside the view or not a number is ignored whole, so both controls stay at 0.3.
TEST_P(MouseFlying, SetsAileronAndElevatorWithinTheView)
{
    fly();
    const MouseCase& c = GetParam();
    sim.getModel().controls[control::DA] = sim.getModel().controls[control::DE] = 0.3;
    // The click turns mouse flying on. Without it the move to (0.5, 0.5) must not give 0.25 and
    // -0.2.
    if (c.mouseFlying) sim.mouseButton({1});
    sim.mouseMove({c.x, c.y});
    EXPECT_DOUBLE_EQ(control(control::DA), c.aileron);
    EXPECT_DOUBLE_EQ(control(control::DE), c.elevator);
}

// Sensitivities: aileron 0.5, elevator 0.4.
INSTANTIATE_TEST_SUITE_P(Motions, MouseFlying,
                         ::testing::Values(MouseCase{"LeftEdge", true, -1, 0.5, -0.5, -0.2},
                                           MouseCase{"OutsideTheView", true, 1.2, 0, 0.3, 0.3},
                                           MouseCase{"NotANumber", true, NAN, 0, 0.3, 0.3},
                                           MouseCase{"MouseFlyingOff", false, 0.5, 0.5, 0.3, 0.3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, TheFirstControllerHeardIsTheOnlyOneUntilItIsRemoved)
{
    host.input()->devices[1] = {"Plain Stick", 3, {0, 0, 0}, {true, false, false}, 4};
    host.input()->devices[2] = {"Big Yoke", 4, {0, 0, 0, 0}, {false, false, false, false}, 8};
    fly();
    sim.controllerAxis({1, 0, 0.4});
    EXPECT_EQ(sim.getActiveController(), 1);
    EXPECT_DOUBLE_EQ(control(control::DA), 0.4); // default.ini: A0 -> DA
    VolantraStats* stats = VolantraStats::GetSingleton();
    EXPECT_EQ(stats->joystick.get(), "Plain Stick");
    EXPECT_EQ(stats->joystickXMaxVT.get(), 400);
    ASSERT_EQ(host.input()->outputs.size(), 1u);
    EXPECT_EQ(host.input()->outputs[0].value, 0);

    // The second device is ignored while the first is active, so DA stays at 0.4 instead of going
    // to -0.9.
    sim.controllerAxis({2, 0, -0.9});
    sim.controllerButton({2, 1, true});
    EXPECT_DOUBLE_EQ(control(control::DA), 0.4);
    EXPECT_EQ(sim.getActiveController(), 1);

    // Removal frees the place but adopts nobody; the next device that sends an event takes it.
    sim.controllerRemoved({1});
    EXPECT_EQ(sim.getActiveController(), Volantra::NO_CONTROLLER);
    sim.getModel().d_E_min = 42;
    sim.controllerAxis({2, 1, 0.5});
    EXPECT_EQ(sim.getActiveController(), 2);
    EXPECT_EQ(sim.getModel().d_E_min, 1); // the aircraft was read again for it
    EXPECT_EQ(stats->joystick.get(), "Big Yoke");
    EXPECT_EQ(sim.getAxisBindings().count(3), 1u); // yoke.ini binds a fourth axis
}

TEST_F(InputTest, AControllerWithoutADescriptionIsActiveButLoadsNothing)
{
    fly();
    sim.getModel().d_E_min = 42;
    // Device 5 has no entry in the host's list. It becomes active, yet the marker 42 survives
    // because no file is read again for it.
    sim.controllersChanged({5});
    EXPECT_EQ(sim.getActiveController(), 5);
    EXPECT_EQ(sim.getModel().d_E_min, 42);
}

TEST_F(InputTest, ACentredHatActsAsZero)
{
    host.input()->devices[1] = {"Plain Stick", 3, {0, 0, 0}, {false, false, false}, 4};
    fly();
    // Hat directions are hundredths of a degree: 9000 is 90 degrees, or about 1.5708 radians.
    sim.controllerPov({1, 0, 9000});
    EXPECT_NEAR(sim.pilot().hAngle, 1.5708, 1e-4);
    sim.controllerPov({1, 0, nuvra::ControllerPovEvent::CENTRED});
    EXPECT_EQ(sim.pilot().hAngle, 0);
}

namespace {

// A controller value out of its range: an axis is held to -1 to 1 (a value
// that is no number leaves its binding alone), a hat value that is no
// direction is dropped. The flight goes on.
struct ControllerValueCase {
    const char* name;
    bool hat;
    double value;
    double expected; // DA for an axis (from 0.25), the horizontal view angle for a hat (from 0)
};

void PrintTo(const ControllerValueCase& c, std::ostream* os) { *os << c.name; }

class ControllerValues : public InputTest, public ::testing::WithParamInterface<ControllerValueCase> {};

} // namespace

TEST_P(ControllerValues, StayWithinTheirRange)
{
    const ControllerValueCase& c = GetParam();
    host.input()->devices[1] = {"Plain Stick", 3, {0, 0, 0}, {false, false, false}, 4};
    fly();
    // The start value is not zero, so an axis event that is ignored (0.25 stays) differs from one
    // taken as zero.
    sim.controllerAxis({1, 0, 0.25}); // adopts the controller: DA 0.25
    ASSERT_EQ(control(control::DA), 0.25);
    if (c.hat) {
        sim.controllerPov({1, 0, c.value});
        EXPECT_NEAR(sim.pilot().hAngle, c.expected, 1e-9);
    } else {
        sim.controllerAxis({1, 0, c.value});
        EXPECT_EQ(control(control::DA), c.expected);
    }
    // A second passes on the test clock before the update, so the flight goes on with the value
    // just set and would show a crash caused by it.
    env.now += 1;
    nuvra::Mat4d view;
    sim.update(view);
    EXPECT_EQ(sim.getCrashState(), CrashState::None);
}

// Infinity can be compared and is held to 1, while NaN has no order and is left out. For the hat,
// 35999 is the last direction and gives about 6.28301 radians; 36000 is one too many and leaves
// the angle at 0.
INSTANTIATE_TEST_SUITE_P(Values, ControllerValues,
                         ::testing::Values(ControllerValueCase{"AxisFarBeyondFull", false, 1e308, 1},
                                           ControllerValueCase{"AxisFarBelowFull", false, -1e308, -1},
                                           ControllerValueCase{"AxisInfinite", false, INFINITY, 1},
                                           ControllerValueCase{"AxisNotANumber", false, NAN, 0.25},
                                           ControllerValueCase{"AxisAtFull", false, 1, 1},
                                           ControllerValueCase{"HatFullCircle", true, 36000, 0},
                                           ControllerValueCase{"HatFarOut", true, 1e308, 0},
                                           ControllerValueCase{"HatNotANumber", true, NAN, 0},
                                           ControllerValueCase{"HatBelowCentred", true, -2, 0},
                                           ControllerValueCase{"HatLastDirection", true, 35999,
                                                               35999 * 0.000174533}),
                         [](const auto& info) { return std::string(info.param.name); });

// Press and release are both needed: the brake input goes to 1 with the first and has to return to
// 0 with the second.
TEST_F(InputTest, ControllerButtonsPressAndRelease)
{
    host.input()->devices[1] = {"Plain Stick", 3, {0, 0, 0}, {false, false, false}, 4};
    fly();
    sim.controllerButton({1, 0, true});
    EXPECT_EQ(sim.getModel().brakeInputs[0], 1);
    sim.controllerButton({1, 0, false});
    EXPECT_EQ(sim.getModel().brakeInputs[0], 0);
}
