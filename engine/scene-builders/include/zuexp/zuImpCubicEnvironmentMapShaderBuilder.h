// The cubic environment-map shader builder: a zuEnvironmentMapShader2 above
// reflective geometry. The reflection is the cube texture of its first
// reflection channel (six faces, or a sphere map); an optional diffuse
// channel gives the base texture (its alpha makes the shader transparent)
// and an optional gloss channel the gloss map. The builder works on a copy
// of its material: the diffuse colour used with a diffuse channel is
// (1, 1, 1, alpha), the builder's own material is left as it is.
#pragma once

#include <zuexp/zuImpShaderBuilder.h>

namespace Qel::Sg {
class zuEnvironmentMapShader2;
}

namespace Qel::Exp {

class zuImpCubicEnvironmentMapShaderBuilder : public zuImpShaderBuilder {
    ZU_DECLARE_CLASS(zuImpCubicEnvironmentMapShaderBuilder)
public:
    // The most faces a dump's textures element may list.
    static constexpr int kMaxDumpFaces = 6;

    zuSmartPointer<zuNode> getSubGraph(zuImpVertexTable* table, zuAttrSet* attributes,
                                       zuNode* current) override;
    zuSmartPointer<zuNode> getZUSubGraph(zuImpGeometryBuilder* builder, const zuImpTriangleGroup* group,
                                         const zuIntListList* vertexBones) override;
    // With a reflection channel: the textures element with its six face
    // identifiers; nothing without one.
    void writeXMLFile(Qel::Core::zuFile* file) const override;
    // Reads the textures element into a new reflection channel (texture i
    // is cube face i; "texture load failed: %s\n" on the standard output for
    // a file that cannot be loaded) and appends it. More than six textures
    // fail the read: nothing is appended.
    void readXMLFile(zuImpSceneGraphBuilder* root, Qel::Core::zuFile* file, const char* folder) override;

    // The shader named after the builder: null when the reflection channel
    // lacks a pooled face (and has no pooled sphere map); otherwise its cube
    // texture, reflection amount, the diffuse texture (transparent when the
    // texture has alpha) and the gloss map.
    zuSmartPointer<Qel::Sg::zuEnvironmentMapShader2> createEnvironmentMapShader();

protected:
    // The material the attributes are made from: a copy of the builder's,
    // white diffuse with its alpha when there is a diffuse channel.
    zuSmartPointer<zuImpMaterial> shadingMaterial(const zuImpDiffuseShaderChannel* diffuse) const;
    // Colour, material, polygon and shading modes from the shading material;
    // the builder's own material is put back afterwards.
    void insertStates(zuImpDiffuseShaderChannel* diffuse, zuImpVertexTable* table,
                      zuImpGeometryBuilder* builder, zuNode* geometry, zuAttrSet* attributes);
    // The blend function of the diffuse channel's blend type (with one) and
    // the blend enable join the set; the shader turns transparent.
    void makeTransparent(Qel::Sg::zuEnvironmentMapShader2* shader, zuImpDiffuseShaderChannel* diffuse,
                         zuAttrSet* attributes);
};

} // namespace Qel::Exp
