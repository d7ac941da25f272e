// The animation combiner per frame: 100 combiners on a 50-bone hierarchy
// playing 1, 2 or 3 states (an override and up to two blends over it), each
// bone's track a 30-key sequence of translation and rotation; all in step,
// or staggered in time. Reports the time per bone per update and the
// allocations of a frame once warm.
#include "animation_rig.h"

#include "alloc_counter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace sgtest {
ZU_CLASS(zuTestBoneHierarchy, zuAnimationHierarchy, Qel::Core::ZU_CONCRETE, ZU_FIELD(names).created(),
         ZU_FIELD(parents).created())
} // namespace sgtest

namespace {

using namespace Qel::Sg;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using State = zuAnimationState;

constexpr int kCombiners = 100;
constexpr int kBones = 50;
constexpr int kAnimations = 3;

struct Rig {
    zuSmartPointer<sgtest::zuTestBoneHierarchy> hierarchy;
    std::vector<zuSmartPointer<zuAnimation>> animations;
};

// Bones "bone<i>" in a tree of two-child branches; three animations with a
// sequence track for every bone.
const Rig& rig()
{
    static const Rig r = [] {
        Rig out;
        static const std::vector<std::string> names = animbench::boneNames(kBones);
        out.hierarchy = sgtest::makeHierarchy(animbench::boneTree(names));
        out.animations = animbench::makeAnimations(names, kAnimations);
        return out;
    }();
    return r;
}

// With `staggered` each combiner plays 37 ms behind the one before it, so
// that no two evaluate a sequence at the same time.
void combinerFrames(benchmark::State& state, int states, bool staggered)
{
    const Rig& r = rig();
    std::vector<zuSmartPointer<zuAnimationCombiner>> combiners;
    const float ratios[] = {1.f, 0.5f, 0.3f};
    for (int c = 0; c < kCombiners; ++c) {
        auto m = sgtest::make<zuAnimationCombiner>();
        m->configure(r.hierarchy);
        m->add(r.animations[0], State::kOverride, State::kNone, State::kPlaying);
        for (int s = 1; s < states; ++s) {
            m->addManual(r.animations[size_t(s)], State::kPlaying, 0);
            m->getAnimationStateList()->get(s)->setCurrentBlendRatio(ratios[s]);
        }
        combiners.push_back(m);
    }
    auto traversal = zuAdopt(zuTraversal::_instantiate());
    traversal->setUserTimeState(true);
    int frame = 0;
    constexpr int64_t kStagger = 37000000;
    auto step = [&] {
        const int64_t t = int64_t(animbench::forwardSeconds(frame % animbench::kFrames) * 1e9) + 1;
        traversal->setTimeAsLong(t);
        ++frame;
        for (int c = 0; c < kCombiners; ++c) {
            if (staggered) traversal->setTimeAsLong(t + c * kStagger);
            benchmark::DoNotOptimize(combiners[size_t(c)]->update(traversal, nullptr));
        }
    };
    step();
    step();
    size_t allocations = 0;
    {
        sgtest::AllocationCount count;
        step();
        allocations = count.count();
    }
    const double cpuStart = animbench::threadCpuNanoseconds();
    for (auto _ : state) step();
    const double cpu = animbench::threadCpuNanoseconds() - cpuStart;
    const double updates = double(state.iterations()) * kCombiners;
    state.counters["states"] = states;
    state.counters["ns_per_bone_update"] = cpu / (updates * kBones);
    state.counters["allocs_per_frame"] = double(allocations);
}

const int registered = [] {
    for (bool staggered : {false, true})
        for (int states = 1; states <= 3; ++states)
            benchmark::RegisterBenchmark(
                ("Combiner/100x50bones/" + std::to_string(states) + "states" +
                 (staggered ? "/staggered" : ""))
                    .c_str(),
                [states, staggered](benchmark::State& s) { combinerFrames(s, states, staggered); })
                ->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
