// The share-attributes pass: makes equal render attributes of one class one
// shared object. It walks every object of a graph and replaces each
// attribute of `_attributeType` (derived classes included) by the first
// alike attribute met so far, so that objects reference one attribute
// instead of many copies. Likeness is the "zuCompareAttr" item of the
// attribute's class; reading and editing an object's attributes goes through
// the "zuAttrTraversal", "zuObjectProperty" and "zuReplaceAttr" items.
//
// `_attributeList` keeps the first attribute of every likeness class for the
// life of the pass, so one pass object shares attributes across every graph
// it treats. Attributes of other units or of other exact classes are never
// merged.
//
// The list comparison reaches the running pass through one process-wide
// pointer; it is set for the time of a walk and cleared on every way out
// (also when the walk is cancelled), so one walk runs at a time.
#pragma once

#include <zuopt/zuOptBase.h>

#include <zucore/zuAttrBase.h>

namespace Qel::Opt {

// Attribute classes that attribute sets do not hold (light states, lights,
// geometry, geometry sets, particles; looked up by name, those not
// registered skipped): `type` is one of them or derived from one. The
// share, promote and remove passes refuse them.
bool isHeldOutsideAttrSets(const zuMetaObject* type);

class zuShareAttrs : public zuOptBase {
    ZU_DECLARE_CLASS(zuShareAttrs)
public:
    using zuOptBase::canOptimize;
    // Every node is accepted (segments and dynamic nodes too).
    bool canOptimize(zuNode*) override { return true; }
    // False, with its message, without an attribute class or for a class
    // that attribute sets do not hold (light states, lights, geometry,
    // geometry sets, particles, and classes derived from them).
    bool configure(int section) override;
    // Shares the attributes of every object below the root; false for a
    // null root or class, or when the walk is cancelled (replacements made
    // so far stay). The root is never replaced.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // Replaces every attribute of `type` that the object holds by the first
    // alike attribute of `shared` (appending it there when none is alike).
    // Locked objects and objects whose attribute list may not be replaced
    // are left alone.
    void shareAttrs(zuObject* object, zuMetaObject* type, Qel::Attrs::zuAttrList* shared);
    // Alike: the same object, or of the same exact class and unit and alike
    // by the class's "zuCompareAttr" item.
    bool isAttrAlike(Qel::Attrs::zuAttr* a, Qel::Attrs::zuAttr* b);

    // The pass whose walk runs now, or null.
    static zuShareAttrs* getRunningPass();

    zuMetaObject* getAttrMeta() const { return _attributeType; }
    void setAttrMeta(zuMetaObject* type) { _attributeType = type; }
    Qel::Attrs::zuAttrList* getAttributeList() const { return _attributeList; }
    const char* getTraversalName() const { return _traversalName.c_str(); }
    void setTraversalName(const char* name) { _traversalName = name ? zuStringRef(name) : zuStringRef(); }

    ZU_FIELD_HANDLE(RawRef, attributeType);
    ZU_FIELD_HANDLE(ObjectRef, attributeList);
    ZU_FIELD_HANDLE(String, traversalName);

    void userDeallocateFields() override;

private:
    bool canEditAttrList(zuObject* object);
    // Null when the list cannot be read (the reason printed unless quiet).
    // With `none`, set when the library's own traversal finds no entry (the
    // list is null then).
    zuSmartPointer<Qel::Attrs::zuAttrList> getAttrList(zuObject* object, bool quiet, bool* none = nullptr);
    // When the object's attribute traversal is the library's own: true, with
    // `attrs` its list when an entry is of `type` and null when none is
    // (then no list is made). False for any other traversal item.
    bool readOwnAttrListHolding(zuObject* object, const zuMetaObject* type,
                                zuSmartPointer<Qel::Attrs::zuAttrList>& attrs);
    void replaceAttr(zuObject* object, Qel::Attrs::zuAttr* oldAttr, Qel::Attrs::zuAttr* newAttr);
    // The first attribute of the shared list alike `a`, appended when none
    // is; the answer is `a` itself then.
    Qel::Attrs::zuAttr* findOrAppendShared(Qel::Attrs::zuAttr* a, Qel::Attrs::zuAttrList* shared);

    // Index of a shared list by the plain values of its attributes. Used
    // for the classes whose likeness item is one of the library's own
    // (likeness then implies equal plain values); other classes are
    // searched through the whole list.
    struct SharedIndex;
    SharedIndex* sharedIndex(Qel::Attrs::zuAttrList* shared);

protected:
    zuMetaObject* _attributeType;                          // a class; given by name in scripts
    zuSmartPointer<Qel::Attrs::zuAttrList> _attributeList; // created
    zuStringRef _traversalName;
    SharedIndex* _index; // run-time
};

} // namespace Qel::Opt
