// Item calls on a generated 100,000-node graph: "getProperty" of the
// property items and "getChildList" of the node traversal, one item made per
// node as passes do (calls per second, heap allocations per call), and an
// object-iterator walk of the whole graph through "zuNodeTraversal".
//
// Aims: at least 100,000 calls per second; the walk under 1 s.
#include <zuopt/zuOpt.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

// Counts the heap allocations of the process (glibc's allocator underneath).
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
namespace {
std::atomic<long long> gAllocations{0};
}
extern "C" void* malloc(size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}

namespace {

using namespace Qel::Opt;
using Qel::Core::zuAdopt;
using Qel::Core::zuObject;
using Qel::Core::zuSmartPointer;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

constexpr int kNodes = 100000;

// A tree of `kNodes` nodes: groups of 10 children, level by level; every
// node is also listed in `all`.
zuSmartPointer<zuNode> makeGraph(std::vector<zuNode*>& all)
{
    zuSmartPointer<zuGroup> root = zuAdopt(zuGroup::_instantiate());
    all.push_back(root.get());
    std::vector<zuGroup*> frontier{root.get()};
    size_t next = 0;
    while (int(all.size()) < kNodes) {
        zuGroup* parent = frontier[next++];
        for (int c = 0; c < 10 && int(all.size()) < kNodes; ++c) {
            bool leaf = int(all.size()) * 10 >= kNodes;
            zuSmartPointer<zuNode> child = leaf ? zuAdopt(zuNode::_instantiate())
                                                : zuSmartPointer<zuNode>(zuAdopt(zuGroup::_instantiate()));
            parent->appendChild(child);
            all.push_back(child.get());
            if (!leaf) frontier.push_back(zuGroup::dynamicCast(child.get()));
        }
    }
    return root;
}

struct Fixture {
    zuSmartPointer<zuDefaultManager> manager;
    std::vector<zuNode*> nodes;
    zuSmartPointer<zuNode> root;
    Fixture()
    {
        Qel::Sg::zuZezRegisterForZUBFiles();
        Qel::libZUOpt_zezRegister();
        manager = zuAdopt(zuDefaultManager::_instantiate());
        root = makeGraph(nodes);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// One item per node: made, given the node, called, its answer read.
void callPerNode(benchmark::State& state, const char* interfaceName, const char* field, const char* function)
{
    Fixture& f = fixture();
    zuItemInterface* items = f.manager->getItemInterface();
    long long calls = 0, failed = 0;
    long long allocationsBefore = gAllocations.load();
    for (auto _ : state) {
        for (zuNode* node : f.nodes) {
            zuSmartPointer<zuItemBase> item = items->createItemBase(interfaceName, node->getType());
            zuSmartPointer<zuParameterSet> input = zuAdopt(zuParameterSet::_instantiate());
            input->setFieldValue(field, static_cast<zuObject*>(node));
            zuSmartPointer<zuParameterSet> output = item->apply(function, input);
            int succeeded = 0;
            output->getFieldValue(zuParameterSet::succeed, succeeded);
            failed += !succeeded;
            ++calls;
        }
    }
    double allocations = double(gAllocations.load() - allocationsBefore);
    state.counters["calls_per_s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
    state.counters["allocs_per_call"] = allocations / double(calls);
    state.counters["failed"] = double(failed);
}

void BM_GetProperty(benchmark::State& s) { callPerNode(s, "zuObjectProperty", "_object", "getProperty"); }
void BM_GetChildList(benchmark::State& s) { callPerNode(s, "zuNodeTraversal", "_container", "getChildList"); }

void BM_ObjectIteratorWalk(benchmark::State& state)
{
    Fixture& f = fixture();
    long long visited = 0;
    for (auto _ : state) {
        zuSmartPointer<zuIterateObject> it = zuAdopt(zuIterateObject::_instantiate());
        it->setItemInterface(f.manager->getItemInterface());
        it->setTraversalName("zuNodeTraversal");
        for (zuObject* o = it->begin(f.root); o; o = it->getNext()) ++visited;
    }
    state.counters["nodes_per_walk"] = double(visited) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_GetProperty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetChildList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectIteratorWalk)->Unit(benchmark::kMillisecond);
