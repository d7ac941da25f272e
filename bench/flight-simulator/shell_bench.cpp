// The simulator's frame as the engine calls it: one update at 60 frames
// per second of the F16 in cruise (stepping to the clock, the view matrix
// and the snapshot), and one capped catch-up after a 10-second stall.
#include <benchmark/benchmark.h>

#include <memory>

#include "nuvra/system.h"
#include "nuvra/vorn_recording.h"
#include "volantra/MasterConfig.h"
#include "volantra/Volantra.h"
#include "shell_resources.h"

namespace {

using namespace nuvra::volantra;

constexpr double FRAME = 1.0 / 60;
constexpr double STALL = 10;
// Frames after which the aircraft starts over, so that it stays in cruise.
constexpr int FRAMES_PER_FLIGHT = 3000;

// A simulator flying the F16 in cruise at 1500 m, with its own resource
// folder, user settings and clock.
class CruiseFlight {
public:
    CruiseFlight()
    {
        nuvra::System::setClock([this] { return now; });

        sim = std::make_unique<Volantra>(&engine);
        sim->activate();
        restart();
    }
    ~CruiseFlight()
    {
        sim.reset();
        MasterConfig::DeleteSingleton();
        nuvra::System::setClock({});
    }

    void restart()
    {
        MasterConfig* config = MasterConfig::GetSingleton();
        config->setStartPosition(std::make_unique<PositionForCruise>(0.66, -2.13, 1500, 5.2));
        config->initialStateChanged.set();
        frame(0);
        frame(FRAME); // working lists sized
    }
    bool frame(double seconds)
    {
        now += seconds;
        return sim->update(view);
    }
    long steps() { return sim->getIntegrator()->stepCount; }

    shell_test::SimulatorResources resources; // the sample configuration, whose default aircraft is the F16
    double now = 1000;
    nuvra::vorn::RecordingEngine engine;
    std::unique_ptr<Volantra> sim;
    nuvra::Mat4d view;
};

void BM_FrameAt60HzInCruise(benchmark::State& state)
{
    CruiseFlight flight;
    const long firstStep = flight.steps();
    long frames = 0, drawn = 0, restartSteps = 0;
    for (auto _ : state) {
        drawn += flight.frame(FRAME) ? 1 : 0;
        benchmark::DoNotOptimize(flight.view);
        if (++frames % FRAMES_PER_FLIGHT == 0) {
            state.PauseTiming();
            const long before = flight.steps();
            flight.restart();
            restartSteps += flight.steps() - before;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(frames);
    state.counters["steps_per_frame"] =
        double(flight.steps() - firstStep - restartSteps) / double(frames ? frames : 1);
    state.counters["drawn_share"] = double(drawn) / double(frames ? frames : 1);
    state.counters["crashed"] = flight.sim->getCrashState() == CrashState::None ? 0 : 1;
}
BENCHMARK(BM_FrameAt60HzInCruise)->Unit(benchmark::kMicrosecond);

void BM_CappedCatchUpAfterAStall(benchmark::State& state)
{
    CruiseFlight flight;
    long frames = 0, steps = 0;
    for (auto _ : state) {
        const long before = flight.steps();
        flight.frame(STALL);
        steps += flight.steps() - before;
        if (++frames % 100 == 0) {
            state.PauseTiming();
            flight.restart();
            state.ResumeTiming();
        }
    }
    state.counters["steps_per_catch_up"] = double(steps) / double(frames ? frames : 1);
}
BENCHMARK(BM_CappedCatchUpAfterAStall)->Unit(benchmark::kMicrosecond);

} // namespace
