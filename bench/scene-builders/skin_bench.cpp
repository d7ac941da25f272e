// Skinning steps of the geometry builders: bone grouping of 50,000 skinned
// triangles on 60 bones (bone lists per position and triangle, then bone
// groups of at most 4 or 8 matrices per triangle), and the blend data of a
// skin module over 500,000 positions with 4 influences each. The group
// count of each grouping is reported as a counter.
#include <zuexp/zuExportCommon.h>

#include <benchmark/benchmark.h>

#include <random>
#include <new>

namespace {

using namespace Qel::Exp;
using Qel::Core::zuAdopt;
using Qel::Core::zuIntListList;
using Qel::Core::zuSmartPointer;
using Qel::Math::zuVec3f;

constexpr int kQuadsX = 250;
constexpr int kQuadsY = 100; // 2 x 250 x 100 = 50,000 triangles
constexpr int kBones = 60;
// boneOf starts a band at bone 56 at the latest, so a band of four ends at bone 59 and stays
// inside the skeleton.
constexpr int kInfluences = 4;
constexpr int kBlendPositions = 500000;

// The bone band a column of the grid lies in.
int boneOf(int x, int width) { return x * (kBones - kInfluences + 1) / width; }

// A grid builder whose positions are weighted by 4 neighbouring bones.
struct SkinnedGrid {
    zuSmartPointer<zuImpGeometryBuilder> builder =
        zuAdopt(zuImpGeometryBuilder::_instantiateFromPool(nullptr));
    // The weight of bone b at position p is at b * positions + p. The skin gets its weights from
    // this copy, so they can be written again before each grouping.
    std::vector<float> weights; // bone-major, kBones x positions

    explicit SkinnedGrid(int maxPerTriangle)
    {
        // The grid has one more vertex than quads on each side: 251 x 101 = 25,351 positions.
        const int w = kQuadsX + 1, h = kQuadsY + 1;
        builder->setName("grid");
        builder->setVerticesCount(w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) builder->setVertex(y * w + x, zuVec3f(float(x), float(y), 0.f));
        for (int y = 0; y < kQuadsY; ++y)
            for (int x = 0; x < kQuadsX; ++x) {
                // p is the corner of the quad with the smallest x and y. For x = 2 and y = 1 it is
                // 253, and the quad splits along its diagonal into (253, 254, 505) and (253, 505,
                // 504).
                const int p = y * w + x;
                for (int t = 0; t < 2; ++t) {
                    auto tri = zuAdopt(zuImpTriangle::_instantiateFromPool(nullptr));
                    if (t == 0)
                        tri->setPointIndices(p, p + 1, p + w + 1);
                    else
                        tri->setPointIndices(p, p + w + 1, p + w);
                    tri->setNormalIndices(0, 0, 0);
                    tri->setColorIndices(0, 0, 0);
                    builder->addTriangle(tri);
                }
            }
        // The fixed seed gives both limits the same weights, so their group counts can be
        // compared.
        std::mt19937 random(7);
        // The lower bound keeps the four chosen weights above zero, so a position has exactly four
        // influences. They are not scaled to a sum of 1.
        std::uniform_real_distribution<float> share(0.05f, 1.f);
        weights.assign(size_t(kBones) * size_t(w * h), 0.f);
        // Neighbouring columns lie in the same band or one band apart. Column 4 has band 0 (4 * 57
        // / 251) and column 5 has band 1, so a triangle between them touches bones 0 to 4. Those
        // five bones exceed a limit of 4 matrices but fit in 8.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < kInfluences; ++k)
                    weights[size_t(boneOf(x, w) + k) * size_t(w * h) + size_t(y * w + x)] = share(random);
        auto skin = zuAdopt(zuImpSkin::_instantiateFromPool(nullptr));
        skin->setBoneCount(kBones);
        skin->setVertexCount(w * h);
        // The skin must be attached, with its counts set, before resetWeights, which reaches it
        // through the builder.
        builder->setSkin(skin);
        builder->setMaxMatricesPerTriangle(maxPerTriangle);
        builder->setMaxMatricesPerVertex(kInfluences);
        resetWeights();
    }
    // Writes every weight, zeros included, so a grouping starts from the same input whatever the
    // one before it did to the skin.
    void resetWeights()
    {
        // This count is also the stride of the weights array, so it must stay equal to the w * h
        // that the constructor used.
        const int positions = builder->getVerticesCount();
        for (int b = 0; b < kBones; ++b)
            for (int p = 0; p < positions; ++p)
                builder->getSkin()->setWeight(b, p, weights[size_t(b) * size_t(positions) + size_t(p)]);
    }
};

void BM_BoneGrouping(benchmark::State& state)
{
    SkinnedGrid grid(int(state.range(0)));
    // A borrowed pointer; grid keeps the builder alive for the whole run.
    zuImpGeometryBuilder* b = grid.builder;
    auto group = zuAdopt(zuImpTriangleGroup::_instantiateFromPool(nullptr));
    // The input is a single group with the index of every triangle, which the grouping then has to
    // divide.
    for (int t = 0; t < b->getTriangleCount(); ++t) group->addTriangle(t);
    int groups = 0;
    for (auto _ : state) {
        // Restoring the weights and creating the lists is left out of the time. The lists are new
        // in each iteration, so no results of the last one remain in them.
        state.PauseTiming();
        grid.resetWeights();
        auto vertexBones = zuAdopt(zuIntListList::_instantiateFromPool(nullptr));
        // One inner list per position, and below one per triangle; both outer lists need their
        // full size before the build steps index them.
        if (!vertexBones->setCount(b->getVerticesCount())) throw std::bad_alloc();
        auto triangleBones = zuAdopt(zuIntListList::_instantiateFromPool(nullptr));
        if (!triangleBones->setCount(b->getTriangleCount())) throw std::bad_alloc();
        auto out = zuAdopt(zuImpTriangleGroupList::_instantiateFromPool(nullptr));
        state.ResumeTiming();
        // The order matters: the grouping takes the bone lists that this call builds.
        b->buildMatricesList(vertexBones, triangleBones);
        b->buildBlendingGroups(vertexBones, triangleBones, group, out);
        groups = out->getCount();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["triangles"] = double(b->getTriangleCount());
    state.counters["groups"] = double(groups);
}
// The argument is the matrix limit per triangle that SkinnedGrid hands to the builder.
BENCHMARK(BM_BoneGrouping)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_BlendData(benchmark::State& state)
{
    auto positions = zuAdopt(zuImpGeometryPositions::_instantiateFromPool(nullptr));
    positions->setCount(kBlendPositions);
    auto skin = zuAdopt(zuImpGeometrySkin::_instantiateFromPool(nullptr));
    // The skin is tied to the positions and given its bone count before any weight is set, since a
    // weight is addressed by bone and position. Only the number of positions is set here, no
    // coordinates.
    skin->setGeometryPositions(positions);
    skin->setBoneCount(kBones);
    skin->setMaxMatricesPerVertex(kInfluences);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> share(0.05f, 1.f);
    for (int p = 0; p < kBlendPositions; ++p) {
        // Runs of 1,000 positions share four bones, and the first bone cycles through 0 to 56.
        // Position 56,999 uses bones 56 to 59, and position 57,000 starts again at bone 0.
        const int first = (p / 1000) % (kBones - kInfluences + 1);
        for (int k = 0; k < kInfluences; ++k) skin->setWeight(first + k, p, share(random));
    }
    for (auto _ : state) {
        skin->validateBlendData();
        benchmark::DoNotOptimize(skin->getInfluenceSlotCount());
    }
    state.counters["positions"] = double(kBlendPositions);
    state.counters["slots"] = double(skin->getInfluenceSlotCount());
}
BENCHMARK(BM_BlendData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
