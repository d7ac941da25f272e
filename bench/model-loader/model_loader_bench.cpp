// Memory-cache lookups on the host thread (p50 and p99 over the iterations),
// and the longest waits of a host thread for the host lock and for the
// loader's own lock while another thread writes a large model to the disk
// cache. Times are reported as counters in microseconds.
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuProcessHeap.h>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>
#include <zusg/zuSg.h>

#include "collada/CacheRules.h"
#include "collada/ModelLoader.h"
#include "nuvra/morvaneext/texture_resource.h"
#include "nuvra/system.h"

namespace {

using namespace collada;
using Clock = std::chrono::steady_clock;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Sg::zuGroup;
using Qel::Sg::zuSceneInfo;

constexpr int kAllEntriesReleasable = 1 << 20;
constexpr int kGeometries = 100;
constexpr std::size_t kModelBytes = std::size_t(20) << 20;
constexpr int kDiskWrites = 5;

class NoResources : public nuvra::morvaneext::TextureResourceFactory {
public:
    nuvra::morvaneext::ITextureResource* create(nuvra::morvaneext::TNTextureAttr*) override
    {
        return nullptr;
    }
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(p * double(samples.size())))];
}

// A loader in a temporary cache folder.
struct Bench {
    QTemporaryDir cache;
    nuvra::SpinLock hostLock{0};
    NoResources factory;
    std::unique_ptr<ModelLoader> loader;
    Bench()
    {
        for (int i = 0; i < modelsSettings().getSettingCount(); ++i) modelsSettings().getSetting(i)->reset();
        modelsSettings().maxReleasableMemCacheEntries = kAllEntriesReleasable;
        nuvra::System::setCacheDirectory(cache.path());
        loader = std::make_unique<ModelLoader>(&hostLock);
        loader->setTextureResourceFactory(&factory);
    }
};

zuSmartPointer<zuSceneInfo> makeTarget()
{
    zuSmartPointer<zuSceneInfo> record = zuAdopt(zuSceneInfo::_instantiate());
    record->setSceneGraph(zuAdopt(zuGroup::_instantiate()));
    return record;
}

QString modelUrl(int i)
{
    return QString("http://models.example/city/block%1/building%2.dae").arg(i / 50).arg(i);
}

// A memory-cache hit of load (which also tells the observers) or of the lookup alone.
void memoryCacheHit(benchmark::State& state, bool throughLoad)
{
    const int entries = int(state.range(0));
    Bench b;
    for (int i = 0; i < entries; ++i)
        b.loader->storeMemoryCache(modelUrl(i), zuAdopt(zuGroup::_instantiate()), nullptr);
    auto target = makeTarget();
    auto* root = static_cast<zuGroup*>(target->getSceneGraph());
    std::mt19937 random(7);
    std::vector<double> samples;
    for (auto _ : state) {
        const QString url = modelUrl(int(random() % unsigned(entries)));
        const Clock::time_point start = Clock::now();
        const bool hit = throughLoad ? b.loader->load(url, target, true, QString(), nullptr)
                                     : b.loader->lookupMemoryCache(url, target) != nullptr;
        const Clock::duration took = Clock::now() - start;
        if (!hit) state.SkipWithError("missed the cache");
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        samples.push_back(micros(took));
        root->removeChild(0); // the next hit attaches to an empty group again
    }
    state.counters["p50_us"] = percentile(samples, 0.50);
    state.counters["p99_us"] = percentile(samples, 0.99);
}

void BM_MemoryCacheLookup(benchmark::State& state) { memoryCacheHit(state, false); }
void BM_LoadAnsweredFromMemoryCache(benchmark::State& state) { memoryCacheHit(state, true); }
BENCHMARK(BM_MemoryCacheLookup)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(20000);
BENCHMARK(BM_LoadAnsweredFromMemoryCache)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(20000);

// About 20 MB of vertex data in a hundred geometries.
zuSmartPointer<zuGroup> makeLargeModel()
{
    using namespace Qel::Gfx;
    const uint32_t format = zuVertexFormat::make(true, true, true, 2);
    const int vertices = int(kModelBytes / kGeometries / zuVertexFormat::getVertexSize(format));
    zuSmartPointer<zuGroup> model = zuAdopt(zuGroup::_instantiate());
    for (int g = 0; g < kGeometries; ++g) {
        zuSmartPointer<Qel::Sg::zuGeometry> geometry = zuAdopt(Qel::Sg::zuGeometry::_instantiate());
        zuSmartPointer<Qel::Attrs::zuGeometryAttr> attr = zuAdopt(Qel::Attrs::zuGeometryAttr::_instantiate());
        attr->configureVertexArray(format, vertices);
        zuVertexArray* va = attr->getVertexArray();
        for (int v = 0; v < vertices; ++v) {
            va->setPosition(v, Qel::Math::zuVec3f(float(v), float(g), float(v % 7)));
            va->setNormal(v, Qel::Math::zuVec3f(0, 0, 1));
        }
        attr->setPrimitive(3, vertices / 3);
        geometry->addGeometryAttr(attr);
        model->appendChild(geometry);
    }
    return model;
}

// Waits of a host thread for a lock while the worker writes the model
// kDiskWrites times: during the first write of the process (its memory is
// fresh) and during the later ones. The host blocks in lock(), or spins
// on tryLock() as a host with a spinning lock does: its waits then leave
// out the time the system takes to wake a blocked thread (long on a busy
// machine) and show how long the worker holds the lock. The spinning host
// gives its processor up between tries: when the system runs both threads
// on one processor, a host that only spins keeps the worker that holds the
// lock from running until the host's time slice ends, and its waits would
// show the length of that slice instead.
void BM_LockWaitsDuringDiskCacheWrite(benchmark::State& state)
{
    Bench b;
    zuSmartPointer<zuGroup> model = makeLargeModel();
    auto target = makeTarget();
    b.loader->attachToTarget(target, model, nullptr, false, nullptr);
    ModelLoadRequest request;
    request.url = "http://models.example/city/large.dae";
    const bool ownLock = state.range(0) != 0;
    const bool spinning = state.range(1) != 0;
    nuvra::SpinLock& watched = ownLock ? b.loader->ownLock() : b.hostLock;
    double longestFirst = 0, longestLater = 0, writeMs = 0;
    for (auto _ : state) {
        std::atomic<int> writing{0}; // the write under way, kDiskWrites when done
        std::thread worker([&] {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < kDiskWrites; ++i) {
                // Each write is a load of its own, with no bound on what it takes.
                Qel::Core::zuLoadContext load(UINT64_MAX, "none");
                b.loader->writeDiskCache(load, request, documentKey(QByteArray::number(i)) | 1u, model,
                                         target);
                writing = i + 1;
            }
            writeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kDiskWrites;
        });
        for (int w = writing; w < kDiskWrites; w = writing) {
            const Clock::time_point start = Clock::now();
            if (spinning)
                while (!watched.tryLock()) std::this_thread::yield();
            else
                watched.lock();
            const double waited = micros(Clock::now() - start);
            watched.unlock();
            double& longest = w == 0 ? longestFirst : longestLater;
            longest = std::max(longest, waited);
            std::this_thread::sleep_for(std::chrono::microseconds(200)); // a frame's other work
        }
        worker.join();
    }
    const QString path = b.loader->diskCachePath(request.url, documentKey(QByteArray::number(0)) | 1u);
    state.counters["first_write_longest_wait_us"] = longestFirst;
    state.counters["later_writes_longest_wait_us"] = longestLater;
    state.counters["write_ms"] = writeMs;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1 << 20);
}
BENCHMARK(BM_LockWaitsDuringDiskCacheWrite)
    ->ArgNames({"own_lock", "spinning"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The loads run with the heap as the viewer host's main chooses it.
int main(int argc, char** argv)
{
    Qel::Core::zuProcessHeap::chooseForLargeModels();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
