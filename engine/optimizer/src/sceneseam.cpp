/*
 * Forwards three requests to the scene graph: a null scene info is ignored, a node that is not a
 * transform gives false, and the matrix is then left as it was.
 */
#include "sceneseam.h"

#include <zusg/zuTransform.h>

namespace Qel::Opt {

void zuSceneUpdateAnimationTime(Qel::Sg::zuSceneInfo* info)
{
    if (info) info->updateAnimationTime();
}

bool zuSceneIsAnimatedTransform(const Qel::Sg::zuNode* node)
{
    const auto* t = Qel::Sg::zuTransform::dynamicCast(node);
    return t && t->getTransformSource() && t->getTarget() == 0;
}

bool zuSceneTransformMatrix(const Qel::Sg::zuNode* node, Qel::Math::zuMatrix44f& m)
{
    const auto* t = Qel::Sg::zuTransform::dynamicCast(node);
    if (!t) return false;
    m = *t->getMatrix();
    return true;
}

} // namespace Qel::Opt
