// The promote-attributes pass: moves the render attributes of one class as
// high up a graph as they can go. Where all children of a group end with
// the same attribute it is taken off them and handed to the level above;
// where they disagree, the children that share an attribute get it once, in
// a new attribute set above them (named `_newAttrSetName`), or on the child
// itself when that child is a lone attribute set. At the top the attribute
// goes on the root, or into a new attribute set above it.
//
// Attribute sets (exactly zuAttrSet or zuBlendMatrixSelect) and shaders
// (exactly zuShader, across their passes) hold attributes of their own;
// other nodes count as holding none. A set or shader holding unlike
// attributes of the class on one unit is reported and left as it is, with
// its subtree. Likeness is the "zuCompareAttr" item of
// the attribute's class. A node with several parents is treated once and
// loses its attribute when its last parent is seen; nodes whose parents are
// not all inside the graph are counted in a message and make `apply` false.
// The lists of such nodes are emptied at the start of every `apply`.
#pragma once

#include <zuopt/zuOptBase.h>

#include <zucore/zuAttrBase.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuNode.h>

#include <vector>

namespace Qel::Opt {

class zuPromoteAttrs : public zuOptBase {
    ZU_DECLARE_CLASS(zuPromoteAttrs)
public:
    enum ATTRIBUTE_IN_LIST {
        NO_ATTRIBUTE = 0,
        ATTRIBUTE_REDEFINED = 1,
        ATTRIBUTE_DEFINED = 2,
        ATTRIBUTE_CONFLICT = 3
    };
    enum ATTRIBUTE_SHARING_TYPE {
        NO_SHARING = 0,
        STRONG_SHARING = 1,
        WEAK_SHARING = 2,
        CONFLICT_SHARING = 3
    };
    static Qel::Core::zuMetaEnum* getATTRIBUTE_SHARING_TYPEMetaEnum();

    using zuOptBase::canOptimize;
    // Every node is accepted (segments and dynamic nodes too).
    bool canOptimize(zuNode*) override { return true; }
    // False, silently, without an attribute class or for a class that
    // attribute sets do not hold.
    bool configure(int section) override;
    // Promotes from the root, which may get a new attribute set above it;
    // false for a null root or class, and (after the message) when nodes
    // with parents outside the graph were met. Changes made stay.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // The attribute `node` hands to its parent level, or null; `inherited`
    // is the attribute in effect above it.
    zuSmartPointer<Qel::Attrs::zuAttr> promoteAttributes(zuNode* node, Qel::Attrs::zuAttr* inherited);
    // How `node` holds an attribute of the class; `out` the one it holds.
    ATTRIBUTE_SHARING_TYPE getAttribute(zuNode* node, zuSmartPointer<Qel::Attrs::zuAttr>& out);
    // Looks the list's attributes of exactly the class over, with `current`
    // the one met so far (set by the first one met, null on a conflict).
    ATTRIBUTE_IN_LIST getAttributeFromList(const Qel::Attrs::zuAttrList* list,
                                           zuSmartPointer<Qel::Attrs::zuAttr>& current);
    // Both null, the same object, or of one exact class and unit and alike
    // by the class's "zuCompareAttr" item (none: reported, not alike).
    bool isAttrAlike(Qel::Attrs::zuAttr* a, Qel::Attrs::zuAttr* b);
    // Appends `attr` to the set's attributes unless an alike one is there.
    void appendUniqueAttribute(Qel::Sg::zuAttrSet* set, Qel::Attrs::zuAttr* attr);
    // Removes every entry alike `attr`, last to first; true when the list
    // became shorter.
    bool removeAttributeFromList(Qel::Attrs::zuAttrList* list, Qel::Attrs::zuAttr* attr);
    // Takes `attr` (and alike ones) off an attribute set or off every pass
    // of a shader; segments, sets and shaders holding unlike attributes of
    // the class, and other nodes keep theirs.
    void removeAttribute(zuNode* node, Qel::Attrs::zuAttr* attr);
    // A new attribute set named `_newAttrSetName` holding `attr` only.
    zuSmartPointer<Qel::Sg::zuAttrSet> newAttrSet(Qel::Attrs::zuAttr* attr);

    zuMetaObject* getAttrMeta() const { return _attributeType; }
    void setAttrMeta(zuMetaObject* type) { _attributeType = type; }
    const char* getNewAttrSetName() const { return _newAttrSetName.c_str(); }
    Qel::Sg::zuNodeList* getInstantiatedNodes() const { return _instantiatedNodes; }

    ZU_FIELD_HANDLE(RawRef, attributeType);
    ZU_FIELD_HANDLE(String, newAttrSetName);
    ZU_FIELD_HANDLE(ObjectRef, instantiatedNodes);
    ZU_FIELD_HANDLE(ObjectRef, instantiatedNodeAttrs);
    ZU_FIELD_HANDLE(ObjectRef, instantiatedNodeCounts);

private:
    // An attribute set or shader holding unlike attributes of the class on
    // one unit (asked without a report).
    bool holdsConflictingAttributes(zuNode* node);
    static Qel::Core::zuMetaEnum* getATTRIBUTE_IN_LISTMetaEnum();
    // The attribute a child hands up: its own walk, or for a node with
    // several parents the one recorded when it was first met (the node
    // stripped of it when its last parent is seen).
    zuSmartPointer<Qel::Attrs::zuAttr> promoteChild(zuNode* child, Qel::Attrs::zuAttr* effective);
    // Gives the children that agree on `attr` (all disagreeing with the
    // node's own) the attribute through new attribute sets.
    void regroupChildren(Qel::Sg::zuGroup* node, Qel::Attrs::zuAttr* attr,
                         const std::vector<zuSmartPointer<zuNode>>& children, bool reorder);

protected:
    zuMetaObject* _attributeType; // a class; given by name in scripts
    zuStringRef _newAttrSetName;
    zuSmartPointer<Qel::Sg::zuNodeList> _instantiatedNodes;        // created; sorted by address
    zuSmartPointer<Qel::Attrs::zuAttrList> _instantiatedNodeAttrs; // created; parallel
    zuSmartPointer<Qel::Core::zuIntList> _instantiatedNodeCounts;  // created; parallel
};

} // namespace Qel::Opt
