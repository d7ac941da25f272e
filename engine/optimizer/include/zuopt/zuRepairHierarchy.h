// The hierarchy check: every parent-child link must be recorded on both
// sides (the parent's child list and the child's parent list) and no node
// may name a parent outside the graph. Each fault is printed and, unless
// `_disableRepair` is set, mended. The script driver runs it before the
// first pass and after each pass.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuGroup.h>

namespace Qel::Opt {

using Qel::Sg::zuGroup;
using Qel::Sg::zuNonRefCountedNodeList;

class zuRepairHierarchy : public zuOptBase {
    ZU_DECLARE_CLASS(zuRepairHierarchy)
public:
    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // Collects the graph's nodes (mending links on the way), then cuts the
    // links to parents outside the graph. The node list is refilled on every
    // run. Always true.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // The first parent whose child list does not hold the node, or null.
    static zuGroup* checkParentList(const zuNode* node);
    // The first child (of a group) that does not list the node as a parent,
    // or null.
    static zuNode* checkChildList(const zuNode* node);

    zuNonRefCountedNodeList* getNodeList() const { return _nodeList; }
    void setNodeList(zuNonRefCountedNodeList* l) { _nodeList = l; }
    bool getDisableRepair() const { return _disableRepair; }
    void setDisableRepair(bool on) { _disableRepair = on; }
    bool getCreateParentList() const { return _createParentList; }
    void setCreateParentList(bool on) { _createParentList = on; }

    ZU_FIELD_HANDLE(ObjectRef, nodeList);
    ZU_FIELD_HANDLE(Bool, disableRepair);
    ZU_FIELD_HANDLE(Bool, createParentList);

private:
    struct LinkIndex;
    // The first parent whose child list does not hold the node, or null.
    static zuGroup* firstParentNotHolding(const zuNode* node, LinkIndex& links);
    void collectNodes(zuNode* node, LinkIndex& links);
    void detectLeakedNodes(zuNode* node);
    bool inGraph(const zuNode* node) const;

protected:
    zuSmartPointer<zuNonRefCountedNodeList> _nodeList; // created; sorted by address
    bool _disableRepair;
    bool _createParentList;
};

} // namespace Qel::Opt
