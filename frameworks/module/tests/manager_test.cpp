/*
 * Checks how a module manager starts, tells, stops and deletes the module handles it is given.
 * Fake modules and recording observers append short entries to one shared list, and most tests
 * compare that list with an expected sequence, so a change in call order fails them just as a
 * wrong answer does. The list is emptied before each test, and often again midway, to look at one
 * phase alone. Notifications raised on another thread stay queued until the test calls
 * processPending.
 */
#include "tessarin/context.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

using namespace nuvra::module;

namespace {

// Not guarded by a lock: the tests that use a second thread join it before they read the list.
QStringList events;

struct FakeModule : IModule {
    enum Start { Starts, Fails, Throws };
    FakeModule(QString id, Start start = Starts) : id(std::move(id)), start(start) {}
    ~FakeModule() override { events << "delete " + id; }
    const QString& getId() override { return id; }
    bool init(IModuleHandle*) override
    {
        // Written before the start can fail or throw, so a module that does not start still leaves
        // its init entry.
        events << "init " + id;
        if (start == Throws) throw std::runtime_error("no start");
        return start == Starts;
    }
    bool shutdown(IModuleHandle*) override
    {
        events << "shutdown " + id;
        return true;
    }
    QString id;
    Start start;
};

QString idOf(const ManageEvent& e)
{
    // An event about the manager as a whole has no handle and shows as "-", as in "1:event - by
    // manager".
    return e.handle ? e.handle->getManifest()->getModuleId() : QString("-");
}

// Records "<who>:<notification> <module id>[ by manager]".
struct Recorder : IManageObserver {
    explicit Recorder(QString who) : who(std::move(who)) {}
    void note(const char* what, ManageEvent& e)
    {
        // The suffix tells the two routes apart: a handle's own observers get an event without a
        // manager, hence "H:manage A" beside "M:manage A by manager".
        events << QString("%1:%2 %3%4").arg(who, what, idOf(e), e.manager ? " by manager" : "");
        // Runs after the entry is written, so a hook that changes the observer list cannot hide
        // the notification that set it off.
        if (then) then(e);
    }
    void onManage(ManageEvent& e) override { note("manage", e); }
    void onUnmanage(ManageEvent& e) override { note("unmanage", e); }
    void onManagerEvent(ManageEvent& e) override { note("event", e); }
    void onUnmanageAll(ManageEvent& e) override { note("unmanageAll", e); }
    void onManageFailed(ManageEvent& e) override { note("failed", e); }
    QString who;
    std::function<void(ManageEvent&)> then;
};

// The id goes both to the manifest, which the recorders read, and to the module, which writes its
// own entries, so the two agree. The caller owns the handle until a manager has taken it.
ModuleHandle* makeHandle(const QString& id, FakeModule::Start start = FakeModule::Starts)
{
    auto* manifest = new ModuleManifest;
    manifest->setModuleId(id);
    return new ModuleHandle(new FakeModule(id, start), manifest, nullptr);
}

class ManagerTest : public ::testing::Test {
protected:
    // A manager destroyed at the end of the test before leaves shutdown and delete entries behind.
    void SetUp() override { events.clear(); }
};

} // namespace

TEST_F(ManagerTest, ManageInitializesThenTellsHandleThenManagerObservers)
{
    Recorder onManager("M"), onHandle("H"); // outlive the manager, which tells them on its way out
    ModuleManager manager;
    manager.addObserver(&onManager);
    ModuleHandle* h = makeHandle("A");
    h->addObserver(&onHandle);

    EXPECT_TRUE(manager.manage(h));
    EXPECT_FALSE(manager.manage(h));
    EXPECT_FALSE(manager.manage(nullptr));
    // One init entry only: the repeated and the null call are refused before anything is started
    // or told.
    EXPECT_EQ(events, (QStringList{"init A", "H:manage A", "M:manage A by manager"}));

    events.clear();
    EXPECT_TRUE(manager.unmanage(h));
    EXPECT_FALSE(manager.unmanage(h));
    EXPECT_FALSE(manager.unmanage(nullptr));
    // Stopping mirrors starting: the manager's observers hear while the module still runs, and the
    // handle's observers only after its shutdown.
    EXPECT_EQ(events, (QStringList{"M:unmanage A by manager", "shutdown A", "H:unmanage A"}));
    EXPECT_FALSE(manager.isManaged(h));
    // The handle is still valid here, as unmanaging leaves its deletion to the manager's
    // destruction.
    h->removeObserver(&onHandle);
}

TEST_F(ManagerTest, HandlesAreFoundByIndexAndModuleId)
{
    ModuleManager manager;
    ModuleHandle* a = makeHandle("A");
    ModuleHandle* b = makeHandle("B");
    manager.manage(a);
    manager.manage(b);
    EXPECT_EQ(manager.getCount(), 2);
    EXPECT_EQ(manager.getHandle(0), a);
    EXPECT_EQ(manager.getHandle(1), b);
    EXPECT_EQ(manager.getHandle(-1), nullptr);
    EXPECT_EQ(manager.getHandle(2), nullptr);
    EXPECT_EQ(manager.findHandle("B"), b);
    EXPECT_EQ(manager.findHandle("b"), nullptr);
    manager.unmanage(a);
    EXPECT_EQ(manager.findHandle("A"), nullptr) << "only managed handles are found";
}

TEST_F(ManagerTest, AModuleThatDoesNotStartIsNotManagedAndObserversHearOfIt)
{
    for (FakeModule::Start start : {FakeModule::Fails, FakeModule::Throws}) {
        events.clear();
        Recorder onManager("M"), onHandle("H");
        ModuleManager manager;
        manager.addObserver(&onManager);
        ModuleHandle* h = makeHandle("A", start);
        h->addObserver(&onHandle);
        // The exception reaches manage's caller, but only after both failure notices are out, so
        // the two ways of failing leave the same list.
        if (start == FakeModule::Throws)
            EXPECT_THROW(manager.manage(h), std::runtime_error);
        else
            EXPECT_FALSE(manager.manage(h));
        EXPECT_FALSE(manager.isManaged(h));
        EXPECT_EQ(manager.getCount(), 0);
        EXPECT_EQ(events, (QStringList{"init A", "H:failed A", "M:failed A by manager"}));
        delete h; // never managed: it stays with its maker
    }
}

TEST_F(ManagerTest, DestroyingTheManagerStopsFirstManagedFirstThenDeletesEachOnce)
{
    {
        ModuleManager manager;
        ModuleHandle* a = makeHandle("A");
        manager.manage(a);
        manager.manage(makeHandle("B"));
        manager.manage(makeHandle("C"));
        // Unmanaged and managed again: it must still be deleted only once.
        manager.unmanage(a);
        // Managing A again puts it at the end: the order A, B, C becomes B, C, A.
        manager.manage(a);
        events.clear();
    }
    // Every shutdown comes before the first delete, so no module is deleted while another has yet
    // to stop.
    EXPECT_EQ(events,
              (QStringList{"shutdown B", "shutdown C", "shutdown A", "delete B", "delete C", "delete A"}));
}

TEST_F(ManagerTest, ObserversMayComeAndGoDuringANotification)
{
    Recorder first("1"), second("2"), late("3");
    ModuleManager manager;
    manager.addObserver(&first);
    manager.addObserver(&second);
    // Changes count within the running round: the second observer is removed before its turn and
    // hears nothing, while the late one is still reached.
    first.then = [&](ManageEvent&) {
        manager.removeObserver(&second);
        manager.addObserver(&late);
    };
    manager.notifyManagerEvent();
    EXPECT_EQ(events, (QStringList{"1:event - by manager", "3:event - by manager"}));

    events.clear();
    // Otherwise the first observer would go on changing the list in the rounds below.
    first.then = nullptr;
    // Removing itself while being told, the late observer hears the first round and misses the
    // second.
    late.then = [&](ManageEvent&) { manager.removeObserver(&late); };
    manager.notifyUnmanageAll();
    manager.notifyUnmanageAll();
    EXPECT_EQ(events, (QStringList{"1:unmanageAll - by manager", "3:unmanageAll - by manager",
                                   "1:unmanageAll - by manager"}));
}

TEST_F(ManagerTest, FromAnotherThreadInitRunsAtOnceAndNotificationsComeThroughTheMainQueue)
{
    Recorder onManager("M"), onHandle("H"); // outlive the manager, which tells them on its way out
    ModuleManager manager;
    manager.addObserver(&onManager);
    ModuleHandle* h = makeHandle("A");
    h->addObserver(&onHandle);
    std::thread([&] {
        EXPECT_TRUE(manager.manage(h));
        manager.notifyManagerEvent();
    }).join();
    EXPECT_EQ(events, QStringList{"init A"});
    // Three wait: manage for the handle's observers, manage for the manager's, and the manager
    // event. They are delivered in the order they were raised.
    EXPECT_EQ(nuvra::Timer::processPending(), 3);
    EXPECT_EQ(events, (QStringList{"init A", "H:manage A", "M:manage A by manager", "M:event - by manager"}));
    h->removeObserver(&onHandle);
}

TEST_F(ManagerTest, QueuedNotificationsOfADeletedHandleOrManagerAreDropped)
{
    Recorder onManager("M"), onHandle("H");
    {
        ModuleManager manager;
        manager.addObserver(&onManager);
        ModuleHandle* h = makeHandle("A");
        h->addObserver(&onHandle);
        std::thread([&] {
            manager.manage(h);
            manager.unmanage(h);
        }).join();
    } // the manager deletes the handle
    // Drops the init, shutdown and delete entries, which were written directly and not through the
    // queue.
    events.clear();
    // Manage and unmanage, each for handle and manager, make four. They still count as processed,
    // though their targets are gone and nobody is told.
    EXPECT_EQ(nuvra::Timer::processPending(), 4);
    EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
}
