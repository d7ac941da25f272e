// The script driver on a generated 100,000-node graph: a 10-pass script of
// a walking pass with the hierarchy check on and off, the driver's own cost
// per pass (a pass that does nothing), and zuopt's load-run-write of the
// graph as a ZUB file.
//
// Aims: the hierarchy check under 0.2 s per 100,000 nodes; the driver's
// overhead under 1 ms per pass.
#include <zuopt/zuOpt.h>

#include <zucore/zuDirectory.h>
#include <zucore/zuRegistry.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace Qel::Opt;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Sg::zuGroup;

// Counts the nodes it is handed.
class zuBenchWalkPass : public zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuBenchWalkPass)
public:
    static int64_t dispatched;
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>&) override
    {
        ++dispatched;
        return RECURSE_TREE;
    }
    bool configure(int) override { return true; }
};
int64_t zuBenchWalkPass::dispatched = 0;

// Does nothing: what remains is the driver.
class zuBenchEmptyPass : public zuOptBase {
    ZU_DECLARE_CLASS(zuBenchEmptyPass)
public:
    bool apply(zuSmartPointer<zuNode>&) override { return true; }
    bool canOptimize(zuNode*) override { return true; }
    using zuOptBase::canOptimize;
    bool configure(int) override { return true; }
};

ZU_CLASS(zuBenchWalkPass, zuOptTraverseGraph, ZU_CONCRETE)
ZU_CLASS(zuBenchEmptyPass, zuOptBase, ZU_CONCRETE)

constexpr int kNodes = 100000;

// A tree of `kNodes` nodes: groups of 10 children, level by level.
zuSmartPointer<zuNode> makeGraph()
{
    zuSmartPointer<zuGroup> root = zuAdopt(zuGroup::_instantiate());
    root->setName("root");
    std::vector<zuGroup*> frontier{root.get()};
    int made = 1;
    size_t next = 0;
    while (made < kNodes) {
        zuGroup* parent = frontier[next++];
        for (int c = 0; c < 10 && made < kNodes; ++c, ++made) {
            bool leaf = made * 10 >= kNodes;
            zuSmartPointer<zuNode> child = leaf ? zuAdopt(zuNode::_instantiate())
                                                : zuSmartPointer<zuNode>(zuAdopt(zuGroup::_instantiate()));
            parent->appendChild(child);
            if (!leaf) frontier.push_back(zuGroup::dynamicCast(child.get()));
        }
    }
    return root;
}

std::string script(const char* pass, bool check)
{
    std::string s = std::string("[OPTIMIZE]\noptimizationCount = 10\nverbose = false\nhierarchyCheck = ") +
                    (check ? "true" : "false") + "\n";
    for (int i = 1; i <= 10; ++i) s += "[OPTIMIZATION" + std::to_string(i) + "]\nname = " + pass + "\n";
    return s;
}

zuSmartPointer<zuDefaultManager> newManager()
{
    Qel::Sg::zuZezRegisterForZUBFiles();
    Qel::libZUOpt_zezRegister();
    zuBenchWalkPass::zezRegister();
    zuBenchEmptyPass::zezRegister();
    return zuAdopt(zuDefaultManager::_instantiate());
}

void runScript(benchmark::State& state, const char* pass, bool check)
{
    auto manager = newManager();
    // The scene info is made once: apply(root)'s own set-up (camera and
    // texture lists, animation span) is measured apart.
    zuSmartPointer<Qel::Sg::zuSceneInfo> info = zuAdopt(Qel::Sg::zuSceneInfo::_instantiate());
    info->setSceneGraph(makeGraph());
    Qel::Core::zuRegistry registry;
    registry.loadFromText(script(pass, check).c_str());
    manager->getOptManager()->setRegistry(&registry);
    double seconds = 0;
    for (auto _ : state) {
        zuBenchWalkPass::dispatched = 0;
        auto t0 = std::chrono::steady_clock::now();
        bool ok = manager->getOptManager()->apply(static_cast<Qel::Core::zuInfo*>(info.get()),
                                                  Qel::Core::zuOutsideLoads);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(ok);
    }
    state.counters["nodes"] = kNodes;
    state.counters["per_pass_ms"] = seconds * 1000.0 / (double(state.iterations()) * 10.0);
}

void BM_WalkScriptCheckOff(benchmark::State& s) { runScript(s, "zuBenchWalkPass", false); }
void BM_WalkScriptCheckOn(benchmark::State& s) { runScript(s, "zuBenchWalkPass", true); }
void BM_DriverOverheadEmptyPasses(benchmark::State& s) { runScript(s, "zuBenchEmptyPass", false); }

// apply(root)'s set-up: a scene info around the root with its camera and
// texture lists and animation span, for a script of no pass.
void BM_ApplyOnRootSetUp(benchmark::State& state)
{
    auto manager = newManager();
    zuSmartPointer<zuNode> root = makeGraph();
    Qel::Core::zuRegistry registry;
    registry.loadFromText("[OPTIMIZE]\noptimizationCount = 0\nverbose = false\nhierarchyCheck = false\n");
    manager->getOptManager()->setRegistry(&registry);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->getOptManager()->apply(root, Qel::Core::zuOutsideLoads));
    state.counters["nodes"] = kNodes;
}

// One hierarchy check of the whole graph.
void BM_HierarchyCheck(benchmark::State& state)
{
    auto manager = newManager();
    zuSmartPointer<zuNode> root = makeGraph();
    zuSmartPointer<zuRepairHierarchy> check = zuAdopt(zuRepairHierarchy::_instantiate());
    manager->setupInterfaced(check);
    for (auto _ : state) benchmark::DoNotOptimize(check->apply(root));
    state.counters["nodes"] = kNodes;
}

// zuopt's road: load the ZUB file, run the 10-pass script on its infos
// (hierarchy check on), write the result.
void BM_ZuoptLoadRunWrite(benchmark::State& state)
{
    auto manager = newManager();
    std::string dir =
        (std::filesystem::temp_directory_path() / ("zuopt_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    std::string in = dir + "/in.zub", out = dir + "/out.zub";
    {
        zuSmartPointer<Qel::Sg::zuSceneInfo> info = zuAdopt(Qel::Sg::zuSceneInfo::_instantiate());
        info->setName("scene");
        info->setSceneGraph(makeGraph());
        zuSmartPointer<Qel::Core::zuZUBFile> f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
        f->appendInfo(info);
        if (f->write(in.c_str()) != 1) state.SkipWithError("cannot write the input file");
    }
    Qel::Core::zuRegistry registry;
    registry.loadFromText(script("zuBenchWalkPass", true).c_str());
    for (auto _ : state) {
        auto m = newManager();
        zuOptManager* opt = m->getOptManager();
        opt->setRegistry(&registry);
        bool ok = opt->loadFile(in.c_str()) &&
                  opt->apply(static_cast<Qel::Core::zuInfo*>(nullptr), Qel::Core::zuOutsideLoads) &&
                  opt->writeFile(out.c_str()) == Qel::Core::kSuccess;
        if (!ok) state.SkipWithError("load-run-write failed");
    }
    state.counters["bytes"] = double(std::filesystem::file_size(in));
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_WalkScriptCheckOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkScriptCheckOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverOverheadEmptyPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyOnRootSetUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HierarchyCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZuoptLoadRunWrite)->Unit(benchmark::kMillisecond);

} // namespace
