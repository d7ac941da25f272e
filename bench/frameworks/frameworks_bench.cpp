/*
 * Times three costs with Google Benchmark: handing one notification to a varying number of
 * observers, sending a batch from a worker thread and delivering it on the main thread, and
 * finding a component by its id. Each benchmark sets up its own manager or registry outside the
 * timed loop. The manager gets raw pointers to observers on the benchmark's stack, so they are
 * removed again before the function returns.
 */
#include "brundle/context.h"
#include "tessarin/context.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

using namespace nuvra::module;

namespace {

struct Counter : IManageObserver {
    void onManage(ManageEvent&) override { ++calls; }
    void onUnmanage(ManageEvent&) override {}
    void onManagerEvent(ManageEvent&) override { ++calls; }
    void onUnmanageAll(ManageEvent&) override {}
    long calls = 0;
};

// One notification to N observers on the main thread.
void NotifyOnMainThread(benchmark::State& state)
{
    std::vector<Counter> observers(std::size_t(state.range(0)));
    ModuleManager manager;
    for (Counter& c : observers) manager.addObserver(&c);
    for (auto _ : state) manager.notifyManagerEvent();
    // Items are deliveries, not notifications: with 256 observers one iteration counts as 256
    // items, so the rates of different sizes can be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (Counter& c : observers) manager.removeObserver(&c);
}
BENCHMARK(NotifyOnMainThread)->Arg(1)->Arg(16)->Arg(256);

// Notifications sent from a worker and delivered by pumping the main queue.
void NotifyThroughMainQueue(benchmark::State& state)
{
    const int batch = int(state.range(0));
    Counter observer;
    ModuleManager manager;
    manager.addObserver(&observer);
    for (auto _ : state) {
        std::thread([&] {
            for (int i = 0; i < batch; ++i) manager.notifyManagerEvent();
        }).join();
        // The join comes first, so the whole batch has been sent before the pump starts. The
        // measured time includes starting and joining the thread.
        nuvra::Timer::processPending();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    manager.removeObserver(&observer);
}
BENCHMARK(NotifyThroughMainQueue)->Arg(100)->Arg(10000);

struct Creator : nuvra::component::IComponentCreator {
    explicit Creator(QString id) : id(std::move(id)) {}
    void* create(const std::type_info&) override { return nullptr; }
    const QString& getId() override { return id; }
    QString id;
};

// Finding the last of N registered components by id.
void FindCreator(benchmark::State& state)
{
    nuvra::component::Registry registry;
    // The registry is given raw pointers; holding each creator by unique_ptr keeps its address
    // fixed while the vector grows.
    std::vector<std::unique_ptr<Creator>> creators;
    for (int i = 0; i < state.range(0); ++i) {
        creators.push_back(std::make_unique<Creator>(QStringLiteral("Component%1").arg(i)));
        registry.addCreator(creators.back().get());
    }
    const QString last = creators.back()->getId();
    for (auto _ : state) benchmark::DoNotOptimize(registry.findCreator(last));
}
BENCHMARK(FindCreator)->Arg(8)->Arg(64)->Arg(512);

} // namespace
