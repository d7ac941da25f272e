// The three specialised pass bases: zuOptVisitObject visits every object of
// one class that a scene holds, zuOptTraverseGraph walks a graph depth first
// and lets the pass decide per node, zuOptReplaceNode replaces nodes of one
// class by nodes the pass builds.
#pragma once

#include <zuopt/zuOptBase.h>

namespace Qel::Core {
class zuDirectory;
}

namespace Qel::Opt {

class zuOptVisitObject : public zuOptBase {
    ZU_DECLARE_CLASS(zuOptVisitObject)
public:
    using zuOptBase::canOptimize;
    void userConstruct() override;
    bool applyInfo(zuInfo* info) override;
    bool apply(zuSmartPointer<zuNode>& root) override;
    // True for a scene info (its graph is not tested), false otherwise.
    bool canOptimize(zuInfo* info) override;
    bool applyToInfos() override;

    // ---- virtual operations after zuOptBase's, in slot order ----
    virtual void visitor(zuObject* object) = 0;
    virtual zuMetaObject* getVisitedObjectMeta() = 0;
    virtual void postVisit() {}
    virtual void preVisit() {}

    // preVisit, visitor for every object entry of the visited class (or
    // derived), postVisit; false without a visited class, and false at once
    // (no postVisit) when the optimizer interface reports cancellation.
    bool applyToDirectory(Qel::Core::zuDirectory* directory);

    zuMetaObject* getVisitedMetaObject() const { return _visitedMetaObject; }

    ZU_FIELD_HANDLE(RawRef, visitedMetaObject);

protected:
    zuMetaObject* _visitedMetaObject; // a class field
};

class zuOptTraverseGraph : public zuOptBase {
    ZU_DECLARE_CLASS(zuOptTraverseGraph)
public:
    enum GRAPH_TRAVERSAL { STOP_TRAVERSAL = 0, RECURSE_TREE = 1, PRUNE_TREE = 2 };
    static Qel::Core::zuMetaEnum* getGRAPH_TRAVERSALMetaEnum();

    void userConstruct() override;
    // preTraverse, the walk, postTraverse; false only on cancellation.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // ---- virtual operations after zuOptBase's, in slot order ----
    virtual GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>& node) = 0;
    virtual bool preTraverse() { return true; }
    virtual bool postTraverse() { return true; }

    zuMetaObject* getNodeType() const { return _nodeType; }
    void setNodeType(zuMetaObject* t) { _nodeType = t; }
    const char* getFirstNodeName() const { return _firstNodeName.c_str(); }
    void setFirstNodeName(const char* n) { _firstNodeName = n ? zuStringRef(n) : zuStringRef(); }
    bool getExactType() const { return _exactType; }
    void setExactType(bool on) { _exactType = on; }

    ZU_FIELD_HANDLE(RawRef, nodeType);
    ZU_FIELD_HANDLE(String, firstNodeName);
    ZU_FIELD_HANDLE(Bool, exactType);

private:
    // Depth first with an explicit stack (deep graphs cannot exhaust the
    // call stack); false after STOP_TRAVERSAL or cancellation.
    bool recurse(zuSmartPointer<zuNode>& holder, bool started);

protected:
    zuMetaObject* _nodeType; // a class field; null: every node
    zuStringRef _firstNodeName;
    bool _exactType;
};

class zuOptReplaceNode : public zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuOptReplaceNode)
public:
    void userConstruct() override;
    // replaceNode, then doReplaceNode with the replacement when one came
    // back; the walk goes on into the replacement.
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>& node) override;

    // ---- virtual operations after zuOptTraverseGraph's, in slot order ----
    virtual zuMetaObject* getNodeMeta() = 0;
    virtual void replaceNode(zuSmartPointer<zuNode> node, zuSmartPointer<zuNode>& replacement) = 0;

    // Puts `newNode` in `oldNode`'s place, at the same index, in every parent
    // of `oldNode`. A parent that refuses the new node gets the old one back
    // at its place. Nothing happens for the same node or a null one.
    static void doReplaceNode(zuSmartPointer<zuNode> oldNode, zuSmartPointer<zuNode> newNode);
};

} // namespace Qel::Opt
