// Geometry tools of the vertex-array helper on large meshes: stripping a
// 1,000,000-triangle grid and a 100,000-triangle sphere (time, strip
// indices per triangle, vertex-cache misses per triangle at FIFO caches of
// 16 and 32 entries), one strip call a process on ordered and shuffled
// meshes (bench/strip-anchors.sh runs them in alternating pairs), welding 1,000,000 vertices, splitting the
// 1,000,000-triangle list and extracting the edges of 50,000 triangles.
// meshoptimizer runs beside them as the reference: its vertex-cache
// optimisation followed by its stripifier, and its vertex remap.
#include <zusg/zuSg.h>

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include "procedural_meshes.h"
#include "strip_output_hash.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Qel::Sg;
using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec3f;

namespace {

constexpr unsigned kSmallCache = 16;
constexpr unsigned kLargeCache = 32;

using meshes::grid;
using meshes::Mesh;
using meshes::sphere;

const Mesh& grid1M()
{
    static const Mesh m = grid(1000, 500);
    return m;
}
const Mesh& sphere100k()
{
    static const Mesh m = sphere(250, 201);
    return m;
}

zuSmartPointer<zuGeometryAttr> indexedList(const Mesh& m)
{
    zuSmartPointer<zuGeometryAttr> g = zuAdopt(zuGeometryAttr::_instantiate());
    g->configureVertexArray(zuVertexFormat::kPosition, int(m.positions.size()));
    for (int i = 0; i < int(m.positions.size()); ++i)
        g->getVertexArray()->setPosition(i, m.positions[size_t(i)]);
    g->configureIndexArray(int(m.corners.size()), zuIndexArray::k32Bit);
    std::memcpy(g->getIndexArray()->getData32(), m.corners.data(), m.corners.size() * sizeof(uint32_t));
    g->setPrimitive(3, int(m.triangles()));
    return g;
}

std::vector<uint32_t> indicesOf(const zuGeometryAttr* g)
{
    std::vector<uint32_t> out;
    const zuIndexArray* ia = g->getIndexArray();
    for (int i = 0; i < ia->getCount(); ++i) out.push_back(ia->get(i));
    return out;
}

// Misses of a first-in first-out vertex cache of `size` entries over an
// index stream (a triangle list, or strips one after another): a ring of
// the cached vertices, the oldest replaced on a miss.
int64_t fifoMisses(const std::vector<uint32_t>& stream, size_t vertexCount, unsigned size)
{
    std::vector<int> slotOf(vertexCount, -1);
    std::vector<int64_t> ring(size, -1);
    size_t next = 0;
    int64_t misses = 0;
    for (uint32_t v : stream) {
        if (slotOf[v] >= 0) continue;
        if (ring[next] >= 0) slotOf[size_t(ring[next])] = -1;
        ring[next] = v;
        slotOf[v] = int(next);
        next = (next + 1) % size;
        ++misses;
    }
    return misses;
}

double acmr(const std::vector<uint32_t>& stream, const Mesh& m, unsigned size)
{
    return double(fifoMisses(stream, m.positions.size(), size)) / double(m.triangles());
}

// Our cache simulation against meshoptimizer's analyser on the same
// triangle lists: the misses must agree.
void checkCacheSimulation(benchmark::State& state, const std::vector<uint32_t>& list, const Mesh& m)
{
    for (unsigned size : {kSmallCache, kLargeCache}) {
        const meshopt_VertexCacheStatistics s =
            meshopt_analyzeVertexCache(list.data(), list.size(), m.positions.size(), size, 0, 0);
        if (int64_t(s.vertices_transformed) != fifoMisses(list, m.positions.size(), size))
            state.SkipWithError("the cache simulation disagrees with meshopt_analyzeVertexCache");
    }
}

void stripOurs(benchmark::State& state, const Mesh& m)
{
    Qel::libZUSg_zezRegister();
    zuSmartPointer<zuGeometryAttr> source = indexedList(m);
    zuSmartPointer<zuVertexArrayHelper> helper = zuAdopt(zuVertexArrayHelper::_instantiate());
    zuSmartPointer<zuGeometryAttr> strips;
    for (auto _ : state) {
        strips = nullptr;
        helper->strip(source, strips);
        benchmark::DoNotOptimize(strips.get());
    }
    const std::vector<uint32_t> stream = indicesOf(strips);
    const int count = strips->getPrimitiveCount();
    checkCacheSimulation(state, m.corners, m);
    state.counters["strips"] = count;
    state.counters["indices_per_triangle"] = double(stream.size()) / double(m.triangles());
    // Joined into one strip by two repeated vertices a join.
    state.counters["joined_indices_per_triangle"] =
        double(stream.size() + 2 * size_t(std::max(0, count - 1))) / double(m.triangles());
    state.counters["acmr16"] = acmr(stream, m, kSmallCache);
    state.counters["acmr32"] = acmr(stream, m, kLargeCache);
    state.counters["source_list_acmr16"] = acmr(m.corners, m, kSmallCache);
    state.counters["source_list_acmr32"] = acmr(m.corners, m, kLargeCache);
    state.counters["output_hash"] = double(stripOutputHash(strips));
}

// meshoptimizer: vertex-cache order, then strips joined by degenerate
// triangles (restart index 0).
void stripMeshopt(benchmark::State& state, const Mesh& m)
{
    std::vector<uint32_t> ordered(m.corners.size()), strip(meshopt_stripifyBound(m.corners.size()));
    size_t length = 0;
    for (auto _ : state) {
        meshopt_optimizeVertexCache(ordered.data(), m.corners.data(), m.corners.size(), m.positions.size());
        length = meshopt_stripify(strip.data(), ordered.data(), ordered.size(), m.positions.size(), 0u);
        benchmark::DoNotOptimize(strip.data());
    }
    strip.resize(length);
    checkCacheSimulation(state, ordered, m);
    state.counters["indices_per_triangle"] = double(length) / double(m.triangles());
    state.counters["acmr16"] = acmr(strip, m, kSmallCache);
    state.counters["acmr32"] = acmr(strip, m, kLargeCache);
    state.counters["optimized_list_acmr16"] = acmr(ordered, m, kSmallCache);
    state.counters["optimized_list_acmr32"] = acmr(ordered, m, kLargeCache);
}

void BM_StripGrid1M(benchmark::State& state) { stripOurs(state, grid1M()); }
void BM_StripSphere100k(benchmark::State& state) { stripOurs(state, sphere100k()); }
void BM_MeshoptStripGrid1M(benchmark::State& state) { stripMeshopt(state, grid1M()); }
void BM_MeshoptStripSphere100k(benchmark::State& state) { stripMeshopt(state, sphere100k()); }

// ---- one call a process -------------------------------------------------------------------

// The meshes of the per-process comparison: triangles in the order they
// were made, or shuffled with their vertices renumbered and their corners
// turned (a fixed seed).
Mesh shuffled(Mesh m)
{
    std::mt19937 random(7);
    std::vector<uint32_t> number(m.positions.size());
    for (uint32_t v = 0; v < number.size(); ++v) number[v] = v;
    std::shuffle(number.begin(), number.end(), random);
    std::vector<zuVec3f> positions(m.positions.size());
    for (size_t v = 0; v < number.size(); ++v) positions[number[v]] = m.positions[v];
    std::vector<uint32_t> order(m.triangles());
    for (uint32_t t = 0; t < order.size(); ++t) order[t] = t;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<uint32_t> corners;
    corners.reserve(m.corners.size());
    for (uint32_t t : order) {
        const unsigned turn = random() % 3;
        for (unsigned k = 0; k < 3; ++k) corners.push_back(number[m.corners[3 * t + (k + turn) % 3]]);
    }
    m.positions = std::move(positions);
    m.corners = std::move(corners);
    return m;
}

struct OnceMesh {
    const char* name;
    Mesh (*make)();
};
const OnceMesh kOnceMeshes[] = {
    {"grid_1M", [] { return grid(1000, 500); }},
    {"shuffled_grid_1M", [] { return shuffled(grid(1000, 500)); }},
    {"shuffled_grid_100k", [] { return shuffled(grid(250, 200)); }},
    {"sphere_100k", [] { return sphere(250, 201); }},
    {"shuffled_sphere_100k", [] { return shuffled(sphere(250, 201)); }},
};

void stripOnceOurs(benchmark::State& state, const OnceMesh* kind) { stripOurs(state, kind->make()); }
void stripOnceMeshopt(benchmark::State& state, const OnceMesh* kind) { stripMeshopt(state, kind->make()); }

// One call each, so that a process started for one of them measures the
// call on memory the process never had.
const bool kOnceRegistered = [] {
    for (const OnceMesh& kind : kOnceMeshes) {
        benchmark::RegisterBenchmark((std::string("BM_StripOnce/") + kind.name).c_str(), stripOnceOurs, &kind)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_MeshoptStripOnce/") + kind.name).c_str(),
                                     stripOnceMeshopt, &kind)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// ---- welding --------------------------------------------------------------------------------

// The sphere's vertices written out per corner ten times over (shifted
// copies), with a normal and a texture coordinate: about 1,000,000
// vertices, 6 per distinct vertex on average.
struct Soup {
    uint32_t format = zuVertexFormat::make(true, true, false, 1);
    std::vector<zuVec3f> positions, normals;
    std::vector<zuVec2f> uvs;
};
const Soup& soup1M()
{
    static const Soup s = [] {
        Soup s;
        const Mesh& m = sphere(250, 68); // 33,000 triangles
        for (int copy = 0; copy < 10; ++copy)
            for (uint32_t c : m.corners) {
                const zuVec3f p = m.positions[c];
                s.positions.push_back(p + zuVec3f(3.0f * float(copy), 0, 0));
                s.normals.push_back(p);
                s.uvs.emplace_back(p.x * 0.5f + 0.5f, p.z * 0.5f + 0.5f);
            }
        return s;
    }();
    return s;
}

void BM_Weld1M(benchmark::State& state)
{
    Qel::libZUSg_zezRegister();
    const Soup& s = soup1M();
    const int n = int(s.positions.size());
    zuSmartPointer<zuVertexArray> va = zuAdopt(zuVertexArray::create(s.format, n));
    for (int i = 0; i < n; ++i) {
        va->setPosition(i, s.positions[size_t(i)]);
        va->setNormal(i, s.normals[size_t(i)]);
        va->setTextureCoord(0, i, s.uvs[size_t(i)]);
    }
    zuSmartPointer<zuVertexArrayHelper> helper = zuAdopt(zuVertexArrayHelper::_instantiate());
    zuSmartPointer<zuVertexArray> welded;
    zuSmartPointer<zuIndexArray> indices;
    for (auto _ : state) {
        helper->reindexTriangles(va, welded, indices);
        benchmark::DoNotOptimize(welded.get());
    }
    state.counters["vertices"] = n;
    state.counters["distinct"] = welded->getVertexCount();
}

// meshoptimizer's remap on the same vertices, interleaved; with the new
// vertex and index buffers it makes the same product as the weld.
void BM_MeshoptRemap1M(benchmark::State& state)
{
    const Soup& s = soup1M();
    const size_t n = s.positions.size();
    struct Vertex {
        zuVec3f position, normal;
        zuVec2f uv;
    };
    std::vector<Vertex> vertices(n);
    for (size_t i = 0; i < n; ++i) vertices[i] = {s.positions[i], s.normals[i], s.uvs[i]};
    std::vector<uint32_t> remap(n), indices(n);
    std::vector<Vertex> distinct(n);
    size_t unique = 0;
    for (auto _ : state) {
        unique = meshopt_generateVertexRemap(remap.data(), nullptr, n, vertices.data(), n, sizeof(Vertex));
        if (state.range(0)) {
            meshopt_remapVertexBuffer(distinct.data(), vertices.data(), n, sizeof(Vertex), remap.data());
            meshopt_remapIndexBuffer(indices.data(), static_cast<const uint32_t*>(nullptr), n, remap.data());
        }
        benchmark::DoNotOptimize(remap.data());
    }
    state.counters["vertices"] = double(n);
    state.counters["distinct"] = double(unique);
}

// ---- splitting and edges ---------------------------------------------------------------------

void BM_Split1M(benchmark::State& state)
{
    Qel::libZUSg_zezRegister();
    zuSmartPointer<zuGeometryAttr> source = indexedList(grid1M());
    zuSmartPointer<zuVertexArrayHelper> helper = zuAdopt(zuVertexArrayHelper::_instantiate());
    int pieces = 0;
    for (auto _ : state) {
        zuSmartPointer<zuGeometry> geometry = zuAdopt(zuGeometry::_instantiate());
        geometry->addGeometryAttr(source);
        helper->split(geometry);
        pieces = geometry->getGeometryAttrCount();
    }
    state.counters["pieces"] = pieces;
}

void BM_ExtractEdges50k(benchmark::State& state)
{
    Qel::libZUSg_zezRegister();
    // A grid folded along every tenth column: borders and creases.
    Mesh m = grid(250, 100);
    for (zuVec3f& p : m.positions) p.z = float(int(p.x) % 20 < 10 ? int(p.x) % 10 : 10 - int(p.x) % 10);
    zuSmartPointer<zuGeometryAttr> source = indexedList(m);
    zuSmartPointer<zuVertexArrayHelper> helper = zuAdopt(zuVertexArrayHelper::_instantiate());
    const float angle = float(state.range(0));
    int lines = 0;
    for (auto _ : state) {
        zuSmartPointer<zuGeometryAttr> edges = helper->extractEdges(source, 0.0f, angle);
        lines = edges ? edges->getPrimitiveCount() : 0;
    }
    state.counters["triangles"] = double(m.triangles());
    state.counters["lines"] = lines;
}

} // namespace

BENCHMARK(BM_StripGrid1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeshoptStripGrid1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StripSphere100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshoptStripSphere100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Weld1M)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MeshoptRemap1M)
    ->ArgName("with_buffers")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_Split1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExtractEdges50k)->ArgName("angle")->Arg(-1)->Arg(30)->Unit(benchmark::kMillisecond);
