// Object pools: lists of reusable objects that hand out instances without
// creating one per use (per-frame work allocates nothing in steady state)
// and take them back with their fields reset. Slots below _freeIndex are in
// use, the others free. The pool never shrinks.
#pragma once

#include <zusg/zuSgEnums.h>
#include <zucore/zuAttr.h>
#include <zucore/zuUtils.h>

namespace Qel::Sg {

class zuObjectPool : public Qel::Core::zuObjectList {
    ZU_DECLARE_CLASS(zuObjectPool)
public:
    int getFreeIndex() const { return _freeIndex; }
    int getCapabilityIncrease() const { return _capabilityIncrease; }
    void setCapabilityIncrease(int n) { _capabilityIncrease = n; }

    // A pooled instance of `type`, now in use.
    zuObject* allocateOf(zuMetaObject* type);
    // Marks the next n instances in use (reached by index from the old free
    // index on).
    void allocateToOf(zuMetaObject* type, int n);
    // Gives one instance back (fields reset). An object that the pool does
    // not hold, or holds as free, is left alone.
    void deallocate(zuObject* object);
    // Gives every instance back at once; nothing is reset.
    void reset() { _freeIndex = 0; }

    // The free index read from a file is kept inside the list.
    void postFileRead() override;

    ZU_FIELD_HANDLE(Int, freeIndex);
    ZU_FIELD_HANDLE(Int, capabilityIncrease);

protected:
    void fill(zuMetaObject* type, int from, int newCount);
    int _freeIndex;
    int _capabilityIncrease;
};

// The pool of one element class.
template <class T> class zuTObjectPool : public zuObjectPool {
public:
    T* allocate() { return static_cast<T*>(allocateOf(T::getClassMetaSafe())); }
    void allocateTo(int n) { allocateToOf(T::getClassMetaSafe(), n); }
    void deallocate(T* object) { zuObjectPool::deallocate(object); }
    T* get(int i) const { return static_cast<T*>(zuObjectList::get(i)); }
};

#define ZUSG_POOL(Name, T)                                                                                   \
    class Name : public zuTObjectPool<T> {                                                                   \
        ZU_DECLARE_CLASS(Name)                                                                               \
    };
ZUSG_POOL(zuMatrixObjectPool, Qel::Utils::zuMatrixObject)
ZUSG_POOL(zuLightStateAttrPool, Qel::Attrs::zuLightStateAttr)
ZUSG_POOL(zuModelViewMatrixAttrPool, Qel::Attrs::zuModelViewMatrixAttr)
ZUSG_POOL(zuProjectionMatrixAttrPool, Qel::Attrs::zuProjectionMatrixAttr)
ZUSG_POOL(zuTextureMatrixAttrPool, Qel::Attrs::zuTextureMatrixAttr)
ZUSG_POOL(zuTimeAttrPool, Qel::Attrs::zuTimeAttr)
ZUSG_POOL(zuVertexBlendMatrixAttrPool, Qel::Attrs::zuVertexBlendMatrixAttr)
ZUSG_POOL(zuVertexBlendMatrixListAttrPool, Qel::Attrs::zuVertexBlendMatrixListAttr)
ZUSG_POOL(zuBlendMatricesAttrPool, Qel::Attrs::zuBlendMatricesAttr)
#undef ZUSG_POOL

} // namespace Qel::Sg
