/*
 * Wraps a node with a planar shadow shader that takes its plane and color from the builder's
 * fields and its lights from the scene's light list.
 */
#include <zuexp/zuImpPlanarShadowBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include <zusg/zuPlanarShadowShader.h>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Sg::zuPlanarShadowShader;

zuSmartPointer<zuNode> zuImpPlanarShadowBuilder::insertShadow(zuImpTreeBuilder* tree, zuNode* node,
                                                              zuNode* shadowNode)
{
    // With shadows off or no tree the node is handed back unchanged, so callers can use the result
    // either way.
    if (!_castsShadows || !tree) return zuSmartPointer<zuNode>(node);
    zuSmartPointer<zuPlanarShadowShader> shader =
        zuAdopt(zuPlanarShadowShader::_instantiateFromPool(nullptr));
    shader->setName(tree->getName());
    shader->setShadowPlane(zuVec3f(_receiverPlane.x, _receiverPlane.y, _receiverPlane.z), _receiverPlane.w);
    shader->setShadowColor(_color);
    // A color of (0, 0, 0, 0.5) asks for blend and stencil, (0.2, 0, 0, 1) for blend only, and the
    // default opaque black for neither.
    if (_color.w < 1.f) {
        shader->setShadowUseBlend(true);
        shader->setShadowUseStencil(true);
    }
    if (_color.x + _color.y + _color.z > 0.f) shader->setShadowUseBlend(true);
    if (zuImpSceneGraphBuilder* root = tree->getSceneGraphBuilder()) {
        const zuImpLightBuilderList* lights = root->getLightList();
        for (int i = 0; lights && i < lights->getCount(); ++i) {
            const zuImpLightBuilder* light = lights->get(i);
            // A light counts only if it has a shadow producer, holds a real light and admits this
            // tree.
            if (light && light->getShadowProducer() && light->getLight() && light->admits(tree))
                shader->addLight(light->getLight());
        }
    }
    if (shadowNode) shader->appendChild(shadowNode);
    // With the caster hidden, node is left out of the result; otherwise a group holds node first
    // and the shader second.
    if (_hideShadowCaster) return shader;
    zuSmartPointer<zuGroup> group = zuAdopt(zuGroup::_instantiateFromPool(nullptr));
    group->setName(tree->getName());
    if (node) group->appendChild(node);
    group->appendChild(shader);
    return group;
}

ZU_CLASS(zuImpShadowBuilder, zuObject, ZU_ABSTRACT, ZU_FIELD(castsShadows).setDefault(true),
         ZU_FIELD(hideShadowCaster))
ZU_CLASS(zuImpPlanarShadowBuilder, zuImpShadowBuilder, ZU_CONCRETE,
         ZU_FIELD(color).setDefaultElements<float>({0, 0, 0, 1}), ZU_FIELD(receiverPlane))

} // namespace Qel::Exp
