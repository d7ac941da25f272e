// The hierarchy passes on generated graphs, beside OpenSceneGraph's
// optimizer on the same graphs (hierarchy_osg.cpp, when the library is
// found): collapse hierarchy (plain groups) against REMOVE_REDUNDANT_NODES,
// share attributes (materials) against SHARE_DUPLICATE_STATE, over 1,000,
// 10,000 and 100,000 nodes (at 100,000: 10,000 attribute sets, 1,000
// distinct materials), and on a chain of 10,000 groups. Each run reports
// the time per node and the heap peak of the pass.
//
// Aims: near-linear growth over the three sizes; within 10x of the
// reference.
#include "heap_peak.h"
#include "hierarchy_scene.h"

#include <zuopt/zuOpt.h>

#include <zucore/zuRegistry.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>
#include <new>

// Counts the live heap bytes of the process (glibc's allocator underneath).
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void __libc_free(void* block);
namespace {
// Sum of malloc_usable_size over live blocks, so it counts what the allocator handed out, which
// can exceed what was asked for.
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};
// fetch_add answers the value before the addition, so adding bytes again gives the total this call
// produced. A failed exchange reloads `peak`, and the loop ends once the stored peak is at least
// `live`: with 900 live, a peak of 1000 and 200 more bytes, the peak becomes 1100. Relaxed order
// is enough because the counters guard no other data.
void noteGrowth(long long bytes)
{
    const long long live = gLive.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = gPeak.load(std::memory_order_relaxed);
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {}
}
// A failed allocation passes through as null and is not counted. Asking the allocator for the size
// means no header has to be stored in the block, and the release can ask for the same figure.
void* counted(void* block)
{
    if (block) noteGrowth((long long)malloc_usable_size(block));
    return block;
}
} // namespace
// These definitions take the place of the C library's for the whole process. They forward to the
// __libc_ entry points because a call to malloc from here would come straight back.
extern "C" void* malloc(size_t size) { return counted(__libc_malloc(size)); }
extern "C" void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
extern "C" void* realloc(void* block, size_t size)
{
    // The old size has to be read first, since the reallocation may move the block and release the
    // old one.
    if (block) gLive.fetch_sub((long long)malloc_usable_size(block), std::memory_order_relaxed);
    return counted(__libc_realloc(block, size));
}
extern "C" void free(void* block)
{
    // Read before the release; afterwards the block may no longer be inspected.
    if (block) gLive.fetch_sub((long long)malloc_usable_size(block), std::memory_order_relaxed);
    __libc_free(block);
}

namespace hierarchybench {

long long heapLiveBytes() { return gLive.load(); }
// Lowers the peak to the present level, so a later peak minus that level is just the growth since
// this call.
void heapResetPeak() { gPeak.store(gLive.load()); }
long long heapPeakBytes() { return gPeak.load(); }

// Building and dropping happen with the clock paused, so only `run` is timed. The loop carries on
// after a failed run and the whole benchmark is marked as failed at the end.
void runOnFreshGraphs(benchmark::State& state, const std::function<long long()>& build,
                      const std::function<bool()>& run, const std::function<void()>& drop)
{
    long long nodes = 0, peak = 0, graph = 0, failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long long before = heapLiveBytes();
        nodes = build();
        // Includes whatever `build` leaves alive, so a pass object created there counts along with
        // the graph.
        graph = std::max(graph, heapLiveBytes() - before);
        // Reset after the build, or temporary memory used while building would show up as the
        // pass's peak.
        heapResetPeak();
        const long long start = heapLiveBytes();
        state.ResumeTiming();
        failed += !run();
        state.PauseTiming();
        peak = std::max(peak, heapPeakBytes() - start);
        drop();
        // The clock must be running again here, both for the pause at the top of the next
        // iteration and for the library's own stop when the loop ends.
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(nodes);
    // The rate is nodes times 1e-9 per second of one iteration, and inverting it gives nanoseconds
    // per node: 100,000 nodes in 5 ms is 0.0001 / 0.005 = 0.02, inverted 50.
    state.counters["ns_per_node"] = benchmark::Counter(
        double(nodes) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["graph_MB"] = double(graph) / 1e6;
    if (failed) state.SkipWithError("the pass failed");
}

} // namespace hierarchybench

namespace {

using namespace Qel::Opt;
using namespace hierarchybench;
using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuMaterialAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

template <class T> zuSmartPointer<T> make() { return zuAdopt(T::_instantiate()); }

// Holds what outlasts a single graph: the manager that creates passes and the one triangle
// attribute. Geometry nodes append that same attribute, so a graph's heap grows with its nodes and
// materials and not with vertex data.
struct Engine {
    zuSmartPointer<zuDefaultManager> manager;
    zuSmartPointer<zuGeometryAttr> triangle; // drawn by every geometry node
    Engine()
    {
        Qel::Sg::zuZezRegisterForZUBFiles();
        Qel::libZUOpt_zezRegister();
        manager = make<zuDefaultManager>();
        manager->getOptInterface()->updateOptList();
        auto va = make<Qel::Gfx::zuVertexArray>();
        if (!va->configure(Qel::Gfx::zuVertexFormat::kPosition, 3)) throw std::bad_alloc();
        va->setPosition(1, Qel::Math::zuVec3f(1, 0, 0));
        va->setPosition(2, Qel::Math::zuVec3f(0, 1, 0));
        triangle = make<zuGeometryAttr>();
        triangle->setVertexArray(va);
        triangle->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, 1);
    }
    zuSmartPointer<zuGeometry> geometry() const
    {
        auto g = make<zuGeometry>();
        g->appendAttr(triangle);
        return g;
    }
    // The generated scene of about `nodes` nodes; its node count in `made`.
    zuSmartPointer<zuNode> scene(int nodes, long long& made) const
    {
        // For 1,000 nodes this gives 100 sets and 10 materials. With the root and 10 holders the
        // count is 1 + 10 + 100 * 10 = 1,011, and that figure, not the requested one, divides the
        // time.
        const SceneShape shape = shapeFor(nodes);
        auto root = make<zuGroup>();
        made = 1;
        zuSmartPointer<zuGroup> holder;
        for (int s = 0; s < shape.sets; ++s) {
            // True at s = 0, so `holder` is set before its first use.
            if (s % kSetsPerGroup == 0) {
                holder = make<zuGroup>();
                root->appendChild(holder);
                ++made;
            }
            auto set = make<zuAttrSet>();
            auto material = make<zuMaterialAttr>();
            float c[3];
            // Each set gets its own material object, but the colours repeat: with 10 materials,
            // sets 0, 10 and 20 are equal in value, which gives the share pass its duplicates.
            materialColour(s % shape.materials, shape.materials, c);
            material->setDiffuse(Qel::Math::zuVec4f(c[0], c[1], c[2], 1));
            set->appendAttr(material);
            auto redundant = make<zuGroup>();
            auto leaves = make<zuGroup>();
            for (int k = 0; k < kGeometriesPerSet; ++k) leaves->appendChild(geometry());
            redundant->appendChild(leaves);
            set->appendChild(redundant);
            holder->appendChild(set);
            made += kNodesPerSet;
        }
        return root;
    }
    // Plain groups `depth` deep above an attribute set with a material and
    // one geometry.
    zuSmartPointer<zuNode> chain(int depth, long long& made) const
    {
        auto set = make<zuAttrSet>();
        set->appendAttr(make<zuMaterialAttr>());
        set->appendChild(geometry());
        // Built from the bottom up: each new group takes the current top as its child, then
        // becomes the top.
        zuSmartPointer<zuNode> top = set;
        for (int i = 0; i < depth; ++i) {
            auto g = make<zuGroup>();
            g->appendChild(top);
            top = g;
        }
        // The groups plus the set and its geometry: 10,002 for a depth of 10,000.
        made = depth + 2;
        return top;
    }
    // A pass made by name and configured from `settings` as a script
    // section would; null when the library has no such pass or it refuses.
    zuSmartPointer<zuOptBase> pass(const char* name, const std::string& settings,
                                   std::unique_ptr<Qel::Core::zuRegistry>& registry) const
    {
        zuSmartPointer<zuOptBase> p = manager->getOptInterface()->createOptBase(name);
        if (!p) return p;
        // The pass is given a raw pointer below, so the registry stays owned by the caller's
        // `registry`, which must live as long as the pass uses it. Each call that finds the pass
        // replaces the previous registry.
        registry = std::make_unique<Qel::Core::zuRegistry>();
        registry->loadFromText(("[PASS]\n" + settings).c_str());
        const int section = registry->findSection("PASS");
        p->setRegistry(registry.get());
        if (!p->configureFromScript(section)) return {};
        return p;
    }
};

// Built on first use and kept until exit. Callers fetch it before measuring starts, which keeps
// its memory out of the graph figures.
Engine& engine()
{
    static Engine e;
    return e;
}

void runEnginePass(benchmark::State& state, const char* name, const std::string& settings, bool chain)
{
    Engine& e = engine();
    std::unique_ptr<Qel::Core::zuRegistry> registry;
    // Tries name and settings once before any graph is built; the callbacks below rely on this and
    // use their pass without a null check.
    zuSmartPointer<zuOptBase> probe = e.pass(name, settings, registry);
    if (!probe) {
        state.SkipWithError((std::string(name) + " is not in the library").c_str());
        return;
    }
    // Shared by the three callbacks through reference capture: the first fills them, the second
    // uses them, the third releases them.
    zuSmartPointer<zuOptBase> p;
    zuSmartPointer<zuNode> root;
    runOnFreshGraphs(
        state,
        [&] {
            long long made = 0;
            root = chain ? e.chain(int(state.range(0)), made) : e.scene(int(state.range(0)), made);
            // A fresh pass per graph: the share pass keeps its list for its life.
            p = e.pass(name, settings, registry);
            return made;
        },
        [&] { return p->apply(root); },
        [&] {
            root.reset();
            p.reset();
        });
}

void BM_EngineShareAttrs(benchmark::State& s)
{
    runEnginePass(s, "zuShareAttrs", "attributeType=zuMaterialAttr\n", false);
}
void BM_EngineCollapseHierarchy(benchmark::State& s)
{
    runEnginePass(s, "zuCollapseHierarchy", "nodeType=zuGroup\n", false);
}
void BM_EngineChainShareAttrs(benchmark::State& s)
{
    // The chain holds a single material, so there is nothing to merge and the run shows the cost
    // of descending through the nested groups.
    runEnginePass(s, "zuShareAttrs", "attributeType=zuMaterialAttr\n", true);
}
void BM_EngineChainCollapseHierarchy(benchmark::State& s)
{
    runEnginePass(s, "zuCollapseHierarchy", "nodeType=zuGroup\n", true);
}

} // namespace

// Sizes grow tenfold, so a steady ns_per_node across the three means linear growth.
BENCHMARK(BM_EngineShareAttrs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineCollapseHierarchy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineChainShareAttrs)->Arg(kChainDepth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineChainCollapseHierarchy)->Arg(kChainDepth)->Unit(benchmark::kMillisecond);
