// A reference that holds no count and is cleared when its object is
// destroyed. As a persistent field it is written like a non-counting object
// reference (ZU_FIELD takes it as one).
//
// The core writes such fields in place (file reads, copies, field resets);
// the holder calls attach() after those so that the reference is watched
// again. A watched slot is cleared only while it still names the object
// that goes.
#pragma once

#include <zucore/zuObject.h>

namespace Qel::Core {

// Watching of weak slots (defined in the core).
void zuWeakAttach(const zuObject* o, zuObject** slot);
void zuWeakDetach(const zuObject* o, zuObject** slot);

template <class T> class zuWeakPointer {
public:
    zuWeakPointer() = default;
    zuWeakPointer(T* p) { set(p); }
    zuWeakPointer(const zuWeakPointer& o) { set(o.get()); }
    zuWeakPointer& operator=(const zuWeakPointer& o)
    {
        set(o.get());
        return *this;
    }
    zuWeakPointer& operator=(T* p)
    {
        set(p);
        return *this;
    }
    ~zuWeakPointer() { zuWeakDetach(_watched, slot()); }

    T* get() const { return static_cast<T*>(_p); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

    // Watches the object the slot names now (after the core wrote it).
    void attach()
    {
        if (_watched == _p) return;
        zuWeakDetach(_watched, slot());
        _watched = _p;
        if (_p) zuWeakAttach(_p, slot());
    }

private:
    void set(T* p)
    {
        _p = p;
        attach();
    }
    zuObject** slot() { return &_p; }

    zuObject* _p = nullptr;             // the field's slot: first, pointer-sized
    const zuObject* _watched = nullptr; // the object this slot is watched for
};

template <class T> struct zuIsWeakPointer : std::false_type {};
template <class T> struct zuIsWeakPointer<zuWeakPointer<T>> : std::true_type {
    using type = T;
};

} // namespace Qel::Core
