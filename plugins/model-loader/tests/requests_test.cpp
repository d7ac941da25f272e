// Loads, cancels, ageing, observers, progress and the loader's life.
#include <QDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "collada/LoaderRules.h"
#include "loader_fixture.h"
#include "nuvra/system.h"

using namespace collada;
using namespace collada::fixtures;

namespace {

// A dictionary that tells when it is deleted.
struct TrackedDictionary : nuvra::ResourceDictionary {
    // The flag belongs to the test and has to outlive the dictionary, because the destructor
    // writes through this pointer.
    explicit TrackedDictionary(bool* deleted) : deleted(deleted) {}
    ~TrackedDictionary() override { *deleted = true; }
    bool* deleted;
};

// Counts by draining: each trywait that returns 0 takes one unit, and the same number is posted
// back, so later checks find the semaphore unchanged. The result means something only while no
// other thread waits on it or posts to it.
int semaphoreCount(nuvra::Semaphore& s)
{
    int n = 0;
    while (s.trywait() == 0) ++n;
    for (int i = 0; i < n; ++i) s.post();
    return n;
}

using RequestsTest = LoaderTest;

TEST_F(RequestsTest, LoadQueuesTellsStartedAndWakesTheWorker)
{
    auto target = makeTarget();
    EXPECT_TRUE(queueLoad("http://h/m.dae", target));
    EXPECT_EQ(observer.lines(), std::vector<std::string>{"started http://h/m.dae"});
    EXPECT_EQ(modelsSettings().workQueueSize, 1);
    EXPECT_EQ(semaphoreCount(loader->workSemaphore()), 1);
    // The stamp is the frame in which the load was asked for; ageRequests later measures a
    // request's age from it.
    EXPECT_EQ(loader->queuedStamps(), std::vector<quint32>{nuvra::System::getCurrentFrame()});
    EXPECT_TRUE(QDir(cacheRoot.filePath("models")).exists()) << "the loader makes its cache folder";
}

// A refusal comes before any notice or queue entry. The dictionary is on the stack here, so a
// loader that deleted it would free memory it was never given: ownership passes only when the load
// is accepted.
TEST_F(RequestsTest, LoadIsRefusedWithoutAFactoryAndTheDictionaryStaysTheCallers)
{
    loader->setTextureResourceFactory(nullptr);
    auto target = makeTarget();
    bool deleted = false;
    TrackedDictionary dictionary(&deleted);
    EXPECT_FALSE(queueLoad("http://h/m.dae", target, true, &dictionary));
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(observer.lines().empty());
    EXPECT_EQ(modelsSettings().workQueueSize, 0);
}

// On a cache hit the whole load happens inside the call: started and finished are both told before
// it returns, and nothing reaches the queue.
TEST_F(RequestsTest, LoadAnsweredFromTheMemoryCacheAttachesAtOnce)
{
    auto target = makeTarget();
    auto model = makeModel();
    loader->storeMemoryCache("http://h/m.dae", model, nullptr);
    bool deleted = false;
    // Allocated with new because an accepted load takes the dictionary over, unlike the refused
    // one above.
    EXPECT_TRUE(queueLoad("http://h/m.dae", target, true, new TrackedDictionary(&deleted)));
    EXPECT_EQ(observer.lines(),
              (std::vector<std::string>{"started http://h/m.dae", "finished http://h/m.dae"}));
    // A hit counts as a file load as well as a cache hit.
    EXPECT_EQ(modelsSettings().modelFileLoadCount, 1);
    EXPECT_EQ(modelsSettings().modelMemCacheHitCount, 1);
    EXPECT_TRUE(deleted) << "the dictionary of a load answered at once is deleted";
    EXPECT_EQ(modelsSettings().workQueueSize, 0);
    // The very node that was stored is attached, not a copy. The cast relies on the target's scene
    // graph being a group.
    EXPECT_EQ(static_cast<zuGroup*>(target->getSceneGraph())->getChild(0), model.get());

    EXPECT_TRUE(queueLoad("http://h/m.dae", target, false)) << "without allowCache the model is loaded again";
    EXPECT_EQ(modelsSettings().workQueueSize, 1);
    // Still 1 because the second load is only queued; this counter does not move when a request is
    // merely accepted.
    EXPECT_EQ(modelsSettings().modelFileLoadCount, 1);
}

TEST_F(RequestsTest, CancelRemovesEveryRequestOfTheTargetOnce)
{
    auto target = makeTarget(), other = makeTarget();
    // The target's requests lie on both sides of the other one, so the removal has to step over an
    // entry it keeps and go on behind it.
    queueLoad("http://h/a.dae", target);
    queueLoad("http://h/b.dae", other);
    queueLoad("http://h/c.dae", target);
    observer.clear();
    EXPECT_TRUE(loader->cancel(target));
    // Notices follow queue order. The number at the end is the kind of failure: 2 for a cancel,
    // where ageing gives 3 and an import warning 1.
    EXPECT_EQ(observer.lines(),
              (std::vector<std::string>{"failed http://h/a.dae 2", "failed http://h/c.dae 2"}));
    EXPECT_EQ(observer.notices()[0].message, "Load canceled.");
    EXPECT_EQ(modelsSettings().workQueueSize, 1);
    // Three loads posted three units and cancel has to take two back; otherwise a worker would
    // wake up and find no request.
    EXPECT_EQ(semaphoreCount(loader->workSemaphore()), 1) << "one wake-up per request left";
    // The one reference left is the test's own pointer.
    EXPECT_EQ(target->getRefCount(), 1) << "the removed requests let go of the target";
    observer.clear();
    EXPECT_FALSE(loader->cancel(target)) << "nothing left to cancel";
    EXPECT_TRUE(observer.lines().empty());
}

TEST_F(RequestsTest, CancelOfTheCurrentRequestAbortsItWithoutANotice)
{
    auto target = makeTarget();
    queueLoad("http://h/a.dae", target);
    // Moves the request out of the queue, so cancel can no longer simply remove it and has to
    // raise the abort flag.
    ASSERT_TRUE(loader->makeCurrent(0));
    EXPECT_FALSE(loader->makeCurrent(0)) << "the queue is empty now";
    observer.clear();
    // The current request counts as found, hence true although no notice is sent.
    EXPECT_TRUE(loader->cancel(target));
    EXPECT_TRUE(loader->abortRequested());
    EXPECT_TRUE(observer.lines().empty()) << "the worker reports the abort when it delivers";
}

TEST_F(RequestsTest, CancelAllEmptiesTheQueueAndAbortsTheCurrentRequest)
{
    auto a = makeTarget(), b = makeTarget();
    queueLoad("http://h/current.dae", a);
    // Has to come before the next two loads: it takes the only request queued so far and leaves
    // the others to be cancelled from the queue.
    loader->makeCurrent(0);
    queueLoad("http://h/1.dae", a);
    queueLoad("http://h/2.dae", b);
    observer.clear();
    loader->cancelAll();
    EXPECT_EQ(observer.lines(),
              (std::vector<std::string>{"failed http://h/1.dae 2", "failed http://h/2.dae 2"}));
    EXPECT_EQ(modelsSettings().workQueueSize, 0);
    EXPECT_EQ(semaphoreCount(loader->workSemaphore()), 0);
    EXPECT_TRUE(loader->abortRequested());
}

// A request is dropped when its age exceeds the limit and its target is not in the list of targets
// in use. One that is in use gets the current frame as its new stamp, so its age starts again from
// zero.
TEST_F(RequestsTest, AgeingDropsOldRequestsOfTargetsNotInUse)
{
    auto old = makeTarget(), shown = makeTarget(), fresh = makeTarget();
    nuvra::System::setCurrentFrame(100);
    queueLoad("http://h/old1.dae", old);
    queueLoad("http://h/shown.dae", shown);
    queueLoad("http://h/old2.dae", old);
    nuvra::System::setCurrentFrame(101);
    queueLoad("http://h/fresh.dae", fresh);
    observer.clear();

    // With a limit of 0 at frame 101, the requests stamped 100 have age 1 and are too old, while
    // fresh has age 0. The one for shown is also 1 frame old but is restamped to 101.
    loader->ageRequests({shown.get()}, 101, 0);
    EXPECT_EQ(observer.lines(),
              (std::vector<std::string>{"failed http://h/old1.dae 3", "failed http://h/old2.dae 3"}))
        << "a target collected twice is reported once per request";
    EXPECT_EQ(loader->queuedStamps(), (std::vector<quint32>{101, 101}))
        << "in use: refreshed; this frame: kept";

    observer.clear();
    // 50 - 101 in unsigned 32-bit arithmetic is 4294967245, far above the limit of 1000, so both
    // requests go.
    loader->ageRequests({}, 50, 1000); // the frame is below the stamps: a wrapped, huge age
    EXPECT_EQ(observer.lines(),
              (std::vector<std::string>{"failed http://h/shown.dae 3", "failed http://h/fresh.dae 3"}));
    EXPECT_EQ(modelsSettings().workQueueSize, 0);
}

TEST_F(RequestsTest, UrlsAreCutTo1024CharactersEverywhere)
{
    // 9 + 2000 + 4 = 2013 characters, so the cut also loses the extension. The notice and the
    // stored request must carry the same shortened URL, or an observer could not match them.
    const QString longUrl = "http://h/" + QString(2000, QLatin1Char('m')) + ".dae";
    auto target = makeTarget();
    queueLoad(longUrl, target);
    ASSERT_EQ(observer.notices().size(), 1u);
    EXPECT_EQ(observer.notices()[0].url, longUrl.left(kMaxUrlLength));
    loader->makeCurrent(0);
    EXPECT_EQ(loader->currentRequest()->url, longUrl.left(kMaxUrlLength));
}

TEST_F(RequestsTest, ProgressAndFailuresOfTheCurrentRequest)
{
    // Progress and failures are told under the URL of the current request; without one there is
    // nothing to name and the call is dropped.
    loader->notifyProgress(kPhaseImporting, 50);
    loader->reportFailure(kFailureWarning, "ignored");
    EXPECT_TRUE(observer.lines().empty()) << "nothing without a current request";

    auto target = makeTarget();
    loader->load("http://h/m.dae", target, true, "model", nullptr);
    loader->makeCurrent(0);
    observer.clear();
    loader->notifyProgress(kPhaseReadingXml, 100);
    loader->notifyProgress(kPhaseBuildingDocument, 100);
    loader->notifyProgress(kPhaseImporting, 100);
    // 7 is no known phase, so it yields no percentage and no notice. The three calls before it
    // each end a phase, at 20, 25 and 90 percent of the whole load.
    loader->notifyProgress(7, 50);
    loader->reportFailure(kFailureWarning, "a warning of the import");
    EXPECT_EQ(observer.lines(),
              (std::vector<std::string>{"progress http://h/m.dae 20%", "progress http://h/m.dae 25%",
                                        "progress http://h/m.dae 90%", "failed http://h/m.dae 1"}));
    EXPECT_EQ(observer.notices().back().message, "a warning of the import");
}

// Removes itself when it hears a notice.
struct SelfRemover : ObserverRecorder {
    // Has to be set before the observer is added, since started uses it unchecked.
    ModelLoader* loader = nullptr;
    // Records first, so the notice that triggers the removal is kept. The removal happens while
    // the loader is walking its observers, so the walk must not depend on this entry after the
    // call.
    void started(const ModelLoadEvent& e) override
    {
        ObserverRecorder::started(e);
        loader->removeObserver(this);
    }
};

TEST_F(RequestsTest, ObserversMayRemoveThemselvesAndDisabledOnesHearNothing)
{
    ObserverRecorder first, disabled;
    SelfRemover remover;
    remover.loader = loader.get();
    disabled.setEnabled(false);
    loader->addObserver(&first);
    loader->addObserver(&remover); // newest first: remover, first, observer
    loader->addObserver(&disabled);
    loader->addObserver(&disabled); // adding again keeps one entry
    auto target = makeTarget();
    queueLoad("http://h/a.dae", target);
    queueLoad("http://h/b.dae", target);
    EXPECT_EQ(remover.lines(), std::vector<std::string>{"started http://h/a.dae"});
    EXPECT_FALSE(remover.isAttached());
    EXPECT_EQ(first.count("started"), 2) << "the walk goes on after an observer removed itself";
    EXPECT_EQ(observer.count("started"), 2);
    EXPECT_TRUE(disabled.lines().empty());
    // A disabled observer stays in the list, so it hears notices again without being added anew.
    disabled.setEnabled(true);
    loader->cancel(target);
    // Two requests give two notices; a second entry from the repeated add would have made it four.
    EXPECT_EQ(disabled.count("failed"), 2);
    loader->removeObserver(&first);
    // Removing an observer that is no longer in the list does nothing.
    loader->removeObserver(&first);
    loader->removeObserver(&disabled);
    EXPECT_FALSE(first.isAttached());
}

// Atomic because the worker thread sets it and the test thread reads it.
std::atomic<bool> workerLeft{false};

// Never takes a request, so what is queued stays queued. It sleeps in wait, so the destructor must
// raise the stop flag and then post, or the join would hang. The pause before the flag is set
// exposes a destructor that returns without joining.
void waitingWorker(ModelLoader& loader)
{
    while (!loader.stopRequested()) loader.workSemaphore().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a worker slow to leave
    workerLeft = true;
}

TEST_F(RequestsTest, DestructionCancelsQueuedLoadsAndJoinsTheWorker)
{
    loader.reset();
    workerLeft = false;
    // Set before the loader is built, because the constructor starts the worker, and cleared right
    // after so that later loaders do not run this one.
    ModelLoader::setWorkerEntry(&waitingWorker);
    loader = std::make_unique<ModelLoader>(&hostLock);
    ModelLoader::setWorkerEntry(nullptr);
    // The new loader starts without factory and observer; without the factory the load below would
    // be refused.
    loader->setTextureResourceFactory(&factory);
    loader->addObserver(&observer);
    EXPECT_EQ(ModelLoader::instance(), loader.get());
    auto target = makeTarget();
    queueLoad("http://h/a.dae", target);
    observer.clear();
    // Queued loads are reported as cancelled, with the same kind 2 as cancel, so the observer must
    // still be alive here.
    loader.reset();
    EXPECT_TRUE(workerLeft) << "the destructor waits for the worker";
    EXPECT_EQ(observer.lines(), std::vector<std::string>{"failed http://h/a.dae 2"});
    EXPECT_EQ(ModelLoader::instance(), nullptr);
    EXPECT_EQ(target->getRefCount(), 1);
}

} // namespace
