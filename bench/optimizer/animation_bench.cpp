// The animation passes on generated animation databases:
// - list sharing (zuOptimizeActorAnimations) over 1,000 tracks: 10
//   animations of 100 tracks on a 100-bone skeleton, 30 keys each; every
//   track's translation, rotation and time lists are equal to those of
//   one track in ten (so most lists are shared);
// - key-frame removal (zuOptimizeActorKeyframes) over 1,000 tracks of 1,000
//   keys, each key repeated three times (a third of the keys go);
// - compressed-list sharing (zuConvertAnimationsToCompressedSequencesQS)
//   over 1,000 and 4,000 tracks with every list distinct (each list met is
//   searched for through every list met before it: the linear search of
//   `_lists`), with sharing on and off.
// Databases are built before each timed run (not timed).
//
// Aim: each under 1 s.
#include <zuopt/zuOpt.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Qel::Opt;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Math::zuQuaternionf;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationDatabase;
using Qel::Sg::zuAnimationTrack;
using Qel::Sg::zuSkeleton;
using Qel::Sg::zuTransformSequence;
using Qel::Sg::zuTransformSequence1_5;

void registerClasses()
{
    Qel::Sg::zuZezRegisterForZUBFiles();
    Qel::libZUOpt_zezRegister();
}

// A sequence of `keys` keys whose times and values come from `pattern`
// (equal patterns give equal lists, other patterns other compressed
// codes); key k takes the values of key k / repeat.
zuSmartPointer<zuTransformSequence1_5> makeSequence(int keys, int pattern, int repeat)
{
    zuSmartPointer<zuTransformSequence1_5> s = zuAdopt(zuTransformSequence1_5::_instantiate());
    s->setComponentChannels(zuTransformSequence::TRANSLATION | zuTransformSequence::QUATERNION_ROTATION);
    s->setKeyFrameCount(keys);
    const int64_t spacing = 33333333 + int64_t(pattern) * 289262;
    for (int k = 0; k < keys; ++k) {
        const uint32_t v = uint32_t(k / repeat);
        const uint32_t h = v * 2654435761u + uint32_t(pattern) * 40503u + 12345u;
        s->setTimeAsLong(k, int64_t(k) * spacing);
        const zuVec3f t(float(pattern % 7), float((h >> 8) % 1000) * 0.001f, float((h >> 18) % 100) * 0.01f);
        s->setTranslation(k, &t);
        zuQuaternionf q;
        q.makeRotationRadians(float((h >> 4) % 628) * 0.01f, zuVec3f(0, 1, 0));
        s->setQuaternion(k, &q);
    }
    s->setDuration(uint64_t(int64_t(keys) * spacing));
    return s;
}

// `animations` animations of `tracks` tracks each, on a skeleton of one
// bone per track name; track i of animation a takes value pattern
// (a x tracks + i) % patterns.
zuSmartPointer<zuAnimationDatabase> makeDatabase(int animations, int tracks, int keys, int patterns,
                                                 int repeat)
{
    zuSmartPointer<zuAnimationDatabase> db = zuAdopt(zuAnimationDatabase::_instantiate());
    zuSmartPointer<zuSkeleton> skeleton = zuAdopt(zuSkeleton::_instantiate());
    for (int i = 0; i < tracks; ++i) skeleton->appendBone(("bone" + std::to_string(i)).c_str(), i - 1);
    skeleton->setBoneTranslationCount(tracks);
    db->getSkeletonList()->append(skeleton);
    for (int a = 0; a < animations; ++a) {
        zuSmartPointer<zuAnimation> animation = zuAdopt(zuAnimation::_instantiate());
        animation->setName(("animation" + std::to_string(a)).c_str());
        for (int i = 0; i < tracks; ++i) {
            zuSmartPointer<zuAnimationTrack> track = zuAdopt(zuAnimationTrack::_instantiate());
            track->setName(("bone" + std::to_string(i)).c_str());
            track->setSource(makeSequence(keys, (a * tracks + i) % patterns, repeat));
            animation->addTrack(track, true);
        }
        db->getAnimationList()->append(animation);
    }
    return db;
}

// Times `Pass` on fresh databases of 10 animations x 100 tracks of `keys`
// keys (built untimed).
template <class Pass> void runOnDatabases(benchmark::State& state, int keys, int patterns, int repeat)
{
    registerClasses();
    zuSmartPointer<Pass> pass = zuAdopt(Pass::_instantiate());
    for (auto _ : state) {
        state.PauseTiming();
        zuSmartPointer<zuAnimationDatabase> db = makeDatabase(10, 100, keys, patterns, repeat);
        state.ResumeTiming();
        benchmark::DoNotOptimize(pass->applyInfo(db));
        state.PauseTiming();
        db = nullptr;
        state.ResumeTiming();
    }
    state.counters["tracks"] = 1000;
    state.counters["keys"] = keys;
}

// Each list equal to those of nine other tracks.
void BM_ShareLists(benchmark::State& state) { runOnDatabases<zuOptimizeActorAnimations>(state, 30, 100, 1); }
BENCHMARK(BM_ShareLists)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each key repeated three times.
void BM_RemoveKeyFrames(benchmark::State& state)
{
    runOnDatabases<zuOptimizeActorKeyframes>(state, 1000, 1000, 3);
}
BENCHMARK(BM_RemoveKeyFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// Compressed sequences, every list distinct; argument 0: tracks, 1:
// sharing on.
void BM_CompressAndShare(benchmark::State& state)
{
    registerClasses();
    const int tracks = int(state.range(0));
    zuSmartPointer<zuConvertAnimationsToCompressedSequencesQS> pass =
        zuAdopt(zuConvertAnimationsToCompressedSequencesQS::_instantiate());
    pass->setShareLists(state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        zuSmartPointer<zuAnimationDatabase> db = makeDatabase(tracks / 100, 100, 30, tracks, 1);
        // The tracks as the pass meets them through a scene's directory.
        zuSmartPointer<Qel::Sg::zuSceneInfo> info = zuAdopt(Qel::Sg::zuSceneInfo::_instantiate());
        zuSmartPointer<Qel::Sg::zuActor> actor = zuAdopt(Qel::Sg::zuActor::_instantiate());
        actor->setAnimationDatabase(db);
        info->setSceneGraph(actor);
        pass->configure(0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(pass->applyInfo(info));
        state.PauseTiming();
        state.counters["lists"] = double(pass->getLists()->getCount());
        db = nullptr;
        info = nullptr;
        actor = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompressAndShare)
    ->ArgsProduct({{1000, 4000}, {0, 1}})
    ->ArgNames({"tracks", "share"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
