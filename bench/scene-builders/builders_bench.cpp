// Scene builders: key frames entered into a transform builder in time order
// and in random order, and a described scene of 100,000 nodes validated and
// written as a ZUB file.
#include <zuexp/zuExportCommon.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using namespace Qel::Exp;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Math::zuMatrix44f;

constexpr int kKeys = 100000;
constexpr int kNodes = 100000;

zuMatrix44f keyMatrix(int i)
{
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(float(i), 0, 0);
    return m;
}

// Both key benchmarks share this loop and differ only in the order passed in. A new builder per
// iteration means entry starts with no keys; creating the builder and computing the matrices fall
// inside the timed part.
void enterKeys(benchmark::State& state, const std::vector<int>& order)
{
    for (auto _ : state) {
        auto builder = zuAdopt(zuImpTransformBuilder::_instantiateFromPool(nullptr));
        // Time and translation both derive from i, so a key carries the same data wherever it
        // comes in the order: key 250 has time 2.5 and x = 250.
        for (int i : order) builder->addKeyFrame(float(i) * 0.01f, keyMatrix(i));
        benchmark::DoNotOptimize(builder->getKeyCount());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(order.size()));
}

void BM_KeysInTimeOrder(benchmark::State& state)
{
    std::vector<int> order(kKeys);
    std::iota(order.begin(), order.end(), 0);
    enterKeys(state, order);
}
BENCHMARK(BM_KeysInTimeOrder)->Unit(benchmark::kMillisecond);

void BM_KeysInRandomOrder(benchmark::State& state)
{
    std::vector<int> order(kKeys);
    std::iota(order.begin(), order.end(), 0);
    // The fixed seed repeats the same shuffle on each run of the same binary, so timings stay
    // comparable.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    enterKeys(state, order);
}
BENCHMARK(BM_KeysInRandomOrder)->Unit(benchmark::kMillisecond)->Iterations(2);

// A root with 1,000 groups of 99 children each (plus the groups: 100,000
// builders), every builder placed by one translation key.
zuSmartPointer<zuImpSceneGraphBuilder> describeScene()
{
    auto root = zuAdopt(zuImpSceneGraphBuilder::_instantiateFromPool(nullptr));
    root->setName("scene");
    root->setRoot(root);
    int made = 0;
    // The loop ends on the node count, not on g. A group takes one number and its leaves the next
    // 99: group3 is made at 300, followed by node301 to node399. The root is not counted.
    for (int g = 0; made < kNodes; ++g) {
        auto group = zuAdopt(zuImpGroupBuilder::_instantiateFromPool(nullptr));
        group->setName(("group" + std::to_string(g)).c_str());
        root->appendChild(group);
        ++made;
        for (int c = 0; c < 99 && made < kNodes; ++c, ++made) {
            auto leaf = zuAdopt(zuImpExternalObjectBuilder::_instantiateFromPool(nullptr));
            leaf->setName(("node" + std::to_string(made)).c_str());
            group->appendChild(leaf);
            leaf->getTransformBuilder()->addKeyFrame(0.f, keyMatrix(made));
            leaf->validateTransform();
        }
    }
    return root;
}

// Describing and tearing down the scene are paused, so the time covers validate() and
// getSceneInfo(). Every iteration needs its own scene because the previous one has been released.
void BM_ValidateScene(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto root = describeScene();
        state.ResumeTiming();
        root->validate();
        benchmark::DoNotOptimize(root->getSceneInfo());
        state.PauseTiming();
        // The node is fetched through root, so this must come before the builder pointer is
        // cleared.
        Qel::Core::zuDirectory::releaseGraph(root->getNode());
        root = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_ValidateScene)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteScene(benchmark::State& state)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zuexp_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Described and validated once, outside the timed loop; the iterations then write this same
    // scene to the same path.
    auto root = describeScene();
    root->validate();
    root->getFileStructure()->setWriteMaster(true);
    const std::string master = (folder / "scene").string();
    int64_t bytes = 0;
    for (auto _ : state) {
        if (!root->writeToDisk(master.c_str())) state.SkipWithError("write failed");
        state.PauseTiming();
        bytes += int64_t(std::filesystem::file_size(master + ".zub"));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    // Reads the last file written, so it has to run before remove_all() deletes the folder.
    state.counters["file_MB"] = double(std::filesystem::file_size(master + ".zub")) / 1e6;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteScene)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
