// Actors per frame: 100 actors, each with its own combiner on a 60-bone
// skeleton (every bone with a blend matrix) playing 2 states (an override
// and a blend at half weight), each bone's track a 30-key sequence of
// translation and rotation. A frame is the whole actor update: the
// combiner, the skeleton's bone and blend matrices, and the palettes pushed
// and popped. Reports the time per bone and the allocations of a frame once
// warm; also two-bone inverse-kinematics solves per second.
#include "animation_rig.h"

#include "alloc_counter.h"

#include <zusg/zuInverseKinematics.h>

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

constexpr int kActors = 100;
constexpr int kBones = 60;
constexpr int kAnimations = 2;

struct Rig {
    zuSmartPointer<zuSkeleton> skeleton;
    std::vector<zuSmartPointer<zuAnimation>> animations;
};

// Bones "bone<i>" in a tree of two-child branches, each with a blend
// matrix; two animations with a sequence track for every bone.
const Rig& rig()
{
    static const Rig r = [] {
        Rig out;
        static const std::vector<std::string> names = animbench::boneNames(kBones);
        out.skeleton = sgtest::makeSkeleton(animbench::boneTree(names));
        out.skeleton->allocateInverseJointArray(kBones - 1);
        for (int i = 1; i < kBones; ++i) {
            out.skeleton->getBoneInfo(i)->setBlendMatrixIndex(i - 1);
            out.skeleton->getInverseJointMatrix(i - 1)->makeTranslation(-float(i), -1, 0);
        }
        out.animations = animbench::makeAnimations(names, kAnimations);
        return out;
    }();
    return r;
}

void actorFrames(benchmark::State& state)
{
    const Rig& r = rig();
    zuCommonTraversal::zezRegister();
    auto traversal = sgtest::make<zuCommonTraversal>();
    traversal->setVisualContext(nullptr);
    traversal->setUserTimeState(true);
    std::vector<zuSmartPointer<zuActor>> actors;
    for (int i = 0; i < kActors; ++i) {
        auto actor = sgtest::make<zuActor>();
        actor->setSkeletonByReference(r.skeleton);
        zuAnimationCombiner* c = actor->getCombiner();
        c->add(r.animations[0], State::kOverride, State::kNone, State::kPlaying);
        c->addManual(r.animations[1], State::kPlaying, 0);
        c->getAnimationStateList()->get(1)->setCurrentBlendRatio(0.5f);
        actors.push_back(actor);
    }
    auto root = sgtest::make<zuGroup>();
    for (auto& a : actors) root->appendChild(a);
    int frame = 0;
    auto step = [&] {
        traversal->setTime(int64_t(animbench::forwardSeconds(frame % animbench::kFrames) * 1e9) + 1);
        ++frame;
        traversal->reset();
        traversal->apply(root);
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
    state.counters["ns_per_bone"] = cpu / (double(state.iterations()) * kActors * kBones);
    state.counters["allocs_per_frame"] = double(allocations);
}

void twoBoneSolves(benchmark::State& state)
{
    zuQuaternionf qs, qm;
    float x = 0.f;
    for (auto _ : state) {
        x = x > 1.f ? 0.f : x + 0.001f;
        zuInverseKinematicsSolver::twoBoneInverseKinematicSolver(
            {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5f + x, 1.2f, 0.1f}, {0, 0, 1}, 0.f, qs, qm);
        benchmark::DoNotOptimize(qs);
        benchmark::DoNotOptimize(qm);
    }
    state.counters["solves_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

const int registered = [] {
    benchmark::RegisterBenchmark("Actors/100x60bones/2states", actorFrames)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("InverseKinematics/TwoBoneSolve", twoBoneSolves);
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
