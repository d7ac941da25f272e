#pragma once
// The import pass of "instance_geometry": builds the referenced geometry
// and wraps it in a group named after the reference, when the geometry has
// at least one supported primitive, and binds the instance's materials to
// the primitives' builders. Instances whose bindings build the same (the
// same materials; vertex inputs bound differently only where they choose
// another UV set of a texture among the primitive's texture coordinates)
// share one built tree; an instance binding others gets builders of its own.
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dae/daeTypes.h>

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

    // The supported primitives below the geometry, in document order (no
    // recursion; other primitive types are warned once per run).
    std::vector<daeElement*> primitiveElements(daeElement* geometry);
    // The builders the latest build of the geometry made for its supported
    // primitives, in document order.
    std::vector<PrimitiveBuilder> collectPrimitives(daeElement* geometry);
    // The geometry builder first registered for the primitive element, or null.
    static Qel::Exp::zuImpGeometryBuilder2* primitiveBuilder(const ColladaImporter* driver,
                                                             daeElement* primitive);

private:
    // What the walk needs of one geometry, found once per run: its
    // supported primitives, and the binding key of an instance that binds
    // no materials (found again when a document came in since).
    struct GeometryFacts {
        std::vector<daeElement*> primitives;
        std::string unboundKey;
        daeUInt unboundDocuments = 0; // documents when the key was found; 0: not yet
    };
    GeometryFacts& factsOf(daeElement* geometry);
    // What the instance's bind_material element (null: none) binds to each
    // primitive, as a key: its material and, where it matters, the UV set of
    // the material's texture; instances with equal keys share one tree.
    std::string bindingKey(daeElement* bind, const std::vector<daeElement*>& primitives);
    // The key of an instance that binds no materials.
    const std::string& unboundKey(GeometryFacts& facts);
    class GeometryExport* primitivePass();

    std::map<std::pair<const daeElement*, std::string>, BuilderRef> instanced;
    std::unordered_map<const daeElement*, GeometryFacts> geometries;
};

} // namespace collada
