// The collapse-hierarchy pass: removes or replaces, all over a graph, the
// objects of exactly one class (`_nodeType`). For each such object it asks
// the "zuCollapseNode" item of the object's class what to do and edits the
// parents through the "zuChildEdit", "zuReplaceChild" and "zuObjectProperty"
// items; the graph is walked through the traversal item `_traversalName`.
// The pass knows no node classes itself.
//
// A locked object, an object whose parents cannot both replace and edit
// their children, and an object whose item answers REPLACE_TREE without a
// replacement are left as they are. An object's children are detached from
// it only when every parent let go of it.
#pragma once

#include <zuopt/zuCollapseNode.h>
#include <zuopt/zuIterateObject.h>
#include <zuopt/zuOptBase.h>

namespace Qel::Opt {

class zuCollapseHierarchy : public zuOptBase {
    ZU_DECLARE_CLASS(zuCollapseHierarchy)
public:
    using zuOptBase::canOptimize;
    // A scene info's graph or, for an animation database, the skinned graph
    // of each of its skins, once (the base's application).
    // False without `_nodeType`, or when cancelled (edits made stay);
    // `root` may come back replaced.
    bool apply(zuSmartPointer<zuNode>& root) override;
    bool canOptimize(zuNode*) override { return true; }
    // True when `_traversalName` names a registered item class; otherwise
    // prints "%s is not a traversal inheriting from zuItemBase\n". A
    // `_nodeType` given in the script that names no class is refused with
    // "%s is not a class\n".
    bool configure(int section) override;

    // ---- virtual operations after zuOptBase's, in slot order ----
    // Treats the iterator's current object; true when it changed the graph
    // and moved the iterator itself.
    virtual bool collapseHierarchy(zuIterateObject* iterator);
    // The traversal item's lists; null when they cannot be had (printed).
    virtual zuSmartPointer<Qel::Core::zuObjectList> getParentList(zuObject* object);
    virtual zuSmartPointer<Qel::Core::zuObjectList> getChildList(zuObject* object);
    // Through the parent's "zuChildEdit" / "zuReplaceChild" item; true when
    // the item answered "succeed" 1 (failures are printed).
    virtual bool removeChild(zuObject* parent, zuObject* child);
    virtual bool replaceChild(zuObject* parent, zuObject* oldChild, zuObject* newChild);
    virtual bool addChild(zuObject* parent, zuObject* child);
    // Both `_canAddChild` and `_canRemoveChild` of the object's properties.
    virtual bool canEditChildList(zuObject* object);
    // Both lists to be had and every parent able to replace and edit its
    // children (true for an object without parents).
    virtual bool canEditHierarchy(zuObject* object);
    virtual bool canReplaceChild(zuObject* object);

    zuMetaObject* getNodeMeta() const { return _nodeType; }
    void setNodeMeta(zuMetaObject* type) { _nodeType = type; }
    const char* getTraversalName() const { return _traversalName.c_str(); }
    void setTraversalName(const char* name) { _traversalName = name ? zuStringRef(name) : zuStringRef(); }

    ZU_FIELD_HANDLE(RawRef, nodeType);
    ZU_FIELD_HANDLE(String, traversalName);

private:
    zuSmartPointer<Qel::Core::zuObjectList> getObjectList(zuObject* object, const char* function,
                                                          const char* field);
    // The traversal item class registered for the object's class (null
    // without one).
    zuMetaObject* traversalItemClass(zuObject* object);
    bool childContainer(const char* function, zuObject* parent, zuObject* child);
    // The item of `interfaceName` for the object's class called with the
    // object in `objectField` of the set `fill` prepares; null (printed)
    // when there is no item or it failed.
    template <class Fill>
    zuSmartPointer<zuParameterSet> callItem(const char* interfaceName, zuObject* object, const char* function,
                                            const char* missingFormat, const char* shownName,
                                            const char* objectField, Fill fill);
    // Reads one Bool property of the object; false when unavailable.
    bool getProperty(zuObject* object, const char* first, const char* second);
    // The collapse decision for the object, its replacement in `replacement`;
    // NO_CHANGE when the item is missing or failed (printed).
    int decide(zuObject* object, zuSmartPointer<zuObject>& replacement);

protected:
    zuMetaObject* _nodeType; // a class field
    zuStringRef _traversalName;
};

} // namespace Qel::Opt
