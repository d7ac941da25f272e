// The planar shadow builder: wraps a tree builder's node with a
// zuPlanarShadowShader that casts its shadow onto `_receiverPlane` in
// `_color`, for every shadow-producing light of the scene that reaches the
// caster; the caster stays beside the shadow unless `_hideShadowCaster`.
#pragma once

#include <zuexp/zuImpShadowBuilder.h>

namespace Qel::Exp {

class zuImpPlanarShadowBuilder : public zuImpShadowBuilder {
    ZU_DECLARE_CLASS(zuImpPlanarShadowBuilder)
public:
    void setColor(const zuVec4f& c) { _color = c; }
    const zuVec4f& getColor() const { return _color; }
    // Normal in x, y, z and offset in w.
    void setReceiverPlane(const zuVec4f& p) { _receiverPlane = p; }
    const zuVec4f& getReceiverPlane() const { return _receiverPlane; }

    // The node unchanged when the caster casts no shadow; else the shader
    // (named after the tree builder) over `shadowNode`, alone when the
    // caster is hidden, else in a group after the node. Alpha below 1 turns
    // on blending and stencil; a colour that is not black turns on
    // blending.
    zuSmartPointer<zuNode> insertShadow(zuImpTreeBuilder* tree, zuNode* node, zuNode* shadowNode) override;

    ZU_FIELD_HANDLE(Vec4f, color);
    ZU_FIELD_HANDLE(Vec4f, receiverPlane);

protected:
    zuVec4f _color;
    zuVec4f _receiverPlane;
};

} // namespace Qel::Exp
