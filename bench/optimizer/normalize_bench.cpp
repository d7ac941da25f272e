// The normalize-texture-coordinates pass on one large triangle list of
// 1,000, 10,000 and 100,000 triangles (a grid of quads with positions,
// normals and texture coordinates, under a texture bind) where every
// triangle must be cut:
// - "cut once": cells of two repeats on a 1024 texture; each triangle is
//   shifted and cut once into four pieces that fit;
// - "to depth two": cells of half a repeat on a 2048 texture with a
//   subdivision limit of 2; each triangle ends in 16 pieces.
// Reports the time per input triangle; the aim is near-linear growth (the
// same time per triangle at every size). No outside reference is named.
#include <zuopt/zuOpt.h>

#include <zucore/zuImage.h>
#include <zucore/zuTextureAttrs.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <new>

namespace {

using namespace Qel::Opt;
using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuNode;

// Quads per grid row; the grid has triangles / (2 x kRow) rows.
constexpr int kRow = 100;

struct Workload {
    float cell;        // texture repeats per grid cell
    int textureSize;   // width and height of the bound texture
    unsigned maxDepth; // the pass's subdivision limit
};
constexpr Workload kCutOnce{2.f, 1024, 4};
constexpr Workload kToDepthTwo{0.5f, 2048, 2};

template <class T> zuSmartPointer<T> make() { return zuAdopt(T::_instantiate()); }

// A texture bind above one geometry holding the grid as a triangle list.
zuSmartPointer<zuNode> makeScene(int triangles, const Workload& w)
{
    const int rows = std::max(1, triangles / (2 * kRow));
    auto va = make<zuVertexArray>();
    if (!va->configure(zuVertexFormat::make(true, true, false, 1), rows * kRow * 6)) throw std::bad_alloc();
    int i = 0;
    auto corner = [&](int x, int y) {
        va->setPosition(i, zuVec3f(float(x), float(y), 0));
        va->setNormal(i, zuVec3f(0, 0, 1));
        va->setTextureCoord(0, i++, zuVec2f(float(x) * w.cell, float(y) * w.cell));
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < kRow; ++x) {
            corner(x, y), corner(x + 1, y), corner(x, y + 1);
            corner(x, y + 1), corner(x + 1, y), corner(x + 1, y + 1);
        }
    va->finish();
    auto attr = make<zuGeometryAttr>();
    attr->setVertexArray(va);
    attr->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, rows * kRow * 2);
    auto geometry = make<zuGeometry>();
    geometry->setName("grid");
    geometry->appendAttr(attr);

    auto image = make<Qel::Gfx::zuImage>();
    image->allocateImageMemory(w.textureSize, w.textureSize, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8);
    image->setFileName("grid.png");
    auto texture = make<Qel::Attrs::zuTextureAttr>();
    texture->setImage(image);
    auto bind = make<Qel::Attrs::zuTextureBindAttr>();
    bind->setTexture(texture);
    auto root = make<zuAttrSet>();
    root->appendAttr(bind);
    root->appendChild(geometry);
    return root;
}

int triangleCount(zuNode* root)
{
    auto* geometry = zuGeometry::dynamicCast(zuAttrSet::dynamicCast(root)->getChild(0));
    return zuGeometryAttr::dynamicCast(geometry->getAttr(0))->getVertexCount() / 3;
}

zuSmartPointer<zuDefaultManager> manager()
{
    static zuSmartPointer<zuDefaultManager> m = [] {
        Qel::libZUOpt_zezRegister();
        auto made = make<zuDefaultManager>();
        made->getOptInterface()->updateOptList();
        return made;
    }();
    return m;
}

// The pass's console lines go to /dev/null while it runs.
bool applyQuietly(zuOptBase* pass, zuSmartPointer<zuNode>& root)
{
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    if (FILE* sink = std::fopen("/dev/null", "w")) {
        dup2(fileno(sink), STDOUT_FILENO);
        std::fclose(sink);
    }
    const bool ok = pass->apply(root);
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    return ok;
}

void runNormalize(benchmark::State& state, const Workload& w)
{
    const int triangles = int(state.range(0));
    zuSmartPointer<zuOptBase> made = manager()->getOptInterface()->createOptBase("zuNormalizeTextureCoord");
    auto* pass = zuNormalizeTextureCoord::dynamicCast(made.get());
    if (!pass) {
        state.SkipWithError("zuNormalizeTextureCoord not registered");
        return;
    }
    pass->setMaxSubdivision(w.maxDepth);
    int after = 0;
    for (auto _ : state) {
        zuSmartPointer<zuNode> root = makeScene(triangles, w);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(applyQuietly(pass, root));
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        state.counters["ns_per_triangle"] = elapsed * 1e9 / triangles;
        after = triangleCount(root.get());
    }
    state.counters["triangles_after"] = after;
}

void BM_NormalizeCutOnce(benchmark::State& state) { runNormalize(state, kCutOnce); }
void BM_NormalizeToDepthTwo(benchmark::State& state) { runNormalize(state, kToDepthTwo); }

} // namespace

BENCHMARK(BM_NormalizeCutOnce)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeToDepthTwo)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
