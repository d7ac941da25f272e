// Sorted pools: two parallel lists, identifiers in ascending order (each
// present once, by zuImpCompareIds) and the element stored under each. The
// first element stored under an identifier stays. Typed pools only type the
// results; each is a registered class of its own.
#pragma once

#include <zuexp/zuImpId.h>

#include <zucore/zuUtils.h>

namespace Qel::Exp {

class zuImpSortedObjectPool : public zuObject {
    ZU_DECLARE_CLASS(zuImpSortedObjectPool)
public:
    // Adds `id` at its sorted place and `element` beside it; an equal
    // identifier already present leaves both lists unchanged. Answers the
    // identifier's index (also for an equal one already there); -1 for a
    // null identifier.
    int insert(zuObject* element, zuImpId* id);
    // Index of the equal identifier, negative when absent.
    int find(const zuImpId* id) const;
    bool contains(const zuImpId* id) const { return find(id) >= 0; }
    zuObject* getObject(const zuImpId* id) const;
    zuObject* getObject(int index) const { return _elementList ? _elementList->get(index) : nullptr; }
    zuImpId* getIdentifier(int index) const
    {
        return _identifierList ? _identifierList->get(index) : nullptr;
    }
    int getCount() const { return _identifierList ? _identifierList->getCount() : 0; }
    void remove(int index);
    void remove(const zuImpId* id);
    void removeAll();

    ZU_FIELD_HANDLE(ObjectRef, identifierList);
    ZU_FIELD_HANDLE(ObjectRef, elementList);

protected:
    zuSmartPointer<zuImpIdList> _identifierList;          // created
    zuSmartPointer<Qel::Core::zuObjectList> _elementList; // created
};

// The typed view over a pool of elements of class T.
template <class T> class zuImpSortedTObjectPool : public zuImpSortedObjectPool {
public:
    using PoolElement = T;
    T* get(const zuImpId* id) const { return static_cast<T*>(getObject(id)); }
    T* get(int index) const { return static_cast<T*>(getObject(index)); }
};

class zuImpTreeBuilder;

// Tree builders by identifier.
class impTreePool : public zuImpSortedTObjectPool<zuImpTreeBuilder> {
    ZU_DECLARE_CLASS(impTreePool)
};
// Key matrices by time.
class impMatrixPool : public zuImpSortedTObjectPool<Qel::Utils::zuMatrixObject> {
    ZU_DECLARE_CLASS(impMatrixPool)
};
// Translation, rotation, scale keys and their control points by time.
class impVec3fPool : public zuImpSortedTObjectPool<Qel::Utils::zuVec3fObject> {
    ZU_DECLARE_CLASS(impVec3fPool)
};
// Integers by identifier.
class impIntObjectPool : public zuImpSortedTObjectPool<Qel::Utils::zuIntObject> {
    ZU_DECLARE_CLASS(impIntObjectPool)
};

} // namespace Qel::Exp
