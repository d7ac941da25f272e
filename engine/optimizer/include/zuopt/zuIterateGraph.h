// Graph iterators: zuIterateGraph walks a scene graph without recursion,
// keeping the path from the start node to the current node and the child
// index taken at every step, so a pass can step forward and backward in
// depth-first pre-order, search by class, replace the current node and
// compose the transforms along the path. zuIterateAttr adds the stack of
// attributes that the attribute sets above the current node apply.
#pragma once

#include <zucore/zuAttrBase.h>
#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuMath.h>
#include <zuopt/zuInterfaced.h>
#include <zusg/zuGroup.h>

namespace Qel::Opt {

using Qel::Math::zuMatrix44f;
using Qel::Sg::zuNode;
using Qel::Sg::zuNonRefCountedNodeList;

class zuIterator : public zuObject {
    ZU_DECLARE_CLASS(zuIterator)
};

class zuIterateGraph : public zuIterator {
    ZU_DECLARE_CLASS(zuIterateGraph)
public:
    // Clears the path and puts the start node on it (null: the walk is
    // finished at once).
    zuNode* begin(zuNode* start);
    zuNode* getCurrent() const;
    bool isNotLast() const { return _currentPath->getCount() > 0; }
    bool isNotFirst() const { return _currentPath->getCount() > 1; }
    unsigned getCurrentDepth() const { return unsigned(_currentPath->getCount()); }

    // Depth-first pre-order; null when the walk is finished.
    zuNode* getNext();
    bool next() { return getNext() != nullptr; }
    // The node pre-order visits before the current one; null (and the walk
    // finished) from the start node.
    zuNode* getPrevious();
    bool previous() { return getPrevious() != nullptr; }
    // The next node of that class or a derived class / of exactly that class.
    zuNode* getNextOfType(const zuMetaObject* type);
    zuNode* getNextOfExactType(const zuMetaObject* type);
    // Backward to a node of exactly that class; null when only the start
    // node is left on the path (the start node is never returned).
    zuNode* getPreviousOfType(const zuMetaObject* type);
    // Steps backward as getPreviousOfType and answers the node it stops at.
    zuNode* getPreviousOfExactType(const zuMetaObject* type);
    zuNode* beginOfType(zuNode* start, const zuMetaObject* type);
    zuNode* beginOfExactType(zuNode* start, const zuMetaObject* type);

    // Puts `node` in the current node's place in all its parents and on the
    // path; false when the walk is finished.
    bool replaceCurrentNode(zuSmartPointer<zuNode> node);
    // Every node of the path up to the one before the last still holds the
    // next one as a child (paths of up to two nodes are valid).
    static bool validateHierarchy(const zuNonRefCountedNodeList* path);
    // Some node on the path has more than one parent.
    bool hasInstanciatedNode() const;
    // Some node on the path is a transform driven by a transform source
    // whose target is 0.
    bool hasAnimatedTransform() const;
    // The product of the transforms on the path (start node to current).
    zuMatrix44f evaluateModelViewMatrix() const;

    zuNonRefCountedNodeList* getCurrentPath() const { return _currentPath; }
    Qel::Core::zuIntList* getCurrentIndices() const { return _currentIndices; }

    ZU_FIELD_HANDLE(ObjectRef, currentPath);
    ZU_FIELD_HANDLE(ObjectRef, currentIndices);

protected:
    void push(zuNode* node, int index);
    zuSmartPointer<zuNonRefCountedNodeList> _currentPath; // created; holds no references
    zuSmartPointer<Qel::Core::zuIntList> _currentIndices; // created
};

class zuIterateAttr : public zuIterateGraph {
    ZU_DECLARE_CLASS(zuIterateAttr)
public:
    // Rebuilds the attribute stacks for the current path (the attribute sets
    // of exactly zuAttrSet above the current node); false, with empty
    // stacks, when the path no longer holds.
    bool validateAttrStack();
    // The same for a copy of the given path.
    bool validateAttrStack(const zuNonRefCountedNodeList* path);
    // The stack of that class, or null.
    Qel::Attrs::zuDisplayListAttr* getAttrs(const zuMetaObject* type, int = 0) const;
    // The attribute of that class nearest the current node, or null.
    Qel::Attrs::zuAttr* getTopAttr(const zuMetaObject* type, int = 0) const;
    unsigned getAttrTypeCount() const { return unsigned(_types->getCount()); }

    ZU_FIELD_HANDLE(ObjectRef, types);
    ZU_FIELD_HANDLE(ObjectRef, attributes);

protected:
    int findType(const zuMetaObject* type) const;
    zuSmartPointer<Qel::Core::zuMetaObjectList> _types; // created; sorted by address
    zuSmartPointer<Qel::Attrs::zuAttrList> _attributes; // created; one display list per class
};

} // namespace Qel::Opt
