// The bump-map shader builder: a zuBumpMapShader above the geometry, made
// from the first bump channel (its texture, coordinate set and depth), the
// scene's lights that reach the geometry (at 0.55 of their intensity) and
// the material's diffuse colour. It reserves one more texture coordinate
// set for the shader and gives module-built geometry white vertex colours;
// tangent frames come from the bump channel's coordinate set. The builder's
// material is never changed, so a builder shared by several geometries
// gives each the same result.
//
// Users: the geometry builders, the model loader.
#pragma once

#include <zuexp/zuImpShaderBuilder.h>

namespace Qel::Sg {
class zuBumpMapShader;
}

namespace Qel::Exp {

class zuImpBumpMapShaderBuilder : public zuImpShaderBuilder {
    ZU_DECLARE_CLASS(zuImpBumpMapShaderBuilder)
public:
    // The share of a light's intensity the shader takes.
    static constexpr float kLightIntensityScale = 0.55f;

    int getReservedTextureCoordinate() const { return _reservedTextureCoordinate; }
    // The first bump channel; null when none.
    zuImpBumpShaderChannel* getBumpMapChannel() const { return firstChannel<zuImpBumpShaderChannel>(); }

    // Reserves the next texture coordinate set of the format for the shader
    // and adds white vertex colours (a one-colour module for every corner).
    void configureVertexArray(zuImpVertexTable* table, zuVertexFormat* format) override;
    // Tangent frames from the bump channel's coordinate set.
    void validateVertexData(zuImpVertexTable* table, zuIndexArray* indices, zuVertexArray* vertices) override;
    zuSmartPointer<zuNode> getSubGraph(zuImpVertexTable* table, zuAttrSet* attributes,
                                       zuNode* current) override;
    zuSmartPointer<zuNode> getZUSubGraph(zuImpGeometryBuilder* builder, const zuImpTriangleGroup* group,
                                         const zuIntListList* vertexBones) override;

    // The shader named after the builder; null without a bump channel. The
    // bump texture's pooled mip map joins `attributes`. A shader that
    // refuses its bump texture is reported and still returned.
    zuSmartPointer<Qel::Sg::zuBumpMapShader> createBumpMapShader(zuImpTreeBuilder* tree,
                                                                 zuAttrSet* attributes);

    ZU_FIELD_HANDLE(Int, reservedTextureCoordinate);

protected:
    int32_t _reservedTextureCoordinate;
};

} // namespace Qel::Exp
