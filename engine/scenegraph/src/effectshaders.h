// Helpers shared by the effect shaders: the render state of one drawing
// pass (pushed as plain entries or overrides, popped in reverse order when
// the pass ends), class-wide attributes made for the first instance and
// dropped with the last, and small matrix steps.
#pragma once

#include <zusg/zuCommonTraversal.h>
#include <zusg/zuShadowLight.h>

#include <cstddef>

#include <vector>

namespace Qel::Sg {

// The render state one pass pushes; everything is popped, last first, by
// popAll or when the object goes.
class zuPassState {
public:
    explicit zuPassState(zuAttrStackManager* manager) : _manager(manager) {}
    zuPassState(const zuPassState&) = delete;
    zuPassState& operator=(const zuPassState&) = delete;
    ~zuPassState() { popAll(); }

    zuPassState& overrideWith(zuAttr* attr)
    {
        if (attr) {
            _manager->fastPushOverride(attr, zuAttrStackManager::getAttrHandle(attr));
            _pushed.push_back({attr, true});
        }
        return *this;
    }
    zuPassState& push(zuAttr* attr)
    {
        if (attr) {
            _manager->fastPushAttr(attr, zuAttrStackManager::getAttrHandle(attr));
            _pushed.push_back({attr, false});
        }
        return *this;
    }
    void popAll()
    {
        for (auto it = _pushed.rbegin(); it != _pushed.rend(); ++it) {
            if (it->asOverride)
                _manager->fastPopOverride(it->attr, zuAttrStackManager::getAttrHandle(it->attr));
            else
                _manager->fastPopAttr(zuAttrStackManager::getAttrHandle(it->attr));
        }
        _pushed.clear();
    }

private:
    struct Entry {
        zuAttr* attr;
        bool asOverride;
    };
    zuAttrStackManager* _manager;
    std::vector<Entry> _pushed;
};

// Class-wide attributes of type `Statics` (a struct that makes them in its
// constructor): made when the first instance comes, dropped with the last.
// drop() takes them away early; ensure() makes them again for the
// instances that remain.
template <class Statics> class zuSharedStatics {
public:
    static Statics* get() { return slot(); }
    static void acquire()
    {
        ++count();
        ensure();
    }
    static Statics* ensure()
    {
        if (!slot()) slot() = new Statics();
        return slot();
    }
    // The slot is cleared before the attributes go, so that nothing
    // released meanwhile finds them half gone.
    static void drop()
    {
        Statics* gone = slot();
        slot() = nullptr;
        delete gone;
    }
    static void release()
    {
        if (count() > 0 && --count() == 0) drop();
    }
    static int instances() { return count(); }
    // One attribute of the struct (null without it).
    template <class T> static T* member(T* Statics::*attr) { return slot() ? slot()->*attr : nullptr; }
    template <class T> static T* member(zuSmartPointer<T> Statics::*attr)
    {
        return slot() ? (slot()->*attr).get() : nullptr;
    }

private:
    static Statics*& slot()
    {
        static Statics* s = nullptr;
        return s;
    }
    static int& count()
    {
        static int n = 0;
        return n;
    }
};

// One entry of ZU_CLASS for a persistent light field of a shadow shader:
// field `_name` (handle k_name) is `member` of the shader's _lightSettings.
#define ZU_SHADOW_LIGHT_FIELD(name, member)                                                                  \
    ::Qel::Core::zuFieldEntry::make(&_zuX::k_##name, &::Qel::Sg::zuShadowLight::member, "_" #name,           \
                                    offsetof(_zuX, _lightSettings) +                                         \
                                        offsetof(::Qel::Sg::zuShadowLight, member))

// A new attribute of class T from the default pool (reference held).
template <class T> zuSmartPointer<T> zuNewAttr()
{
    return zuSmartPointer<T>(Qel::Core::zuAdopt(T::_instantiate()));
}

inline const zuMatrix44f& zuMatrixOrIdentity(const zuMatrix44f* m)
{
    static const zuMatrix44f identity = zuMatrix44f::identity();
    return m ? *m : identity;
}

// Dispatches every node of the list through the traversal, in order; STOP
// ends the walk.
inline ZU_TRAVERSAL_RETURN zuDispatchNodes(zuTraversal* traversal, const zuNodeList* nodes)
{
    if (!nodes) return ZU_TRAVERSAL_CONTINUE;
    for (int i = 0, n = nodes->getCount(); i < n; ++i)
        if (zuNode* node = nodes->get(i))
            if (traversal->dispatch(node) == ZU_TRAVERSAL_STOP) return ZU_TRAVERSAL_STOP;
    return ZU_TRAVERSAL_CONTINUE;
}

// Appends every node of `receivers` (read from a file) to the group's
// children and drops the list.
inline void zuMoveReceiversToChildren(zuGroup* group, zuSmartPointer<zuNodeList>& receivers)
{
    if (!receivers) return;
    for (int i = 0, n = receivers->getCount(); i < n; ++i)
        if (zuNode* node = receivers->get(i)) group->appendChild(node);
    receivers = nullptr;
}

} // namespace Qel::Sg
