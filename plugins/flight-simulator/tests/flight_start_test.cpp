#include "shell_fixture.h"
#include "volantra/EnvironmentModel.h"
#include "volantra/Volantra.h"

#include <cmath>

using namespace shell_test;

namespace {

constexpr double DEG = DEG_TO_RAD;

class FlightStartTest : public ::testing::Test {
protected:
    // Activates (loading the aircraft); the next frame places it at `start`.
    void activateWithStart(std::unique_ptr<InitialState> start)
    {
        MasterConfig::GetSingleton()->setStartPosition(std::move(start));
        sim.activate();
        ASSERT_TRUE(sim.isFlying());
    }
    void frame()
    {
        nuvra::Mat4d view;
        sim.update(view);
    }
    VehicleModel& model() { return sim.getModel(); }
    VehicleState& state() { return sim.getIntegrator()->state; }

    ShellEnvironment env;
    nuvra::vorn::RecordingEngine engine;
    Volantra sim{&engine};
};

} // namespace

TEST_F(FlightStartTest, AFlightStartsWithTheCurrentConfigurationsAircraft)
{
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("SR22"));
    sim.activate();
    ASSERT_TRUE(sim.isFlying());
    EXPECT_EQ(model().d_E_min, 0.3);
    StateIntegrator* integrator = sim.getIntegrator();
    ASSERT_NE(integrator, nullptr);
    EXPECT_EQ(integrator->dt, 0.01);
    EXPECT_EQ(integrator->model, &model());
    EXPECT_EQ(sim.pilot().powerRates, std::vector<double>(model().powerInputs.size(), 0.0));

    frame(); // the start position: the default airport
    EXPECT_EQ(integrator->contacts.size(), model().collision.patches.size());
    EXPECT_TRUE(env.prompt.shown.isEmpty());
}

TEST_F(FlightStartTest, AStartAfterAnotherConfigurationWasChosenReadsTheNewAircraft)
{
    sim.activate();
    EXPECT_EQ(model().d_E_min, 1);
    ASSERT_TRUE(MasterConfig::GetSingleton()->selectConfiguration("SR22"));
    frame(); // the changed configuration starts a new flight
    EXPECT_EQ(model().d_E_min, 0.3);
    EXPECT_TRUE(sim.isFlying());
}

namespace {

struct BadAircraftCase {
    const char* name;
    const char* fileText; // null: no file
    const char* cause;    // part of the message after the Part's text
};

void PrintTo(const BadAircraftCase& c, std::ostream* os) { *os << c.name; }

class BadAircraftFile : public FlightStartTest, public ::testing::WithParamInterface<BadAircraftCase> {};

} // namespace

TEST_P(BadAircraftFile, ShowsTheAircraftMessageWithItsCauseAndTheFixedView)
{
    QFile::remove(env.folder() + "f16.ini");
    if (GetParam().fileText) env.write("f16.ini", GetParam().fileText);
    sim.activate();
    EXPECT_FALSE(sim.isFlying());
    ASSERT_EQ(env.prompt.shown.size(), 1);
    const QString shown = env.prompt.shown[0];
    EXPECT_TRUE(
        shown.startsWith("Flight Simulator|Bad flight simulator aircraft-specific config file.  Flight "
                         "simulator mode will be disabled.\n\n"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(GetParam().cause)) << shown.toStdString();

    nuvra::Mat4d view;
    sim.update(view);
    EXPECT_EQ(view, fixedViewMatrix());
}

INSTANTIATE_TEST_SUITE_P(Files, BadAircraftFile,
                         ::testing::Values(BadAircraftCase{"Missing", nullptr, "f16.ini"},
                                           BadAircraftCase{"SyntaxError", "b = [ 1 2\n", "f16.ini"},
                                           BadAircraftCase{"MissingKeys", "b = 9.1\n", "c_bar"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlightStartTest, AnAirportStartPutsTheAircraftOnTheGroundWithGearDownAndEnginesIdle)
{
    engine.terrain = [](double, double) { return 120 / nuvra::System::sPlanetRadius; };
    activateWithStart(std::make_unique<PositionHeading>(0.6, -0.3, 1.2));
    model().powerInputs[0] = 0.8;
    frame();
    EXPECT_EQ(model().controls[control::DG], 1);
    EXPECT_EQ(model().powerInputs[0], 0);
    EXPECT_NEAR(model().environment.latitude, 0.6, 1e-6);
    EXPECT_NEAR(model().environment.longitude, -0.3, 1e-6);
    EXPECT_NEAR(model().yaw, 1.2, 1e-6);
    EXPECT_NEAR(model().environment.altitude, 122, 2); // on its wheels on terrain 120 m high
    EXPECT_EQ(sim.getCrashState(), CrashState::None);
}

TEST_F(FlightStartTest, ACruiseStartIsInTheAirAtItsAltitude)
{
    activateWithStart(std::make_unique<PositionForCruise>(0.6, -0.3, 2000, 0.4));
    frame();
    EXPECT_NEAR(model().environment.altitude, 2000, 1);
    EXPECT_NEAR(model().yaw, 0.4, 1e-6);
    EXPECT_GT(model().equivalentAirspeed, 100);
}

TEST_F(FlightStartTest, ARestartPutsTheRatesAndViewAnglesToRestAtTheClock)
{
    activateWithStart(std::make_unique<PositionForCruise>(0.6, -0.3, 2000, 0.4));
    frame();
    PilotInputs& pilot = sim.pilot();
    pilot.vAngle = 0.2;
    pilot.hAngleRate = 1;
    pilot.powerRates[0] = 0.5;
    pilot.elevatorRate = 0.3;
    sim.mouseButton({1});
    env.now += 3;
    MasterConfig::GetSingleton()->initialStateChanged.set();
    frame();
    EXPECT_EQ(pilot.vAngle, 0);
    EXPECT_EQ(pilot.hAngleRate, 0);
    EXPECT_EQ(pilot.powerRates[0], 0);
    EXPECT_EQ(pilot.elevatorRate, 0);
    EXPECT_FALSE(sim.isMouseControlOn());
    EXPECT_EQ(sim.getIntegrator()->time, env.now);
}

namespace {

// A six-degree-of-freedom start `height` metres above a terrain at 0,
// measured on the host's planet, with the given attitude (radians)
// relative to north-east-down.
std::unique_ptr<SixDOF> sixDofStart(double height, double yaw, double pitch)
{
    const Vector3 position =
        scale(unitVectorFromAngles(0.1, 3.141592653589793 / 2 - 0.7), nuvra::System::sPlanetRadius + height);
    const Matrix3 localToBody = quaternionToMatrix(eulerToQuaternion({yaw, pitch, 0}));
    const Matrix3 orientation = mul(localToBody, transpose(localNorthEastDownFrame(position)));
    return std::make_unique<SixDOF>(position, orientation);
}

struct SixDofCase {
    const char* name;
    double height;
    double pitchDegrees;
    bool onGround;
};

void PrintTo(const SixDofCase& c, std::ostream* os) { *os << c.name; }

class SixDofStart : public FlightStartTest, public ::testing::WithParamInterface<SixDofCase> {};

} // namespace

TEST_P(SixDofStart, StartsOnTheGroundWhenItWouldReachItTooSoon)
{
    std::unique_ptr<SixDOF> start = sixDofStart(GetParam().height, 0.5, GetParam().pitchDegrees * DEG);
    const Vector3 position = start->position;
    activateWithStart(std::move(start));
    model().V_approach = 60; // with t_crash_threshold 10 s: 600 m of approach
    frame();
    if (GetParam().onGround) {
        EXPECT_EQ(model().controls[control::DG], 1);
        EXPECT_NEAR(model().environment.latitude, 0.7, 1e-6);
        EXPECT_NEAR(model().yaw, 0.5, 1e-6);
        EXPECT_LT(model().environment.altitude, 5);
    } else {
        EXPECT_EQ(state().position, position);
        EXPECT_NEAR(model().pitch, GetParam().pitchDegrees * DEG, 1e-6);
    }
}

// sin(10°) x 600 m = 104 m: from 100 m the ground is too close, from 120 m not.
INSTANTIATE_TEST_SUITE_P(Heights, SixDofStart,
                         ::testing::Values(SixDofCase{"PitchedDownAt100Metres", 100, -10, true},
                                           SixDofCase{"PitchedDownAt120Metres", 120, -10, false},
                                           SixDofCase{"LevelBelowTheAglLimit", 20, 0, true},
                                           SixDofCase{"LevelAboveTheAglLimit", 40, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlightStartTest, ASixDofStartAboveTheReferenceAltitudeIsMovedDownToIt)
{
    activateWithStart(sixDofStart(20000, 0.5, 0));
    frame();
    EXPECT_NEAR(norm(state().position), model().environment.R + model().environment.ALT_ref, 1e-3);
}

// The host places a view on its planet sphere; the flight model measures
// the start on the same sphere, so the aircraft flies at the height asked
// (its eye a little above the centre of mass).
TEST_F(FlightStartTest, AStartAboveTheHostsPlanetFliesAtTheHeightAsked)
{
    activateWithStart(sixDofStart(1500, 0.5, 0));
    frame();
    EXPECT_NEAR(model().environment.altitude, 1500, 1);
    EXPECT_NEAR(sim.flightStatus().heightAboveGround, 1500, 1);
}

// A start far out (a host's camera far from the globe) comes down to the
// reference altitude like any start above it, the lengths of its position
// computed without overflow.
TEST_F(FlightStartTest, AStartFarOutComesDownToTheReferenceAltitude)
{
    activateWithStart(sixDofStart(1e300, 0.5, 0));
    frame();
    EXPECT_NEAR(norm(state().position), model().environment.R + model().environment.ALT_ref, 1e-3);
    EXPECT_NEAR(model().environment.latitude, 0.7, 1e-6);
    EXPECT_EQ(sim.getCrashState(), CrashState::None);
}

// An environment file on another sphere than the host's (the shipped file
// held 6,371,000 m once) flies on the host's sphere, so that every start is
// at the height asked, and says so once, naming both radii.
TEST_F(FlightStartTest, AnEnvironmentOnAnotherPlanetFliesOnTheHostsWithAWarning)
{
    QFile file(env.folder() + "earth.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_TRUE(text.contains("R = 6378137"));
    env.write("earth.ini", text.replace("R = 6378137", "R = 6371000"));
    activateWithStart(sixDofStart(1500, 0.5, 0));
    frame();
    EXPECT_EQ(model().environment.R, nuvra::System::sPlanetRadius);
    EXPECT_NEAR(model().environment.altitude, 1500, 1);
    EXPECT_TRUE(env.prompt.shown.isEmpty()) << env.prompt.shown.join('\n').toStdString();
    ASSERT_EQ(env.prompt.warned.size(), 1);
    EXPECT_EQ(env.prompt.warned[0].toStdString(),
              "Flight Simulator|The environment file " + (env.folder() + "earth.ini").toStdString() +
                  " gives the planet radius R = 6371000.0 m, which is not the viewer's planet radius, "
                  "6378137.0 m.  The flight simulator uses the viewer's planet radius.");

    ASSERT_TRUE(sim.startFlight()); // the same file again: said once
    EXPECT_EQ(env.prompt.warned.size(), 1);
}

TEST_F(FlightStartTest, AStartAtThePlanetsCentreBreaksTheFlightInsteadOfThrowing)
{
    activateWithStart(std::make_unique<SixDOF>(Vector3{0, 0, 0}, IDENTITY3));
    EXPECT_NO_THROW(frame());
    EXPECT_EQ(sim.getCrashState(), CrashState::BrokeApart);
}
