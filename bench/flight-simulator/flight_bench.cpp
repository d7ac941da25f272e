// Stepping the flight model: one explicit Euler step of one aircraft, in
// cruise and rolling on its wheels, and the catch-up of 1000 steps that a
// 10-second stall of the host's frames asks for.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "flight_helpers.h"

// Counts the allocations made while stepping: after the first step there
// should be none.
static std::atomic<long> allocations{0};

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// operator new above takes its memory from malloc, so free is the match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace flight_test;

struct Flight {
    VehicleModel model;
    VehicleState state;
    std::vector<ContactState> contacts;
};

Flight cruise(const char* file)
{
    Flight f;
    loadAircraft(f.model, VOLANTRA_DATA, file);
    f.model.setPositionForCruise(0.8, 0.1, 1500, 0.6, 0, f.state, f.contacts);
    return f;
}

Flight groundRoll(const char* file)
{
    Flight f;
    loadAircraft(f.model, VOLANTRA_DATA, file);
    f.model.controls[control::DG] = 1;
    f.model.setPositionHeading(0.4, 0.1, 2.0, 35, f.state, f.contacts);
    f.model.powerInputs[0] = 0.5;
    return f;
}

void runSteps(benchmark::State& bench, Flight f, int stepsPerIteration)
{
    const Flight start = f;
    step(f.model, f.state, f.contacts, 0.01); // warm-up: working lists sized
    long steps = 0;
    long allocated = 0;
    for (auto _ : bench) {
        const long before = allocations.load(std::memory_order_relaxed);
        for (int i = 0; i < stepsPerIteration; ++i) step(f.model, f.state, f.contacts, 0.01);
        steps += stepsPerIteration;
        benchmark::DoNotOptimize(f.state);
        allocated += allocations.load(std::memory_order_relaxed) - before;
        // Start over now and then so the aircraft stays in the regime measured.
        if (steps % 2000 == 0) {
            bench.PauseTiming();
            f = start;
            bench.ResumeTiming();
        }
    }
    bench.SetItemsProcessed(steps);
    bench.counters["allocations_per_step"] =
        static_cast<double>(allocated) / static_cast<double>(steps ? steps : 1);
    bench.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

void BM_StepCruiseLight(benchmark::State& s) { runSteps(s, cruise("sr22/sr22.ini"), 1); }
void BM_StepCruiseJet(benchmark::State& s) { runSteps(s, cruise("f16/f16.ini"), 1); }
void BM_StepGroundRollJet(benchmark::State& s) { runSteps(s, groundRoll("f16/f16.ini"), 1); }
void BM_CatchUp1000Steps(benchmark::State& s) { runSteps(s, cruise("sr22/sr22.ini"), 1000); }

BENCHMARK(BM_StepCruiseLight);
BENCHMARK(BM_StepCruiseJet);
BENCHMARK(BM_StepGroundRollJet);
BENCHMARK(BM_CatchUp1000Steps)->Unit(benchmark::kMicrosecond);

} // namespace
