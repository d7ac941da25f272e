// Host threads using the loader at once (run under ThreadSanitizer with
// VIRDANTEX_TSAN): loads, cancels, ageing, cache clearing, observer changes.
#include <atomic>
#include <thread>

#include "loader_fixture.h"
#include "nuvra/system.h"

using namespace collada;
using namespace collada::fixtures;

namespace {

// Counts notices without keeping them.
struct CountingObserver : ColladaApiObserver {
    // A notice may come on whichever thread starts, cancels or finishes a load, so the handlers do
    // no more than bump an atomic counter and need no lock.
    void started(const ModelLoadEvent&) override { ++starts; }
    void finished(const ModelLoadEvent&) override { ++finishes; }
    void failed(const ModelLoadFailure&) override { ++failures; }
    std::atomic<int> starts{0}, finishes{0}, failures{0};
};

constexpr int kTargets = 8;
constexpr int kLoads = 1500;
constexpr int kCachedUrls = 4;

// The index wraps, so any loop counter can be passed in: 6 gives cached2.dae, the same as 2.
QString cachedUrl(int i) { return QString("http://h/cached%1.dae").arg(i % kCachedUrls); }

class ConcurrencyTest : public LoaderTest {
protected:
    // Stores a new model; the test's reference goes under the host lock, as
    // every reference to shared scene data does.
    void storeModel(const QString& url)
    {
        // The lock is declared after the model and so is destroyed first. The reference has to be
        // cleared by hand while the lock is held; left to the destructor, it would be dropped
        // after the lock was released.
        zuSmartPointer<zuGroup> model = makeModel();
        loader->storeMemoryCache(url, model, nullptr);
        nuvra::CSMutex host(hostLock);
        model = nullptr;
    }
};

TEST_F(ConcurrencyTest, LoadCancelAgeClearAndObserverChangesFromFourThreads)
{
    std::vector<zuSmartPointer<zuSceneInfo>> targets;
    for (int i = 0; i < kTargets; ++i) targets.push_back(makeTarget());
    for (int i = 0; i < kCachedUrls; ++i) storeModel(cachedUrl(i));
    CountingObserver counted;
    // The observers are swapped before any thread starts, so the counter sees every load from the
    // first one.
    loader->removeObserver(&observer);
    loader->addObserver(&counted);
    std::atomic<int> accepted{0};
    // The other three threads loop until the last load has been issued, which keeps them busy for
    // as long as loads are arriving.
    std::atomic<bool> loading{true};

    std::thread loads([&] {
        for (int i = 0; i < kLoads; ++i) {
            const QString url = i % 3 == 0 ? cachedUrl(i) : QString("http://h/model%1.dae").arg(i);
            if (loader->load(url, targets[i % kTargets], true, "model", new nuvra::ResourceDictionary))
                ++accepted;
        }
        loading = false;
    });
    std::thread cancels([&] {
        for (int i = 0; loading; ++i) {
            if (i % 16 == 0)
                loader->cancelAll();
            else
                loader->cancel(targets[i % kTargets]);
            std::this_thread::yield();
        }
    });
    std::thread ages([&] {
        for (int i = 0; loading; ++i) {
            loader->ageRequests({targets[0], targets[1]}, nuvra::System::advanceFrame(), 2);
            if (i % 8 == 0) loader->clearMemoryCache();
            if (i % 8 == 4) storeModel(cachedUrl(i));
            if (i % 32 == 0) loader->clearDiskCache();
            std::this_thread::yield();
        }
    });
    std::thread observers([&] {
        ObserverRecorder churn[4];
        for (int i = 0; loading; ++i) {
            ObserverRecorder& o = churn[i % 4];
            if (o.isAttached())
                loader->removeObserver(&o);
            else
                loader->addObserver(&o);
            // Four recorders against a cycle of three give each one both states: recorder 0 is
            // disabled at pass 0 and enabled at passes 4 and 8.
            o.setEnabled(i % 3 != 0);
            std::this_thread::yield();
        }
        // The recorders live on this thread's stack, so all are removed before the lambda returns.
        for (ObserverRecorder& o : churn) loader->removeObserver(&o);
    });
    loads.join();
    cancels.join();
    ages.join();
    observers.join();
    // Loads still waiting are ended here, because the totals below expect an end for each of the
    // 1500.
    loader->cancelAll();

    EXPECT_EQ(accepted, kLoads);
    EXPECT_EQ(counted.starts, kLoads);
    EXPECT_EQ(counted.finishes + counted.failures, kLoads)
        << "each load ends once: answered at once or canceled";
    EXPECT_EQ(modelsSettings().workQueueSize, 0);
    loader->removeObserver(&counted);
}

} // namespace
