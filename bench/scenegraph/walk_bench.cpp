// Walking large scene graphs: the traversal dispatch over 1,000,000 nodes.
#include <zusg/zuSg.h>

#include <benchmark/benchmark.h>

#include <string>

using namespace Qel::Sg;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;

namespace {

// A tree of `fanout` children per group, `depth` levels of groups above
// the leaves: (fanout^(depth+1) - 1) / (fanout - 1) nodes.
zuSmartPointer<zuNode> buildTree(int fanout, int depth)
{
    // Depth 0 ends the recursion with a plain zuNode. buildTree(10, 6) therefore gives 1,000,000
    // leaves under 111,111 groups, 1,111,111 nodes in all.
    if (depth == 0) return zuAdopt(zuNode::_instantiate());
    zuSmartPointer<zuGroup> g = zuAdopt(zuGroup::_instantiate());
    for (int i = 0; i < fanout; ++i) g->appendChild(buildTree(fanout, depth - 1));
    return g;
}

// Counts the node itself and then, when the cast to a group succeeds, the subtree of each child; a
// leaf fails the cast and returns 1. A node hanging under two parents would be counted once for
// each.
int64_t countNodes(zuNode* n)
{
    int64_t c = 1;
    if (zuGroup* g = zuGroup::dynamicCast(n))
        for (int i = 0; i < g->getChildCount(); ++i) c += countNodes(g->getChild(i));
    return c;
}

// Shared by the two counting callbacks. walk() zeroes it before each traversal, so after the loop
// it holds the count of the last pass only.
int64_t gVisited = 0;
ZU_TRAVERSAL_RETURN countNode(zuTraversal*, Qel::Core::zuObject*)
{
    ++gVisited;
    return ZU_TRAVERSAL_CONTINUE;
}
// A group counts itself first and then leaves its children to zuTraverseGroup, whose result it
// passes on as its own.
ZU_TRAVERSAL_RETURN countGroup(zuTraversal* t, Qel::Core::zuObject* o)
{
    ++gVisited;
    return zuTraverseGroup(t, o);
}
ZU_TRAVERSAL_SELECT_NODE_RETURN selectAll(zuTraversal*, zuNode*) { return ZU_SELECT_NODE_TRAVERSE; }

// Measures one traversal per iteration; the tree, the function table and the traversal object are
// set up before timing starts. The function-local statics are built by whichever benchmark gets
// here first and then shared, so both walk the same tree.
void walk(benchmark::State& state, bool withSelect)
{
    // Registration comes before the first _instantiate() and getClassMeta() calls.
    Qel::libZUSg_zezRegister();
    // 10 children per group, 6 levels: 1,111,111 nodes.
    static zuSmartPointer<zuNode> root = buildTree(10, 6);
    // A plain recursion, independent of the traversal dispatch, supplies the number the dispatch
    // is checked against.
    static const int64_t nodes = countNodes(root);
    zuSmartPointer<zuTraversal> t = zuAdopt(zuTraversal::_instantiate());
    zuSmartPointer<zuTraversalFunctionList> table = zuAdopt(zuTraversalFunctionList::_instantiate());
    // Leaves and groups need separate entries: countNode only counts, while countGroup also
    // carries the walk down to the children.
    zuTraversal::_setFunction(table, zuNode::getClassMeta(), &countNode);
    zuTraversal::_setFunction(table, zuGroup::getClassMeta(), &countGroup);
    t->setTraversalFunctions(table);
    t->setNodeSelectFunction(&selectAll);
    // The select function is installed in both variants and only this flag differs, so the gap
    // between the two timings is the cost of node selection.
    t->setNodeSelectFunctionState(withSelect);
    for (auto _ : state) {
        gVisited = 0;
        t->apply(root);
        benchmark::DoNotOptimize(gVisited);
    }
    // Catches a walk that ends early, which would otherwise look like a very fast one.
    if (gVisited != nodes) state.SkipWithError("not every node was visited");
    state.counters["nodes"] = double(nodes);
    // kIsRate divides the total by the elapsed time, so the nodes of all iterations go in, not
    // those of one pass.
    state.counters["nodes_per_second"] =
        benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Walk1MNodes(benchmark::State& state) { walk(state, false); }
void BM_Walk1MNodesWithNodeSelect(benchmark::State& state) { walk(state, true); }

// The class table's default functions, as every traversal starts.
void BM_Walk1MNodesDefaultTable(benchmark::State& state)
{
    Qel::libZUSg_zezRegister();
    // A second tree of the same shape as the one in walk(), which is local to that function. The
    // 1111111.0 below is its node count, (10^7 - 1) / 9.
    static zuSmartPointer<zuNode> root = buildTree(10, 6);
    zuSmartPointer<zuTraversal> t = zuAdopt(zuTraversal::_instantiate());
    for (auto _ : state) t->apply(root);
    state.counters["nodes_per_second"] =
        benchmark::Counter(1111111.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Build1MNodes(benchmark::State& state)
{
    Qel::libZUSg_zezRegister();
    for (auto _ : state) {
        // The root goes out of scope at the end of each iteration, inside the timed loop, so
        // releasing the tree is measured along with building it.
        zuSmartPointer<zuNode> root = buildTree(10, 6);
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["nodes_per_second"] =
        benchmark::Counter(1111111.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Reading scene files (the parent lists are rebuilt and every group is
// checked for cycles after reading).
void readGraph(benchmark::State& state, zuNode* root)
{
    // Serialises the graph to memory once, untimed, then reads those bytes back in each iteration.
    // The raw root must stay alive for the whole call; the callers' temporary smart pointers do,
    // as they last until the full expression ends.
    zuSmartPointer<Qel::Core::zuZUBFile> out = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    out->addObject(root);
    std::string bytes;
    if (out->writeToMemory(bytes) != 1) state.SkipWithError("write failed");
    for (auto _ : state) {
        // A fresh file object for each pass, so its creation and release are part of the measured
        // time.
        zuSmartPointer<Qel::Core::zuZUBFile> in = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
        if (in->readFromMemory(bytes.data(), bytes.size()) != 1) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(in->getRoot(0));
    }
    state.counters["nodes_per_second"] = benchmark::Counter(
        double(countNodes(root)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadGraph100kNodes(benchmark::State& state)
{
    Qel::Sg::zuZezRegisterForZUBFiles();
    // Five levels of ten children: 111,111 nodes.
    readGraph(state, buildTree(10, 5));
}

// One group of 100,000 children.
void BM_ReadWideGroup100kNodes(benchmark::State& state)
{
    Qel::Sg::zuZezRegisterForZUBFiles();
    // One level: the group and its 100,000 leaves, 100,001 nodes.
    readGraph(state, buildTree(100000, 1));
}

} // namespace

BENCHMARK(BM_ReadGraph100kNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWideGroup100kNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk1MNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk1MNodesWithNodeSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk1MNodesDefaultTable)->Unit(benchmark::kMillisecond);
// A fixed count of three passes replaces the library's own search for an iteration count.
BENCHMARK(BM_Build1MNodes)->Unit(benchmark::kMillisecond)->Iterations(3);
