#pragma once
// The import pass of "instance_geometry": builds the referenced geometry
// (once; later instances share its tree) and wraps it in a group named
// after the reference, when the geometry has at least one supported
// primitive. The primitives' builders are collected for material binding.
#include <utility>
#include <vector>

#include "collada/ExportPass.h"

namespace Qel::Exp {
class zuImpGeometryBuilder2;
}

namespace collada {

class GeometryInstanceExport : public ExportPass {
public:
    using PrimitiveBuilder = std::pair<Qel::Exp::zuImpGeometryBuilder2*, daeElement*>;

    bool attach(ColladaImporter& importer) override;
    bool isNamed(const char* name) const override;
    bool accepts(daeElement* element) override;
    BuilderRef build(daeElement* instance) override;

    // The builders registered for the supported primitives below the
    // geometry, in document order (no recursion).
    std::vector<PrimitiveBuilder> collectPrimitives(daeElement* geometry);
    // The geometry builder made for the primitive element, or null.
    static Qel::Exp::zuImpGeometryBuilder2* primitiveBuilder(zuImpSceneGraphBuilder* root,
                                                             daeElement* primitive);
};

} // namespace collada
