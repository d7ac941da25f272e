// The geometry-attribute conversion pass: replaces the old-style geometry
// attributes (zuGeometryAttr1_5) of geometry nodes by new-style ones
// (zuGeometryAttr2 over a zuVertexArray2), at the same index.
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::Attrs {
class zuGeometryAttr;
}

namespace Qel::OptExtension {

class zuConvertGeometryAttr : public Qel::Opt::zuOptVisitObject {
    ZU_DECLARE_CLASS(zuConvertGeometryAttr)
public:
    using zuOptVisitObject::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    // The new-style attribute of an old-style one with a vertex array (its
    // vertices copied into a zuVertexArray2; index array and strip lengths
    // shared; primitive type, count and start offset copied); null for
    // anything else.
    zuSmartPointer<Qel::Attrs::zuGeometryAttr> convert(const Qel::Attrs::zuGeometryAttr* old);
};

} // namespace Qel::OptExtension
