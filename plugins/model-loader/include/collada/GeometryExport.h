#pragma once
// The import pass that turns a COLLADA primitive ("lines" or "triangles")
// into a module-based geometry builder with positions, normals and up to
// eight texture-coordinate sets. It runs as a sub-pass on the element that
// another pass has built; other primitive types are warned once per run.
//
// The primitive's data is checked before it is used: a source holds the
// smaller of its count ÷ stride and its values ÷ stride tuples, a primitive
// as many entities as its "p" holds (its count at most), and a primitive
// with an index outside its source's tuples is dropped with a warning.
#include <array>
#include <unordered_map>
#include <string>
#include <vector>

#include "collada/ExportPass.h"

namespace Qel::Exp {
class zuImpGeometryBuilder2;
}

namespace collada {

// Primitive types by table index.
enum PrimitiveType {
    kPrimitiveNone = 0,
    kPrimitiveLines = 1,
    kPrimitiveLinestrips = 2,
    kPrimitiveTriangles = 3,
    kPrimitiveTristrips = 4,
    kPrimitiveTrifans = 5,
    kPrimitivePolygons = 6,
    kPrimitivePolylist = 7,
    kPrimitiveTypeCount = 8
};
constexpr int kMaxTextureCoordinateSets = 8;

class GeometryExport : public ExportPass {
public:
    // Appends to the element-pass list and then to the sub-pass list.
    bool attach(ColladaImporter& importer) override;
    bool isNamed(const char* name) const override;
    bool accepts(daeElement*) override { return false; }
    bool acceptsCurrent() override { return isSupportedPrimitive(current); }
    BuilderRef createForCurrent() override;

    // "lines" or "triangles"; other primitive types warn once per run.
    bool isSupportedPrimitive(daeElement* element);
    static int entitySize(daeElement* primitive);
    static std::string primitiveName(daeElement* primitive);
    static std::string primitiveMaterial(daeElement* primitive);
    // The UV-set indices of the texture coordinate modules the primitive's
    // build makes, in their order (none when the importer setting
    // "Include_Textures" is off).
    static std::vector<int> textureCoordinateSets(daeElement* primitive);

    // The builder of a supported primitive, registered under the element,
    // or null (geometry switched off).
    zuSmartPointer<Qel::Exp::zuImpGeometryBuilder2> buildPrimitive(daeElement* primitive);
    // The builder the latest build of the primitive made (null: none); the
    // tree holding it keeps it alive.
    Qel::Exp::zuImpGeometryBuilder2* latestBuild(const daeElement* primitive) const;

private:
    std::array<bool, kPrimitiveTypeCount> warned{};
    std::unordered_map<const daeElement*, Qel::Exp::zuImpGeometryBuilder2*> latest;
};

} // namespace collada
