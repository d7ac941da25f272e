// The cartoon shader builder: a zuCartoonShader above the geometry, with
// the outline channel's texture, the shading channel's texture (the white
// texture when it draws no light-based shading), the light position and
// its transform source, and the first scene light that reaches the
// geometry. Module-built geometry gets a texture coordinate set reserved
// for each of the two channels. The first outline channel can ask for
// feature lines: the geometry's crease and border edges drawn without
// texture and lighting beside the shaded geometry.
//
// The builder's material is never changed (the shader draws its colours
// from the textures), so a builder shared by several geometries gives each
// the same result.
//
// Users: the geometry builders, the model loader.
#pragma once

#include <zuexp/zuImpShaderBuilder.h>

#include <zusg/zuTransformSource.h>

namespace Qel::Sg {
class zuCartoonShader;
}

namespace Qel::Exp {

class zuImpCartoonShaderBuilder : public zuImpShaderBuilder {
    ZU_DECLARE_CLASS(zuImpCartoonShaderBuilder)
public:
    // The prefix of a feature-line geometry's name.
    static constexpr const char* kFeatureLinePrefix = "lines_";

    void setLightPosition(const zuVec4f& p) { _lightPosition = p; }
    const zuVec4f& getLightPosition() const { return _lightPosition; }
    void setTransformSource(Qel::Sg::zuTransformSource* source) { _transformSource = source; }
    Qel::Sg::zuTransformSource* getTransformSource() const { return _transformSource; }
    // Negative: the channel's own texture coordinate set.
    void setOutlineTextureCoord(int k) { _outlineTextureCoord = k; }
    int getOutlineTextureCoord() const { return _outlineTextureCoord; }
    void setShadingTextureCoord(int k) { _shadingTextureCoord = k; }
    int getShadingTextureCoord() const { return _shadingTextureCoord; }

    // Reserves the next texture coordinate sets of the format: one for an
    // outline channel, then one for a shading channel.
    void configureVertexArray(zuImpVertexTable* table, zuVertexFormat* format) override;
    zuSmartPointer<zuNode> getSubGraph(zuImpVertexTable* table, zuAttrSet* attributes,
                                       zuNode* current) override;
    // With feature lines: a group holding the shader branch, then the lines
    // under an attribute set without texture and lighting.
    zuSmartPointer<zuNode> getZUSubGraph(zuImpGeometryBuilder* builder, const zuImpTriangleGroup* group,
                                         const zuIntListList* vertexBones) override;

    // The shader named after the builder (see above). The outline and
    // shading textures are set, with clamping in both directions, when a
    // texture and a coordinate set exist.
    zuSmartPointer<Qel::Sg::zuCartoonShader> createCartoonShader(zuImpTreeBuilder* tree,
                                                                 zuAttrSet* attributes);

    ZU_FIELD_HANDLE(Int, outlineTextureCoord);
    ZU_FIELD_HANDLE(Int, shadingTextureCoord);
    ZU_FIELD_HANDLE(Vec4f, lightPosition);
    ZU_FIELD_HANDLE(ObjectRef, transformSource);

protected:
    // The feature lines of the geometry's attributes as a geometry named
    // "lines_" + its name with the builder's node flags; null when no
    // attribute has such edges.
    zuSmartPointer<Qel::Sg::zuGeometry> createFeatureLines(zuImpGeometryBuilder* builder,
                                                           const zuImpOutlineChannel* outline,
                                                           Qel::Sg::zuGeometry* geometry);

    int32_t _outlineTextureCoord;
    int32_t _shadingTextureCoord;
    zuVec4f _lightPosition;
    zuSmartPointer<Qel::Sg::zuTransformSource> _transformSource;
};

} // namespace Qel::Exp
