// Flatten-node items: collapse items with harsher rules, which the flatten
// pass puts in place of the "zuCollapseNode" items of zuGroup and zuAttrSet
// for the time of its run (they are never registered by the item
// interface's scan). Every group that has a parent is spliced into it;
// every attribute set with two children or more is pushed down, each child
// getting an attribute set of its own. The root of the graph being
// flattened (the flatten root), a locked node and a node without a parent
// stay.
#pragma once

#include <zuopt/zuCollapseNode.h>

namespace Qel::Opt {

class zuFlattenNode : public zuCollapseNode {
    ZU_DECLARE_CLASS(zuFlattenNode)
public:
    bool getRecursiveInterface() override { return false; }
    bool getRegisterInterface() override { return false; }

    // The process-wide flatten root: set by the flatten pass to the graph's
    // root for its run, null otherwise.
    static zuNode* getFlattenRoot();
    static void setFlattenRoot(zuNode* root);
};

class zuFlattenNodeForGroup : public zuFlattenNode {
    ZU_DECLARE_CLASS(zuFlattenNodeForGroup)
public:
    zuMetaObject* getInterfacedType() override;
    zuSmartPointer<zuParameterSet> collapse(zuParameterSet* input) override;

private:
    // COLLAPSE_TREE unless the node is the flatten root, has no parent or
    // is locked (NO_CHANGE; the replacement is left as given).
    HIERARCHY_COLLAPSE groupIsAlwaysCollapsable(zuNode* node, zuSmartPointer<zuNode>& replacement);
};

class zuFlattenNodeForAttrSet : public zuFlattenNode {
    ZU_DECLARE_CLASS(zuFlattenNodeForAttrSet)
public:
    zuMetaObject* getInterfacedType() override;
    zuSmartPointer<zuParameterSet> collapse(zuParameterSet* input) override;

private:
    // With two children or more (and not the flatten root, not locked): a
    // new group named like the set replaces it, holding per child in order
    // a new attribute set (named like the set, the same attributes, that
    // child) or, for a set without attributes, the child itself.
    HIERARCHY_COLLAPSE attributeSetIsAlwaysCollapsable(zuNode* node, zuSmartPointer<zuNode>& replacement);
};

} // namespace Qel::Opt
