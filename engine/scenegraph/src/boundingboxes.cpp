#include <zusg/zuAttrSet.h>
#include <zusg/zuBoundingBoxesMaker.h>
#include <zusg/zuGroup.h>
#include <zusg/zuPlanarShadowShader.h>
#include <zusg/zuTransform.h>

#include "nodewalk.h"

#include <vector>

namespace Qel::Sg {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuGeometryAttr2;
using Qel::Core::zuAdopt;
using Qel::Math::zuAABox;
using Qel::Math::zuVolume;

namespace {

// Whether `node` is of the class named (or derived from it); false while
// the class is not registered.
bool isOfClassNamed(const zuNode* node, const char* name)
{
    const zuMetaObject* type = zuMetaObject::findType(name);
    return type && node->isOfType(type);
}

zuSmartPointer<zuAABox> emptyBox(zuObject* owner)
{
    zuSmartPointer<zuAABox> b = zuAdopt(zuAABox::_instantiateFromPool(owner->getMemoryPool()));
    b->makeEmpty();
    return b;
}

// The extent of one drawable into `box`; true when it is skinned.
bool drawableExtent(zuAttr* drawable, zuAABox* box, zuAABox* scratch)
{
    auto* geometry = zuGeometryAttr::dynamicCast(drawable);
    if (!geometry) return true;
    if (geometry->getType() == zuGeometryAttr2::getClassMeta()) {
        auto* g2 = static_cast<zuGeometryAttr2*>(geometry);
        int stride = 0;
        const auto* bytes =
            static_cast<const unsigned char*>(g2->getVertexData(zuGeometryAttr2::kPositionData, &stride));
        if (bytes) {
            if (stride <= 0) stride = int(sizeof(zuVec3f));
            for (int v = 0, n = g2->getVertexCount(); v < n; ++v)
                box->extendBy(*reinterpret_cast<const zuVec3f*>(bytes + size_t(v) * size_t(stride)));
        }
        return g2->getVertexData(zuGeometryAttr2::kBlendWeightData) != nullptr;
    }
    geometry->getBoundingBox(scratch);
    box->extendBy(scratch);
    return Qel::Gfx::zuVertexFormat(geometry->getVertexFormat()).getWeightCount() > 0;
}

} // namespace

bool zuBoundingBoxesMaker::apply(zuSmartPointer<zuNode> node)
{
    if (!node) return false;
    _setBoundingBoxes = true;
    _skinnedBox->makeEmpty();
    zuSmartPointer<zuAABox> out = emptyBox(this);
    walk(node, out);
    return true;
}

void zuBoundingBoxesMaker::getBoundingBox(zuNode* node, zuAABox* box)
{
    _setBoundingBoxes = false;
    if (box) box->makeEmpty();
    _skinnedBox->makeEmpty();
    if (node && box) walk(node, box);
}

zuSmartPointer<zuAABox> zuBoundingBoxesMaker::getBoundingBox(zuNode* node)
{
    zuSmartPointer<zuAABox> box = emptyBox(this);
    getBoundingBox(node, box);
    return box;
}

bool zuBoundingBoxesMaker::walk(zuNode* root, zuAABox* out)
{
    // One frame per node on the path from the root, so that deep graphs do
    // not exhaust the stack.
    struct Frame {
        zuNode* node;
        zuAABox* parentBox;
        zuSmartPointer<zuAABox> box, skinned;
        bool answer;
        int next;
    };
    std::vector<Frame> stack;
    zuSmartPointer<zuAABox> scratch = emptyBox(this);
    bool rootAnswer = false;
    // Enters `n`: a node with a bound answers at once (true unless it is a
    // planar-shadow shader, which adds nothing); others get a frame.
    auto enter = [&](zuNode* n, zuAABox* parentBox, bool& answer) {
        if (zuVolume* bound = n->getBound()) {
            if (zuPlanarShadowShader::dynamicCast(n)) {
                answer = false;
            } else {
                parentBox->extendBy(bound);
                answer = true;
            }
            return;
        }
        Frame f{n,
                parentBox,
                emptyBox(this),
                emptyBox(this),
                _setBoundingBoxes && !(n->getFlags() & zuNode::IS_DYNAMIC),
                0};
        stack.push_back(std::move(f));
    };
    bool answer = false;
    enter(root, out, answer);
    if (stack.empty()) return answer;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (auto* group = zuGroup::dynamicCast(f.node); group && f.next < group->getChildCount()) {
            zuNode* child = group->getChild(f.next++);
            if (!child) continue;
            bool childAnswer = false;
            zuAABox* box = f.box;
            const size_t before = stack.size();
            enter(child, box, childAnswer);
            if (stack.size() == before) stack.back().answer = stack.back().answer && childAnswer;
            continue;
        }
        // All children done: the node's own contribution.
        zuNode* n = f.node;
        if (auto* geometry = zuGeometry::dynamicCast(n)) {
            zuSmartPointer<zuAABox> drawn = emptyBox(this);
            bool skinned = false;
            for (int i = 0, count = geometry->getAttrCount(); i < count; ++i)
                if (zuAttr* a = geometry->getAttr(i)) skinned = drawableExtent(a, drawn, scratch) || skinned;
            f.box->extendBy(drawn);
            if (skinned) {
                f.skinned->extendBy(drawn);
                f.answer = false;
            }
        } else if (auto* transform = zuTransform::dynamicCast(n)) {
            zuTransformSource* source = transform->getTransformSource();
            const bool joint = isOfClassNamed(n, "zuJoint");
            if (source || joint) f.answer = false;
            if (_useWholeAnimation) {
                if (auto* sequence = zuTransformSequence::dynamicCast(source)) {
                    const int keys = sequence->getKeyFrameCount();
                    if (keys > 0) {
                        // The union of the box under every key.
                        zuSmartPointer<zuAABox> swept = emptyBox(this);
                        for (int k = 0; k < keys; ++k) {
                            zuMatrix44f m = zuMatrix44f::identity();
                            sequence->getMatrix(k, &m);
                            f.box->transform(m, scratch);
                            swept->extendBy(scratch);
                        }
                        f.box = swept;
                    }
                } else if (!source && !joint && transform->getTarget() == zuTransform::MODEL_VIEW_MATRIX) {
                    transform->update(0);
                    f.box->transform(*transform->getMatrix(), f.box);
                }
            } else if (!joint && transform->getTarget() == zuTransform::MODEL_VIEW_MATRIX) {
                transform->update(_time);
                f.box->transform(*transform->getMatrix(), f.box);
            }
        } else if (auto* planar = zuPlanarShadowShader::dynamicCast(n)) {
            // The shadow keeps the box of what casts it; shadows follow what
            // they shade, so no stored bound at or above them.
            if (!f.box->isEmpty() && f.answer) planar->configure(f.box);
            f.answer = false;
        } else if (isOfClassNamed(n, "zuActor")) {
            // Actors move: no stored bound at or above them.
            f.answer = false;
        }
        _skinnedBox->extendBy(f.skinned);
        f.parentBox->extendBy(f.box);
        if (f.answer && !f.box->isEmpty()) n->setBound(f.box);
        const bool done = f.answer;
        stack.pop_back();
        if (stack.empty())
            rootAnswer = done;
        else
            stack.back().answer = stack.back().answer && done;
    }
    return rootAnswer;
}

void zuBoundingBoxesMaker::optimize(zuNode* node)
{
    zuVisitNodesOnce(node, [](zuNode* n) {
        auto* group = zuGroup::dynamicCast(n);
        if (group && group->getBound() && group->getParentCount() == 1 && group->getChildCount() <= 1 &&
            !zuGeometry::dynamicCast(group))
            group->setBound(nullptr);
    });
}

bool zuBoundingBoxesMaker::removeAll(zuNode* node)
{
    if (!node) return false;
    zuVisitNodesOnce(node, [](zuNode* n) {
        if (!isOfClassNamed(n, "zuJoint") && !zuLightSet::dynamicCast(n)) n->setBound(nullptr);
    });
    return true;
}

ZU_CLASS(zuBoundingBoxesMaker, zuObject, ZU_CONCRETE, ZU_FIELD(time), ZU_FIELD(useWholeAnimation),
         ZU_FIELD(setBoundingBoxes), ZU_FIELD(skinnedBox).created())

} // namespace Qel::Sg
