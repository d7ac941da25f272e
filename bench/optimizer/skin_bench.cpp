// The skin passes on large generated meshes:
// - blend-weight reduction of a 500,000-vertex skinned mesh with 4 weights
//   per vertex down to 2 (vertices per second; aim at least 5 million);
// - the same mesh with levels of detail under ALL, all 4 weights kept in
//   level 0 and one level per weight dropped (3, 2 and 1 weights): the heap
//   the levels hold afterwards and the time;
// - palette limiting of 100,000 triangles over 60 matrices with limit 16
//   (triangles per second).
#include <zuopt/zuOpt.h>

#include "skinned_character.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

using namespace Qel::Opt;
using namespace skinned;

constexpr int kVertices = 500001; // 166,667 triangles
constexpr int kPaletteTriangles = 100000;
constexpr int kPaletteMatrices = 60;

// Heap bytes in use, mapped blocks included.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Registered {
    Registered() { Qel::libZUOpt_zezRegister(); }
};

zuSmartPointer<zuReduceWeights> reducePass(int createLod, unsigned int keep)
{
    static Registered once;
    zuSmartPointer<zuReduceWeights> pass = zuAdopt(zuReduceWeights::_instantiate());
    pass->setMaxWeightCount(keep);
    pass->setCreateLod(createLod);
    pass->setLodRangeListString("10,20,30,40,50");
    pass->configure(0);
    return pass;
}

// A fresh character around a copy of the mesh (the pass rewrites it).
Character characterWith(const zuVertexArray* mesh)
{
    zuSmartPointer<zuObject> copy = mesh->createCopyRef(Qel::Core::kCopyDeep);
    return makeCharacter(kPaletteMatrices, zuVertexArray::dynamicCast(copy.get()));
}

void BM_ReduceWeights(benchmark::State& state)
{
    zuSmartPointer<zuVertexArray> mesh = makeSkinnedTriangles(kVertices / 3, kPaletteMatrices, 4, 17);
    zuSmartPointer<zuReduceWeights> pass = reducePass(zuReduceWeights::NONE, 2);
    for (auto _ : state) {
        state.PauseTiming();
        Character c = characterWith(mesh);
        zuSmartPointer<zuNode> root(c.root.get());
        state.ResumeTiming();
        pass->apply(root);
        benchmark::DoNotOptimize(c.bodyAttr()->getVertexArray());
        state.PauseTiming();
        c = Character();
        state.ResumeTiming();
    }
    state.counters["vertices/s"] = benchmark::Counter(
        double(state.iterations()) * double(mesh->getVertexCount()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReduceWeights)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReduceWeightsAllLevels(benchmark::State& state)
{
    zuSmartPointer<zuVertexArray> mesh = makeSkinnedTriangles(kVertices / 3, kPaletteMatrices, 4, 17);
    const double meshBytes =
        double(mesh->getVertexCount()) * double(zuVertexFormat::getVertexSize(mesh->getFormat()));
    zuSmartPointer<zuReduceWeights> pass = reducePass(zuReduceWeights::ALL, 4);
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Character c = characterWith(mesh);
        zuSmartPointer<zuNode> root(c.root.get());
        const size_t before = heapInUse();
        state.ResumeTiming();
        pass->apply(root);
        state.PauseTiming();
        held = double(heapInUse()) - double(before);
        c = Character();
        state.ResumeTiming();
    }
    state.counters["levels_MB"] = held / 1e6;
    state.counters["levels_per_mesh"] = held / meshBytes;
    state.counters["vertices/s"] = benchmark::Counter(
        double(state.iterations()) * double(mesh->getVertexCount()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReduceWeightsAllLevels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LimitActorBlendPalettes(benchmark::State& state)
{
    static Registered once;
    zuSmartPointer<zuVertexArray> mesh = makeSkinnedTriangles(kPaletteTriangles, kPaletteMatrices, 4, 5, 6);
    std::vector<int> bones;
    for (int k = 0; k < kPaletteMatrices; ++k) bones.push_back(k);
    zuSmartPointer<zuLimitActorBlendPalettes> pass = zuAdopt(zuLimitActorBlendPalettes::_instantiate());
    pass->setMaxBlendMatrixCount(16);
    int pieces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zuSmartPointer<zuBlendMatrixSelect> select = makeSelect("palette", bones);
        zuSmartPointer<zuObject> copy = mesh->createCopyRef(Qel::Core::kCopyDeep);
        select->appendChild(makeGeometry("body", makeTriangleAttr(zuVertexArray::dynamicCast(copy.get()))));
        zuSmartPointer<zuNode> root(select.get());
        state.ResumeTiming();
        pass->apply(root);
        pieces = select->getChildCount();
        state.PauseTiming();
        root = nullptr;
        select = nullptr;
        state.ResumeTiming();
    }
    state.counters["pieces"] = pieces;
    state.counters["triangles/s"] =
        benchmark::Counter(double(state.iterations()) * kPaletteTriangles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LimitActorBlendPalettes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
