#include <zusg/zuActor.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuBoundingBoxesMaker.h>
#include <zusg/zuGroup.h>
#include <zusg/zuPlanarShadowShader.h>
#include <zusg/zuTransform.h>

#include "nodewalk.h"

#include <algorithm>
#include <vector>

namespace Qel::Sg {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuGeometryAttr2;
using Qel::Core::zuAdopt;
using Qel::Math::zuAABox;
using Qel::Math::zuVolume;

namespace {

// Whether `node` is of the class (or derived from it); false for a class
// not registered (null).
bool isOfClass(const zuNode* node, const zuMetaObject* type) { return type && node->isOfType(type); }

// An actor's matrix places its skin's extent when the matrix' last element
// lies within these limits; an actor whose last element lies strictly
// between 0 and 1 moves.
constexpr float kPlacementLowest = 0.9999995f;
constexpr float kPlacementHighest = 1.0000005f;
// Actors inside skins inside actors are walked to this depth; deeper skins,
// and the skin of an actor already being walked, add nothing.
constexpr size_t kMaxSkinNesting = 32;

// The graph of the actor's appearance's main skin, or null.
zuNode* skinGraphOf(const zuActor* actor)
{
    zuAppearance* appearance = actor->getAppearance();
    zuSkin* skin = appearance ? appearance->getSkin() : nullptr;
    return skin ? skin->getSkinnedGraph() : nullptr;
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

bool zuBoundingBoxesMaker::walk(zuNode* root, zuAABox* out)
{
    std::vector<const zuNode*> openActors;
    return walk(root, out, openActors);
}

bool zuBoundingBoxesMaker::extendByActor(zuNode* actorNode, zuAABox* box,
                                         std::vector<const zuNode*>& openActors)
{
    auto* actor = static_cast<zuActor*>(actorNode);
    zuNode* skinGraph = skinGraphOf(actor);
    const bool open = std::find(openActors.begin(), openActors.end(), actorNode) != openActors.end();
    if (skinGraph && !open && openActors.size() < kMaxSkinNesting) {
        // The skin's graph adds its extent; nothing in it keeps a bound.
        const bool storing = _setBoundingBoxes;
        _setBoundingBoxes = false;
        openActors.push_back(actorNode);
        walk(skinGraph, box, openActors);
        openActors.pop_back();
        _setBoundingBoxes = storing;
    }
    if (box->isEmpty()) return false;
    const float last = actor->getTransform()->m[3][3];
    if (last >= kPlacementLowest && last <= kPlacementHighest) box->transform(*actor->getTransform(), box);
    return !(last > 0.0f && last < 1.0f);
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

bool zuBoundingBoxesMaker::walk(zuNode* root, zuAABox* out, std::vector<const zuNode*>& openActors)
{
    // One frame per node on the path from the root, so that deep graphs do
    // not exhaust the stack.
    struct Frame {
        zuNode* node;
        zuAABox* parentBox;
        zuSmartPointer<zuAABox> box;
        bool answer;
        int next;
    };
    std::vector<Frame> stack;
    zuSmartPointer<zuAABox> scratch = emptyBox(this);
    // The extent of one geometry node's drawables, emptied for each.
    zuSmartPointer<zuAABox> drawn = emptyBox(this);
    // Looked up once a walk, not at every node.
    const zuMetaObject* jointType = zuMetaObject::findType("zuJoint");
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
        Frame f{n, parentBox, emptyBox(this), _setBoundingBoxes && !(n->getFlags() & zuNode::IS_DYNAMIC), 0};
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
            drawn->makeEmpty();
            bool skinned = false;
            for (int i = 0, count = geometry->getAttrCount(); i < count; ++i)
                if (zuAttr* a = geometry->getAttr(i)) skinned = drawableExtent(a, drawn, scratch) || skinned;
            f.box->extendBy(drawn);
            if (skinned) {
                _skinnedBox->extendBy(drawn);
                f.answer = false;
            }
        } else if (auto* transform = zuTransform::dynamicCast(n)) {
            zuTransformSource* source = transform->getTransformSource();
            const bool joint = isOfClass(n, jointType);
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
        } else if (zuActor::dynamicCast(n)) {
            if (!extendByActor(n, f.box, openActors)) f.answer = false;
        }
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
    // The graph below `node`, then the skin graph of each actor met, each
    // graph once.
    const zuMetaObject* jointType = zuMetaObject::findType("zuJoint");
    std::vector<zuNode*> graphs{node};
    Qel::Core::zuAddressSet walked;
    while (!graphs.empty()) {
        zuNode* graph = graphs.back();
        graphs.pop_back();
        if (!walked.insert(graph)) continue;
        zuVisitNodesOnce(graph, [&graphs, jointType](zuNode* n) {
            if (!isOfClass(n, jointType) && !zuLightSet::dynamicCast(n)) n->setBound(nullptr);
            if (auto* actor = zuActor::dynamicCast(n))
                if (zuNode* skinGraph = skinGraphOf(actor)) graphs.push_back(skinGraph);
        });
    }
    return true;
}

ZU_CLASS(zuBoundingBoxesMaker, zuObject, ZU_CONCRETE, ZU_FIELD(time), ZU_FIELD(useWholeAnimation),
         ZU_FIELD(setBoundingBoxes), ZU_FIELD(skinnedBox).created())

} // namespace Qel::Sg
