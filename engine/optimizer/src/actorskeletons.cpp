/*
 * Shrinks the skeletons of an animation database in two steps. First, joints that no skin vertex
 * refers to give up their joint number while their bones stay; then bones without a joint that
 * nothing draws with or animates are folded into their children and taken out. The order matters,
 * because the second step looks at bones whose blend matrix index is -1, which is what the first
 * step leaves behind. Joint numbers live in the bone infos, the inverse joint arrays and the
 * skins' palettes, so a change has to renumber all three. Bones are followed by name across
 * skeletons and animations, since their indices move with each removal.
 */
#include <zuopt/zuOptimizeActorSkeletons.h>

#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuMatrixAttrs.h>
#include <zusg/zuJoint.h>
#include <zusg/zuSkin.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace Qel::Opt {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuIntList;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuQuaternionf;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationDatabase;
using Qel::Sg::zuAnimationTrack;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuBitMask;
using Qel::Sg::zuBlendMatrixSelect;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuJoint;
using Qel::Sg::zuModelViewMatrixBoneSelect;
using Qel::Sg::zuSkeleton;
using Qel::Sg::zuSkin;
using Qel::Sg::zuTransformSequence1_5;
using Qel::Utils::zuMatrixObject;

namespace {

// Calls f(node) for every node of the graph once, a group before its
// children (no recursion over the graph's depth).
template <class F> void forEachNode(zuNode* root, F&& f)
{
    // Children are marked as met when they are pushed, so a node shared by several groups is on
    // the stack once. Pushing them from last to first makes the walk visit them in child order.
    if (!root) return;
    std::unordered_set<const zuNode*> met{root};
    std::vector<zuNode*> stack{root};
    while (!stack.empty()) {
        zuNode* node = stack.back();
        stack.pop_back();
        f(node);
        if (const zuGroup* group = zuGroup::dynamicCast(node))
            for (int i = group->getChildCount() - 1; i >= 0; --i)
                if (zuNode* child = group->getChild(i); child && met.insert(child).second)
                    stack.push_back(child);
    }
}

// The local matrix the combiner builds from a rotation and a translation.
zuMatrix44f localMatrix(const zuQuaternionf& q, const zuVec3f& t)
{
    zuMatrix44f m;
    q.getRotationMatrix(m);
    m.setTranslation(t);
    return m;
}

zuQuaternionf rotationOf(const zuMatrix44f& m)
{
    zuQuaternionf q;
    q.setMatrix(m);
    return q;
}

zuQuaternionf quaternionOf(const zuVec4f& v) { return zuQuaternionf(v.x, v.y, v.z, v.w); }

bool isIdentity(const zuMatrix44f& m)
{
    // The comparison is bitwise, so a rounding error or a negative zero makes a matrix count as
    // different. That costs pushBoneDown an unneeded fold but does not change the result.
    zuMatrix44f identity;
    identity.makeIdentity();
    return std::memcmp(&m, &identity, sizeof m) == 0;
}

// The animation's own translation mask (a mask shared with another
// animation is copied first), with one bit per track.
zuBitMask* ownTranslationMask(zuAnimation* animation)
{
    // A new mask is made in every case, even when the old one is not shared, so callers can change
    // bits without touching another animation. Its size is the track count at the time of the
    // call.
    zuSmartPointer<zuBitMask> own = zuAdopt(zuBitMask::_instantiate());
    own->setBitCount(unsigned(animation->getTrackCount()));
    if (const zuBitMask* old = animation->getUseAnimationTransBoolArray())
        for (unsigned i = 0; i < old->getBitCount() && i < own->getBitCount(); ++i)
            own->setBit(i, old->isOn(i));
    animation->setUseAnimationTransBoolArray(own);
    return own;
}

// Whether a keyed child track can take its parent's transform: a key-frame
// sequence with quaternion keys, no Euler keys, no rotation control points
// and no centre of rotation.
bool sourceTakesFold(Qel::Sg::zuTransformSource* source)
{
    // A track without a source holds constants, which can be folded in every case. For keyed
    // tracks, pushBoneDown rewrites quaternion keys, translation keys and translation control
    // points; a source whose rotation depends on anything else would play a wrong pose after the
    // fold, so it is refused.
    if (!source) return true;
    const auto* keys = zuTransformSequence1_5::dynamicCast(source);
    if (!keys || keys->compressed()) return false;
    const unsigned char channels = keys->getComponentChannels();
    if (!(channels & zuTransformSequence1_5::QUATERNION_ROTATION) ||
        (channels & zuTransformSequence1_5::EULER_ROTATION))
        return false;
    if (keys->getInterpolationDataRotation() && keys->getInterpolationDataRotation()->getCount() > 0)
        return false;
    const zuVec3f& center = keys->getCenterOfRotation();
    return center.x == 0 && center.y == 0 && center.z == 0;
}

// The translation the combiner plays for a track without a source.
zuVec3f playedConstantTranslation(const zuAnimation* animation, int track, const zuVec3f& rest)
{
    return animation->getUseAnimationTranslationBool(track)
               ? *animation->getAnimationTrack(track)->getConstantTranslation()
               : rest;
}

} // namespace

bool zuOptimizeActorSkeletons::canOptimize(zuInfo* info)
{
    return zuAnimationDatabase::dynamicCast(info) != nullptr;
}

bool zuOptimizeActorSkeletons::applyInfo(zuInfo* info)
{
    zuAnimationDatabase* database = zuAnimationDatabase::dynamicCast(info);
    if (!database) return false;
    // Joints are converted first: a bone that loses its joint here gets the index -1 and can then
    // be removed in the same run.
    if (_convertUnusedJointsToBones) tryToConvertJoints(database);
    if (_removeUnusedBones) tryToRemoveBones(database);
    return true;
}

// ---- joint use ------------------------------------------------------------------------------------

bool zuOptimizeActorSkeletons::determineJointsUsedBySkins(zuAnimationDatabase* database, zuIntList* counts)
{
    // One counter per joint number, enough for the largest skeleton: skeletons of 20 and 32 joints
    // share 32 counters, since the skins' palettes speak of the same numbers. Without joints the
    // list is left empty and the result is false.
    int joints = 0;
    for (int s = 0, n = database->getSkeletonList()->getCount(); s < n; ++s)
        if (const zuSkeleton* skeleton = database->getSkeleton(s))
            joints = std::max(joints, skeleton->getJointCount());
    counts->removeAll();
    if (joints <= 0) return false;
    for (int j = 0; j < joints; ++j) counts->append(0);

    // Joint nodes of the skins stand for the joints of the bones of their
    // names.
    std::unordered_map<const zuMatrixObject*, int> jointOfMatrix;
    _unplacedMatrix = false;
    for (int k = 0, n = database->getSkinList()->getCount(); k < n; ++k) {
        const zuSkin* skin = database->getSkin(k);
        forEachNode(skin ? skin->getSkinnedGraph() : nullptr, [&](zuNode* node) {
            const zuJoint* joint = zuJoint::dynamicCast(node);
            if (!joint || !joint->getBlendingMatrix()) return;
            for (int s = 0, count = database->getSkeletonList()->getCount(); s < count; ++s) {
                const zuSkeleton* skeleton = database->getSkeleton(s);
                const int bone = skeleton ? skeleton->findBoneIndex(joint->getName()) : -1;
                const int index = bone >= 0 ? skeleton->getBoneInfo(bone)->getBlendMatrixIndex() : -1;
                if (index >= 0) {
                    jointOfMatrix.emplace(joint->getBlendingMatrix(), index);
                    break;
                }
            }
        });
    }
    for (int k = 0, n = database->getSkinList()->getCount(); k < n; ++k)
        if (const zuSkin* skin = database->getSkin(k))
            determineReferencedJointsInSkin(skin->getSkinnedGraph(), nullptr, counts);
    // A vertex used a matrix whose joint is not known, and that could be any of them. Each unused
    // joint is therefore counted as used: counts of 0, 5, 0 become 1, 5, 1, and no joint is
    // converted.
    if (_unplacedMatrix)
        for (int j = 0; j < counts->getCount(); ++j) (*counts)[j] = std::max<int32_t>((*counts)[j], 1);
    return true;
}

// Counts how often vertices refer to each joint. Unlike forEachNode, this walk visits a shared
// node once per path, because the palette or matrix list in force can differ from one parent to
// the next and the same blend index then means another joint.
void zuOptimizeActorSkeletons::determineReferencedJointsInSkin(zuNode* graph, const zuIntList* palette,
                                                               zuIntList* counts)
{
    if (!graph) return;
    const int joints = counts->getCount();
    auto jointOfMatrix = [this](const zuMatrixObject* m) {
        if (!_jointOfMatrix) return -1;
        const auto found = _jointOfMatrix->find(m);
        return found == _jointOfMatrix->end() ? -1 : found->second;
    };
    auto count = [&](int joint) {
        // Palette entries outside the counter range are ignored.
        if (joint >= 0 && joint < joints) ++(*counts)[joint];
    };
    // Each entry: a node with the palette and the vertex-blend list in
    // force above it.
    struct Entry {
        zuNode* node;
        const zuIntList* palette;
        const zuVertexBlendMatrixListAttr* list;
    };
    std::vector<Entry> stack{{graph, palette, nullptr}};
    std::unordered_set<const zuNode*> onPath;
    size_t steps = 0;
    while (!stack.empty()) {
        Entry e = stack.back();
        stack.pop_back();
        if (++steps > 50'000'000) break; // a graph sharing nodes at every level
        // The nearest select above a geometry replaces the palettes further up and also ends the
        // matrix list that was in force above it.
        if (const zuBlendMatrixSelect* select = zuBlendMatrixSelect::dynamicCast(e.node)) {
            e.palette = select->getBlendMatrixIndices();
            e.list = nullptr;
        }
        if (const zuAttrSet* set = zuAttrSet::dynamicCast(e.node)) {
            // When a set holds several matrix lists, the last one takes effect.
            for (int a = 0, n = set->getAttrCount(); a < n; ++a)
                if (const auto* list = zuVertexBlendMatrixListAttr::dynamicCast(set->getAttr(a)))
                    e.list = list;
        }
        if (const zuGeometry* geometry = zuGeometry::dynamicCast(e.node); geometry && (e.palette || e.list)) {
            for (int a = 0, n = geometry->getGeometryAttrCount(); a < n; ++a) {
                const auto* attr = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(a));
                const Qel::Gfx::zuVertexArray* va = attr ? attr->getVertexArray() : nullptr;
                if (!va) continue;
                const int slots = va->getBlendIndexCount();
                for (int v = 0, vertices = va->getVertexCount(); v < vertices; ++v)
                    for (int k = 0; k < slots; ++k) {
                        // Each blend slot of each vertex counts as a use, whatever its weight.
                        // With the palette 4, 7 a blend index of 1 counts joint 7. A palette goes
                        // before a matrix list when both are in force, and an index past the end
                        // of either is passed over.
                        const int index = va->getBlendIndex(v, k);
                        if (e.palette) {
                            if (index < e.palette->getCount()) count((*e.palette)[index]);
                        } else if (index < e.list->getMatrixCount()) {
                            const zuMatrixObject* m = e.list->getMatrix(index);
                            const int joint = jointOfMatrix(m);
                            if (joint >= 0)
                                count(joint);
                            else if (m)
                                _unplacedMatrix = true;
                        }
                    }
            }
        }
        // Each child gets its own copy of the state in force, so what one branch sets does not
        // reach its siblings.
        if (const zuGroup* group = zuGroup::dynamicCast(e.node))
            for (int i = group->getChildCount() - 1; i >= 0; --i)
                if (zuNode* child = group->getChild(i)) stack.push_back({child, e.palette, e.list});
    }
}

// ---- joints to bones ------------------------------------------------------------------------------

void zuOptimizeActorSkeletons::tryToConvertJoints(zuAnimationDatabase* database)
{
    // The uses are counted once for the whole loop, so the counters have to be kept in step with
    // the renumbering that each conversion brings.
    zuSmartPointer<zuIntList> counts = zuAdopt(zuIntList::_instantiate());
    if (!determineJointsUsedBySkins(database, counts) || counts->getCount() == 0) return;
    for (int j = 0; j < counts->getCount();) {
        if ((*counts)[j] != 0) {
            ++j;
            continue;
        }
        // Any bone with this joint number will do, from the first skeleton that has one;
        // convertJointToBone then checks that the other skeletons agree. A joint without a bone
        // stays as it is.
        int bone = -1;
        for (int s = 0, n = database->getSkeletonList()->getCount(); s < n && bone < 0; ++s) {
            const zuSkeleton* skeleton = database->getSkeleton(s);
            for (int b = 0, bones = skeleton ? skeleton->getBoneCount() : 0; b < bones && bone < 0; ++b)
                if (skeleton->getBoneInfo(b)->getBlendMatrixIndex() == j) bone = b;
        }
        // After a conversion the higher joints move down by one, and so do the counters: with
        // joint 2 gone, the old joint 3 is the new 2. The index therefore stays where it is and
        // the same place is looked at again.
        if (bone >= 0 && convertJointToBone(database, bone))
            counts->remove(j);
        else
            ++j;
    }
}

bool zuOptimizeActorSkeletons::convertJointToBone(zuAnimationDatabase* database, int bone)
{
    // Every skeleton must give the bone the same joint; a skeleton where the
    // bone has none may only hold fewer joints (nothing of it moves).
    const int skeletons = database->getSkeletonList()->getCount();
    auto jointOf = [&](const zuSkeleton* s) {
        return bone >= 0 && bone < s->getBoneCount() ? s->getBoneInfo(bone)->getBlendMatrixIndex() : -1;
    };
    int joint = -1;
    for (int s = 0; s < skeletons && joint < 0; ++s)
        if (const zuSkeleton* skeleton = database->getSkeleton(s)) joint = jointOf(skeleton);
    if (joint < 0) return false;
    for (int s = 0; s < skeletons; ++s) {
        const zuSkeleton* skeleton = database->getSkeleton(s);
        if (!skeleton) continue;
        const int j = jointOf(skeleton);
        // The palettes are renumbered for all skeletons together. If the bone has joint 12, a
        // skeleton without a joint for it may hold 10 joints, as none of its numbers move; one
        // with 15 is refused, because its joints above 12 would no longer match the palettes.
        if (j != joint && !(j == -1 && skeleton->getJointCount() <= joint)) return false;
        // The rebuild reads one inverse matrix for each joint, so a shorter array is refused
        // before anything is changed.
        if (j == joint && skeleton->getInvJointArrayCount() < skeleton->getJointCount()) return false;
    }
    // All skeletons have passed the checks by now. The skins follow once, after the skeletons, and
    // not once per skeleton, since each pass over them lowers the higher palette entries by one.
    for (int s = 0; s < skeletons; ++s)
        if (zuSkeleton* skeleton = database->getSkeleton(s); skeleton && jointOf(skeleton) == joint)
            convertJointToBoneInSkeleton(skeleton, bone, joint);
    for (int k = 0, n = database->getSkinList()->getCount(); k < n; ++k)
        if (zuSkin* skin = database->getSkin(k)) convertJointToBoneInSkin(skin->getSkinnedGraph(), joint);
    return true;
}

void zuOptimizeActorSkeletons::convertJointToBoneInSkeleton(zuSkeleton* skeleton, int bone, int joint)
{
    const int count = skeleton->getJointCount();
    // The matrices are copied by value first, because the array they are read from is allocated
    // again below. Taking joint 2 out of five keeps the matrices 0, 1, 3 and 4 in places 0 to 3,
    // and bones with joint 3 or 4 then point to 2 or 3.
    std::vector<zuMatrix44f> kept;
    for (int k = 0; k < count; ++k)
        if (k != joint) kept.push_back(*skeleton->getInverseJointMatrix(k));
    if (!skeleton->allocateInverseJointArray(count - 1)) return;
    for (int k = 0; k < count - 1; ++k) skeleton->setInverseJointMatrix(k, &kept[size_t(k)]);
    for (int b = 0, n = skeleton->getBoneCount(); b < n; ++b) {
        Qel::Sg::zuSkeletonBoneInfo* info = skeleton->getBoneInfo(b);
        if (b == bone)
            info->setBlendMatrixIndex(-1);
        else if (info->getBlendMatrixIndex() > joint)
            info->setBlendMatrixIndex(info->getBlendMatrixIndex() - 1);
    }
    skeleton->setJointCount(count - 1);
}

void zuOptimizeActorSkeletons::convertJointToBoneInSkin(zuNode* graph, int joint)
{
    // A palette reached through two selects would otherwise be lowered twice.
    std::unordered_set<const zuIntList*> renumbered; // palettes shared by several selects
    forEachNode(graph, [&](zuNode* node) {
        const zuBlendMatrixSelect* select = zuBlendMatrixSelect::dynamicCast(node);
        zuIntList* palette = select ? select->getBlendMatrixIndices() : nullptr;
        if (!palette || !renumbered.insert(palette).second) return;
        for (int i = 0, n = palette->getCount(); i < n; ++i) {
            // The entry of the removed joint is kept as a filler, because vertices refer to
            // palette entries by position and dropping one would shift those behind it. With joint
            // 2 removed, the palette 1, 2, 5 becomes 1, 0, 4. tryToConvertJoints converts joints
            // with a use count of 0, so no counted vertex reads the filler.
            if ((*palette)[i] == joint)
                (*palette)[i] = 0;
            else if ((*palette)[i] > joint)
                --(*palette)[i];
        }
    });
}

// ---- bone removal ---------------------------------------------------------------------------------

void zuOptimizeActorSkeletons::tryToRemoveBones(zuAnimationDatabase* database)
{
    for (int s = 0, n = database->getSkeletonList()->getCount(); s < n; ++s) {
        zuSkeleton* skeleton = database->getSkeleton(s);
        if (!skeleton) continue;
        for (int b = 0; b < skeleton->getBoneCount();) {
            const Qel::Sg::zuSkeletonBoneInfo* info = skeleton->getBoneInfo(b);
            // The name is copied because it has to outlast the bone info, which goes away with the
            // bone.
            const std::string name = info->getName() ? info->getName() : "";
            const int before = skeleton->getBoneCount();
            // A bone goes when it has no joint, is not flagged to be kept, has no drawn content
            // below its select and is not keyed, nor are its children. It also needs a name, since
            // removeBone and the tracks find it by that.
            if (info->getBlendMatrixIndex() == -1 && !(info->getFlags() & kKeepBoneFlag) &&
                !isBoneUsedBySkins(database, b) && !name.empty() &&
                boneAndChildrenAreStatic(database, name.c_str())) {
                const char* text = name.c_str();
                removeBone(database, text);
            }
            // After a removal another bone may stand at this index, so it is looked at before
            // moving on. The bone count tells whether that happened; a refused removal leaves it
            // as it was, and the loop advances.
            if (skeleton->getBoneCount() == before) ++b;
        }
    }
}

bool zuOptimizeActorSkeletons::isBoneUsedBySkins(zuAnimationDatabase* database, int bone)
{
    for (int k = 0, n = database->getSkinList()->getCount(); k < n; ++k) {
        const zuSkin* skin = database->getSkin(k);
        if (skin && skin->getSkinnedGraph() && checkBoneUsageAtNode(skin->getSkinnedGraph(), bone))
            return true;
    }
    return false;
}

bool zuOptimizeActorSkeletons::checkBoneUsageAtNode(zuNode* graph, int bone)
{
    bool used = false;
    forEachNode(graph, [&](zuNode* node) {
        const zuModelViewMatrixBoneSelect* select = zuModelViewMatrixBoneSelect::dynamicCast(node);
        // Selecting the bone's matrix is not enough to count as a use. A select whose children are
        // all bone selects passes on to their matrices and draws nothing with its own; one child
        // of another kind makes the bone needed. The walk cannot be stopped early, so once a use
        // is found the remaining nodes are skipped here.
        if (used || !select || select->getMatrixIndex() != bone) return;
        for (int i = 0, n = select->getChildCount(); i < n && !used; ++i)
            used = !zuModelViewMatrixBoneSelect::dynamicCast(select->getChild(i));
    });
    return used;
}

bool zuOptimizeActorSkeletons::boneAndChildrenAreStatic(zuAnimationDatabase* database, const char* name)
{
    // A track without a source holds one constant transform and counts as static, just like a bone
    // without a track.
    auto keyed = [&](const char* bone) {
        for (int a = 0, n = database->getAnimationList()->getCount(); a < n; ++a) {
            const zuAnimation* animation = database->getAnimation(a);
            const int t = animation && bone ? animation->getTrackIndex(bone) : -1;
            if (t >= 0 && animation->getAnimationTrack(t)->getSource()) return true;
        }
        return false;
    };
    if (keyed(name)) return false;
    const zuSkeleton* holder = nullptr;
    int bone = -1;
    // The first skeleton that knows the name supplies the children; a name found in none of them
    // gives false.
    for (int s = 0, n = database->getSkeletonList()->getCount(); s < n && bone < 0; ++s)
        if ((holder = database->getSkeleton(s))) bone = holder->findBoneIndex(name);
    if (bone < 0) return false;
    int cursor = 0;
    // The cursor carries the position from one call to the next, so it starts at 0 and is left
    // alone in between.
    for (int child = holder->getChild(bone, cursor); child >= 0; child = holder->getChild(bone, cursor))
        if (keyed(holder->getBoneName(child))) return false;
    return true;
}

bool zuOptimizeActorSkeletons::removeBone(zuAnimationDatabase* database, const char*& name)
{
    zuSkeleton* skeleton = nullptr;
    int bone = -1, holders = 0;
    for (int s = 0, n = database->getSkeletonList()->getCount(); s < n; ++s) {
        zuSkeleton* candidate = database->getSkeleton(s);
        const int b = candidate ? candidate->findBoneIndex(name) : -1;
        if (b < 0) continue;
        if (++holders == 1) skeleton = candidate, bone = b;
    }
    // Tracks are shared by the skeletons an animation drives: a bone of two
    // skeletons cannot be folded for both.
    if (holders != 1 || bone <= 0 || skeleton->getBoneInfo(bone)->getBlendMatrixIndex() != -1) return false;
    // The folding below reads the rest translations of the bone and of its children, so each bone
    // must have one.
    if (skeleton->getBoneTranslationCount() < skeleton->getBoneCount()) return false;
    // From here on, "parent" is the bone being removed, as its children see it. Names are copied
    // and used instead of indices and pointers, because the skeleton's storage changes when the
    // bone is taken out.
    const std::string parent = skeleton->getBoneName(bone);
    std::vector<std::string> children;
    int cursor = 0;
    for (int child = skeleton->getChild(bone, cursor); child >= 0; child = skeleton->getChild(bone, cursor))
        children.push_back(skeleton->getBoneName(child));

    // Everything is checked before anything changes.
    const int animations = database->getAnimationList()->getCount();
    // pushBoneDown would refuse the same cases, but only halfway through, with some animations
    // already folded and others not. A keyed bone has no single transform to fold, and a keyed
    // child must have keys that can be rewritten.
    for (int a = 0; a < animations; ++a) {
        const zuAnimation* animation = database->getAnimation(a);
        if (!animation) continue;
        const int own = animation->getTrackIndex(parent.c_str());
        if (own >= 0 && animation->getAnimationTrack(own)->getSource()) return false;
        for (const std::string& child : children) {
            const int t = animation->getTrackIndex(child.c_str());
            if (t >= 0 && !sourceTakesFold(animation->getAnimationTrack(t)->getSource())) return false;
        }
    }

    // For each child the animations come first and the rest translation after them, as
    // pushBoneDown reads the unchanged rest values of both bones. The other way round, the
    // parent's offset would go in twice.
    for (const std::string& child : children) {
        for (int a = 0; a < animations; ++a) {
            zuAnimation* animation = database->getAnimation(a);
            const char* parentName = parent.c_str();
            const char* childName = child.c_str();
            if (animation && !pushBoneDown(animation, parentName, childName, skeleton)) return false;
        }
        // Without tracks the child plays its rest translation below the
        // parent's rest translation.
        const int c = skeleton->findBoneIndex(child.c_str());
        // Rest poses have no rotation, so the two offsets can simply be added: a parent at (0,1,0)
        // and a child at (0,2,0) give (0,3,0). The parent's own value stays unchanged for the next
        // child.
        const zuVec3f rest = *skeleton->getBoneTranslation(c) + *skeleton->getBoneTranslation(bone);
        skeleton->setBoneTranslation(c, &rest);
    }
    // The bone's tracks can go now that all children have taken them in; pushBoneDown read them
    // for each child. The mask is made the animation's own first, so that the removal cannot
    // disturb another animation sharing it.
    for (int a = 0; a < animations; ++a) {
        zuAnimation* animation = database->getAnimation(a);
        const int own = animation ? animation->getTrackIndex(parent.c_str()) : -1;
        if (own < 0) continue;
        if (animation->getUseAnimationTransBoolArray()) ownTranslationMask(animation);
        animation->removeTrack(own);
    }
    // The skeleton, the skins' bone selects, the bindings and the
    // database's combiners follow the removal; the combiners are configured
    // again, so they are given back what they played.
    struct Played {
        zuSmartPointer<Qel::Sg::zuAnimationCombiner> combiner;
        zuSmartPointer<zuAnimation> animation;
        Qel::Sg::zuAnimationState::CombineMode combine;
        Qel::Sg::zuAnimationState::TransitionMode transition;
        Qel::Sg::zuAnimationState::Status status;
    };
    std::vector<Played> played;
    Qel::Sg::zuAnimationCombinerList* combiners = database->getCombinerList();
    for (int i = 0, n = combiners ? combiners->getCount() : 0; i < n; ++i) {
        Qel::Sg::zuAnimationCombiner* combiner = combiners->get(i);
        if (!combiner || combiner->getAnimationHierarchy() != skeleton) continue;
        // The states are recorded before the database removes the bone, and the smart pointers
        // keep combiners and animations alive until they are added again. States without an
        // animation have nothing to give back.
        for (int k = 0, states = combiner->getCurrentAnimationCount(); k < states; ++k)
            if (const Qel::Sg::zuAnimationState* state = combiner->getAnimationStateList()->get(k);
                state && state->getAnimation())
                played.push_back({combiner, state->getAnimation(), state->getCombineMode(),
                                  state->getTransitionMode(), state->getStatus()});
    }
    database->removeBone(skeleton, bone);
    for (const Played& p : played) p.combiner->add(p.animation, p.combine, p.transition, p.status);
    return true;
}

// Multiplies the parent's constant transform into the child's track, so that the child keeps its
// pose once it hangs from the bone above the parent. If the parent turns by 180 degrees about z
// and sits at (0,1,0), a child translation of (2,0,0) becomes (-2,1,0), and the child takes on the
// turn as well. False means that the fold was refused.
bool zuOptimizeActorSkeletons::pushBoneDown(zuAnimation* animation, const char*& parentName,
                                            const char*& childName, zuSkeleton* skeleton)
{
    const int parentBone = skeleton->findBoneIndex(parentName);
    const int childBone = skeleton->findBoneIndex(childName);
    if (parentBone < 0 || childBone < 0 ||
        skeleton->getBoneTranslationCount() <= std::max(parentBone, childBone))
        return false;
    const zuVec3f parentRest = *skeleton->getBoneTranslation(parentBone);
    const zuVec3f childRest = *skeleton->getBoneTranslation(childBone);

    // The parent's static transform as the combiner plays it.
    const int parentTrack = animation->getTrackIndex(parentName);
    zuMatrix44f P;
    if (parentTrack >= 0) {
        const zuAnimationTrack* track = animation->getAnimationTrack(parentTrack);
        // A moving parent cannot be expressed by one matrix.
        if (track->getSource()) return false;
        P = localMatrix(quaternionOf(*track->getConstantQuaternion()),
                        playedConstantTranslation(animation, parentTrack, parentRest));
    } else {
        // Without a track the parent plays its rest translation and no rotation.
        P.makeTranslation(parentRest);
    }
    int childTrack = animation->getTrackIndex(childName);
    // Nothing to fold when the parent plays the identity and the child does
    // not play the rest translation (which takes the parent's in removeBone).
    const bool restFree = childTrack >= 0 ? animation->getUseAnimationTranslationBool(childTrack)
                                          : parentRest.x == 0 && parentRest.y == 0 && parentRest.z == 0;
    // An identity parent is not enough to stop here. Say its track plays no offset while its rest
    // translation is (0,1,0): a child without a track would move by (0,1,0) once removeBone adds
    // up the rest values, so it needs a track that pins its present pose.
    if (isIdentity(P) && restFree) return true;

    if (childTrack < 0) {
        // The child played its rest pose: it gets a track holding that pose
        // below the parent's.
        zuSmartPointer<zuAnimationTrack> track =
            zuAdopt(zuAnimationTrack::_instantiateFromPool(animation->getMemoryPool()));
        // The new track starts with the child's unfolded rest pose; the constant branch at the end
        // then folds the parent into it as for any other track.
        track->setName(childName);
        track->setConstantQuaternion(zuVec4f(0, 0, 0, 1));
        track->setConstantTranslation(childRest);
        if (animation->getUseAnimationTransBoolArray()) ownTranslationMask(animation);
        childTrack = animation->addTrack(track, true);
    } else if (!sourceTakesFold(animation->getAnimationTrack(childTrack)->getSource())) {
        return false;
    }
    zuAnimationTrack* track = animation->getAnimationTrack(childTrack);
    // Read before the mask bit is switched on at the end, as it tells which translation the child
    // has played so far: its own or the skeleton's rest value.
    const bool ownTranslation = animation->getUseAnimationTranslationBool(childTrack);

    if (auto* shared = zuTransformSequence1_5::dynamicCast(track->getSource())) {
        // The track gets its own copy of the keys (lists may be shared).
        zuSmartPointer<zuTransformSequence1_5> keys =
            zuAdopt(static_cast<zuTransformSequence1_5*>(shared->createCopy(Qel::Core::kCopyDeep)));
        track->setSource(keys);
        // Even a child with rotation keys alone needs translation keys now, because its folded
        // position is written into every key.
        keys->addTranslationChannel();
        const zuVec3f restBelow = P.transformPoint(childRest);
        for (int k = 0, n = keys->getKeyFrameCount(); k < n; ++k) {
            const zuQuaternionf* q = keys->getQuaternion(k);
            const zuVec3f* t = keys->getTranslation(k);
            // A missing quaternion stands for no rotation. Translation keys that the mask had
            // switched off were not played, so the rest translation takes their place; otherwise
            // switching the mask on would bring them to life.
            zuMatrix44f M =
                localMatrix(q ? *q : zuQuaternionf(0, 0, 0, 1), ownTranslation && t ? *t : childRest);
            zuMatrix44f R;
            R.multiply(M, P);
            const zuQuaternionf rq = rotationOf(R);
            const zuVec3f rt = R.getTranslation();
            keys->setQuaternion(k, &rq);
            keys->setTranslation(k, &rt);
        }
        // Control points lie in the same space as the key translations and move with them. If the
        // child stood at its rest translation, all of its keys now hold the same point, and the
        // control points must hold it too or the curve would swing away between keys.
        if (Qel::Math::zuVec3fList* controls = keys->getInterpolationDataTranslation())
            for (int i = 0, n = controls->getCount(); i < n; ++i)
                (*controls)[i] = ownTranslation ? P.transformPoint((*controls)[i]) : restBelow;
    } else {
        // The same product for a track without keys, written back as one constant rotation and
        // translation.
        const zuMatrix44f C = localMatrix(quaternionOf(*track->getConstantQuaternion()),
                                          playedConstantTranslation(animation, childTrack, childRest));
        zuMatrix44f R;
        R.multiply(C, P);
        const zuQuaternionf rq = rotationOf(R);
        track->setConstantQuaternion(zuVec4f(rq.x, rq.y, rq.z, rq.w));
        track->setConstantTranslation(R.getTranslation());
    }
    // The folded translation now lives in the track. With the bit off, the combiner would go on
    // playing the skeleton's rest value, which lacks the effect of a parent rotation.
    if (!ownTranslation) ownTranslationMask(animation)->setBit(unsigned(childTrack));
    animation->rebind();
    return true;
}

// Both steps are on by default and can be switched off one by one. With the conversion off, the
// removal still takes bones that had no joint to begin with.
ZU_CLASS(zuOptimizeActorSkeletons, zuOptBase, ZU_CONCRETE,
         ZU_FIELD(convertUnusedJointsToBones).setDefault(true), ZU_FIELD(removeUnusedBones).setDefault(true))

} // namespace Qel::Opt
