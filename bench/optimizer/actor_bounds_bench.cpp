// Actor bounds: 10 actors (each with its own combiner on one 30-bone
// skeleton) meet one animation database of 20 animations of 10 s each,
// sampled every 0.2 s - 10 x 20 x 50 = 10,000 actor updates per run. Every
// bone but the root is keyed (a rotation every 0.5 s, the hips moving too).
// Aim: a run under 1 s.
#include <zuopt/zuOpt.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace Qel::Opt;
using Qel::Core::zuAdopt;
using Qel::Math::zuQuaternionf;
using Qel::Math::zuVec3f;
using namespace Qel::Sg;

constexpr int kActors = 10;
constexpr int kAnimations = 20;
constexpr int kBones = 30;
constexpr int64_t kSecond = 1000000000;
constexpr int kKeys = 21; // every 0.5 s over 10 s

template <class T> zuSmartPointer<T> named(const std::string& name)
{
    zuSmartPointer<T> p = zuAdopt(T::_instantiate());
    p->setName(name.c_str());
    return p;
}

// A tree of bones: bone i hangs below bone (i - 1) / 2, 0.3 above it.
zuSmartPointer<zuSkeleton> makeSkeleton()
{
    zuSmartPointer<zuSkeleton> s = named<zuSkeleton>("Body");
    // Parent -1 marks the root. For the other bones (i - 1) / 2 is less than i, so a parent is
    // appended before its children: bone 5 hangs below bone 2, and bone 29 below 14, 6, 2 and 0.
    s->appendBone("bone0", -1);
    for (int i = 1; i < kBones; ++i) s->appendBone(("bone" + std::to_string(i)).c_str(), (i - 1) / 2);
    s->setBoneTranslationCount(kBones);
    for (int i = 1; i < kBones; ++i) {
        const zuVec3f rest(0.05f * float(i % 3), 0.3f, 0.0f);
        s->setBoneTranslation(i, &rest);
    }
    return s;
}

// Makes one animation with a track for each bone except bone 0. The number `a` shifts the phase of
// the rotations and the sideways path of bone 1, so the animations differ.
zuSmartPointer<zuAnimation> makeAnimation(int a)
{
    zuSmartPointer<zuAnimation> animation = named<zuAnimation>("Anim" + std::to_string(a));
    animation->setDuration(10 * kSecond);
    for (int b = 1; b < kBones; ++b) {
        zuSmartPointer<zuTransformSequence1_5> s = zuAdopt(zuTransformSequence1_5::_instantiate());
        const bool moves = b == 1;
        // Only bone 1 declares a translation channel, matching the `moves` test that guards the
        // translation keys below.
        s->setComponentChannels(zuTransformSequence::QUATERNION_ROTATION |
                                (moves ? zuTransformSequence::TRANSLATION : 0));
        s->setKeyFrameCount(kKeys);
        for (int k = 0; k < kKeys; ++k) {
            // Times are in nanoseconds, and multiplying before halving keeps them exact: key 3 is
            // at 1,500,000,000 and the last, key 20, at 10 s, the duration set below.
            s->setTimeAsLong(k, int64_t(k) * kSecond / 2);
            zuQuaternionf q;
            // The angle stays within 0.3 radians either way. The axis has a y of 1 throughout, so
            // it is never the zero vector.
            q.makeRotationRadians(0.3f * std::sin(float(k + a + b)),
                                  zuVec3f(float(b % 2), 1.0f, float(k % 3)));
            s->setQuaternion(k, &q);
            if (moves) {
                const zuVec3f t(0.1f * float(k), 1.0f + 0.05f * float(k % 2), 0.02f * float(a));
                s->setTranslation(k, &t);
            }
        }
        s->setInterpolationMethod(zuTransformSequence::QUATERNION_ROTATION, zuTransformSequence::SLERP);
        s->setDuration(uint64_t(10 * kSecond));
        // The name is what ties a track to its bone here, so it must be spelled as in
        // makeSkeleton.
        zuSmartPointer<zuAnimationTrack> track = named<zuAnimationTrack>("bone" + std::to_string(b));
        track->setConstantQuaternion(Qel::Math::zuVec4f(0, 0, 0, 1));
        track->setSource(s);
        animation->addTrack(track, moves);
    }
    return animation;
}

struct Characters {
    zuSmartPointer<zuAnimationDatabase> database = named<zuAnimationDatabase>("Crowd");
    zuSmartPointer<zuActorInfo> actors = named<zuActorInfo>("actors");
    Characters()
    {
        Qel::libZUOpt_zezRegister();
        zuSmartPointer<zuSkeleton> skeleton = makeSkeleton();
        database->getSkeletonList()->append(skeleton);
        for (int a = 0; a < kAnimations; ++a) database->getAnimationList()->append(makeAnimation(a));
        // All actors share the skeleton and the database, but each gets its own combiner and so
        // its own animation state.
        for (int i = 0; i < kActors; ++i) {
            zuSmartPointer<zuAnimationCombiner> combiner = named<zuAnimationCombiner>("Mixer");
            combiner->configure(skeleton);
            zuSmartPointer<zuActor> actor = named<zuActor>("actor" + std::to_string(i));
            actor->configure(combiner, database);
            actors->getActorList()->append(actor);
        }
        actors->setAnimationDatabase(database);
    }
};

void BM_ActorBounds(benchmark::State& state)
{
    Characters c;
    for (auto _ : state) {
        // A new pass for each iteration keeps anything one run gathers out of the next. The
        // database is applied before the actors that play its animations.
        zuSmartPointer<zuCreateActorBounds> pass = zuAdopt(zuCreateActorBounds::_instantiate());
        pass->configure(0);
        pass->applyInfo(c.database);
        pass->applyInfo(c.actors);
        benchmark::DoNotOptimize(c.actors->getActorList()->get(0)->getBound());
    }
    // Checked once after the timed loop: a bound that is missing, of another type or empty turns
    // the result into an error, so a run that computed nothing is not reported as a fast one.
    const auto* box = Qel::Math::zuAABox::dynamicCast(c.actors->getActorList()->get(kActors - 1)->getBound());
    if (!box || box->isEmpty()) state.SkipWithError("the last actor has no box");
    // 50 is 10 s divided by the 0.2 s step. It is written by hand and not read from the pass, so
    // it must follow any change of the duration or the step.
    const double updates = double(kActors) * kAnimations * 50;
    state.counters["updates"] = updates;
    // The flags multiply the value by the iterations, divide by the time and invert the result,
    // leaving seconds per bone update. With 300,000 bone updates per run, a run of 0.3 s gives one
    // microsecond.
    state.counters["ns_per_bone_update"] = benchmark::Counter(
        updates * kBones, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Measures the processor time of the whole process, so work done on other threads counts too.
BENCHMARK(BM_ActorBounds)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
