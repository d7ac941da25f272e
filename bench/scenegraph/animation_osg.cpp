// The reference of the animation benchmark: osgAnimation's linear (vec3)
// and spherical linear (quaternion) samplers over the same keys, sampled at
// the same times.
#include "animation_keys.h"

#include <benchmark/benchmark.h>

#include <osgAnimation/Sampler>

namespace {

// Copies of this struct share the two samplers through their reference counts.
struct OsgTrack {
    osg::ref_ptr<osgAnimation::Vec3LinearSampler> translation;
    osg::ref_ptr<osgAnimation::QuatSphericalLinearSampler> rotation;
};

// makeTracks uses a fixed seed, so these are the same keys that the engine's sequences get. They
// are converted once and kept for both benchmarks.
const std::vector<OsgTrack>& osgTracks()
{
    static const std::vector<OsgTrack> all = [] {
        std::vector<OsgTrack> out;
        for (const animbench::Track& track : animbench::makeTracks()) {
            OsgTrack o{new osgAnimation::Vec3LinearSampler, new osgAnimation::QuatSphericalLinearSampler};
            // A new sampler has no key container; this call creates it. Both containers get a key
            // at each key time, 30 per track.
            auto* t = o.translation->getOrCreateKeyframeContainer();
            auto* r = o.rotation->getOrCreateKeyframeContainer();
            for (const animbench::Key& k : track.keys) {
                t->push_back(osgAnimation::Vec3Keyframe(k.seconds, osg::Vec3(k.t[0], k.t[1], k.t[2])));
                // The key stores its rotation as x, y, z, w, which is the argument order of
                // osg::Quat.
                r->push_back(
                    osgAnimation::QuatKeyframe(k.seconds, osg::Quat(k.q[0], k.q[1], k.q[2], k.q[3])));
            }
            out.push_back(o);
        }
        return out;
    }();
    return all;
}

void sample(benchmark::State& state, bool forward)
{
    const std::vector<OsgTrack>& all = osgTracks();
    // Forward playback overwrites all kFrames random entries. The times stay in seconds, the unit
    // of the key frames added above.
    std::vector<double> at = animbench::randomSeconds();
    if (forward)
        for (int f = 0; f < animbench::kFrames; ++f) at[size_t(f)] = animbench::forwardSeconds(f);
    osg::Vec3 v;
    osg::Quat q;
    double sink = 0;
    const double start = animbench::threadCpuNanoseconds();
    for (auto _ : state) {
        // The loops are nested as in the engine's benchmark, time outside and tracks inside, so
        // both sides go through memory in a comparable order.
        for (double t : at)
            for (const OsgTrack& track : all) {
                track.translation->getValueAt(t, v);
                track.rotation->getValueAt(t, q);
                // The sum takes one component of each result, so neither sampler call can be
                // optimized away.
                sink += v.x() + q.w();
            }
    }
    benchmark::DoNotOptimize(sink);
    // Dividing by times, tracks and iterations gives the cost of one translation and one rotation
    // sample together.
    const double evaluations = double(at.size() * all.size());
    const double ns = animbench::threadCpuNanoseconds() - start;
    state.counters["ns_per_eval"] = ns / (evaluations * double(state.iterations()));
}

void BM_OsgAnimationForward(benchmark::State& state) { sample(state, true); }
void BM_OsgAnimationRandom(benchmark::State& state) { sample(state, false); }

BENCHMARK(BM_OsgAnimationForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsgAnimationRandom)->Unit(benchmark::kMillisecond);

} // namespace
