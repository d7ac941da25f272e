/*
 * Flies the simulator into the ground or breaks it apart in the air, then follows the fade, the
 * question to the user and the chosen way out. Time passes only through frame(), which moves the
 * environment's clock and updates the simulator once. An answer has to be queued before the frame
 * that brings the fade to one second, because the question is asked inside that update. A resumed
 * flight then needs one more frame to be placed at its new cruise start.
 */
#include "shell_fixture.h"
#include "volantra/Volantra.h"

#include <cmath>

using namespace shell_test;

namespace {

constexpr double TERRAIN = 300; // metres, everywhere

class CrashRecoveryTest : public ::testing::Test {
protected:
    CrashRecoveryTest()
    {
        // The engine gives terrain heights in planet radii, so the metres are divided by the
        // radius.
        engine.terrain = [](double, double) { return TERRAIN / nuvra::System::sPlanetRadius; };
    }
    void flyInCruise(double altitude)
    {
        // The start position is set before activation, and the zero-length frame then places the
        // aircraft there without letting any flight time pass.
        MasterConfig::GetSingleton()->setStartPosition(
            std::make_unique<PositionForCruise>(0.8, 0.1, altitude, 0.6));
        sim.activate();
        ASSERT_TRUE(sim.isFlying());
        frame(0);
    }
    void frame(double seconds)
    {
        env.now += seconds;
        nuvra::Mat4d view;
        sim.update(view);
    }
    // Dives into the terrain at full nose-down elevator.
    void crashIntoTheGround()
    {
        flyInCruise(TERRAIN + 200);
        sim.getModel().controls[control::DE] = 1;
        // Stops at the first frame that reports the crash, so the fade is still at its beginning
        // when the test goes on. The 600 frames of 0.1 s limit the dive to 60 s if the ground is
        // never reached.
        for (int i = 0; i < 600 && sim.getCrashState() == CrashState::None; ++i) frame(0.1);
        ASSERT_EQ(sim.getCrashState(), CrashState::Crashed);
    }
    void breakApart(double altitude)
    {
        flyInCruise(altitude);
        // An all-zero quaternion describes no rotation. It is written after flyInCruise(), since
        // placing the aircraft sets the state and would replace it.
        sim.getIntegrator()->state.attitude = {0, 0, 0, 0}; // the model refuses this state
        frame(0.02);
        ASSERT_EQ(sim.getCrashState(), CrashState::BrokeApart);
    }
    VehicleModel& model() { return sim.getModel(); }

    ShellEnvironment env;
    HostModules host;
    nuvra::vorn::RecordingEngine engine;
    // Declared last, so it is destroyed first, while the engine it points to still exists.
    Volantra sim{&engine};
};

} // namespace

TEST_F(CrashRecoveryTest, TheQuestionComesOnceWhenTheFadeHasRunASecond)
{
    crashIntoTheGround();
    frame(0.4);
    EXPECT_NEAR(sim.getCrashFade(), 0.4, 1e-9);
    EXPECT_TRUE(env.prompt.asked.isEmpty());
    EXPECT_EQ(sim.flightStatus().crash, nuvra::FlightStatus::Crash::Crashed);
    // Answers are button indexes in the order of the question's text: 0 resumes the flight, 1
    // exits.
    env.prompt.answers = {0};
    frame(0.6);
    ASSERT_EQ(env.prompt.asked.size(), 1);
    EXPECT_EQ(env.prompt.asked[0],
              "Flight Simulator|Your aircraft has crashed.\n\nYou can resume your flight or exit the flight "
              "simulator. If you choose\nto resume your flight, your aircraft will be placed in-flight above "
              "the site\nof the crash.|Resume flight|Exit flight simulator");
    frame(0.1);
    // Longer than the one-second fade, so a crash state left over from before would bring the
    // question up a second time.
    frame(1.5);
    EXPECT_EQ(env.prompt.asked.size(), 1);
    EXPECT_EQ(sim.getCrashState(), CrashState::None);
}

TEST_F(CrashRecoveryTest, ExitAfterACrashLeavesAndSavesTheCrashMarker)
{
    crashIntoTheGround();
    env.prompt.answers = {1};
    frame(1);
    EXPECT_EQ(env.userSetting("Volantra/SavedState/Configuration").toString(), "CRASH");
    EXPECT_EQ(host.navigation()->calls.last(), "reset"); // left
}

TEST_F(CrashRecoveryTest, ACrashDrivesEachControllerOutputToTheOppositeExtreme)
{
    host.input()->devices[3] = {"Stick", 4, {-0.2, 0.0, 0.7, -1}, {true, true, true, false}, 8};
    flyInCruise(TERRAIN + 200);
    sim.setActiveController(3);
    // Drops what was sent up to here, so the count below covers just the dive and the crash. The
    // dive is written out instead of calling crashIntoTheGround(), because the controller has to
    // become active between the start and the dive.
    host.input()->outputs.clear();
    model().controls[control::DE] = 1;
    for (int i = 0; i < 600 && sim.getCrashState() == CrashState::None; ++i) frame(0.1);
    ASSERT_EQ(sim.getCrashState(), CrashState::Crashed);
    env.prompt.answers = {0};
    frame(1);
    ASSERT_EQ(host.input()->outputs.size(), 3u); // the fourth axis has no output
    // A negative axis goes to 1, and a zero or positive one to -1: -0.2 gives 1, 0.0 gives -1 and
    // 0.7 gives -1.
    const double expected[] = {1, -1, -1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host.input()->outputs[i].controller, 3);
        EXPECT_EQ(host.input()->outputs[i].channel, i);
        EXPECT_EQ(host.input()->outputs[i].value, expected[i]) << "channel " << i;
    }
}

TEST_F(CrashRecoveryTest, ResumingACrashFlies1500MetresAboveTheCrashSiteWithTheSameHeading)
{
    crashIntoTheGround();
    // Read before the question is answered, since the resumed flight overwrites the model's
    // position and yaw.
    const double latitude = model().environment.latitude;
    const double longitude = model().environment.longitude;
    const double heading = model().yaw;
    env.prompt.answers = {0};
    frame(1);
    frame(0.02); // the cruise start
    EXPECT_EQ(sim.getCrashState(), CrashState::None);
    EXPECT_NEAR(model().environment.altitude, TERRAIN + 1500, 1);
    EXPECT_NEAR(model().environment.latitude, latitude, 1e-6);
    EXPECT_NEAR(model().environment.longitude, longitude, 1e-6);
    EXPECT_NEAR(model().yaw, heading, 1e-3);
    EXPECT_EQ(model().controls[control::DG], 0); // cruise: gear up
    const nuvra::FlightStatus status = sim.flightStatus();
    EXPECT_NEAR(status.heightAboveGround, 1500, 1);
    EXPECT_NEAR(status.latitude, latitude * RAD_TO_DEG, 1e-4);
    // The yaw can be negative while the status heading runs from 0 to 360: a yaw of -90 degrees is
    // expected as 270.
    EXPECT_NEAR(status.heading, std::fmod(heading * RAD_TO_DEG + 360, 360), 0.1);
    EXPECT_EQ(status.crash, nuvra::FlightStatus::Crash::None);
}

namespace {

struct BreakApartCase {
    const char* name;
    double altitude;         // of the flight
    double expectedAltitude; // of the cruise start
};

void PrintTo(const BreakApartCase& c, std::ostream* os) { *os << c.name; }

class BreakApartRecovery : public CrashRecoveryTest, public ::testing::WithParamInterface<BreakApartCase> {};

} // namespace

TEST_P(BreakApartRecovery, ResumesAtTheLastAltitudeButNeverLowerThanAfterACrash)
{
    breakApart(GetParam().altitude);
    env.prompt.answers = {0};
    frame(1);
    ASSERT_EQ(env.prompt.asked.size(), 1);
    EXPECT_TRUE(env.prompt.asked[0].contains("Your aircraft broke apart in flight."));
    frame(0.02);
    EXPECT_EQ(sim.getCrashState(), CrashState::None);
    EXPECT_NEAR(model().environment.altitude, GetParam().expectedAltitude, 2);
}

// The floor is 1500 m above the terrain, here 300 + 1500 = 1800 m. A flight at 4000 m is above it
// and keeps its altitude; one at 500 m is raised to 1800 m.
INSTANTIATE_TEST_SUITE_P(Altitudes, BreakApartRecovery,
                         ::testing::Values(BreakApartCase{"HighUpStaysThere", 4000, 4000},
                                           BreakApartCase{"LowIsRaised", TERRAIN + 200, TERRAIN + 1500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecoveryAltitude, CrashesAndBreakApartsTable)
{
    struct Case {
        bool brokeApart;
        double last, terrain, expected;
    };
    // After a crash the last altitude is ignored: 100 + 1500 = 1600, even from 5000. After a
    // break-up the higher of the two counts, and a last altitude that is not a number must also
    // end at 1600. Comparisons with NaN are false, so the way the comparison is written matters.
    const Case cases[] = {
        {false, 5000, 100, 1600}, {true, 5000, 100, 5000}, {true, 900, 100, 1600}, {true, NAN, 100, 1600}};
    for (const Case& c : cases)
        EXPECT_EQ(recoveryAltitude(c.brokeApart, c.last, c.terrain), c.expected)
            << c.brokeApart << " " << c.last;
}
