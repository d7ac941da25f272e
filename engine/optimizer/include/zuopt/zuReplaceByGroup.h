// The replace-by-group pass: every node the walk selects (the node type and
// first-node fields of the replacing pass base; a script names the class in
// `_nodeType`) is replaced by a plain zuGroup of the same name, which takes
// over the children of a group in their order and the node's place in every
// parent. Whatever else the node carried (attributes, a transform) is not
// taken over. Locked nodes stay.
#pragma once

#include <zuopt/zuOptPassBases.h>

namespace Qel::Opt {

class zuReplaceByGroup : public zuOptReplaceNode {
    ZU_DECLARE_CLASS(zuReplaceByGroup)
public:
    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // No class of its own: the script's `_nodeType` selects.
    zuMetaObject* getNodeMeta() override { return nullptr; }
    // A new group named like the node, holding the node's children when the
    // node is a group; none for a locked node.
    void replaceNode(zuSmartPointer<zuNode> node, zuSmartPointer<zuNode>& replacement) override;
};

} // namespace Qel::Opt
