// The heap use of the benchmark process, counted by the allocation
// functions of hierarchy_bench.cpp: bytes live now and the most live since
// the last reset.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>

namespace hierarchybench {

long long heapLiveBytes();
// Starts a new peak at the bytes live now.
void heapResetPeak();
long long heapPeakBytes();

// One pass per iteration on a graph built (outside the timing) for that
// iteration: time, time per node, the heap peak of the pass above what the
// graph held ("peak_MB") and the graph's own heap ("graph_MB"). `build`
// answers the node count of the graph it made; `run` applies the pass and
// answers whether it did; `drop` releases the graph.
void runOnFreshGraphs(benchmark::State& state, const std::function<long long()>& build,
                      const std::function<bool()>& run, const std::function<void()>& drop);

} // namespace hierarchybench
