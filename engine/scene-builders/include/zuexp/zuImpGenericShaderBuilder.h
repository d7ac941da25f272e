// The generic shader builder: wraps geometry in a zuInterpretedShader whose
// description is the shader factory named `_shaderName` (found by the
// scene's shader manager; a missing one is replaced by the empty shader)
// and whose object mappings are the builder's channels: a data channel's
// object under the channel's name (its data pump under "<name>_dataPump"),
// a texture channel's texture under the name and its coordinate set under
// "<name>_coordIndex".
#pragma once

#include <zuexp/zuImpShaderBuilder.h>

namespace Qel::Sg {
class zuInterpretedShader;
}

namespace Qel::Exp {

class zuImpGenericShaderBuilder : public zuImpShaderBuilder {
    ZU_DECLARE_CLASS(zuImpGenericShaderBuilder)
public:
    void setShaderName(const char* name) { _shaderName = name ? zuStringRef(name) : zuStringRef(); }
    const char* getShaderName() const { return _shaderName.c_str(); }

    // Without a shader name: the warning "Generic shader on %s has no name"
    // (the geometry builder's name) and the node unchanged; otherwise the
    // interpreted shader above the node.
    zuSmartPointer<zuNode> getSubGraph(zuImpVertexTable* table, zuAttrSet* attributes,
                                       zuNode* current) override;
    // The geometry under the interpreted shader; without a shader name the
    // same warning and the geometry alone.
    zuSmartPointer<zuNode> getZUSubGraph(zuImpGeometryBuilder* builder, const zuImpTriangleGroup* group,
                                         const zuIntListList* vertexBones) override;
    zuSmartPointer<Qel::Sg::zuInterpretedShader> createInterpretedShader();

    ZU_FIELD_HANDLE(String, shaderName);

protected:
    zuStringRef _shaderName;
};

} // namespace Qel::Exp
