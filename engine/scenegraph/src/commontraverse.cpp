// The render traversal's functions of the node classes of this library.
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuSelectors.h>

#include "attrlistpush.h"

namespace Qel::Sg {

using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Attrs::zuVertexBlendStateAttr;

namespace {

zuCommonTraversal* render(zuTraversal* t) { return static_cast<zuCommonTraversal*>(t); }

// A group walk's result as a wrapping function answers it.
ZU_TRAVERSAL_RETURN wrap(ZU_TRAVERSAL_RETURN r)
{
    return r == ZU_TRAVERSAL_STOP ? ZU_TRAVERSAL_STOP : ZU_TRAVERSAL_CONTINUE;
}

// Pushes an attribute set's attributes (as overrides or not), flushes them
// when its trigger is on, walks the children and pops in reverse.
ZU_TRAVERSAL_RETURN walkAttributeSet(zuCommonTraversal* t, zuAttrSet* set, bool asOverride)
{
    zuAttrStackManager* m = t->getAttrStackManager();
    zuPushAttrList(m, set->getAttrs(), asOverride);
    if (set->getTriggerState()) t->getSorter()->appendAttrs(t->flushUpdateAttrs());
    ZU_TRAVERSAL_RETURN r = zuTraverseGroup(t, set);
    zuPopAttrList(m, set->getAttrs(), asOverride);
    return wrap(r);
}

} // namespace

ZU_TRAVERSAL_RETURN zuCommonTraverseSegment(zuTraversal* traversal, zuObject* object)
{
    zuCommonTraversal* t = render(traversal);
    auto* segment = static_cast<zuSegment*>(object);
    const char* name = segment->getName();
    zuNode* replacement = t->getSegmentOverride(name);
    if (!replacement) return zuTraverseGroup(t, segment);
    // Segments of the same name inside the replacement walk their own children.
    zuSmartPointer<zuNode> held(replacement);
    t->pushSegmentOverride(name, nullptr);
    ZU_TRAVERSAL_RETURN r = t->dispatch(held);
    t->popSegmentOverride(name);
    return r;
}

ZU_TRAVERSAL_RETURN zuCommonTraverseLod(zuTraversal* traversal, zuObject* object)
{
    zuCommonTraversal* t = render(traversal);
    auto* lod = static_cast<zuLod*>(object);
    const zuMatrix44f* mv = t->getTopMatrix();
    zuVec3f c = mv ? mv->transformPoint(lod->getCenter()) : lod->getCenter();
    zuNode* child = lod->select(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    return child ? wrap(t->dispatch(child)) : ZU_TRAVERSAL_CONTINUE;
}

ZU_TRAVERSAL_RETURN zuCommonTraverseLightStateSet(zuTraversal* traversal, zuObject* object)
{
    zuCommonTraversal* t = render(traversal);
    auto* set = static_cast<zuLightStateSet*>(object);
    zuAttrStackManager* m = t->getAttrStackManager();
    const int n = set->getLightStateAttrCount();
    for (int i = 0; i < n; ++i)
        if (zuLightStateAttr* a = set->getLightStateAttr(i)) m->pushLightState(a, false);
    zuTraverseGroup(t, set);
    for (int i = n - 1; i >= 0; --i)
        if (zuLightStateAttr* a = set->getLightStateAttr(i)) m->popLightState(a, false);
    return ZU_TRAVERSAL_CONTINUE;
}

ZU_TRAVERSAL_RETURN zuCommonTraverseLightSet(zuTraversal* traversal, zuObject* object)
{
    zuCommonTraversal* t = render(traversal);
    auto* set = static_cast<zuLightSet*>(object);
    t->getSorter()->addLightSet(set, t->getAttrStackManager());
    const zuMatrix44f* mv = t->getTopMatrix();
    zuMatrix44f world;
    world.multiply(mv ? *mv : zuMatrix44f::identity(), t->getInverseViewMatrix());
    for (int i = 0, n = set->getLightCount(); i < n; ++i)
        if (zuLightAttr* l = set->getLight(i)) l->updateWorld(world);
    return ZU_TRAVERSAL_CONTINUE;
}

ZU_TRAVERSAL_RETURN zuCommonTraverseGeometry(zuTraversal* traversal, zuObject* object)
{
    zuCommonTraversal* t = render(traversal);
    auto* geometry = static_cast<zuGeometry*>(object);
    if (!geometry->getTriggerState() || (geometry->getFlags() & zuNode::IS_INVISIBLE))
        return ZU_TRAVERSAL_CONTINUE;
    zuAttrStackManager* m = t->getAttrStackManager();
    const int mvHandle = zuAttrStackManager::getAttrHandle(zuModelViewMatrixAttr::getClassMeta(), 0);
    const int listHandle = zuAttrStackManager::getAttrHandle(zuVertexBlendMatrixListAttr::getClassMeta(), 0);

    // Skinning: a matrix list on the stack is copied into a pooled list
    // drawn under the identity model-view; else with blending on and a bone
    // palette, the palette's first matrix is the model-view.
    enum { kNothing, kMatrixList, kBoneMatrix } pushed = kNothing;
    if (auto* top = zuVertexBlendMatrixListAttr::dynamicCast(m->getTop(listHandle))) {
        m->fastPushAttr(zuModelViewMatrixAttr::getIdentityAttr(), mvHandle);
        zuVertexBlendMatrixListAttr* list = t->getVertexBlendMatrixListAttrPool()->allocate();
        const int n = top->getMatrixCount();
        list->setMatrixCount(n);
        list->setSkeletonTransform(top->getSkeletonTransform());
        for (int i = 0; i < n; ++i) {
            Qel::Utils::zuMatrixObject* copy = t->getMatrixObjectPool()->allocate();
            if (const zuMatrix44f* source = top->getMatrixPointer(i)) copy->setMatrix(*source);
            list->setMatrix(i, copy);
        }
        m->fastPushAttr(list, listHandle);
        pushed = kMatrixList;
    } else if (auto* blend = zuVertexBlendStateAttr::dynamicCast(
                   m->getTopOrDefault(zuVertexBlendStateAttr::getClassMeta()));
               blend && blend->getState() && t->getCurrentBoneMatrixPalette()) {
        t->pushMatrix(t->getCurrentBoneMatrixPalette()[0]);
        pushed = kBoneMatrix;
    }

    t->getSorter()->addGeometry(geometry, m);

    if (pushed == kMatrixList) {
        m->fastPopAttr(listHandle);
        m->fastPopAttr(mvHandle);
    } else if (pushed == kBoneMatrix) {
        t->popMatrix();
    }
    return ZU_TRAVERSAL_CONTINUE;
}

ZU_TRAVERSAL_RETURN zuCommonTraverseOverrideAttributeSet(zuTraversal* traversal, zuObject* object)
{
    return walkAttributeSet(render(traversal), static_cast<zuAttrSet*>(object), true);
}

ZU_TRAVERSAL_RETURN zuCommonTraverseAttributeSet(zuTraversal* traversal, zuObject* object)
{
    return walkAttributeSet(render(traversal), static_cast<zuAttrSet*>(object), false);
}

ZU_TRAVERSAL_RETURN zuCommonTraverseBillboard(zuTraversal* traversal, zuObject* object)
{
    zuCommonTraversal* t = render(traversal);
    auto* billboard = static_cast<zuBillboard*>(object);
    zuModelViewMatrixAttr* top = t->getTopModelViewAttr();
    zuMatrix44f world;
    world.multiply(top ? top->getMatrix() : zuMatrix44f::identity(), t->getInverseViewMatrix());
    zuMatrix44f out;
    billboard->computeTransform(out, world, t->getInverseViewMatrix());
    zuMatrix44f mv;
    mv.multiply(out, t->getViewMatrix());
    billboard->setCachedAttr(t->pushMatrix(mv));
    ZU_TRAVERSAL_RETURN r = zuTraverseGroup(t, billboard);
    t->popMatrix();
    return wrap(r);
}

} // namespace Qel::Sg
