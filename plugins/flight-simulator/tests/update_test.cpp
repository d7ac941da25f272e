/*
 * Exercises the simulator's per-frame update against a clock that the tests move by hand. Each
 * test sets up a flight or a failed start, moves env.now through frame(), and then checks what the
 * update left in the integrator, the model, the pilot inputs, the view matrix and the snapshot.
 * The expected numbers rest on integration steps of 0.01 s that run until the simulated time
 * reaches the clock. The start position or a broken config has to be in place before activate(),
 * and the first update after it only starts the flight.
 */
#include "shell_fixture.h"
#include "volantra/Volantra.h"

#include <cmath>

using namespace shell_test;

namespace {

constexpr double FRAME = 1.0 / 60;

class UpdateTest : public ::testing::Test {
protected:
    // Active and flying the F16 in cruise after the first frame.
    void flyInCruise(double altitude = 1500)
    {
        // Set before activate(), which starts the flight from it.
        MasterConfig::GetSingleton()->setStartPosition(
            std::make_unique<PositionForCruise>(0.8, 0.1, altitude, 0.6));
        sim.activate();
        // A failure here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(sim.isFlying());
        frame();
    }
    bool frame(double seconds = 0)
    {
        // The clock moves before the update, so the update sees the whole interval; with the
        // default of 0 it runs again at the same instant.
        env.now += seconds;
        return sim.update(view);
    }
    StateIntegrator& integrator() { return *sim.getIntegrator(); }
    // Motion stops; the state stays as it is step after step.
    void freeze() { sim.getModel().freezes[freeze::TotalFreeze] = 1; }

    ShellEnvironment env;
    nuvra::vorn::RecordingEngine engine;
    // Declared after env and engine, so it is built once they exist and destroyed before them; it
    // holds the engine's address.
    Volantra sim{&engine};
    nuvra::Mat4d view;
};

} // namespace

TEST_F(UpdateTest, AnInactiveSimulatorLeavesTheViewAlone)
{
    view.m[3][0] = 42;
    EXPECT_FALSE(frame(FRAME));
    EXPECT_EQ(view.m[3][0], 42);
}

TEST_F(UpdateTest, WithoutAnAircraftTheFixedViewIsShownOnce)
{
    env.write("volantra.ini", "dt = 'broken'\n");
    sim.activate();
    EXPECT_FALSE(sim.isFlying());
    ASSERT_EQ(env.prompt.shown.size(), 1);
    EXPECT_TRUE(
        env.prompt.shown[0].contains("Bad or inexistent flight simulator master config file volantra.ini"));

    EXPECT_TRUE(frame(FRAME));
    EXPECT_EQ(view, fixedViewMatrix());
    // Overwrites the matrix so that the next check proves the update wrote it again, even though
    // it returns false.
    view.identity();
    EXPECT_FALSE(frame(FRAME));
    EXPECT_EQ(view, fixedViewMatrix()); // filled, though unchanged
    EXPECT_EQ(env.prompt.shown.size(), 1);
}

TEST_F(UpdateTest, TheFirstFrameStartsTheFlightAtTheClockAndHandsOverTheView)
{
    MasterConfig::GetSingleton()->setStartPosition(std::make_unique<PositionForCruise>(0.8, 0.1, 1500, 0.6));
    sim.activate();
    EXPECT_TRUE(frame());
    EXPECT_EQ(integrator().time, env.now);
    EXPECT_EQ(integrator().stepCount, 0);
    EXPECT_NEAR(sim.getModel().environment.altitude, 1500, 1);
    const Vector3 eye = sim.getModel().eyePosition;
    const double translation = std::hypot(view.m[3][0], view.m[3][1], view.m[3][2]);
    // The view's translation is in planet radii, so multiplying by R gives the eye's distance from
    // the planet's centre in metres.
    EXPECT_NEAR(translation * sim.getModel().environment.R, norm(eye), 1e-6);
    EXPECT_EQ(sim.getSnapshot().view, view);
}

TEST_F(UpdateTest, AFrameOf35MillisecondsTakesFourStepsAndEndsHalfAStepAhead)
{
    flyInCruise();
    // Three steps reach only 0.03 s, short of 0.035, so a fourth runs and ends at 0.04, which is
    // 0.005 ahead.
    frame(0.035);
    EXPECT_EQ(integrator().stepCount, 4);
    EXPECT_NEAR(integrator().time - env.now, 0.005, 1e-9);
    frame(0.01); // 0.005 s still to go: one step
    EXPECT_EQ(integrator().stepCount, 5);
}

TEST_F(UpdateTest, ALongStallIsCaughtUpForAQuarterSecondAndTheRestSkipped)
{
    flyInCruise();
    frame(10);
    // 25 steps of 0.01 s make the quarter second; the integrator's time is then set to the clock,
    // so the next 0.02 s takes just two steps.
    EXPECT_EQ(integrator().stepCount, 25);
    EXPECT_EQ(integrator().time, env.now);
    frame(0.02);
    EXPECT_EQ(integrator().stepCount, 27);
}

TEST_F(UpdateTest, TimeSpentInactiveIsNotCaughtUp)
{
    flyInCruise();
    // Had the 100 s away counted, this rate would have turned the view by 100 radians.
    sim.pilot().hAngleRate = 1;
    sim.deactivate();
    env.now += 100;
    sim.activate();
    frame();
    EXPECT_EQ(integrator().stepCount, 0);
    EXPECT_EQ(integrator().time, env.now);
    EXPECT_EQ(sim.pilot().hAngle, 0); // nor by the rates
}

TEST_F(UpdateTest, ViewAngleRatesStopAtTheVerticalBoundsAndTurnWithoutBound)
{
    flyInCruise();
    sim.pilot().vAngleRate = 1;
    sim.pilot().hAngleRate = 2;
    // The rates apply to the full 2 s, not to the quarter second that stepping is limited to: 2 *
    // 2 gives 4 radians, while 1 * 2 is held at 30 degrees.
    frame(2);
    EXPECT_NEAR(sim.pilot().vAngle, 30 * DEG_TO_RAD, 1e-12);
    EXPECT_NEAR(sim.pilot().hAngle, 4, 1e-12);
    frame(2);
    EXPECT_NEAR(sim.pilot().vAngle, 30 * DEG_TO_RAD, 1e-12);
    EXPECT_NEAR(sim.pilot().hAngle, 8, 1e-12);
    EXPECT_EQ(sim.getModel().verticalViewTarget, sim.pilot().vAngle);
    EXPECT_EQ(sim.getModel().horizontalViewTarget, sim.pilot().hAngle);
}

TEST_F(UpdateTest, PowerAndControlRatesStayWithinTheirBoundsFrameByFrame)
{
    flyInCruise();
    VehicleModel& model = sim.getModel();
    model.propulsion.P_ratio_reverse = 0.3;
    model.powerInputs[0] = 0.5;
    // One rate per power input, so powerRates[0] drives powerInputs[0].
    ASSERT_EQ(sim.pilot().powerRates.size(), model.powerInputs.size());
    sim.pilot().powerRates[0] = -1;
    sim.pilot().aileronRate = 2;
    sim.pilot().elevatorTrimRate = -0.1;
    // Two seconds in all: power would go from 0.5 to -1.5 and is held at minus P_ratio_reverse,
    // the aileron would reach 4 and is held at 1, and the trim gets to -0.2 without meeting a
    // bound.
    for (int i = 0; i < 20; ++i) frame(0.1);
    EXPECT_NEAR(model.powerInputs[0], -0.3, 1e-12);
    EXPECT_NEAR(model.controls[control::DA], 1, 1e-12);
    EXPECT_NEAR(model.controls[control::DE_T], -0.2, 1e-9);
}

TEST_F(UpdateTest, TheEyeIsKeptHalfAMetreAboveTheTerrainUnderTheAircraft)
{
    flyInCruise();
    freeze();
    frame(FRAME);
    VehicleModel& model = sim.getModel();
    const double R = model.environment.R;
    const double eyeAltitude = norm(model.eyePosition) - R;
    double askedLatitude = 0, askedLongitude = 0;
    // The engine is asked in degrees and answers in planet radii, while the model keeps radians
    // and metres.
    engine.terrain = [&](double latitude, double longitude) {
        askedLatitude = latitude;
        askedLongitude = longitude;
        return (eyeAltitude - 0.2) / nuvra::System::sPlanetRadius; // 0.2 m below the eye
    };
    frame(FRAME);
    EXPECT_NEAR(askedLatitude, model.environment.latitude * RAD_TO_DEG, 1e-12);
    EXPECT_NEAR(askedLongitude, model.environment.longitude * RAD_TO_DEG, 1e-12);
    EXPECT_NEAR(model.terrainElevationTarget, eyeAltitude - 0.2, 1e-6);
    const double translation = std::hypot(view.m[3][0], view.m[3][1], view.m[3][2]);
    // Terrain at eyeAltitude - 0.2 plus the 0.5 m clearance puts the eye 0.3 m above where the
    // model has it.
    EXPECT_NEAR(translation * R, R + eyeAltitude + 0.3, 1e-6);

    // Now the eye clears the terrain by 3 m, more than the half metre, so it is not raised.
    engine.terrain = [&](double, double) { return (eyeAltitude - 3) / nuvra::System::sPlanetRadius; };
    frame(FRAME);
    EXPECT_NEAR(std::hypot(view.m[3][0], view.m[3][1], view.m[3][2]) * R, R + eyeAltitude, 1e-6);
}

TEST_F(UpdateTest, AFrameThatChangesNothingVisibleTellsTheEngineNotToDraw)
{
    flyInCruise();
    freeze();
    // Lets the view and snapshot settle on the frozen state, so that the next frame has nothing
    // new to show.
    frame(FRAME);
    EXPECT_FALSE(frame(FRAME));
    sim.getModel().controls[control::DF] = 0.5; // shown by the HUD
    EXPECT_TRUE(frame(FRAME));
    EXPECT_EQ(sim.getSnapshot().readings[ViewSnapshot::FlapsDF], 0.5);
}

TEST_F(UpdateTest, AStepThatThrowsBreaksTheAircraftApartAndTheViewFadesOverASecond)
{
    flyInCruise();
    frame(FRAME);
    integrator().state.attitude = {0, 0, 0, 0}; // the model refuses this state
    frame(FRAME);
    EXPECT_EQ(sim.getCrashState(), CrashState::BrokeApart);
    const long steps = integrator().stepCount;
    EXPECT_EQ(sim.getSnapshot().crashFade, 0);

    EXPECT_TRUE(frame(0.5));
    EXPECT_EQ(integrator().stepCount, steps); // no more steps after a crash
    EXPECT_NEAR(sim.getSnapshot().crashFade, 0.5, 1e-9);
    // 2.5 s after the break-up the fade stays at its upper limit of 1.
    frame(2);
    EXPECT_EQ(sim.getSnapshot().crashFade, 1);
}

TEST_F(UpdateTest, HittingTheGroundEndsTheSteppingAsACrash)
{
    flyInCruise(200);
    VehicleModel& model = sim.getModel();
    model.controls[control::DE] = 1; // full nose-down elevator
    // At most 60 s of flight; frames of 0.1 s stay under the quarter-second limit, so no simulated
    // time is skipped.
    for (int i = 0; i < 600 && sim.getCrashState() == CrashState::None; ++i) frame(0.1);
    EXPECT_EQ(sim.getCrashState(), CrashState::Crashed);
    EXPECT_NE(model.collision.crash, 0);
}
