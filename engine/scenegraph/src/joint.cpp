/*
 * Walks a hierarchy of joints, starting from the traversal's current model view matrix. Each joint
 * is updated for the traversal time, multiplies its matrix with its parent's and hands the product
 * to its children. Child joints recurse directly, while other nodes are dispatched with the
 * product pushed on a common traversal.
 */
#include <zusg/zuJoint.h>

#include <zusg/zuCommonTraversal.h>

namespace Qel::Sg {

void zuJoint::computeBlendingMatrix(const zuMatrix44f* world)
{
    if (_blendingMatrix && world) _blendingMatrix->getMatrix().multiply(_inverseOriginalTransform, *world);
}

void zuJoint::traverseJoint(zuTraversal* t, const zuMatrix44f& parent, int64_t time)
{
    update(time);
    zuMatrix44f world;
    world.multiply(_m, parent);
    computeBlendingMatrix(&world);
    auto* common = zuCommonTraversal::dynamicCast(t);
    for (int i = 0; i < getChildCount(); ++i) {
        zuNode* child = getChild(i);
        if (!child) continue;
        // An exact match: a class derived from zuJoint goes through dispatch below.
        if (child->getMeta() == zuJoint::getClassMeta()) {
            static_cast<zuJoint*>(child)->traverseJoint(t, world, time);
            continue;
        }
        if (common) common->pushMatrix(world);
        t->dispatch(child);
        if (common) common->popMatrix();
    }
}

ZU_TRAVERSAL_RETURN zuCommonTraverseJoint(zuTraversal* traversal, zuObject* node)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    // Without a model view matrix the joints start from the identity.
    const zuMatrix44f* top = t->getTopModelViewAttr() ? &t->getTopModelViewAttr()->getMatrix() : nullptr;
    static_cast<zuJoint*>(node)->traverseJoint(t, top ? *top : zuMatrix44f::identity(), t->getTimeAsLong());
    return ZU_TRAVERSAL_CONTINUE;
}

ZU_CLASS(zuJoint, zuTransform, ZU_CONCRETE,
         ZU_FIELD(inverseOriginalTransform)
             .setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
         ZU_FIELD(blendingMatrix))

} // namespace Qel::Sg
