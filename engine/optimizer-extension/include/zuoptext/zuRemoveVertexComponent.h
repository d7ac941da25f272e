// The vertex-component removal pass: gives every old-style geometry
// attribute (zuGeometryAttr1_5) a copy of its vertex array without normals
// (`_normal`), vertex colours (`_color`) or texture coordinates (`_texture`).
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::Attrs {
class zuGeometryAttr;
}

namespace Qel::OptExtension {

class zuRemoveVertexComponent : public Qel::Opt::zuOptVisitObject {
    ZU_DECLARE_CLASS(zuRemoveVertexComponent)
public:
    using zuOptVisitObject::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    // The format without the components the flags name.
    uint32_t reducedFormat(uint32_t format) const;
    void removeComponents(Qel::Attrs::zuGeometryAttr* attr) const;

    void setComponents(bool normal, bool color, bool texture)
    {
        _normal = normal;
        _color = color;
        _texture = texture;
    }

    ZU_FIELD_HANDLE(Bool, normal);
    ZU_FIELD_HANDLE(Bool, color);
    ZU_FIELD_HANDLE(Bool, texture);

protected:
    bool _normal;
    bool _color;
    bool _texture;
};

} // namespace Qel::OptExtension
