/*
 * Multiplies the lengths in an animation database by one factor while leaving rotations alone.
 * applyInfo gathers the geometries under the skins and scales their vertices, then the skeletons,
 * the animation tracks, and last the transforms and bounds of each skinned graph. All of these
 * must change together, or skin and bones would no longer fit. Objects may be shared, so firstTime
 * guards each against a second scaling; the set behind _scaled exists only while applyInfo runs.
 */
#include <zuopt/zuScaleActors.h>

#include <zucore/zuGeometryAttrs.h>
#include <zusg/zuAnimationSequence.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuJoint.h>
#include <zusg/zuSkin.h>

#include <vector>

namespace Qel::Opt {

using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuAdopt;
using Qel::Math::zuAABox;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec3fList;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationDatabase;
using Qel::Sg::zuAnimationTrack;
using Qel::Sg::zuCompressedAnimationSequenceQS;
using Qel::Sg::zuCompressedBezierAnimationSequenceQS;
using Qel::Sg::zuCompressedTransformSequence1_5Data;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGeometryList;
using Qel::Sg::zuGroup;
using Qel::Sg::zuSkeleton;
using Qel::Sg::zuSkin;
using Qel::Sg::zuTransform;
using Qel::Sg::zuTransformSequence1_5;

namespace {

// Every entry of a translation list times s.
void scaleList(zuVec3fList* list, float s)
{
    if (!list) return;
    for (int i = 0, n = list->getCount(); i < n; ++i) (*list)[i] = (*list)[i] * s;
}

// A packed value decodes as base + code x step: scaling both scales the value.
template <class Field, class Object> void scaleFloatField(Field* field, Object* object, float s)
{
    // The packed codes need no change. With base 10, step 0.5 and code 4 the value is 12; scaling
    // by 2 gives base 20 and step 1, hence 24.
    field->set(object, field->get(object) * s);
}

// The nodes of a graph, each once, children before their group (no
// recursion over the graph's depth).
std::vector<zuNode*> nodesChildrenFirst(zuNode* root)
{
    // A root with children A and B, where A holds C, gives C, A, B, root. A null root gives an
    // empty list.
    std::vector<zuNode*> order;
    if (!root) return order;
    // Nodes are marked when pushed, not when finished, so a child shared by two groups appears
    // once and a cycle cannot loop forever.
    std::unordered_set<const zuNode*> met;
    struct Entry {
        zuNode* node;
        int next;
    };
    std::vector<Entry> stack{{root, 0}};
    met.insert(root);
    while (!stack.empty()) {
        Entry& top = stack.back();
        const zuGroup* group = zuGroup::dynamicCast(top.node);
        if (group && top.next < group->getChildCount()) {
            // The index moves on before the push, because push_back may reallocate the stack and
            // leave top dangling. For the same reason top is not used after it.
            zuNode* child = group->getChild(top.next++);
            if (child && met.insert(child).second) stack.push_back({child, 0});
            continue;
        }
        order.push_back(top.node);
        stack.pop_back();
    }
    return order;
}

// The translation of m times s.
zuMatrix44f translationScaled(const zuMatrix44f& m, float s)
{
    zuMatrix44f out = m;
    out.setTranslation(m.getTranslation() * s);
    return out;
}

// An inverse bind matrix whose pose (its inverse) has its translation
// scaled; false, nothing written, for a matrix without an inverse.
bool inversePoseScaled(const zuMatrix44f& inverse, float s, zuMatrix44f& out)
{
    zuMatrix44f pose;
    if (pose.invert(inverse) != Qel::Core::kSuccess) return false;
    return out.invert(translationScaled(pose, s)) == Qel::Core::kSuccess;
}

// Transforms that move vertices: the model-view and the vertex-blend
// targets (texture targets work in texture space).
bool movesVertices(const zuTransform* transform)
{
    // Both ends of the texture range are excluded, so targets below TEXTURE_MATRIX_0 and above
    // TEXTURE_MATRIX_7 count as moving vertices.
    const int target = transform->getTarget();
    return target < zuTransform::TEXTURE_MATRIX_0 || target > zuTransform::TEXTURE_MATRIX_7;
}

} // namespace

bool zuScaleActors::canOptimize(zuInfo* info) { return zuAnimationDatabase::dynamicCast(info) != nullptr; }

bool zuScaleActors::applyInfo(zuInfo* info)
{
    zuAnimationDatabase* database = zuAnimationDatabase::dynamicCast(info);
    if (!database) return false;
    const float s = _scale;
    // Holds addresses of different kinds of objects, hence const void*. It lasts for one database,
    // so every run starts with nothing marked.
    std::unordered_set<const void*> scaled;
    _scaled = &scaled;
    collectGeometriesInSkins(database);
    for (int i = 0, n = _skinGeometryList->getCount(); i < n; ++i)
        scaleGeometry(_skinGeometryList->get(i), s);
    for (int i = 0, n = database->getSkeletonList()->getCount(); i < n; ++i)
        if (zuSkeleton* skeleton = database->getSkeleton(i)) scaleSkeleton(skeleton, s);
    for (int i = 0, n = database->getAnimationList()->getCount(); i < n; ++i)
        if (zuAnimation* animation = database->getAnimation(i)) scaleAnimation(animation, s);
    for (int i = 0, n = database->getSkinList()->getCount(); i < n; ++i)
        if (zuSkin* skin = database->getSkin(i)) {
            scaleSkinnedGraph(skin, s);
            scaleBounds(skin, s);
        }
    // The set is a local, so the pointer is cleared before it would dangle.
    _scaled = nullptr;
    return true;
}

// Emptied first, so the list holds only geometries of the database at hand and none from an
// earlier run.
void zuScaleActors::collectGeometriesInSkins(zuAnimationDatabase* database)
{
    _skinGeometryList->removeAll();
    for (int i = 0, n = database->getSkinList()->getCount(); i < n; ++i)
        if (zuSkin* skin = database->getSkin(i)) collectGeometriesInGraph(skin->getSkinnedGraph());
}

void zuScaleActors::collectGeometriesInGraph(zuNode* root)
{
    for (zuNode* node : nodesChildrenFirst(root)) {
        zuGeometry* geometry = zuGeometry::dynamicCast(node);
        // A geometry found under several skins is listed once.
        if (geometry && _skinGeometryList->find(geometry) < 0) _skinGeometryList->append(geometry);
    }
}

void zuScaleActors::scaleGeometry(zuGeometry* geometry, float s)
{
    if (!geometry) return;
    for (int a = 0, n = geometry->getGeometryAttrCount(); a < n; ++a)
        if (auto* attr = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(a)))
            scaleGeometryAttr(attr, s);
}

void zuScaleActors::scaleGeometryAttr(zuGeometryAttr* attr, float s)
{
    Qel::Gfx::zuVertexArray* vertices = attr ? attr->getVertexArray() : nullptr;
    // The check is on the vertex array, not the attribute, because two attributes may share one
    // array and its positions would otherwise be multiplied by s twice.
    if (!vertices || !firstTime(vertices)) return;
    for (int v = 0, n = vertices->getVertexCount(); v < n; ++v)
        vertices->setPosition(v, vertices->getPosition(v) * s);
}

void zuScaleActors::scaleSkeleton(zuSkeleton* skeleton, float s)
{
    // A skeleton listed twice in the database is scaled once.
    if (!firstTime(skeleton)) return;
    // The count of stored translations can differ from the bone count, so the loop stops at the
    // smaller one. The joints below are handled alike.
    const int bones = std::min(skeleton->getBoneCount(), skeleton->getBoneTranslationCount());
    for (int b = 0; b < bones; ++b) {
        const zuVec3f t = *skeleton->getBoneTranslation(b) * s;
        skeleton->setBoneTranslation(b, &t);
    }
    const int joints = std::min(skeleton->getJointCount(), skeleton->getInvJointArrayCount());
    for (int j = 0; j < joints; ++j) {
        zuMatrix44f inverse;
        // A joint whose matrix cannot be inverted keeps its old inverse.
        if (inversePoseScaled(*skeleton->getInverseJointMatrix(j), s, inverse))
            skeleton->setInverseJointMatrix(j, &inverse);
    }
}

// Scales what places the skin: skeleton transforms of blend selects, matrices of transforms, bind
// inverses of joints, and the sources that drive transforms.
void zuScaleActors::scaleSkinnedGraph(zuSkin* skin, float s)
{
    const zuMatrix44f *transform = nullptr, *inverse = nullptr;
    for (zuNode* node : nodesChildrenFirst(skin->getSkinnedGraph())) {
        if (auto* select = Qel::Sg::zuBlendMatrixSelect::dynamicCast(node)) {
            if (!firstTime(select)) continue;
            select->getSkeletonTransform(transform, inverse);
            // The inverse is computed anew from the scaled matrix so that the two stay a pair; if
            // that fails, neither is set.
            const zuMatrix44f scaled = translationScaled(*transform, s);
            zuMatrix44f scaledInverse;
            if (scaledInverse.invert(scaled) == Qel::Core::kSuccess)
                select->setSkeletonTransform(scaled, scaledInverse);
            continue;
        }
        auto* moving = zuTransform::dynamicCast(node);
        // firstTime comes last because it marks the node; texture transforms are left out before
        // that.
        if (!moving || !movesVertices(moving) || !firstTime(moving)) continue;
        const zuMatrix44f m = translationScaled(*moving->getMatrix(), s);
        moving->setMatrix(&m);
        // The bind inverse has to follow the joint. Take a vertex at 5, a joint at 3 and s = 2:
        // the vertex moves to 10, the joint to 6, and the inverse -6 gives 4 locally and 10 again
        // in the bind pose. With the old inverse -3 the vertex would land at 13.
        if (auto* joint = Qel::Sg::zuJoint::dynamicCast(moving)) {
            zuMatrix44f bindInverse;
            if (inversePoseScaled(*joint->getInverseTransform(), s, bindInverse))
                joint->setInverseTransform(&bindInverse);
        }
        // A source supplies the transform's motion, so its translations need the same factor as
        // the matrix. One shared with an animation track was already scaled by scaleAnimation and
        // is skipped here.
        if (Qel::Sg::zuTransformSource* source = moving->getTransformSource(); source && firstTime(source))
            if (!scaleSource(source, s))
                printf(
                    "  WARNING : transform \"%s\" of a skin: a transform source of class %s is not scaled\n",
                    moving->getName(), source->getType()->getName());
    }
}

void zuScaleActors::scaleAnimation(zuAnimation* animation, float s)
{
    for (int t = 0, n = animation->getTrackCount(); t < n; ++t) {
        zuAnimationTrack* track = animation->getAnimationTrack(t);
        if (!track) continue;
        Qel::Sg::zuTransformSource* source = track->getSource();
        if (!source) {
            // The combiner plays a constant track's own translation when its
            // translation bit is set (else the bone's rest translation).
            if (animation->getUseAnimationTranslationBool(t) && firstTime(track))
                track->setConstantTranslation(*track->getConstantTranslation() * s);
            continue;
        }
        // A source seen before is skipped, and one that scaleSource handled is done. Only an
        // unsupported class reaches the warning, once per source.
        if (!firstTime(source) || scaleSource(source, s)) continue;
        printf("  WARNING : track \"%s\" of animation \"%s\": a transform source of class %s is not "
               "scaled\n",
               track->getName(), animation->getName(), source->getType()->getName());
    }
}

// Returns false for a class it does not know, leaving that source unchanged. Callers must have
// passed the source through firstTime, since values stored in the source itself are multiplied
// without another check.
bool zuScaleActors::scaleSource(Qel::Sg::zuTransformSource* source, float s)
{
    {
        if (auto* keys = zuTransformSequence1_5::dynamicCast(source)) {
            // Key lists are objects of their own that several sequences may share, so each is
            // checked by its own address.
            if (firstTime(keys->getTranslationList())) scaleList(keys->getTranslationList(), s);
            if (firstTime(keys->getInterpolationDataTranslation()))
                scaleList(keys->getInterpolationDataTranslation(), s);
            // The center is a point in space and scales like a translation.
            keys->setCenterOfRotation(keys->getCenterOfRotation() * s);
            zuCompressedTransformSequence1_5Data* packed = keys->getCompressedData();
            // The packed data is also a separate object and gets its own check.
            if (packed && firstTime(packed)) {
                scaleFloatField(zuCompressedTransformSequence1_5Data::k_translationBase, packed, s);
                scaleFloatField(zuCompressedTransformSequence1_5Data::k_translationRange, packed, s);
            }
        } else if (auto* qs = zuCompressedAnimationSequenceQS::dynamicCast(source)) {
            // Base and step are fields of the sequence itself, so the caller's check on the source
            // covers them.
            scaleFloatField(zuCompressedAnimationSequenceQS::k_translationBase, qs, s);
            scaleFloatField(zuCompressedAnimationSequenceQS::k_translationRangeOverMaxUShort, qs, s);
            // A Bezier sequence is handled in addition to its base class: its extra translation
            // data has its own base and step.
            if (auto* bezier = zuCompressedBezierAnimationSequenceQS::dynamicCast(qs)) {
                scaleFloatField(zuCompressedBezierAnimationSequenceQS::k_bezierTranslationBase, bezier, s);
                scaleFloatField(zuCompressedBezierAnimationSequenceQS::k_bezierTranslationRangeOverMaxUShort,
                                bezier, s);
            }
        } else {
            return false;
        }
    }
    return true;
}

void zuScaleActors::scaleBounds(zuSkin* skin, float s)
{
    // A uniform scale about the origin, the same change the vertices received, so the bounds still
    // enclose them.
    zuMatrix44f scale;
    scale.makeScale(s, s, s);
    for (zuNode* node : nodesChildrenFirst(skin->getSkinnedGraph()))
        if (Qel::Math::zuVolume* bound = node->getBound(); bound && firstTime(bound))
            bound->transform(scale, bound);
    // The skin's own box is checked too, in case it is the same object as a node's bound.
    if (zuAABox* bound = skin->getBound(); bound && firstTime(bound)) bound->transform(scale, bound);
}

// With the default scale of 1 every length is multiplied by 1, so a run has an effect only once
// scale is set.
ZU_CLASS(zuScaleActors, zuOptBase, ZU_CONCRETE, ZU_FIELD(scale).setDefault(1.0f),
         ZU_FIELD(skinGeometryList).created())

} // namespace Qel::Opt
