/*
 * Tests how the emitter delivers events to its observers. Each observer appends its letter to one
 * shared string and may then run an action that changes the emitter or sends again, so the string
 * shows who was called and in what order. Sends from another thread are only queued, and the tests
 * deliver them by pumping the timer on the main thread.
 */
#include "tessarin/emitter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

struct Event {
    int value = 0;
};

struct Listener {
    virtual ~Listener() = default;
    virtual void notify(Event& e) = 0;
};

using TestEmitter = nuvra::Emitter<Listener, Event>;

std::string calls;

struct Named : Listener {
    explicit Named(char name) : name(name) {}
    void notify(Event&) override
    {
        // The letter is added before the action runs, so a nested send shows up after its caller.
        calls += name;
        if (action) action();
    }
    char name;
    std::function<void()> action;
};

class EmitterTest : public ::testing::Test {
public: // the case table below reaches the fixture's members
    void SetUp() override
    {
        calls.clear();
        for (Named* n : {&a, &b, &c}) emitter.add(n);
    }
    void send()
    {
        Event e;
        emitter.send(&Listener::notify, e);
    }

    TestEmitter emitter;
    Named a{'A'}, b{'B'}, c{'C'}, d{'D'};
};

} // namespace

// A duplicate or null add returns false and leaves the list as it was.
TEST_F(EmitterTest, CallsEachObserverOnceInTheOrderAdded)
{
    EXPECT_FALSE(emitter.add(&a));
    EXPECT_FALSE(emitter.add(nullptr));
    EXPECT_FALSE(emitter.remove(nullptr));
    EXPECT_TRUE(emitter.remove(&d)) << "removing an observer that is not there is fine";
    send();
    EXPECT_EQ(calls, "ABC");
}

// An observer removed before its turn is skipped, while one added during the pass is still reached
// at its end.
TEST_F(EmitterTest, ChangesDuringAPassKeepThePassGoing)
{
    struct Case {
        const char* what;
        std::function<void(EmitterTest&)> arrange;
        const char* expected;
    };
    const Case cases[] = {
        {"A removes B", [](EmitterTest& t) { t.a.action = [&t] { t.emitter.remove(&t.b); }; }, "AC"},
        {"B removes itself", [](EmitterTest& t) { t.b.action = [&t] { t.emitter.remove(&t.b); }; }, "ABC"},
        {"A removes itself", [](EmitterTest& t) { t.a.action = [&t] { t.emitter.remove(&t.a); }; }, "ABC"},
        {"C removes A", [](EmitterTest& t) { t.c.action = [&t] { t.emitter.remove(&t.a); }; }, "ABC"},
        {"A adds D", [](EmitterTest& t) { t.a.action = [&t] { t.emitter.add(&t.d); }; }, "ABCD"},
        {"B removes C and adds D",
         [](EmitterTest& t) {
             t.b.action = [&t] {
                 t.emitter.remove(&t.c);
                 t.emitter.add(&t.d);
             };
         },
         "ABD"},
    };
    for (const Case& k : cases) {
        calls.clear();
        // Removing the four observers first restores the order A, B, C and leaves D out, whatever
        // the previous case did.
        for (Named* n : {&a, &b, &c, &d}) {
            emitter.remove(n);
            n->action = nullptr;
        }
        for (Named* n : {&a, &b, &c}) emitter.add(n);
        k.arrange(*this);
        send();
        EXPECT_EQ(calls, k.expected) << k.what;
    }
}

TEST_F(EmitterTest, ANestedPassReachesEveryoneAndTheOuterPassContinues)
{
    int depth = 0;
    b.action = [&] {
        // Only B's first call sends again; without the counter the nested pass would recurse
        // without end.
        if (depth++ == 0) send();
    };
    send();
    EXPECT_EQ(calls, "AB"
                     "ABC"
                     "C");
}

// One send is one pending entry, however many observers it reaches: processing 1 calls three.
TEST_F(EmitterTest, OffTheMainThreadNotificationsWaitForThePump)
{
    std::thread([&] {
        Event e{7};
        emitter.send(&Listener::notify, e);
    }).join();
    EXPECT_EQ(calls, "");
    EXPECT_EQ(nuvra::Timer::processPending(), 1);
    EXPECT_EQ(calls, "ABC");
}

TEST_F(EmitterTest, AnEmitterWithoutObserversQueuesNothing)
{
    TestEmitter empty;
    std::thread([&] {
        Event e;
        empty.send(&Listener::notify, e);
    }).join();
    EXPECT_EQ(nuvra::Timer::pendingCount(), 0);
}

// The entry still counts as processed, though it reaches nobody.
TEST_F(EmitterTest, ANotificationQueuedForADeletedEmitterIsDropped)
{
    auto doomed = std::make_unique<TestEmitter>();
    doomed->add(&a);
    std::thread([&] {
        Event e;
        doomed->send(&Listener::notify, e);
    }).join();
    doomed.reset();
    EXPECT_EQ(nuvra::Timer::processPending(), 1);
    EXPECT_EQ(calls, "");
}

// A and C stay listed throughout, so the emitter is never empty while B comes and goes, and the
// 200 sends give 200 entries.
TEST_F(EmitterTest, AnotherThreadSendsWhileTheMainThreadChangesTheObservers)
{
    constexpr int kSends = 200;
    std::thread sender([&] {
        for (int i = 0; i < kSends; ++i) send();
    });
    for (int i = 0; i < kSends; ++i) {
        emitter.remove(&b);
        emitter.add(&b);
    }
    // After the join no further send can arrive, so the count below is final.
    sender.join();
    // Observers stayed listed at every send, so each one was queued.
    EXPECT_EQ(nuvra::Timer::processPending(), kSends);
    EXPECT_EQ(emitter.count(), 3);
}
