// Key-frame evaluation: 10,000 sequences of 30 keys evaluated in forward
// playback over 1,000 frames and at 1,000 random times, as key-frame
// sequences and as QS sequences. Each reports ns per evaluation and the
// share of evaluations whose search found its segment at the hint (no
// step); the reference (animation_osg.cpp) samples the same keys.
#include "animation_sequences.h"

#include <zusg/zuSg.h>

#include <benchmark/benchmark.h>

namespace {

using namespace Qel::Sg;
using Qel::Core::zuAdopt;

// Both lists hold the same tracks in the same order, so the two kinds of sequence are measured on
// equal keys.
struct Sequences {
    std::vector<zuSmartPointer<zuTransformSequence1_5>> floats;
    std::vector<zuSmartPointer<zuCompressedAnimationSequenceQS>> packed;
};

// Built on the first call and then shared by the four benchmarks, so the cost of building is
// outside their timed loops.
const Sequences& sequences()
{
    static const Sequences all = [] {
        // Registration comes before the first sequence is created.
        Qel::libZUSg_zezRegister();
        Sequences s;
        for (const animbench::Track& track : animbench::makeTracks()) {
            auto seq = animbench::makeSequence(track);
            auto qs = zuAdopt(zuCompressedAnimationSequenceQS::_instantiate());
            // The packed sequence is configured from the key-frame sequence, not from the track,
            // so it takes its keys, duration and play mode from there.
            qs->configure(seq);
            s.floats.push_back(seq);
            s.packed.push_back(qs);
        }
        return s;
    }();
    return all;
}

// Gives kFrames times in nanoseconds, the unit of the sequences; frame 30 of forward playback is
// at about 500,000,000.
std::vector<int64_t> times(bool forward)
{
    std::vector<int64_t> out;
    const std::vector<double> random = animbench::randomSeconds();
    for (int f = 0; f < animbench::kFrames; ++f)
        out.push_back(int64_t((forward ? animbench::forwardSeconds(f) : random[size_t(f)]) * 1e9));
    return out;
}

// One untimed pass: how many evaluations left the hint where it was.
template <class Seq>
double hintHits(const std::vector<zuSmartPointer<Seq>>& all, const std::vector<int64_t>& at)
{
    // Clears what an earlier benchmark left in the shared sequences, so the count does not depend
    // on the order of the runs.
    for (const auto& s : all) s->reset();
    zuQuaternionf q;
    zuVec3f v;
    long hits = 0, total = 0;
    for (int64_t t : at)
        for (const auto& s : all) {
            // The search moves the hint when the time lies in another segment, so an equal value
            // before and after means that no step was taken.
            const int before = s->getSearchHint();
            s->getQuaternionAndTranslation(q, v, t);
            hits += s->getSearchHint() == before;
            ++total;
        }
    // The timed loop then starts from reset sequences and not from where this pass ended.
    for (const auto& s : all) s->reset();
    return double(hits) / double(total);
}

template <class Seq>
void evaluate(benchmark::State& state, const std::vector<zuSmartPointer<Seq>>& all, bool forward)
{
    const std::vector<int64_t> at = times(forward);
    // The hits are counted ahead of the clock, which keeps the extra hint reads out of the time.
    const double hits = hintHits(all, at);
    zuQuaternionf q;
    zuVec3f v;
    float sink = 0;
    const double start = animbench::threadCpuNanoseconds();
    for (auto _ : state) {
        // All sequences are evaluated at one time before the next time is taken, as in a frame
        // where they play together. A sequence therefore meets its own hint again only after all
        // the others have run.
        for (int64_t t : at)
            for (const auto& s : all) {
                s->getQuaternionAndTranslation(q, v, t);
                // Using both results keeps the compiler from dropping the evaluations.
                sink += v.x + q.w;
            }
    }
    benchmark::DoNotOptimize(sink);
    // 1,000 times by 10,000 sequences make 10,000,000 evaluations in one iteration.
    const double evaluations = double(at.size() * all.size());
    const double ns = animbench::threadCpuNanoseconds() - start;
    state.counters["ns_per_eval"] = ns / (evaluations * double(state.iterations()));
    state.counters["hint_hits"] = hits;
}

void BM_KeyFrameSequenceForward(benchmark::State& state) { evaluate(state, sequences().floats, true); }
void BM_KeyFrameSequenceRandom(benchmark::State& state) { evaluate(state, sequences().floats, false); }
void BM_QSSequenceForward(benchmark::State& state) { evaluate(state, sequences().packed, true); }
void BM_QSSequenceRandom(benchmark::State& state) { evaluate(state, sequences().packed, false); }

BENCHMARK(BM_KeyFrameSequenceForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyFrameSequenceRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QSSequenceForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QSSequenceRandom)->Unit(benchmark::kMillisecond);

} // namespace
