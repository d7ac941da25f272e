// The object iterator: walks a tree of any engine objects depth first, in
// pre-order, asking the traversal item named `_traversalName` ("getChildList"
// with the object as "_container") for the children of every object it
// enters. Child lists are cached along the current path (the children the
// library's own traversals list are held in one stack for the whole path,
// and become a list only when the walk edits them); the caller may
// replace or remove the current object while walking (replaceCurrent), and
// with `_visitOnce` set every object comes at most once, a shared object's
// subtree included. An object that no item serves, or whose item answers
// "succeed" 0, ends the walk (null), never a crash.
#pragma once

#include <zuopt/zuItemInterface.h>
#include <zuopt/zuIterateGraph.h>

namespace Qel::Opt {

class zuIterateObject : public zuIterator {
    ZU_DECLARE_CLASS(zuIterateObject)
public:
    // Empties the lists and starts at `root`; null when the root's children
    // cannot be listed.
    zuObject* begin(zuObject* root);
    zuObject* beginOfType(zuObject* root, const zuMetaObject* type);
    zuObject* beginOfExactType(zuObject* root, const zuMetaObject* type);
    // The next object in pre-order; null at the end or on failure.
    zuObject* getNext();
    bool next() { return getNext() != nullptr; }
    zuObject* getNextOfType(const zuMetaObject* type);
    zuObject* getNextOfExactType(const zuMetaObject* type);
    // Puts `newObject` in the current object's place in the walk (its
    // children come next), or removes the current object when null. Edits
    // only the iterator's cached lists; false on an empty path.
    bool replaceCurrent(zuObject* newObject);
    // Asks the traversal item again for the current object's children.
    Qel::Core::zuResult updateChildList();

    zuObject* getCurrent() const;
    zuObject* getFirst() const;
    bool isNotLast() const { return getPathLength() > 0; }
    bool isNotFirst() const { return getPathLength() > 1; }
    void setVisitOnce(bool on) { _visitOnce = on; }
    bool getVisitOnce() const { return _visitOnce; }
    void setTraversalName(const char* name);
    const char* getTraversalName() const { return _traversalName.c_str(); }
    // The registry the traversal items come from (one is created with the
    // iterator).
    void setItemInterface(zuItemInterface* items) { _itemInterface = items; }
    zuItemInterface* getItemInterface() const { return _itemInterface; }
    void setCurrentPath(Qel::Core::zuObjectList* path) { _currentPath = path; }
    void setCurrentIndices(Qel::Core::zuIntList* indices) { _currentIndices = indices; }
    Qel::Core::zuObjectList* getCurrentPath() const { return _currentPath; }
    // Removes the last entry of the path, its index and its cached list.
    void removeLastObject();
    // Leaves the current object for its parent, whose children are listed
    // again (or, when the object only left the parent's child list, taken
    // out of the cached list); the next getNext goes on with the child that
    // then stands at the left object's index (the parent's first children
    // are not walked again). Nothing happens at the root.
    void leaveCurrent(bool listChildrenAgain = true);
    // leaveCurrent after the current object handed `moved` (its children)
    // to its parent, which appended them and let the object go: the cached
    // list of the parent is edited the same way instead of being listed
    // again, when the library's own traversal shows the parent holding just
    // that (its count, and `moved` at its end); otherwise listed again.
    void leaveCurrentMovingChildren(Qel::Core::zuObjectList* moved);

    void userDeallocateFields() override;

    ZU_FIELD_HANDLE(String, traversalName);
    ZU_FIELD_HANDLE(Bool, visitOnce);
    ZU_FIELD_HANDLE(ObjectRef, itemInterface);
    ZU_FIELD_HANDLE(ObjectRef, currentPath);
    ZU_FIELD_HANDLE(ObjectRef, currentIndices);
    ZU_FIELD_HANDLE(ObjectRef, cachedChildList);
    ZU_FIELD_HANDLE(ObjectRef, traversedObject);

private:
    int getPathLength() const { return _currentPath ? _currentPath->getCount() : 0; }
    // The place of a path object (the last one directly), or -1.
    int pathIndexOf(const zuObject* object) const;
    // The cached child list of a path object, as a list the walk may edit.
    Qel::Core::zuObjectList* getChildList(zuObject* object);
    int getChildCount(zuObject* object) const;
    zuObject* getChild(zuObject* object, int index) const;
    // The same for the path object at `level`.
    Qel::Core::zuObjectList* childListAt(int level);
    int childCountAt(int level) const;
    zuObject* childAt(int level, int index) const;
    // Pushes `object` with its index and computes its child list.
    Qel::Core::zuResult appendNewObject(zuObject* object, int index);
    // The cached child lists: `count` entries kept, the rest dropped.
    void keepChildLists(int count);
    // Puts the children the library's own traversal `itemClass` lists for
    // the last path object in its entry; false when `itemClass` is another.
    bool holdOwnChildren(const zuMetaObject* itemClass, zuObject* object);

    zuStringRef _traversalName;
    bool _visitOnce;
    zuSmartPointer<zuItemInterface> _itemInterface;               // created
    zuSmartPointer<Qel::Core::zuObjectList> _currentPath;         // created
    zuSmartPointer<Qel::Core::zuIntList> _currentIndices;         // created
    zuSmartPointer<Qel::Core::zuObjectListList> _cachedChildList; // created
    // Every object met, in walk order (held, so no address is reused while
    // walking).
    zuSmartPointer<Qel::Core::zuObjectList> _traversedObject; // created
    // Set by leaveCurrent: 1 + the index at which getNext goes on; 0 none.
    int32_t _resumeAt;
    // The addresses of the objects met, for a look-up in constant time, and
    // the children of path objects listed by the library's own traversals,
    // held in one stack instead of a list per object.
    struct WalkState;
    WalkState* _state; // run-time
    WalkState& state();
    bool wasMet(const zuObject* object) const;
    void markMet(zuObject* object);
    void forgetMet();
};

} // namespace Qel::Opt
