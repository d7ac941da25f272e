#pragma once
// An observer list whose notifications always reach the observers on the
// main thread: at once when sent there, otherwise queued to the main
// thread. Observers may add and remove observers (themselves included)
// while a notification is being delivered. Observers are added and removed
// on the main thread; any thread may send.
#include "nuvra/memory.h"
#include "nuvra/system.h"
#include "nuvra/timer.h"

#include <atomic>
#include <cstddef>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

namespace nuvra {

template <class Observer, class Event> struct EmitterDefaultTrait {
    using Notification = void (Observer::*)(Event&);
    static void call(Observer* observer, Notification notification, Event& event)
    {
        (observer->*notification)(event);
    }
};

template <class Observer, class Event, class Trait = EmitterDefaultTrait<Observer, Event>> class Emitter;

// A notification on its way to the main thread. It holds only a weak
// reference to its emitter, so when the emitter is gone by the time it
// runs, nothing is delivered.
template <class Observer, class Event, class Trait = EmitterDefaultTrait<Observer, Event>>
class SyncNotify : public Timer::SyncMethod, public HostAllocated {
public:
    using EmitterType = Emitter<Observer, Event, Trait>;
    SyncNotify(EmitterType* emitter, std::weak_ptr<void> alive, typename Trait::Notification notification,
               const Event& event)
        : emitter(emitter), alive(std::move(alive)), notification(notification), event(event)
    {}
    void run() override
    {
        if (!alive.expired()) emitter->pass(notification, event);
        delete this;
    }

private:
    EmitterType* emitter;
    std::weak_ptr<void> alive;
    typename Trait::Notification notification;
    Event event; // a copy: the pointers of the moment of sending
};

template <class Observer, class Event, class Trait> class Emitter {
public:
    using Notification = typename Trait::Notification;

    Emitter() : list(1, nullptr), alive(std::make_shared<int>(0)) { cursors.reserve(2); }
    ~Emitter() = default; // drops `alive`: notifications still queued are not delivered
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // False for null and for an observer already listed.
    bool add(Observer* observer)
    {
        if (!observer || has(observer)) return false;
        list.push_back(observer);
        listed.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // False for null; otherwise true, also when it was not listed. A pass in
    // progress continues with the entry that followed the removed one.
    bool remove(Observer* observer)
    {
        if (!observer) return false;
        for (auto& cursor : cursors)
            if (cursor != list.end() && *cursor == observer) --cursor;
        for (auto it = std::next(list.begin()); it != list.end();)
            if (*it == observer) {
                it = list.erase(it);
                listed.fetch_sub(1, std::memory_order_relaxed);
            } else {
                ++it;
            }
        return true;
    }

    bool has(Observer* observer) const
    {
        if (!observer) return false;
        for (auto it = std::next(list.begin()); it != list.end(); ++it)
            if (*it == observer) return true;
        return false;
    }

    // Also read by senders on other threads while the main thread changes
    // the list: a count of its own, not the list's.
    int count() const { return listed.load(std::memory_order_relaxed); }

    // Delivers now on the main thread; from any other thread the
    // notification is queued with the host's timer (wait as given).
    void send(Notification notification, const Event& event, bool wait = false)
    {
        if (count() == 0) return;
        if (System::isMainThread()) {
            Event copy(event);
            pass(notification, copy);
        } else {
            Timer::execute(new SyncNotify<Observer, Event, Trait>(this, alive, notification, event), wait);
        }
    }

    // One notification pass over the observers, in the order added.
    void pass(Notification notification, Event& event)
    {
        if (count() == 0) return;
        std::size_t i = cursors.size();
        // The list starts with a permanent empty entry, so a cursor stepped
        // back by remove always has an entry to stand on.
        cursors.push_back(std::next(list.begin()));
        ++depth;
        while (cursors[i] != list.end()) {
            Trait::call(*cursors[i], notification, event);
            // Read through the index: nested passes may have moved the vector.
            ++cursors[i];
        }
        --depth;
        cursors.pop_back();
    }

private:
    friend class SyncNotify<Observer, Event, Trait>;
    using Entries = std::list<Observer*>;
    Entries list;
    std::vector<typename Entries::iterator> cursors;
    int depth = 0;
    std::atomic<int> listed{0}; // the observers in `list`
    std::shared_ptr<void> alive;
};

} // namespace nuvra
