// What the optimizer asks of the scene graph's transforms and animation
// times, in one place: the transform class and the scene info's animation
// span come from the scene graph.
#pragma once

#include <zucore/zuMath.h>
#include <zusg/zuSceneInfo.h>

namespace Qel::Opt {

// Computes the scene info's animation begin and end from its graph.
void zuSceneUpdateAnimationTime(Qel::Sg::zuSceneInfo* info);
// A transform (or derived) driven by a transform source whose target is 0.
bool zuSceneIsAnimatedTransform(const Qel::Sg::zuNode* node);
// The transform's matrix when the node is a transform (or derived).
bool zuSceneTransformMatrix(const Qel::Sg::zuNode* node, Qel::Math::zuMatrix44f& m);

} // namespace Qel::Opt
