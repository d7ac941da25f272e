// The multi-texture shader builder: ordinary textured or plain-coloured
// geometry. Its layers are its diffuse channels in channel order. No layer,
// or one layer of texture function 1, gives plain texture state in the
// geometry's attribute set; any other layering gives a zuMultiTextureShader
// above the geometry, one pass per layer. The COLLADA import makes one per
// material; the builders' XML dump writes and reads its layers' textures.
#pragma once

#include <zuexp/zuImpShaderBuilder.h>

namespace Qel::Sg {
class zuMultiTextureShader;
}

namespace Qel::Exp {

class zuImpMultiTextureShaderBuilder : public zuImpShaderBuilder {
    ZU_DECLARE_CLASS(zuImpMultiTextureShaderBuilder)
public:
    zuSmartPointer<zuNode> getSubGraph(zuImpVertexTable* table, zuAttrSet* attributes,
                                       zuNode* current) override;
    zuSmartPointer<zuNode> getZUSubGraph(zuImpGeometryBuilder* builder, const zuImpTriangleGroup* group,
                                         const zuIntListList* vertexBones) override;
    // "<textures number=%d>\n", one "<texture Id=%d filename=\"%s\">\n" per
    // layer (double quotes of the identifier written as "_"), then
    // "</textures>\n".
    void writeXMLFile(Qel::Core::zuFile* file) const override;
    // Reads that element: each file (prefixed with `folder`) is added to the
    // root's texture pool under its full name and becomes a new layer on UV
    // set 0. Stops at the first line that does not match.
    void readXMLFile(zuImpSceneGraphBuilder* root, Qel::Core::zuFile* file, const char* folder) override;

    // The diffuse channels in channel order.
    zuSmartPointer<zuImpDiffuseShaderChannelList> getDiffuseLayers() const;
    // Whether the layers are drawn as plain texture state: none, or one of
    // texture function 1.
    static bool isSingleTexture(const zuImpDiffuseShaderChannelList* layers);
    // Plain texture state of one layer (or none): its mip map, bind and
    // texture enable, or the texture disable; the blend function of its
    // blend type and the blend enable when forced or when the set has alpha.
    void createSingleTexture(zuImpDiffuseShaderChannel* layer, zuAttrSet* attributes, bool forceBlend);
    // A shader named after the builder with one pass per layer (texture,
    // mip map, coordinate set and texture function of each layer with a
    // pooled texture and a coordinate set); the blend enable joins the set
    // when forced or when the set has alpha.
    zuSmartPointer<Qel::Sg::zuMultiTextureShader>
    createMultiTexture(const zuImpDiffuseShaderChannelList* layers, zuAttrSet* attributes, bool forceBlend);
};

} // namespace Qel::Exp
