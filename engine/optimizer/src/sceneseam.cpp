#include "sceneseam.h"

namespace Qel::Opt {

// The scene graph does not carry transforms yet: no node is a transform and
// a scene's animation span stays as it was.
void zuSceneUpdateAnimationTime(Qel::Sg::zuSceneInfo*) {}

bool zuSceneIsAnimatedTransform(const Qel::Sg::zuNode*) { return false; }

bool zuSceneTransformMatrix(const Qel::Sg::zuNode*, Qel::Math::zuMatrix44f&) { return false; }

} // namespace Qel::Opt
