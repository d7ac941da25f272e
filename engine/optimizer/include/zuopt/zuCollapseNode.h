// Collapse-node items: the "zuCollapseNode" item of a node class decides,
// for one node ("collapse" with `_node`), what the collapse-hierarchy pass
// does with it, and answers the decision as the integer `_collapse` (a
// HIERARCHY_COLLAPSE value) and the replacing node `_replaceNode` (null but
// for REPLACE_TREE). Several decisions edit the node on the way (children
// moved into a new group, attributes handed down to a child, light states
// made one per light); those edits are part of the answer.
//
// One item class per node class, each registered for its class exactly
// (the user-info item also for the classes derived from zuUserInfo), so a
// class without an item of its own is never collapsed. No decision fails:
// "succeed" is always 1.
#pragma once

#include <zuopt/zuItemBase.h>

#include <zucore/zuAttrBase.h>
#include <zusg/zuAttrSet.h>

namespace Qel::Opt {

using Qel::Sg::zuNode;

// What the collapse-hierarchy pass does with a node.
enum HIERARCHY_COLLAPSE {
    NO_CHANGE = 1,     // left in place
    REPLACE_TREE = 2,  // `_replaceNode` takes its place in every parent
    COLLAPSE_TREE = 3, // its children take its place in every parent
    PRUNE_TREE = 4,    // removed from every parent
};
Qel::Core::zuMetaEnum* getHIERARCHY_COLLAPSEMetaEnum();

class zuCollapseNode : public zuItemBase {
    ZU_DECLARE_CLASS(zuCollapseNode)
public:
    // Writes `_replaceNode` (object reference) and `_collapse` (integer).
    void userSetupOutput(zuParameterSet* output) override;
    // An empty list.
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;
    zuMetaObject* getInterfacedType() override;
    bool getRecursiveInterface() override { return false; }
    // "zuCollapseNode" for every collapse and flatten item.
    zuStringRef getInterfaceName() override;
    // "collapse".
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;

    // ---- virtual operations after zuItemBase's, in slot order ----
    virtual void createMessage() {}
    virtual zuSmartPointer<zuParameterSet> collapse(zuParameterSet* input) = 0;

    zuNode* getNode() const { return _node; }
    void setNode(zuNode* node) { _node = node; }
    zuNode* getReplaceNode() const { return _replaceNode; }
    void setReplaceNode(zuNode* node) { _replaceNode = node; }
    int getCollapse() const { return _collapse; }
    void setCollapse(int decision) { _collapse = decision; }

    ZU_FIELD_HANDLE(ObjectRef, node);
    ZU_FIELD_HANDLE(ObjectRef, replaceNode);
    ZU_FIELD_HANDLE(Enum, collapse);

protected:
    // Whether the item's lock interface reports the object locked.
    bool isLocked(zuObject* object);
    // Stores the decision and the replacement; "succeed" 1.
    zuSmartPointer<zuParameterSet> answer(HIERARCHY_COLLAPSE decision, zuNode* replacement);

    zuSmartPointer<zuNode> _node;
    zuSmartPointer<zuNode> _replaceNode;
    int32_t _collapse;
};

// Declares the collapse item of one node class with its decision operation
// `Test` (the node and the replacement it fills in).
#define ZUOPT_DECLARE_COLLAPSE_ITEM(Name, Test)                                                              \
    class zuCollapseNodeFor##Name : public zuCollapseNode {                                                  \
        ZU_DECLARE_CLASS(zuCollapseNodeFor##Name)                                                            \
    public:                                                                                                  \
        zuMetaObject* getInterfacedType() override;                                                          \
        zuSmartPointer<zuParameterSet> collapse(zuParameterSet* input) override;                             \
        HIERARCHY_COLLAPSE Test(zuNode* node, zuSmartPointer<zuNode>& replacement);                          \
    }

// A node of exactly zuNode: NO_CHANGE, no replacement.
class zuCollapseNodeForNode : public zuCollapseNode {
    ZU_DECLARE_CLASS(zuCollapseNodeForNode)
public:
    zuMetaObject* getInterfacedType() override;
    zuSmartPointer<zuParameterSet> collapse(zuParameterSet* input) override;
};

// A group: spliced into its only parent when that parent keeps no order;
// otherwise pruned when empty, replaced by its child when it has one.
ZUOPT_DECLARE_COLLAPSE_ITEM(Group, isGroupCollapsable);
// A transform: pruned when empty; kept with a target, an animated source or
// a child that cannot be transformed; otherwise its children, transformed
// by its matrix (bounds below dropped), come back in a new group.
ZUOPT_DECLARE_COLLAPSE_ITEM(Transform, isTransformCollapsable);
// A user info without properties (any class derived from zuUserInfo): its
// children move to a new group.
class zuCollapseNodeForUserInfo : public zuCollapseNode {
    ZU_DECLARE_CLASS(zuCollapseNodeForUserInfo)
public:
    zuMetaObject* getInterfacedType() override;
    bool getRecursiveInterface() override { return true; }
    zuSmartPointer<zuParameterSet> collapse(zuParameterSet* input) override;
    HIERARCHY_COLLAPSE isUserInfoCollapsable(zuNode* node, zuSmartPointer<zuNode>& replacement);
};
// An LOD: pruned when empty; replaced by its only child with fewer than
// two ranges.
ZUOPT_DECLARE_COLLAPSE_ITEM(Lod, isLODCollapsable);
// A geometry without attributes is pruned.
ZUOPT_DECLARE_COLLAPSE_ITEM(Geometry, isGeometryCollapsable);
// A light set without lights is pruned.
ZUOPT_DECLARE_COLLAPSE_ITEM(LightSet, isLightSetCollapsable);
// A light-state set: pruned when empty, replaced by a group without states;
// otherwise an only light-state child's states are merged in and the list
// keeps one state per light (the last), NO_CHANGE.
ZUOPT_DECLARE_COLLAPSE_ITEM(LightStateSet, isLightStateSetCollapsable);
// A morph instance: always NO_CHANGE; a sequence whose channels share
// their key times is switched to master key frames.
ZUOPT_DECLARE_COLLAPSE_ITEM(MorphInstance, isMorphInstanceCollapsable);
// A bone select: pruned when empty, spliced into its parents when every
// child is a bone select too.
ZUOPT_DECLARE_COLLAPSE_ITEM(ModelViewMatrixBoneSelect, isModelViewMatrixBoneSelectCollapsable);
// A multi-texture shader of at most one pass becomes an attribute set
// holding that pass's attributes and the shader's children.
ZUOPT_DECLARE_COLLAPSE_ITEM(MultitextureShader, isMultitextureShaderCollapsable);

#undef ZUOPT_DECLARE_COLLAPSE_ITEM

// An attribute set: pruned when empty, replaced by a group without
// attributes, and handing its attributes down to an only plain
// attribute-set child (the child's own alike attributes win), which then
// takes its place.
class zuCollapseNodeForAttrSet : public zuCollapseNode {
    ZU_DECLARE_CLASS(zuCollapseNodeForAttrSet)
public:
    zuMetaObject* getInterfacedType() override;
    zuSmartPointer<zuParameterSet> collapse(zuParameterSet* input) override;

    HIERARCHY_COLLAPSE isAttrSetCollapsable(zuNode* node, zuSmartPointer<zuNode>& replacement);
    // Same object; or same class and unit and alike by the class's
    // "zuCompareAttr" item (a missing item or failed comparison is printed
    // and counts as a difference). False for a null attribute.
    bool isAttrAlike(Qel::Attrs::zuAttr* a, Qel::Attrs::zuAttr* b);
    // Appends the attribute unless an attribute of the set is alike (a null
    // one does nothing).
    void appendUniqueAttribute(Qel::Sg::zuAttrSet* set, Qel::Attrs::zuAttr* attribute);
};

// Moves the children of `from` to the end of `to` in their order (child 0
// appended, then removed, until none is left); stops at a child `to`
// refuses, which stays with `from`.
void zuMoveChildren(Qel::Sg::zuGroup* from, Qel::Sg::zuGroup* to);

} // namespace Qel::Opt
