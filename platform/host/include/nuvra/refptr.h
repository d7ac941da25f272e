/*
 * Keeps an object alive through a count stored inside it: each non-null RefPtr holds one count,
 * taken on construction or copy and given back on destruction. A new object starts at 0, so its
 * first RefPtr makes it 1.
 */
#pragma once
// Intrusive reference counting: T provides ref() and unref().
#include <atomic>
#include <utility>
#include "nuvra/memory.h"

namespace nuvra {

// Base of reference-counted host objects; deleted when the last reference goes.
class RefCounted : public HostAllocated {
public:
    void ref() const { count.fetch_add(1, std::memory_order_relaxed); }
    void unref() const
    {
        // fetch_sub returns the count before the decrement, so 1 means the last reference has just
        // gone.
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int refCount() const { return count.load(); }

protected:
    RefCounted() = default;
    RefCounted(const RefCounted&) : count(0) {}
    RefCounted& operator=(const RefCounted&) { return *this; }
    virtual ~RefCounted() = default;

private:
    mutable std::atomic<int> count{0};
};

template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : p(object)
    {
        if (p) p->ref();
    }
    RefPtr(const RefPtr& other) : p(other.p)
    {
        if (p) p->ref();
    }
    RefPtr(RefPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    ~RefPtr()
    {
        if (p) p->unref();
    }

    // The by-value parameter already holds its own reference, so self-assignment goes from 1 to 2
    // and back, without reaching 0.
    RefPtr& operator=(RefPtr other) noexcept
    {
        std::swap(p, other.p);
        return *this;
    }

    T* get() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& other) noexcept { std::swap(p, other.p); }

    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.p == b.p; }

private:
    T* p = nullptr;
};

} // namespace nuvra
