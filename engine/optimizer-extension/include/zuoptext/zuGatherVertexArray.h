// The vertex-array gathering pass: indexed geometry attributes of one
// vertex format and usage come to share vertex arrays of at most 65,536
// vertices; the indices of an attribute appended to a shared array are
// raised by the vertex count before it. Unindexed attributes are indexed
// first.
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::Attrs {
class zuGeometryAttr;
class zuAttrList;
} // namespace Qel::Attrs

namespace Qel::OptExtension {

class zuGatherVertexArray : public Qel::Opt::zuOptVisitObject {
    ZU_DECLARE_CLASS(zuGatherVertexArray)
public:
    // The most vertices a shared array holds (16-bit indices).
    static constexpr int kMaxSharedVertices = 65536;

    bool configure(int) override { return true; }
    // Empties the attribute list.
    void preVisit() override;
    // Adds the attribute (with a vertex array) to the list, in key order,
    // unless an attribute of equal key is there.
    void visitor(zuObject* object) override;
    // Gathers the listed attributes, largest key first.
    void postVisit() override;
    zuMetaObject* getVisitedObjectMeta() override;

    // The list's order: vertex format word, then usage, then the vertex
    // array's address (-1, 0, 1).
    static int compareAttrs(const Qel::Attrs::zuGeometryAttr* a, const Qel::Attrs::zuGeometryAttr* b);

    Qel::Attrs::zuAttrList* getGeometryList() const { return _geometryList; }

    ZU_FIELD_HANDLE(ObjectRef, geometryList);

protected:
    zuSmartPointer<Qel::Attrs::zuAttrList> _geometryList; // created
};

} // namespace Qel::OptExtension
