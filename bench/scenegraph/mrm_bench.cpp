// Progressive meshes and morphing: generate (which builds every level) on
// 10,000- and 60,000-triangle grids and a 20,000-triangle sphere with
// optimal and substitution placement; meshoptimizer's meshopt_simplify to
// the same coarsest triangle count on the same mesh as the reference;
// resolution sweeps 0 -> 1 -> 0 in 100 steps with the indices rewritten
// per call; and morph rebuilds of 10,000 vertices x 20 targets with 3 or
// all weights changing.
#include <zusg/zuSg.h>

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include "procedural_meshes.h"

#include <cstring>
#include <random>
#include <vector>

using namespace Qel::Sg;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec3f;

namespace {

using meshes::Mesh;

// The measured meshes, by benchmark argument.
const Mesh& meshNumber(int64_t which)
{
    // The first call builds all three meshes whatever its argument, and later calls return
    // references to the same objects, which stay valid until the program ends. Callers fetch their
    // mesh before the timing loop, so this cost stays out of the results. Any number other than 0
    // or 1 selects the sphere.
    static const Mesh grid10k = meshes::grid(100, 50);
    static const Mesh grid60k = meshes::grid(300, 100);
    static const Mesh sphere20k = meshes::sphere(100, 101);
    return which == 0 ? grid10k : which == 1 ? grid60k : sphere20k;
}
// Uses the same number-to-mesh mapping as meshNumber, so the two must change together or a result
// would carry the wrong label.
const char* meshName(int64_t which) { return which == 0 ? "grid10k" : which == 1 ? "grid60k" : "sphere20k"; }

// Builds a fresh, not yet generated core from copies of the mesh data, so the shared static mesh
// stays untouched and can feed any number of cores.
zuSmartPointer<zuMultiResolutionMeshCore> coreOf(const Mesh& m, int policy)
{
    auto core = zuAdopt(zuMultiResolutionMeshCore::_instantiate());
    zuSmartPointer<zuVertexArray> va =
        zuAdopt(zuVertexArray::create(zuVertexFormat::kPosition, int(m.positions.size())));
    // Copies the positions as one block, which relies on the position component being tightly
    // packed zuVec3f values in an array created with exactly positions.size() vertices.
    std::memcpy(va->openComponent(zuVertexArray::kPositionComponent, zuVertexArray::kWrite),
                m.positions.data(), m.positions.size() * sizeof(zuVec3f));
    zuSmartPointer<zuIndexArray> ia = zuAdopt(zuIndexArray::create(int(m.corners.size())));
    // The core gets 16-bit indices, and the cast drops higher bits: corner 65,536 would become 0.
    // A mesh added to meshNumber must therefore stay within 65,536 vertices.
    for (size_t i = 0; i < m.corners.size(); ++i) ia->getData16()[i] = uint16_t(m.corners[i]);
    core->setVertexArray(va);
    core->setIndexArray(ia);
    core->setPlacementPolicy(policy);
    return core;
}

// Times generate alone. Building the core and releasing it both happen with the clock paused, and
// each iteration gets a new core so that it starts from the full mesh rather than from levels
// already built.
void BM_Generate(benchmark::State& state)
{
    const Mesh& m = meshNumber(state.range(0));
    const int policy = int(state.range(1));
    uint32_t coarsest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto core = coreOf(m, policy);
        state.ResumeTiming();
        if (core->generate() != Qel::Core::kSuccess) state.SkipWithError("generate failed");
        // Kept outside the loop's scope because the core is gone by the time the counters are
        // written. The value reported is that of the last iteration.
        coarsest = core->getMinimumPolygonCount();
        state.PauseTiming();
        // Released by hand while the clock is stopped. Left to the end of the scope, freeing the
        // levels would run with the timer on.
        core.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(meshName(state.range(0))) +
                   (policy == zuMultiResolutionMeshCore::PLACEMENT_OPTIMAL ? " optimal" : " substitution"));
    state.counters["triangles"] = double(m.triangles());
    state.counters["coarsest"] = double(coarsest);
    // The rate flag multiplies the triangle count by the iterations and divides by the time, and
    // the invert flag turns that into time per triangle. At 5 ms an iteration, 10,000 triangles
    // give 5e-7 seconds, which is 500 ns.
    state.counters["ns_per_triangle"] = benchmark::Counter(
        double(m.triangles()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The product of both lists gives six runs, three meshes with two placement policies. The order of
// the arguments matters, since range(0) is read as the mesh and range(1) as the policy.
BENCHMARK(BM_Generate)
    ->ArgsProduct({{0, 1, 2},
                   {zuMultiResolutionMeshCore::PLACEMENT_OPTIMAL,
                    zuMultiResolutionMeshCore::PLACEMENT_SUBSTITUTION}})
    ->Unit(benchmark::kMillisecond);

// The reference: one simplification to the coarsest count that generate
// reaches on the same mesh (any error allowed).
void BM_MeshoptSimplify(benchmark::State& state)
{
    const Mesh& m = meshNumber(state.range(0));
    auto core = coreOf(m, zuMultiResolutionMeshCore::PLACEMENT_OPTIMAL);
    core->generate();
    // meshoptimizer counts indices, not triangles, hence the factor 3: a coarsest level of 200
    // triangles becomes a target of 600. The core has to be generated first, because the count
    // comes from its finished levels.
    const size_t target = 3 * size_t(core->getMinimumPolygonCount());
    // Sized for the full input rather than for the target, as meshopt_simplify requires of its
    // destination.
    std::vector<unsigned> out(m.corners.size());
    size_t reached = 0;
    for (auto _ : state) {
        // Reads the mesh and writes to a separate buffer, so each iteration simplifies the same
        // full input without a reset. Positions are passed as the first float plus a stride of one
        // zuVec3f. The huge error limit leaves the target count as the intended stopping point.
        reached = meshopt_simplify(out.data(), m.corners.data(), m.corners.size(), &m.positions[0].x,
                                   m.positions.size(), sizeof(zuVec3f), target, 1e9f, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(meshName(state.range(0)));
    state.counters["triangles"] = double(m.triangles());
    state.counters["target"] = double(target / 3);
    // Reported beside the target because the simplifier can stop at a different count, and the two
    // times compare well when these counters are close.
    state.counters["reached"] = double(reached / 3);
    state.counters["ns_per_triangle"] = benchmark::Counter(
        double(m.triangles()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeshoptSimplify)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// 0 -> 1 -> 0 in 100 steps each way on one instance.
void BM_ResolutionSweep(benchmark::State& state)
{
    const Mesh& m = meshNumber(state.range(0));
    auto core = coreOf(m, zuMultiResolutionMeshCore::PLACEMENT_OPTIMAL);
    core->generate();
    auto instance = zuAdopt(zuMultiResolutionMeshInstance::_instantiate());
    instance->setMultiResolutionMeshCore(core);
    constexpr int kSteps = 100;
    double written = 0, calls = 0;
    for (auto _ : state) {
        // One iteration makes 201 calls, as both ends are included. Step 50 gives k = 50 and
        // resolution 0.5, step 100 gives the peak of 1, and step 150 comes back to 0.5. The last
        // step is 0, where the next iteration starts again.
        for (int i = 0; i <= 2 * kSteps; ++i) {
            const int k = i <= kSteps ? i : 2 * kSteps - i;
            instance->setTargetResolution(float(k) / kSteps);
            // Read after each set and summed, so that the counter below is an average over every
            // call, including those that leave the resolution as it was.
            written += instance->getRewrittenIndexCount();
            calls += 1;
        }
    }
    state.SetLabel(meshName(state.range(0)));
    state.counters["indices_per_call"] = written / calls;
    // A plain rate, since calls already holds the total over all iterations. The
    // iteration-invariant flag would multiply by the iterations a second time.
    state.counters["calls"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResolutionSweep)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// 10,000 vertices, 20 targets each moving 2,000 random vertices; per
// iteration `changing` weights take a new value.
void BM_MorphRebuild(benchmark::State& state)
{
    constexpr int kVertices = 10000, kTargets = 20, kMoved = 2000;
    const int changing = int(state.range(0));
    // The fixed seed gives the same moved vertices on every run, which keeps results comparable.
    std::mt19937 random(3);
    auto base = zuAdopt(zuMorphBase::_instantiate());
    base->setVertexArray(
        zuAdopt(zuVertexArray::create(zuVertexFormat::kPosition | zuVertexFormat::kNormal, kVertices)));
    base->setMaxCoefficients(kTargets);
    for (int k = 0; k < kTargets; ++k) {
        auto numbers = zuAdopt(Qel::Core::zuIntList::_instantiate());
        auto vectors = zuAdopt(Qel::Math::zuVec3fList::_instantiate());
        for (int i = 0; i < kMoved; ++i) {
            // Drawn with replacement, so a target can list a vertex more than once and may touch
            // fewer than 2,000 distinct vertices.
            numbers->append(int(random() % kVertices));
            vectors->append(zuVec3f(0.01f * float(i % 7), 0.02f, 0.0f));
        }
        // Positions and normals share one pair of lists. Entry i of the vectors belongs to entry i
        // of the numbers, so both must keep the same length and order.
        base->setPositionDisplacementVec(k, vectors);
        base->setPositionIndexArray(k, numbers);
        base->setNormalDisplacementVec(k, vectors);
        base->setNormalIndexArray(k, numbers);
    }
    auto morph = zuAdopt(zuMorphInstance::_instantiate());
    morph->setBase(base);
    for (int k = 0; k < kTargets; ++k) morph->setCoefficient(k, 0.1f);
    // Does the first build, with all 20 weights at 0.1, outside the timing, so the loop measures
    // rebuilds after a change.
    morph->rebuildVA();
    float w = 0.2f;
    for (auto _ : state) {
        // Steps the weight by 0.1 and returns to 0.2 once it has passed 0.8. Two iterations in a
        // row therefore never set the same value, and each rebuild has changed weights to deal
        // with.
        w = w > 0.8f ? 0.2f : w + 0.1f;
        for (int k = 0; k < changing; ++k) morph->setCoefficient(k, w);
        morph->rebuildVA();
    }
    state.SetLabel(changing == kTargets ? "all weights change" : "3 weights change");
}
// The argument is the number of weights that change, and must not exceed the 20 targets. The label
// in the body knows these two cases, so a further one needs its own text.
BENCHMARK(BM_MorphRebuild)->Arg(3)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace
