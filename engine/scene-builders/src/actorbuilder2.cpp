/*
 * Turns a tree of joint and group builders into a skeleton, an animation and skinned actors.
 * validate() comes first: it flattens the tree into _boneList and _parentList, sets the other
 * children aside as attachments, and makes a skeleton bone and an animation track for each entry.
 * createMorvaneGraph() then puts skeleton and animation into a database, builds the attachments
 * and lets createActors() join them with the skin geometries. Entry k of the bone list is skeleton
 * bone k + 1 throughout, because validate() puts one extra bone in front. Results leave through
 * _node and, when there is a _root, through its info lists.
 */
#include <zuexp/zuImpActorBuilder2.h>
#include <zuexp/zuImpGeometrySkin.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include <zusg/zuAnimationCombiner.h>
#include <zusg/zuAnimationSequence.h>
#include <zusg/zuAppearance.h>
#include <zusg/zuSkin.h>

#include <cmath>
#include <string>
#include <vector>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Sg::zuActor;
using Qel::Sg::zuActorInfo;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationCombiner;
using Qel::Sg::zuAnimationDatabase;
using Qel::Sg::zuAnimationTrack;
using Qel::Sg::zuAppearance;
using Qel::Sg::zuBlendMatrixSelect;
using Qel::Sg::zuModelViewMatrixBoneSelect;
using Qel::Sg::zuNodeList;
using Qel::Sg::zuSkeleton;
using Qel::Sg::zuSkin;
using Qel::Sg::zuTransformSource;

namespace {

// Whether some translation key differs from key 0, in some component, by
// more than the tolerance times key 0's length (1 when that length is 0).
template <class Sequence> bool translationMoves(const Sequence* s)
{
    // A null key 0 counts as no movement. The test is relative: with key 0 at (100, 0, 0), a key
    // at (101, 0, 0) differs by 1 / 100 = 0.01, and that 0.01 is compared with the tolerance.
    const zuVec3f* first = s->getTranslation(0);
    if (!first) return false;
    const zuVec3f k0 = *first;
    float scale = k0.length();
    if (scale == 0.f) scale = 1.f;
    // Each key is compared with key 0 and not with its neighbour, so a slow drift adds up and is
    // noticed.
    for (int i = 1; i < s->getTranslationCount(); ++i) {
        const zuVec3f* k = s->getTranslation(i);
        if (k && (std::fabs(k->x - k0.x) / scale > zuImpActorBuilder2::kChannelTolerance ||
                  std::fabs(k->y - k0.y) / scale > zuImpActorBuilder2::kChannelTolerance ||
                  std::fabs(k->z - k0.z) / scale > zuImpActorBuilder2::kChannelTolerance))
            return true;
    }
    return false;
}

// Scale is compared with 1 and not with key 0. A constant scale of 2 therefore counts as moving
// (the difference is 1) and keeps its channel, as long as the tolerance is below 1.
template <class Sequence> bool scaleMoves(const Sequence* s)
{
    for (int i = 0; i < s->getScaleCount(); ++i) {
        const zuVec3f* k = s->getScale(i);
        if (k && (std::fabs(k->x - 1.f) > zuImpActorBuilder2::kChannelTolerance ||
                  std::fabs(k->y - 1.f) > zuImpActorBuilder2::kChannelTolerance ||
                  std::fabs(k->z - 1.f) > zuImpActorBuilder2::kChannelTolerance))
            return true;
    }
    return false;
}

// What an animated bone's track keeps and where its keys start.
struct ChannelResult {
    // Passed on to addTrack(). The three times further down matter only for the first animated
    // bone, which sets the times of the whole animation.
    bool usesTranslation = false;
    zuVec3f restTranslation{0.f, 0.f, 0.f};
    int64_t offset = 0;
    int64_t firstKey = 0;
    int64_t duration = 0;
};

// Drops the translation channel that stays put (or has fewer than 2 keys)
// and the scale channel that stays at 1.
template <class Sequence> ChannelResult pruneChannels(Sequence* s)
{
    ChannelResult r;
    // translationMoves() reads key 0, so the count is tested first.
    if (s->getTranslationCount() >= 2 && translationMoves(s)) {
        r.usesTranslation = true;
        r.restTranslation = *s->getTranslation(0);
    } else if (s->getTranslationCount() > 0) {
        s->removeTranslationChannel();
    }
    if (s->getScaleCount() > 0 && !scaleMoves(s)) s->removeScaleChannel();
    // Read after the removals, so the times describe the sequence as the track will keep it.
    r.offset = s->getKeyframeTimeOffset();
    r.firstKey = s->getTimeAsLong(0);
    r.duration = int64_t(s->getDuration());
    return r;
}

// Wraps one info in a new list. The raw pointer carries the reference from the pool, so the caller
// must hand it to zuAdopt, as both calls below do.
Qel::Core::zuInfoList* newInfoList(Qel::Core::zuInfo* info)
{
    auto* list = Qel::Core::zuInfoList::_instantiateFromPool(nullptr);
    list->append(info);
    return list;
}

} // namespace

void zuImpActorBuilder2::addGeometryBuilder(zuImpGeometryBuilder2* geometry)
{
    // A null geometry is dropped silently. The order of the calls is the order of the actors when
    // skins are not merged.
    if (geometry && _skinGeometries) _skinGeometries->append(geometry);
}

// ---- skeleton collection ------------------------------------------------------------------

void zuImpActorBuilder2::extractSkeleton(zuImpGroupBuilder* group, int parent)
{
    // One frame per open group: its bone-list entry and the next child.
    struct Frame {
        zuImpGroupBuilder* group;
        int bone;
        int next;
    };
    // An explicit stack takes the place of recursion, so a deep tree cannot use up the call stack.
    std::vector<Frame> stack;
    // Holds references, which keeps the builders alive while the child lists are emptied at the
    // end.
    std::vector<zuSmartPointer<zuImpGroupBuilder>> visited;
    auto enter = [&](zuImpGroupBuilder* g, int parentBone) {
        // Both lists grow together, so entry k of _parentList belongs to entry k of _boneList. A
        // plain group, or a joint with a negative index, becomes a bone too but is not counted in
        // _jointCount.
        const int bone = _boneList->append(g);
        _parentList->append(parentBone);
        if (auto* joint = zuImpJointBuilder::dynamicCast(g); joint && joint->getIndex() >= 0) ++_jointCount;
        stack.push_back({g, bone, 0});
        visited.emplace_back(g);
    };
    enter(group, parent);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.group->getChildCount()) {
            stack.pop_back();
            continue;
        }
        // `next` moves on before the descent, so the walk resumes with the following child when it
        // comes back to this frame.
        zuImpTreeBuilder* child = top.group->getChild(top.next++);
        if (!child) continue;
        auto* childGroup = zuImpGroupBuilder::dynamicCast(child);
        // A builder met a second time (shared) is attached, not walked again.
        bool seen = false;
        // This test also ends the walk when a group can be reached from itself. It is a linear
        // search, so the cost grows with the square of the number of groups.
        for (const auto& v : visited) seen = seen || v.get() == childGroup;
        if (childGroup && !seen) {
            // The parent is a skeleton index, one more than the list entry: children of entry 0
            // get parent 1, while parent 0 is the extra first bone. enter() may move the stack's
            // storage, so `top` must not be used after this call.
            enter(childGroup, top.bone + 1);
        } else {
            // The attachment follows the bone it hangs under.
            _attachedNodeList->append(child);
            // Stored as a bone list entry; createMorvaneGraph() adds 1 to get the skeleton index.
            _attachedNodeIndices->append(top.bone);
        }
    }
    // The child lists are emptied only after the walk, which still reads them above. From here on,
    // the bone, parent and attachment lists carry the structure of the tree.
    for (const auto& g : visited)
        if (g->getChildList()) g->getChildList()->removeAll();
}

// ---- skeleton and animation ---------------------------------------------------------------

void zuImpActorBuilder2::buildBone(int k, bool& timed)
{
    // Makes skeleton bone k + 1 and its track from list entry k. The local smart pointers hold the
    // transform and its builder, so both outlive their removal from the bone just below.
    zuImpTreeBuilder* bone = _boneList->get(k);
    zuSmartPointer<zuImpTransformBuilder> keys = bone->getTransformBuilder();
    zuSmartPointer<Qel::Sg::zuTransform> transform = bone->getTransformNode();
    // The bone gives its transform and transform builder to the skeleton.
    bone->setTransformNode(nullptr);
    bone->setTransformBuilder(nullptr);
    // Keys not yet turned into the transform (a joint is its own transform).
    if (keys && (!transform || !transform->getTransformSource())) keys->getTransform(transform);

    auto* joint = zuImpJointBuilder::dynamicCast(bone);
    // Stays -1 for a bone without a blend matrix: a plain group, a joint with a negative index or
    // one whose index is too high.
    int blendIndex = -1;
    if (joint && joint->getIndex() >= 0) {
        // The inverse matrices lie in an array of _jointCount entries allocated by validate().
        // With 3 joints, indices 0 to 2 are accepted and 3 leads to the warning.
        if (joint->getIndex() < _jointCount) {
            blendIndex = joint->getIndex();
            _skeleton->setInverseJointMatrix(blendIndex, &joint->getInverseTransformMatrix());
        } else {
            zuReportWarning("Joint %s of actor %s has index %d outside its %d joints; it drives no vertices.",
                            bone->getName(), getName(), joint->getIndex(), int(_jointCount));
        }
    }
    // Bones must be appended in list order, because the parent indices count on it. A parent
    // stands in the list before its children, so its bone exists by now.
    _skeleton->appendBone(bone->getName(), _parentList->get(k), blendIndex,
                          bone->getIsDynamic() ? kDynamicBoneFlag : 0);

    auto track = zuAdopt(zuAnimationTrack::_instantiateFromPool(nullptr));
    track->setName(bone->getName());
    zuVec3f rest(0.f, 0.f, 0.f);
    bool usesTranslation = false;
    if (zuTransformSource* source = transform ? transform->getTransformSource() : nullptr) {
        // A deep copy, because pruneChannels() removes channels and the transform's own source
        // must keep them.
        zuSmartPointer<zuTransformSource> copy =
            zuTransformSource::dynamicCast(source->createCopyRef(Qel::Core::kCopyDeep).get());
        track->setSource(copy);
        ChannelResult r;
        if (auto* s15 = Qel::Sg::zuTransformSequence1_5::dynamicCast(copy.get()))
            r = pruneChannels(s15);
        else if (auto* sequence = Qel::Sg::zuAnimationSequence::dynamicCast(copy.get()))
            r = pruneChannels(sequence);
        usesTranslation = r.usesTranslation;
        rest = r.restTranslation;
        // The first animated bone gives the animation its times.
        if (!timed) {
            // The flag lives in validate() across all bones, so later bones leave the times alone
            // even when their own differ.
            timed = true;
            _animation->setKeyFrameTimeOffset(r.offset);
            _animation->setStartTime(r.firstKey);
            _animation->setDuration(r.duration);
        }
    } else {
        // A bone without a source holds a single pose: key 0 if there are keys, else the
        // transform's matrix, else identity. Its translation goes to the skeleton and its rotation
        // to the track as a constant.
        zuMatrix44f matrix = zuMatrix44f::identity();
        if (keys && keys->getKeyCount() > 0)
            matrix = keys->getKeyMatrix(0);
        else if (transform)
            matrix = *transform->getMatrix();
        rest = matrix.getTranslation();
        Qel::Math::zuQuaternionf q(0, 0, 0, 1);
        matrix.getRotation(q);
        track->setConstantQuaternion(zuVec4f(q.x, q.y, q.z, q.w));
    }
    // Slot 0 belongs to the extra first bone, which validate() has already set.
    _skeleton->setBoneTranslation(k + 1, &rest);
    _animation->addTrack(track, usesTranslation);
}

void zuImpActorBuilder2::validate()
{
    // The lists must exist before extractSkeleton() appends to them, and _jointCount must leave
    // its default of -1 before joints are counted.
    _attachedNodeList = zuAdopt(zuImpTreeBuilderList::_instantiateFromPool(nullptr));
    _attachedNodeIndices = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    _boneList = zuAdopt(zuImpTreeBuilderList::_instantiateFromPool(nullptr));
    _parentList = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    _jointCount = 0;
    extractSkeleton(this, 0);

    const int bones = _boneList->getCount();
    _skeleton = zuAdopt(zuSkeleton::_instantiateFromPool(nullptr));
    _skeleton->setName(_skeletonName.c_str());
    // Both arrays need the finished walk for their size, as buildBone() writes into them by index.
    // Four collected bones need five translations, one of them for the extra first bone.
    _skeleton->allocateInverseJointArray(_jointCount);
    _skeleton->allocateBoneTranslationArray(bones + 1);
    _animation = zuAdopt(zuAnimation::_instantiateFromPool(nullptr));
    _animation->setName(_animationName.c_str());
    // Must come before the loop: it takes index 0, on which the k + 1 numbering and the parent
    // indices rest. It has no parent, hence -1.
    _skeleton->appendBone(kFirstBoneName, -1, -1, kDynamicBoneFlag);
    const zuVec3f origin(0.f, 0.f, 0.f);
    _skeleton->setBoneTranslation(0, &origin);
    bool timed = false;
    for (int k = 0; k < bones; ++k) buildBone(k, timed);
    // Binding waits until the animation has its tracks and the skeleton its bones.
    _animation->bind(_skeleton);
}

// ---- actors -------------------------------------------------------------------------------

zuSmartPointer<zuNodeList> zuImpActorBuilder2::createActors(zuAnimationDatabase* database,
                                                            zuNodeList* attachments)
{
    const int geometries = _skinGeometries ? _skinGeometries->getCount() : 0;
    // Without skin geometries or a skeleton the answer is a null list, which the caller tests for.
    if (geometries == 0 || !_skeleton) return {};
    auto actors = zuAdopt(zuNodeList::_instantiateFromPool(nullptr));
    const int actorCount = _mergeSkins ? 1 : geometries;
    for (int a = 0; a < actorCount; ++a) {
        auto combiner = zuAdopt(zuAnimationCombiner::_instantiateFromPool(nullptr));
        combiner->configure(_skeleton);
        auto actor = zuAdopt(zuActor::_instantiateFromPool(nullptr));
        auto skin = zuAdopt(zuSkin::_instantiateFromPool(nullptr));
        auto group = zuAdopt(zuGroup::_instantiateFromPool(nullptr));
        actor->setName(getName());
        skin->setName(getName());
        group->setName(getName());
        auto appearance = zuAdopt(zuAppearance::_instantiateFromPool(nullptr));
        appearance->setSkin(skin);
        // With several actors, the same attachment nodes hang under each actor's group.
        for (int i = 0; attachments && i < attachments->getCount(); ++i)
            group->appendChild(attachments->get(i));
        // With three geometries, merging makes one actor over entries 0 to 2. Without merging,
        // actor 1 runs from first = 1 to last = 2 and covers entry 1 alone.
        const int first = _mergeSkins ? 0 : a;
        const int last = _mergeSkins ? geometries : a + 1;
        for (int g = first; g < last; ++g) {
            zuImpGeometryBuilder2* geometry = _skinGeometries->get(g);
            if (!geometry) continue;
            // Unmerged, the geometry names its actor. A geometry called Arm gives an actor Arm and
            // a group Arm Skin, and the select node below takes the group's name, so this must
            // come first.
            if (!_mergeSkins) {
                actor->setName(geometry->getName());
                skin->setName(geometry->getName());
                group->setName((std::string(geometry->getName()) + " Skin").c_str());
            }
            auto select = zuAdopt(zuBlendMatrixSelect::_instantiateFromPool(nullptr));
            select->setName(group->getName());
            select->setBlendMatrixIndexCount(_jointCount);
            // Maps each slot to the same number, which matches the blend indices that buildBone()
            // gave to the skeleton.
            for (int i = 0; i < _jointCount; ++i) select->setBlendMatrixIndex(i, i);
            select->setSkeletonTransform(zuMatrix44f::identity(), zuMatrix44f::identity());
            // A negative index means that the geometry has no skin module; its select node then
            // gets no graphs.
            const int at = geometry->getModuleIndex(zuImpGeometrySkin::getClassMetaSafe(), 0);
            if (auto* skinModule =
                    at >= 0 ? zuImpGeometrySkin::dynamicCast(geometry->getModule(at)) : nullptr) {
                zuNodeList* graphs = skinModule->getSkinGraphList();
                for (int i = 0; graphs && i < graphs->getCount(); ++i) select->appendChild(graphs->get(i));
            }
            // insertShadow() may answer another node than the select node, so the node that joins
            // the group is held separately.
            zuSmartPointer<zuNode> node(select.get());
            if (geometry->getShadow()) node = geometry->insertShadow(select, select);
            group->appendChild(node);
        }
        // A lone child needs no group around it. Attachments or several skins do, as the skin
        // takes a single graph.
        skin->setSkinnedGraph(group->getChildCount() == 1 ? group->getChild(0) : group.get());
        if (database) database->getSkinList()->append(skin);
        // The skin reaches the actor through the appearance, so the skin's bound is asked for only
        // after these calls.
        actor->configure(combiner, database);
        actor->setAppearance(appearance);
        actor->setAnimation(_animation);
        // The bound is copied, so the actor does not share the skin's own box. Without a skin
        // bound the actor's bound is left as it was.
        if (Qel::Math::zuAABox* bound = actor->getSkinBound())
            actor->setBound(
                Qel::Math::zuVolume::dynamicCast(bound->createCopyRef(Qel::Core::kCopyShallow).get()));

        auto info = zuAdopt(zuActorInfo::_instantiateFromPool(nullptr));
        info->setName(actor->getName());
        info->getActorList()->append(actor);
        info->getCombinerList()->append(combiner);
        info->setAnimationDatabase(database);
        info->getAppearanceList()->append(appearance);
        // Without a _root nothing takes the info, and it goes away at the end of this pass; the
        // actor is returned all the same.
        if (_root) _root->appendInfoList(zuAdopt(newInfoList(info)), false, false, info->getName(), nullptr);
        actors->append(actor);
    }
    return actors;
}

bool zuImpActorBuilder2::createMorvaneGraph()
{
    if (_hasBeenValidated) return true;
    _node = nullptr;
    auto database = zuAdopt(zuAnimationDatabase::_instantiateFromPool(nullptr));
    database->setName(_animationDBName.c_str());
    if (_skeleton) database->getSkeletonList()->append(_skeleton);
    if (_animation) database->getAnimationList()->append(_animation);

    // The joints are the skeleton now. Entry 0 is this builder: the list lets
    // it go, or the builder would hold itself through its own bone list.
    for (int k = 1; _boneList && k < _boneList->getCount(); ++k)
        if (auto* joint = zuImpJointBuilder::dynamicCast(_boneList->get(k))) joint->reset();
    if (_boneList && _boneList->getCount() > 0) _boneList->set(0, nullptr);
    reset();

    // Kept as a copy of the text, since the base class call may rename the node before the name is
    // put back.
    std::string actorName;
    // Attachments are built only if there is a skin to go with them. Without one, the database
    // still goes to _root.
    if (_skinGeometries && _skinGeometries->getCount() > 0) {
        auto attachments = zuAdopt(zuNodeList::_instantiateFromPool(nullptr));
        for (int i = 0; _attachedNodeList && i < _attachedNodeList->getCount(); ++i) {
            zuImpTreeBuilder* attached = _attachedNodeList->get(i);
            // An attachment that fails or yields no node is passed over, and the others are still
            // built.
            if (!attached || !attached->createMorvaneGraph() || !attached->getNode()) continue;
            auto select = zuAdopt(zuModelViewMatrixBoneSelect::_instantiateFromPool(nullptr));
            select->setName(attached->getName());
            // An attachment directly under this builder has entry 0 and so follows matrix 1.
            select->setMatrixIndex(_attachedNodeIndices->get(i) + 1);
            select->appendChild(attached->getNode());
            attachments->append(select);
        }
        zuSmartPointer<zuNodeList> actors = createActors(database, attachments);
        // One actor becomes the node itself. Several go under a group, and actorName then stays
        // empty, so no name is put back at the end.
        if (actors && actors->getCount() == 1) {
            _node = actors->get(0);
            actorName = actors->get(0)->getName();
        } else if (actors && actors->getCount() > 1) {
            auto group = zuAdopt(zuGroup::_instantiateFromPool(nullptr));
            for (int i = 0; i < actors->getCount(); ++i) group->appendChild(actors->get(i));
            _node = group;
        }
    }
    if (_root)
        _root->appendInfoList(zuAdopt(newInfoList(database)), _isEnabledForExternalization,
                              _isExternalAnimationWritten, database->getName(),
                              _externalizePath.isNull() ? nullptr : _externalizePath.c_str());
    const bool built = zuImpGroupBuilder::createMorvaneGraph();
    // A single actor keeps its own name.
    if (!actorName.empty() && _node) _node->setName(actorName.c_str());
    return built;
}

// The fields marked runTime are the ones validate() fills; a jointCount of -1 means that it has
// not run yet.
ZU_CLASS(zuImpActorBuilder2, zuImpJointBuilder, ZU_CONCRETE,
         ZU_FIELD(skeletonName).setDefault("defaultSkeleton"),
         ZU_FIELD(animationName).setDefault("defaultAnimation"),
         ZU_FIELD(animationDBName).setDefault("defaultAnimDB"), ZU_FIELD(externalizePath),
         ZU_FIELD(isEnabledForExternalization), ZU_FIELD(isExternalAnimationWritten).setDefault(true),
         ZU_FIELD(skinGeometries).created(), ZU_FIELD(mergeSkins), ZU_FIELD(attachedNodeList).runTime(),
         ZU_FIELD(attachedNodeIndices).runTime(), ZU_FIELD(boneList).runTime(),
         ZU_FIELD(parentList).runTime(), ZU_FIELD(jointCount).runTime().setDefault(-1),
         ZU_FIELD(skeleton).runTime(), ZU_FIELD(animation).runTime())

} // namespace Qel::Exp
