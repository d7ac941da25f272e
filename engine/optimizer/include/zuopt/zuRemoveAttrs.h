// The remove-attributes pass: deletes from every object of a graph that
// allows it all render attributes of one class and of its derived classes.
// Objects are walked with the object iterator on `_traversalName` (each
// once); their attributes are read and edited through the
// "zuObjectProperty", "zuAttrTraversal" and "zuAttrEdit" items of their
// class. Edit items serve exact classes only, so an object whose class has
// none (a geometry, for one) keeps its attributes and the missing interface
// is reported.
#pragma once

#include <zuopt/zuOptBase.h>

#include <zucore/zuAttrBase.h>

namespace Qel::Opt {

class zuRemoveAttrs : public zuOptBase {
    ZU_DECLARE_CLASS(zuRemoveAttrs)
public:
    using zuOptBase::canOptimize;
    // Every node is accepted (segments and dynamic nodes too).
    bool canOptimize(zuNode*) override { return true; }
    // False, with its message, without an attribute class or for a class
    // that attribute sets do not hold.
    bool configure(int section) override;
    // Removes the attributes below the root (the root included); false on
    // cancellation, the removals made so far kept. The root is never
    // replaced.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // The object's "_canRemoveAttr" property (false when it cannot be read).
    bool canEditAttrList(zuObject* object);
    // The object's attribute list, or null.
    zuSmartPointer<Qel::Attrs::zuAttrList> getAttrList(zuObject* object);
    void removeAttr(zuObject* object, Qel::Attrs::zuAttr* attr);

    zuMetaObject* getAttrMeta() const { return _attributeType; }
    void setAttrMeta(zuMetaObject* type) { _attributeType = type; }
    const char* getTraversalName() const { return _traversalName.c_str(); }
    void setTraversalName(const char* name) { _traversalName = name ? zuStringRef(name) : zuStringRef(); }

    ZU_FIELD_HANDLE(RawRef, attributeType);
    ZU_FIELD_HANDLE(String, traversalName);

protected:
    zuStringRef _traversalName;
    zuMetaObject* _attributeType; // a class; given by name in scripts
};

} // namespace Qel::Opt
