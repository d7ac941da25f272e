// Geometry builders on a grid of 1,000,000 triangles (1000 x 500 quads):
// corners shared smoothly (one normal per grid point), all corners distinct
// (one normal per corner), and the full case with 8 shader indices and 2
// UV sets. Re-indexing of both builders beside meshoptimizer's
// meshopt_generateVertexRemapMulti on the same corner streams, whole
// builds with their peak memory, and the index-carrying sorts on sorted,
// reversed and random keys.
#include <zuexp/zuExportCommon.h>

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Qel::Exp;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec3f;

constexpr int kQuadsX = 1000;
constexpr int kQuadsY = 500;
constexpr int kTriangles = kQuadsX * kQuadsY * 2;
constexpr int kCorners = kTriangles * 3;
constexpr int kShaders = 8;

// The values serve as benchmark arguments, as indices into kVariantNames and as slots of the cache
// in grid(). They must stay contiguous from 0 and in step with the DenseRange(0, 2) registrations.
enum Variant { kSmooth = 0, kDistinct = 1, kFull = 2 };
const char* const kVariantNames[] = {"smooth", "distinct", "full8shaders2uv"};

// The corner streams of the grid: per corner its grid point, normal index
// and (full case) two UV indices, plus the value tables.
struct Grid {
    std::vector<int> point;         // per corner
    std::vector<zuVec3f> positions; // per grid point
    std::vector<int> normal;        // per corner: normal index
    std::vector<zuVec3f> normals;   // per normal index
    // Filled only for kFull. There is no separate UV index list: corners look these up with their
    // entry in point.
    std::vector<zuVec2f> uv[2];     // per grid point
    // Filled only for kFull and empty otherwise, so check the variant before indexing it.
    std::vector<int> shader;        // per triangle
};

// Builds a variant's streams on first use and keeps them until the program ends, so the returned
// reference stays valid and later benchmarks pay nothing for setup. A non-empty point list marks a
// slot as already built.
const Grid& grid(Variant v)
{
    static Grid grids[3];
    Grid& g = grids[v];
    if (!g.point.empty()) return g;
    // One more point than quads per row, so the point at (x, y) has index y * 1001 + x and the
    // table holds 1001 x 501 = 501,501 positions.
    const int w = kQuadsX + 1;
    g.positions.resize(size_t(w) * (kQuadsY + 1));
    for (int y = 0; y <= kQuadsY; ++y)
        for (int x = 0; x <= kQuadsX; ++x) g.positions[size_t(y * w + x)] = zuVec3f(float(x), float(y), 0.f);
    g.point.reserve(kCorners);
    for (int y = 0; y < kQuadsY; ++y)
        for (int x = 0; x < kQuadsX; ++x) {
            const int p = y * w + x;
            // Two triangles per quad; the quad at p = 0 gives 0, 1, 1002 and 0, 1002, 1001.
            // Triangle t therefore owns corners 3t to 3t + 2, an order the normal and shader
            // streams and both builders rely on.
            for (int c : {p, p + 1, p + w + 1, p, p + w + 1, p + w}) g.point.push_back(c);
        }
    g.normal.resize(kCorners);
    if (v == kDistinct) {
        // Every corner its own normal.
        g.normals.resize(kCorners);
        for (int c = 0; c < kCorners; ++c) {
            g.normal[size_t(c)] = c;
            // The values must differ as well as the indices, because meshoptimizer compares
            // values. Neighbouring y values lie 1e-6 apart and reach about 3, where a float still
            // resolves steps of about 2.4e-7, so all 3,000,000 normals stay distinct.
            g.normals[size_t(c)] = zuVec3f(float(c % 7) * 0.01f, float(c) * 1e-6f, 1.f);
        }
    } else {
        // One normal per grid point (all pointing up, told apart by index).
        g.normals.assign(g.positions.size(), zuVec3f(0.f, 0.f, 1.f));
        for (size_t i = 0; i < g.normals.size(); ++i) g.normals[i].x = float(i) * 1e-7f;
        // Corners meeting at a grid point get the same normal index as well as the same position,
        // so they can merge: the 3,000,000 corners hold 501,501 different combinations.
        g.normal = g.point;
    }
    if (v == kFull) {
        for (int s = 0; s < 2; ++s) {
            // Both sets have one entry per grid point. In set 0 u runs from 0 to 1 across the
            // grid, in set 1 from 0 to 2, so the two differ in value.
            g.uv[s].resize(g.positions.size());
            for (size_t i = 0; i < g.positions.size(); ++i)
                g.uv[s][i] = zuVec2f(g.positions[i].x / kQuadsX * float(s + 1), g.positions[i].y / kQuadsY);
        }
        g.shader.resize(kTriangles);
        // Halving t gives both triangles of a quad the same shader, and the shaders cycle quad by
        // quad: triangles 0 and 1 get 0, 2 and 3 get 1, and 16 and 17 get 0 again.
        for (int t = 0; t < kTriangles; ++t) g.shader[size_t(t)] = (t / 2) % kShaders;
    }
    return g;
}

// Peak resident memory since the last reset, in MiB (Linux).
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
// Finds the VmHWM line, whose number is in kB, and divides by 1024. It covers the whole process,
// so cached grids and the builder's input count too. Returns 0 when the line cannot be read, as on
// systems without /proc.
double peakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The prefix is six characters long; stod skips the blanks after it and stops at the unit.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// ---- module-based builder ----

zuSmartPointer<zuImpGeometryBuilder2> moduleBuilder(Variant v)
{
    const Grid& g = grid(v);
    auto b = zuAdopt(zuImpGeometryBuilder2::_instantiateFromPool(nullptr));
    b->setName("grid");
    b->setEntitySize(3);
    b->setEntityCount(kTriangles);
    b->setForceIndexed(true);
    auto positions = zuAdopt(zuImpGeometryPositions::_instantiateFromPool(nullptr));
    positions->setCount(int(g.positions.size()));
    std::copy(g.positions.begin(), g.positions.end(), positions->getPositions()->getData());
    b->appendModule(positions);
    // This writes kCorners ints straight into the list's storage, which must already be that
    // large. Nothing here sizes the list explicitly, so keep the entity size and count, setCount()
    // and appendModule() ahead of the copy. The other modules follow the same order.
    std::copy(g.point.begin(), g.point.end(), positions->getIndexList()->getData());
    auto normals = zuAdopt(zuImpGeometryNormals::_instantiateFromPool(nullptr));
    normals->setCount(int(g.normals.size()));
    std::copy(g.normals.begin(), g.normals.end(), normals->getNormals()->getData());
    b->appendModule(normals);
    std::copy(g.normal.begin(), g.normal.end(), normals->getIndexList()->getData());
    if (v == kFull) {
        for (int s = 0; s < 2; ++s) {
            auto uv = zuAdopt(zuImpGeometryTextureCoordinates::_instantiateFromPool(nullptr));
            uv->setUVSetIndex(s);
            uv->setCount(int(g.uv[s].size()));
            std::copy(g.uv[s].begin(), g.uv[s].end(), uv->getUVList()->getData());
            b->appendModule(uv);
            std::copy(g.point.begin(), g.point.end(), uv->getIndexList()->getData());
        }
        auto shaders = zuAdopt(zuImpGeometryShaderModule::_instantiateFromPool(nullptr));
        shaders->setWidth(3);
        shaders->setCount(kShaders);
        b->appendModule(shaders);
        // One shader index per triangle: this copy writes 1,000,000 ints where the other index
        // lists take 3,000,000.
        std::copy(g.shader.begin(), g.shader.end(), shaders->getIndexList()->getData());
    }
    return b;
}

// Collects, in builder order, the modules that answer true to reindexCompareIndices(); this list
// is what reindexVertices() receives.
zuSmartPointer<zuImpGeometryModuleList> reindexingModules(zuImpGeometryBuilder2* b)
{
    auto list = zuAdopt(zuImpGeometryModuleList::_instantiateFromPool(nullptr));
    for (int i = 0; i < b->getModules()->getCount(); ++i)
        if (b->getModule(i)->reindexCompareIndices()) list->append(b->getModule(i));
    return list;
}

// Builder, module list and group are prepared once and reused. Only the vertex table is new in
// each iteration, so no iteration starts from vertices found by an earlier one; its creation is
// timed as well.
void BM_Reindex_ModuleBuilder(benchmark::State& state)
{
    const Variant v = Variant(state.range(0));
    state.SetLabel(kVariantNames[v]);
    auto b = moduleBuilder(v);
    auto modules = reindexingModules(b);
    auto group = zuAdopt(zuImpVertexGroup::_instantiateFromPool(nullptr));
    group->makeIdentity(kTriangles);
    int vertices = 0;
    for (auto _ : state) {
        auto table = zuAdopt(zuImpVertexTable::_instantiateFromPool(nullptr));
        table->setGeometryBuilder(b);
        table->setVertexGroup(group);
        table->reindexVertices(modules);
        vertices = table->getVertexCount();
    }
    state.counters["vertices"] = vertices;
    state.SetItemsProcessed(state.iterations() * int64_t(kCorners));
}
BENCHMARK(BM_Reindex_ModuleBuilder)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same corners as value streams for meshoptimizer.
void BM_Reindex_Meshopt(benchmark::State& state)
{
    const Variant v = Variant(state.range(0));
    state.SetLabel(kVariantNames[v]);
    const Grid& g = grid(v);
    // meshoptimizer takes no separate index per attribute, so positions and normals are expanded
    // to one value per corner, before timing starts.
    std::vector<zuVec3f> p(kCorners), n(kCorners);
    std::vector<zuVec2f> uv0, uv1;
    for (int c = 0; c < kCorners; ++c) {
        p[size_t(c)] = g.positions[size_t(g.point[size_t(c)])];
        n[size_t(c)] = g.normals[size_t(g.normal[size_t(c)])];
    }
    // Each stream gives a data pointer, the element size and the stride, here equal because the
    // vectors are tightly packed. The pointers go straight into the vectors, so these must not be
    // resized afterwards; the UV vectors get their size before they are added.
    std::vector<meshopt_Stream> streams{{p.data(), sizeof(zuVec3f), sizeof(zuVec3f)},
                                        {n.data(), sizeof(zuVec3f), sizeof(zuVec3f)}};
    if (v == kFull) {
        uv0.resize(kCorners);
        uv1.resize(kCorners);
        for (int c = 0; c < kCorners; ++c) {
            uv0[size_t(c)] = g.uv[0][size_t(g.point[size_t(c)])];
            uv1[size_t(c)] = g.uv[1][size_t(g.point[size_t(c)])];
        }
        // Shader indices are not passed as a stream, so corners that differ only in shader count
        // as one vertex here.
        streams.push_back({uv0.data(), sizeof(zuVec2f), sizeof(zuVec2f)});
        streams.push_back({uv1.data(), sizeof(zuVec2f), sizeof(zuVec2f)});
    }
    std::vector<unsigned int> remap(kCorners);
    size_t vertices = 0;
    for (auto _ : state) {
        // The null index pointer makes the function take the corners in order as unindexed input.
        // It writes one remap entry per corner and returns the number of distinct vertices.
        vertices = meshopt_generateVertexRemapMulti(remap.data(), nullptr, kCorners, kCorners, streams.data(),
                                                    streams.size());
        benchmark::DoNotOptimize(remap.data());
    }
    state.counters["vertices"] = double(vertices);
    state.SetItemsProcessed(state.iterations() * int64_t(kCorners));
}
BENCHMARK(BM_Reindex_Meshopt)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// ---- first-generation builder ----

zuSmartPointer<zuImpGeometryBuilder> tableBuilder(Variant v)
{
    const Grid& g = grid(v);
    auto b = zuAdopt(zuImpGeometryBuilder::_instantiateFromPool(nullptr));
    b->setName("grid");
    b->setVerticesCount(int(g.positions.size()));
    std::copy(g.positions.begin(), g.positions.end(), b->getVertexCache()->getData());
    b->setNormalCount(int(g.normals.size()));
    std::copy(g.normals.begin(), g.normals.end(), b->getNormalCache()->getData());
    if (v == kFull) {
        b->setShaderCount(kShaders);
        b->setUVSetCount(2);
        for (int s = 0; s < 2; ++s) {
            b->setTextureCoordCount(s, int(g.uv[s].size()));
            // UVs go in one at a time, unlike the positions and normals copied in bulk, because
            // each is widened to three components with a third of 1.
            for (size_t i = 0; i < g.uv[s].size(); ++i)
                b->setTextureCoord(s, int(i), zuVec3f(g.uv[s][i].x, g.uv[s][i].y, 1.f));
        }
    }
    b->setForceIndexGeometry(true);
    for (int t = 0; t < kTriangles; ++t) {
        auto tri = zuAdopt(zuImpTriangle::_instantiateFromPool(nullptr));
        // Points at three consecutive corners: triangle 2 reads entries 6, 7 and 8.
        const int* c = &g.point[size_t(t) * 3];
        const int* nc = &g.normal[size_t(t) * 3];
        tri->setPointIndices(c[0], c[1], c[2]);
        tri->setNormalIndices(nc[0], nc[1], nc[2]);
        // The shader table is empty outside kFull, so the other variants use 0 without touching
        // it.
        tri->setShaderIndex(v == kFull ? g.shader[size_t(t)] : 0);
        if (v == kFull)
            for (int s = 0; s < 2; ++s) tri->appendUVIndices(s, c[0], c[1], c[2]);
        b->addTriangle(tri);
    }
    return b;
}

// The group lists every triangle of the grid and is filled before timing. Each iteration hands
// reIndexTriangleGroup() a new table, from which the vertex count is read afterwards; building and
// destroying that table is timed.
void BM_Reindex_TableBuilder(benchmark::State& state)
{
    const Variant v = Variant(state.range(0));
    state.SetLabel(kVariantNames[v]);
    auto b = tableBuilder(v);
    auto group = zuAdopt(zuImpTriangleGroup::_instantiateFromPool(nullptr));
    for (int t = 0; t < kTriangles; ++t) group->addTriangle(t);
    int vertices = 0;
    for (auto _ : state) {
        zuImpInternalVertexTable table(b->getVerticesCount());
        zuSmartPointer<Qel::Core::zuIntList> corners = b->reIndexTriangleGroup(table, group);
        vertices = table.getVertexCount();
        benchmark::DoNotOptimize(corners.get());
    }
    state.counters["vertices"] = vertices;
    state.SetItemsProcessed(state.iterations() * int64_t(kCorners));
}
BENCHMARK(BM_Reindex_TableBuilder)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// ---- whole builds ----

template <class B> void buildWhole(benchmark::State& state, B* builder)
{
    // Shared by both builders, which need only offer delayedValidate() and getNode(). The same
    // builder is validated again in each iteration. The peak is reset before each build and read
    // after it, with timing paused around the /proc access, and the highest value is reported.
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        state.ResumeTiming();
        builder->delayedValidate();
        benchmark::DoNotOptimize(builder->getNode());
        state.PauseTiming();
        peak = std::max(peak, peakMemoryMiB());
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peak;
    state.SetItemsProcessed(state.iterations() * int64_t(kCorners));
}

void BM_Build_ModuleBuilder(benchmark::State& state)
{
    const Variant v = Variant(state.range(0));
    state.SetLabel(kVariantNames[v]);
    auto b = moduleBuilder(v);
    buildWhole(state, b.get());
}
BENCHMARK(BM_Build_ModuleBuilder)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Build_TableBuilder(benchmark::State& state)
{
    const Variant v = Variant(state.range(0));
    state.SetLabel(kVariantNames[v]);
    auto b = tableBuilder(v);
    buildWhole(state, b.get());
}
BENCHMARK(BM_Build_TableBuilder)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- sorts ----

enum KeyOrder { kSorted = 0, kReversed = 1, kRandom = 2 };
const char* const kOrderNames[] = {"sorted", "reversed", "random"};

// The sort reorders keys and carries the int values along; its last two arguments are the first
// and last index, both inclusive.
template <class K> void sortKeys(benchmark::State& state, void (*sort)(K*, int*, int, int))
{
    const KeyOrder order = KeyOrder(state.range(0));
    state.SetLabel(kOrderNames[order]);
    const int n = 1000000;
    std::vector<K> keys(static_cast<size_t>(n));
    // Sorted keys run from 0 to 999,999 and reversed ones from 1,000,000 down to 1. They stay
    // below 2^24, so float represents each exactly and no duplicates arise.
    for (int i = 0; i < n; ++i) keys[size_t(i)] = K(order == kReversed ? n - i : i);
    if (order == kRandom) std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    std::vector<K> work(keys);
    std::vector<int> values(static_cast<size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        // Restores the unsorted keys and the values 0 to n - 1 off the clock. Without this, every
        // iteration after the first would sort keys already in order.
        work = keys;
        std::iota(values.begin(), values.end(), 0);
        state.ResumeTiming();
        sort(work.data(), values.data(), 0, n - 1);
    }
    // Checks the keys left by the last iteration, after timing has ended.
    if (!std::is_sorted(work.begin(), work.end())) state.SkipWithError("keys not sorted");
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}

void BM_SortIntKeys(benchmark::State& state) { sortKeys<int>(state, &sortIntKeys); }
BENCHMARK(BM_SortIntKeys)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
void BM_SortFloatKeys(benchmark::State& state) { sortKeys<float>(state, &sortFloatKeys); }
BENCHMARK(BM_SortFloatKeys)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
