// The geometry passes on a generated scene of 1,000,000 triangles (1,000
// geometry nodes of 1,000 triangles each, plain triangle lists with
// positions and texture coordinates, under ten plain groups), beside
// meshoptimizer on the same triangles: the strip pass (strips joined and
// indexed) against meshopt_generateVertexRemap with the remaps and then
// meshopt_stripify per geometry; the collapse-geometry merge followed by the
// strip pass against the same meshoptimizer steps on the merged mesh. Each
// reports its time, indices per triangle and the vertex-cache miss ratio of
// its output (meshopt_analyzeVertexCache, cache of 16). Also the spatial
// partition of a group of 1,000, 10,000 and 100,000 children, and beside it
// the bounding-box pass on the same group (one visit per child).
//
// Aims: within 5x of meshoptimizer's time and at most 1.15x its indices
// per triangle; near-linear growth of the spatial partition.
#include <zuopt/zuOpt.h>

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <random>
#include <vector>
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
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

constexpr int kGroups = 10;
constexpr int kGeometriesPerGroup = 100;
constexpr int kQuadsAcross = 25, kQuadsDown = 20; // 1,000 triangles per geometry
constexpr unsigned kCache = 16;

// One corner of the generated meshes, as meshoptimizer reads it.
struct Vertex {
    float x, y, z, u, v;
};

// The triangle-list corners of geometry `n`: a grid of quads on a gently
// curved patch, each quad two triangles, texture coordinates across it.
std::vector<Vertex> patch(int n)
{
    std::vector<Vertex> out;
    out.reserve(size_t(kQuadsAcross * kQuadsDown * 6));
    const float ox = float(n % 40) * 30.0f, oy = float(n / 40) * 30.0f;
    auto at = [&](int i, int j) {
        const float x = ox + float(i), y = oy + float(j);
        return Vertex{x, y, 0.01f * float(i * i + j * j), float(i) / kQuadsAcross, float(j) / kQuadsDown};
    };
    for (int j = 0; j < kQuadsDown; ++j)
        for (int i = 0; i < kQuadsAcross; ++i)
            for (const Vertex& v :
                 {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)})
                out.push_back(v);
    return out;
}

const std::vector<std::vector<Vertex>>& patches()
{
    static const std::vector<std::vector<Vertex>> all = [] {
        std::vector<std::vector<Vertex>> p;
        for (int n = 0; n < kGroups * kGeometriesPerGroup; ++n) p.push_back(patch(n));
        return p;
    }();
    return all;
}

template <class T> zuSmartPointer<T> make() { return zuAdopt(T::_instantiate()); }

zuSmartPointer<zuGeometry> geometryOf(const std::vector<Vertex>& corners)
{
    auto va = make<zuVertexArray>();
    if (!va->configure(zuVertexFormat::make(true, false, false, 1), int(corners.size())))
        throw std::bad_alloc();
    for (int i = 0; i < int(corners.size()); ++i) {
        const Vertex& v = corners[size_t(i)];
        va->setPosition(i, zuVec3f(v.x, v.y, v.z));
        va->setTextureCoord(0, i, zuVec2f(v.u, v.v));
    }
    auto attr = make<zuGeometryAttr>();
    attr->setVertexArray(va);
    attr->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, int(corners.size() / 3));
    auto g = make<zuGeometry>();
    g->setName("patch");
    g->appendAttr(attr);
    return g;
}

zuSmartPointer<zuNode> scene()
{
    auto root = make<zuGroup>();
    for (int k = 0; k < kGroups; ++k) {
        auto group = make<zuGroup>();
        for (int n = 0; n < kGeometriesPerGroup; ++n)
            group->appendChild(geometryOf(patches()[size_t(k * kGeometriesPerGroup + n)]));
        root->appendChild(group);
    }
    return root;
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

zuSmartPointer<zuOptBase> pass(const char* name) { return manager()->getOptInterface()->createOptBase(name); }

// The triangles of a strip (degenerate ones left out), winding kept.
void appendStripTriangles(const std::vector<uint32_t>& strip, std::vector<uint32_t>& list)
{
    for (size_t k = 0; k + 2 < strip.size(); ++k) {
        uint32_t a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (k & 1) std::swap(a, b);
        if (a != b && b != c && a != c) list.insert(list.end(), {a, b, c});
    }
}

// Indices drawn and cache misses, summed over drawables.
struct Output {
    double indices = 0, triangles = 0, misses = 0;
    void add(const std::vector<uint32_t>& drawn, const std::vector<uint32_t>& list, size_t vertices)
    {
        indices += double(drawn.size());
        triangles += double(list.size() / 3);
        if (!list.empty())
            misses += double(meshopt_analyzeVertexCache(list.data(), list.size(), vertices, kCache, 0, 0)
                                 .vertices_transformed);
    }
    void report(benchmark::State& state) const
    {
        state.counters["indices_per_triangle"] = indices / triangles;
        state.counters["cache_misses_per_triangle"] = misses / triangles;
        state.counters["triangles"] = triangles;
    }
};

// What the geometry nodes below `root` draw.
Output measure(zuNode* root)
{
    Output out;
    std::vector<zuNode*> open{root};
    while (!open.empty()) {
        zuNode* n = open.back();
        open.pop_back();
        auto* g = zuGroup::dynamicCast(n);
        if (!g) continue;
        for (int i = 0; i < g->getChildCount(); ++i) open.push_back(g->getChild(i));
        auto* geometry = zuGeometry::dynamicCast(n);
        if (!geometry) continue;
        for (int a = 0; a < geometry->getGeometryAttrCount(); ++a) {
            auto* d = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(a));
            if (!d || !d->getVertexArray()) continue;
            std::vector<uint32_t> drawn;
            for (int k = 0; k < d->getUsedVertexCount(); ++k) drawn.push_back(uint32_t(d->getUsedVertex(k)));
            std::vector<uint32_t> list;
            if (d->getPrimitiveType() == Qel::Gfx::ZU_GFX_DRAW_TRIANGLES) {
                list = drawn;
            } else {
                size_t at = 0;
                for (int s = 0; s < d->getPrimitiveCount(); ++s) {
                    const size_t length = size_t(d->getPrimitiveLengths()->get(s));
                    appendStripTriangles(
                        std::vector<uint32_t>(drawn.begin() + long(at), drawn.begin() + long(at + length)),
                        list);
                    at += length;
                }
            }
            out.add(drawn, list, size_t(d->getVertexCount()));
        }
    }
    return out;
}

// meshoptimizer on one mesh of corners: welded, then one strip.
void meshoptStrip(const std::vector<Vertex>& corners, Output* out)
{
    const size_t n = corners.size();
    std::vector<unsigned int> remap(n), indices(n);
    const size_t unique =
        meshopt_generateVertexRemap(remap.data(), nullptr, n, corners.data(), n, sizeof(Vertex));
    std::vector<Vertex> vertices(unique);
    meshopt_remapVertexBuffer(vertices.data(), corners.data(), n, sizeof(Vertex), remap.data());
    meshopt_remapIndexBuffer(indices.data(), static_cast<const unsigned int*>(nullptr), n, remap.data());
    std::vector<unsigned int> strip(meshopt_stripifyBound(n));
    strip.resize(meshopt_stripify(strip.data(), indices.data(), n, unique, 0u));
    benchmark::DoNotOptimize(strip.data());
    if (out) {
        std::vector<uint32_t> drawn(strip.begin(), strip.end()), list;
        appendStripTriangles(drawn, list);
        out->add(drawn, list, unique);
    }
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Our passes on a fresh scene per iteration: strip alone, or collapse
// geometry first.
void runEngine(benchmark::State& state, bool collapseFirst)
{
    Output out;
    for (auto _ : state) {
        zuSmartPointer<zuNode> root = scene();
        zuSmartPointer<zuOptBase> collapse = pass("zuCollapseGeometry");
        zuSmartPointer<zuOptBase> made = pass("zuStripTriangles");
        auto* strip = zuStripTriangles::dynamicCast(made.get());
        if (!collapse || !strip) {
            state.SkipWithError("the passes are not in the library");
            return;
        }
        strip->setStitch(true);
        strip->setIndex(true);
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        if (collapseFirst) collapse->apply(root);
        const std::clock_t cpuMerged = std::clock();
        strip->apply(root);
        state.SetIterationTime(seconds(start));
        state.counters["collapse_cpu_seconds"] = double(cpuMerged - cpuStart) / CLOCKS_PER_SEC;
        state.counters["strip_cpu_seconds"] = double(std::clock() - cpuMerged) / CLOCKS_PER_SEC;
        out = measure(root);
    }
    out.report(state);
}

void BM_StripPass(benchmark::State& state) { runEngine(state, false); }
void BM_CollapseThenStripPass(benchmark::State& state) { runEngine(state, true); }

void BM_CollapseGeometryMerge(benchmark::State& state)
{
    for (auto _ : state) {
        zuSmartPointer<zuNode> root = scene();
        zuSmartPointer<zuOptBase> collapse = pass("zuCollapseGeometry");
        const auto start = std::chrono::steady_clock::now();
        collapse->apply(root);
        state.SetIterationTime(seconds(start));
        const Output out = measure(root);
        state.counters["triangles"] = out.triangles;
    }
}

void BM_MeshoptPerGeometry(benchmark::State& state)
{
    Output out;
    for (auto _ : state) {
        const auto& all = patches();
        const auto start = std::chrono::steady_clock::now();
        for (const auto& corners : all) meshoptStrip(corners, nullptr);
        state.SetIterationTime(seconds(start));
    }
    for (const auto& corners : patches()) meshoptStrip(corners, &out);
    out.report(state);
}

void BM_MeshoptMerged(benchmark::State& state)
{
    std::vector<Vertex> merged;
    for (const auto& corners : patches()) merged.insert(merged.end(), corners.begin(), corners.end());
    Output out;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        meshoptStrip(merged, nullptr);
        state.SetIterationTime(seconds(start));
    }
    meshoptStrip(merged, &out);
    out.report(state);
}

// A group of `count` one-triangle geometries scattered in a cube.
// A group of `count` one-triangle geometries scattered over a 1000-unit cube.
zuSmartPointer<zuGroup> scatteredGroup(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    auto root = make<zuGroup>();
    for (int i = 0; i < count; ++i) {
        const float x = place(random), y = place(random), z = place(random);
        root->appendChild(
            geometryOf({Vertex{x, y, z, 0, 0}, Vertex{x + 1, y, z, 1, 0}, Vertex{x, y + 1, z + 1, 0, 1}}));
    }
    return root;
}

// Times the named pass on a scattered group of state.range(0) children.
void timePassOnScatteredGroup(benchmark::State& state, const char* passName)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        zuSmartPointer<zuNode> r = scatteredGroup(count);
        zuSmartPointer<zuOptBase> p = pass(passName);
        const auto start = std::chrono::steady_clock::now();
        p->apply(r);
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        state.counters["us_per_child"] = elapsed * 1e6 / count;
    }
}

void BM_SpatialPartition(benchmark::State& state) { timePassOnScatteredGroup(state, "zuSpatialPartition"); }

// The same group under the bounding-box pass, which visits each child once:
// what touching every child costs at each size on this machine, beside the
// partition's growth.
void BM_BoundingBoxesOnTheSameGroup(benchmark::State& state)
{
    timePassOnScatteredGroup(state, "zuCreateBoundingBoxes");
}

// The scattered group's child counts and timing settings for both passes
// on it.
void overScatteredGroupSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(
        benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_StripPass)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshoptPerGeometry)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapseGeometryMerge)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapseThenStripPass)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshoptMerged)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpatialPartition)->Apply(overScatteredGroupSizes);
BENCHMARK(BM_BoundingBoxesOnTheSameGroup)->Apply(overScatteredGroupSizes);
