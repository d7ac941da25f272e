// The statistics pass on a generated graph of 100,101 nodes (a root, 100
// groups, 10,000 attribute sets of 9 geometry leaves each) and 50,000
// attributes (5 distinct materials per attribute set): one whole run (walk,
// records, per-object counts; the report printed silently). "Created in
// walk order" makes the nodes in the order the walk meets them; "shuffled"
// makes them in random order, so the distinct objects reach each record's
// address-sorted list in random order.
//
// Aim: under 0.5 s per run.
#include <zuopt/zuOpt.h>

#include <zucore/ZezCore.h>
#include <zucore/zuStateAttrs.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace Qel::Opt;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

constexpr int kGroups = 100;
constexpr int kSetsPerGroup = 100;
constexpr int kLeavesPerSet = 9;
constexpr int kAttrsPerSet = 5;

// Statistics are enabled as in a program whose settings say "stats = true".
void enableStatisticsFromSettings()
{
    Qel::Core::zuRegistry* settings = Qel::Core::ZezCore::getGlobalRegistry();
    settings->setValue(settings->findSection("OPTIMIZE", true), "stats", "true");
    Qel::Sg::zuZezRegisterForZUBFiles();
    Qel::libZUOpt_zezRegister();
}

struct Graph {
    zuSmartPointer<zuGroup> root;
    int nodes = 0;
    int attributes = 0;
};

Graph makeGraph(bool shuffled)
{
    Graph g;
    const int sets = kGroups * kSetsPerGroup;
    // Every node and attribute made first, in walk order or shuffled.
    std::vector<zuSmartPointer<zuNode>> made;
    std::vector<int> kinds; // 0 group, 1 attribute set, 2 leaf, in walk order
    for (int gi = 0; gi < kGroups; ++gi) {
        kinds.push_back(0);
        for (int s = 0; s < kSetsPerGroup; ++s) {
            kinds.push_back(1);
            for (int l = 0; l < kLeavesPerSet; ++l) kinds.push_back(2);
        }
    }
    std::vector<size_t> order(kinds.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(7));
    made.resize(kinds.size());
    for (size_t i : order) {
        if (kinds[i] == 0)
            made[i] = zuAdopt(zuGroup::_instantiate());
        else if (kinds[i] == 1)
            made[i] = zuAdopt(zuAttrSet::_instantiate());
        else
            made[i] = zuAdopt(zuGeometry::_instantiate());
    }
    std::vector<zuSmartPointer<Qel::Attrs::zuMaterialAttr>> attrs(size_t(sets) * kAttrsPerSet);
    std::vector<size_t> attrOrder(attrs.size());
    for (size_t i = 0; i < attrOrder.size(); ++i) attrOrder[i] = i;
    if (shuffled) std::shuffle(attrOrder.begin(), attrOrder.end(), std::mt19937(11));
    for (size_t i : attrOrder) attrs[i] = zuAdopt(Qel::Attrs::zuMaterialAttr::_instantiate());

    g.root = zuAdopt(zuGroup::_instantiate());
    g.nodes = 1 + int(made.size());
    g.attributes = int(attrs.size());
    zuGroup* group = nullptr;
    zuAttrSet* set = nullptr;
    size_t nextAttr = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        if (kinds[i] == 0) {
            group = static_cast<zuGroup*>(made[i].get());
            g.root->appendChild(group);
        } else if (kinds[i] == 1) {
            set = static_cast<zuAttrSet*>(made[i].get());
            for (int a = 0; a < kAttrsPerSet; ++a) set->appendAttr(attrs[nextAttr++]);
            group->appendChild(set);
        } else {
            set->appendChild(made[i]);
        }
    }
    return g;
}

void runStatistics(benchmark::State& state, bool shuffled)
{
    enableStatisticsFromSettings();
    if (!zuStatistics::isEnabled()) {
        state.SkipWithError("statistics not enabled");
        return;
    }
    Graph g = makeGraph(shuffled);
    zuSmartPointer<zuDefaultManager> manager = zuAdopt(zuDefaultManager::_instantiate());
    manager->getOptInterface()->updateOptList();
    zuSmartPointer<zuOptBase> made = manager->getOptInterface()->createOptBase(zuStringRef("zuStatistics"));
    zuSmartPointer<zuStatistics> pass(zuStatistics::dynamicCast(made.get()));
    pass->setSilent();
    zuSmartPointer<zuNode> root = g.root;
    for (auto _ : state) {
        bool ok = pass->apply(root);
        benchmark::DoNotOptimize(ok);
    }
    pass->setVerbose();
    int distinctNodes = 0;
    for (int i = 0; i < pass->getNodeStatistics()->getNodeStatisticsList()->getCount(); ++i)
        distinctNodes +=
            pass->getNodeStatistics()->getNodeStatisticsList()->get(i)->getInstanceList()->getCount();
    state.counters["nodes"] = distinctNodes;
    state.counters["attributes"] =
        pass->getAttrStatistics()->getAttrStatisticsList()->get(0)->getInstanceList()->getCount();
    state.counters["nodes_per_s"] =
        benchmark::Counter(double(distinctNodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StatisticsCreatedInWalkOrder(benchmark::State& state) { runStatistics(state, false); }
void BM_StatisticsShuffled(benchmark::State& state) { runStatistics(state, true); }

BENCHMARK(BM_StatisticsCreatedInWalkOrder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StatisticsShuffled)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
