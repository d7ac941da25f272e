/*
 * Simplifies animated transforms and removes centres of rotation from animation tracks. The first
 * pass compares all keys of a transform's sequence with key 0: if nothing varies, the sequence
 * becomes a plain matrix; otherwise repeated keys and channels without effect are dropped. The
 * second pass works on an animation database: a track's centre becomes an extra bone with a
 * constant track, and the keys of the original track take up the offset. Inserting a bone shifts
 * the indices after it, so skins, bindings and combiners are brought up to date in the same step.
 */
#include "sequencelists.h"

#include <zuopt/zuConvertTransform.h>

#include <zucore/zuReport.h>
#include <zusg/zuTransform.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuQuaternionf;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationBinding;
using Qel::Sg::zuAnimationTrack;
using Qel::Sg::zuSkeleton;
using Qel::Sg::zuSkinList;
using Qel::Sg::zuTransformSequence;
using Qel::Sg::zuTransformSequence1_5;

namespace {

// Single bits, joined into channel masks below.
constexpr unsigned char kTranslation = zuTransformSequence::TRANSLATION;
constexpr unsigned char kQuaternion = zuTransformSequence::QUATERNION_ROTATION;
constexpr unsigned char kEuler = zuTransformSequence::EULER_ROTATION;
constexpr unsigned char kScale = zuTransformSequence::SCALE;

// Tested per component, not by distance, and strictly: a difference equal to the tolerance is
// still within it. A default vector stands in for a null.
bool beyond(const zuVec3f* a, const zuVec3f* b, float tolerance)
{
    const zuVec3f x = a ? *a : zuVec3f(), y = b ? *b : zuVec3f();
    return std::fabs(x.x - y.x) > tolerance || std::fabs(x.y - y.y) > tolerance ||
           std::fabs(x.z - y.z) > tolerance;
}

bool isZero(const zuVec3f* v) { return !v || (v->x == 0 && v->y == 0 && v->z == 0); }

// Whether key frame 0's value of a constant channel changes nothing.
bool neutral(const zuTransformSequence1_5* s, unsigned char channel)
{
    // A missing value counts as neutral. The comparisons are exact, so a quaternion with w = -1,
    // though the same rotation as the identity, keeps its channel; that costs space but loses
    // nothing.
    switch (channel) {
    case kTranslation: return isZero(s->getTranslation(0));
    case kEuler: return isZero(s->getEulerRotation(0));
    case kScale: {
        const zuVec3f* v = s->getScale(0);
        return !v || (v->x == 1.0f && v->y == 1.0f && v->z == 1.0f);
    }
    case kQuaternion: {
        const zuQuaternionf* q = s->getQuaternion(0);
        return !q || (q->x == 0 && q->y == 0 && q->z == 0 && q->w == 1.0f);
    }
    default: return true;
    }
}

// Key frame 0 becomes the transform's matrix; the source goes.
void makeStatic(Qel::Sg::zuTransform* transform, zuTransformSequence1_5* s)
{
    zuMatrix44f m;
    m.makeIdentity();
    // The matrix must be read before the source is released, because the transform may hold the
    // last reference to s.
    s->getMatrix(0, &m);
    transform->setMatrix(&m);
    transform->setTransformSource(nullptr);
}

} // namespace

// ---- zuConvertTransform -----------------------------------------------------------------------

bool zuConvertTransform::preTraverse()
{
    // With _exactType off, classes derived from the transform are to be matched too.
    _nodeType = Qel::Sg::zuTransform::getClassMetaSafe();
    _exactType = false;
    return true;
}

// Each key is compared with key 0, not with its neighbour, so that slow drift is noticed. With a
// limit of 0.001 and x values 0, 0.0006 and 0.0012, neighbours stay within the limit but key 2
// does not, and translation varies. A sequence of a single key gives 0.
unsigned char zuConvertTransform::varyingChannels(const zuTransformSequence1_5* s) const
{
    const unsigned char driven = s->getComponentChannels();
    unsigned char varying = 0;
    for (int k = 1, n = s->getKeyFrameCount(); k < n; ++k) {
        if ((driven & kScale) && beyond(s->getScale(k), s->getScale(0), _scaleMax)) varying |= kScale;
        if ((driven & kTranslation) && beyond(s->getTranslation(k), s->getTranslation(0), _transMax))
            varying |= kTranslation;
        if ((driven & kEuler) && beyond(s->getEulerRotation(k), s->getEulerRotation(0), _eulerMax))
            varying |= kEuler;
        if (driven & kQuaternion) {
            const zuQuaternionf* a = s->getQuaternion(k);
            const zuQuaternionf* b = s->getQuaternion(0);
            // For unit quaternions the dot product is the cosine of half the angle between them,
            // so the limit 1e-5 is passed at about 0.5 degrees. A negative dot always counts as
            // varying, even for q and -q, which are the same rotation.
            const float dot = (a && b) ? a->dot(*b) : 1.0f;
            if (dot < 0 || 1.0f - dot > _rotMax) varying |= kQuaternion;
        }
    }
    return varying;
}

zuOptTraverseGraph::GRAPH_TRAVERSAL zuConvertTransform::dispatch(zuSmartPointer<zuNode>& node)
{
    Qel::Sg::zuTransform* transform = Qel::Sg::zuTransform::dynamicCast(node.get());
    zuTransformSequence* sequence =
        transform ? zuTransformSequence::dynamicCast(transform->getTransformSource()) : nullptr;
    if (!sequence) return RECURSE_TREE;
    const int n = sequence->getKeyFrameCount();
    zuTransformSequence1_5* s = zuTransformSequence1_5::dynamicCast(sequence);
    // Nothing can be evaluated without keys, so the source is dropped and the matrix is left as it
    // is. This covers every kind of key-frame sequence, as the count comes from the base class.
    if (n == 0) {
        transform->setTransformSource(nullptr);
    } else if (!s) {
        // Only the key-frame sequence's own form is examined further.
    } else if (n == 1) {
        makeStatic(transform, s);
    } else if (const unsigned char varying = varyingChannels(s); varying == 0) {
        makeStatic(transform, s);
    } else {
        removeRepeatedKeyFrames(s, _transMax, double(_rotMax), _eulerMax, _scaleMax);
        // A channel that stays constant can still matter: with a varying rotation and a fixed
        // translation of (5, 0, 0), dropping translation would move the object to the origin. Only
        // constant channels with a neutral value go.
        unsigned char kept = varying;
        for (unsigned char channel : {kTranslation, kQuaternion, kEuler, kScale})
            if ((s->getComponentChannels() & channel) && !(varying & channel) && !neutral(s, channel))
                kept |= channel;
        s->setComponentChannels(kept);
        // Each kept channel ends up linear, whatever its method was before.
        for (unsigned char channel : {kQuaternion, kEuler, kTranslation, kScale})
            if (kept & channel)
                s->setInterpolationMethod(zuTransformSequence::DRIVEN_CHANNEL(channel),
                                          zuTransformSequence::LINEAR);
    }
    return RECURSE_TREE;
}

// ---- zuRemoveCenterOfRotation -----------------------------------------------------------------

namespace {

// The single-precision 5e-7: centres within it count as none.
constexpr double kCentreTolerance = double(5e-7f);

// One component over the tolerance is enough: 1e-6 on x is a centre, 4e-7 on all three is not.
bool hasCentre(const zuVec3f& c)
{
    return std::fabs(double(c.x)) > kCentreTolerance || std::fabs(double(c.y)) > kCentreTolerance ||
           std::fabs(double(c.z)) > kCentreTolerance;
}

// The bone that `animation` binds track i to in `skeleton`, or -1.
int boundBone(zuAnimation* animation, zuSkeleton* skeleton, int track)
{
    // A negative result and a missing binding both mean that the track drives nothing here.
    zuAnimationBinding* binding = nullptr;
    if (animation->getBinding(skeleton, binding) < 0 || !binding) return -1;
    return binding->getBoneIndexOfTrack(track);
}

// The animations whose bindings follow `skeleton`'s bones: the database's,
// and `animation` when it is not among them.
std::vector<zuAnimation*> animationsOf(Qel::Sg::zuAnimationDatabase* database, zuAnimation* animation)
{
    // Works without a database too; the result then holds just the given animation. Null entries
    // are left out, so callers need no check.
    std::vector<zuAnimation*> all;
    Qel::Sg::zuAnimationList* list = database ? database->getAnimationList() : nullptr;
    for (int i = 0, n = list ? list->getCount() : 0; i < n; ++i)
        if (list->get(i)) all.push_back(list->get(i));
    if (std::find(all.begin(), all.end(), animation) == all.end()) all.push_back(animation);
    return all;
}

// Inserts bone `name` below bone b of `skeleton` and moves to it what bone
// b carried for the bones below it: the children (insertBone), the blend
// matrix and the bone selects of the skins (b and above move up by one).
// The bindings of the animations to the skeleton follow the renumbering;
// the combiners of the database that drive the skeleton are configured
// again.
void insertCentreBone(Qel::Sg::zuAnimationDatabase* database, zuAnimation* animation, zuSkeleton* skeleton,
                      int b, const char* name, zuSkinList* skins)
{
    // The old count sizes the renumbering table, so it must be read before the insertion. If the
    // insertion fails, nothing else has been touched.
    const int oldCount = skeleton->getBoneCount();
    if (!skeleton->insertBone(name, b, zuVec3f(0, 0, 0))) return;
    Qel::Sg::zuSkeletonBoneInfo* bone = skeleton->getBoneInfo(b);
    Qel::Sg::zuSkeletonBoneInfo* centre = skeleton->getBoneInfo(b + 1);
    // The blend matrix goes to the new bone because the skin has to follow the full motion, centre
    // offset included; -1 marks a bone without one.
    if (bone && centre && bone->getBlendMatrixIndex() != -1) {
        centre->setBlendMatrixIndex(bone->getBlendMatrixIndex());
        bone->setBlendMatrixIndex(-1);
    }
    for (int i = 0, n = skins ? skins->getCount() : 0; i < n; ++i)
        if (skins->get(i)) skins->get(i)->incrementBoneIndices(b);
    std::vector<int> newIndex(static_cast<size_t>(oldCount));
    // Bones up to b keep their index and later ones move up by one: with 5 bones and b = 2 the
    // table is 0, 1, 2, 4, 5, and index 3 is the new bone.
    for (int i = 0; i < oldCount; ++i) newIndex[size_t(i)] = i <= b ? i : i + 1;
    for (zuAnimation* a : animationsOf(database, animation)) {
        zuAnimationBinding* binding = nullptr;
        if (a->getBinding(skeleton, binding) >= 0 && binding)
            binding->renumberBones(newIndex.data(), oldCount);
        // The reflected binding holds bone indices of its own and needs the same renumbering.
        if (a->getReflectedBinding(skeleton, binding) >= 0 && binding)
            binding->renumberBones(newIndex.data(), oldCount);
    }
    Qel::Sg::zuAnimationCombinerList* combiners = database ? database->getCombinerList() : nullptr;
    for (int i = 0, n = combiners ? combiners->getCount() : 0; i < n; ++i)
        if (Qel::Sg::zuAnimationCombiner* c = combiners->get(i); c && c->getAnimationHierarchy() == skeleton)
            c->configure(skeleton);
}

} // namespace

bool zuRemoveCenterOfRotation::applyInfo(zuInfo* info)
{
    Qel::Sg::zuAnimationDatabase* database = Qel::Sg::zuAnimationDatabase::dynamicCast(info);
    if (!database) return false;
    std::vector<zuSkeleton*> skeletons;
    Qel::Sg::zuSkeletonList* list = database->getSkeletonList();
    for (int s = 0, n = list ? list->getCount() : 0; s < n; ++s)
        if (list->get(s)) skeletons.push_back(list->get(s));
    Qel::Sg::zuAnimationList* animations = database->getAnimationList();
    // Set only while the loop runs: through it removeCentres reaches the database's other
    // animations and its combiners. A call by way of removeCORFromAnimation finds whatever is set
    // at that time, which after this method is null.
    _database = database;
    for (int k = 0, n = animations ? animations->getCount() : 0; k < n; ++k)
        if (zuAnimation* a = animations->get(k)) removeCentres(skeletons, a, database->getSkinList());
    _database = nullptr;
    return true;
}

bool zuRemoveCenterOfRotation::removeCORFromAnimation(zuSkeleton* skeleton, zuAnimation* animation,
                                                      zuSkinList* skins)
{
    if (skeleton) removeCentres({skeleton}, animation, skins);
    return true;
}

// Turning about a centre c and then moving by T equals moving by T + c, turning, and moving by -c
// below that. So the keys gain c and a child bone holds -c. With c = (1, 0, 0) and T = (5, 0, 0),
// the point (1, 0, 0) lands on (6, 0, 0) both ways, whatever the rotation.
void zuRemoveCenterOfRotation::removeCentres(const std::vector<zuSkeleton*>& skeletons,
                                             zuAnimation* animation, zuSkinList* skins)
{
    if (!animation || !animation->getTrackList()) return;
    // Taken once before the loop, as centre tracks are added inside it.
    const int trackCount = animation->getTrackCount();
    for (int i = 0; i < trackCount; ++i) {
        zuAnimationTrack* track = animation->getAnimationTrack(i);
        zuTransformSequence1_5* s = track ? zuTransformSequence1_5::dynamicCast(track->getSource()) : nullptr;
        if (!s || !hasCentre(s->getCenterOfRotation())) continue;
        // A copy, because the sequence's own centre is cleared at the end while c is still needed
        // until then.
        const zuVec3f c = s->getCenterOfRotation();
        const char* trackName = track->getName() ? track->getName() : "";
        const std::string name = std::string(trackName) + "_CoR";
        // Every skeleton the track drives gets the centre bone.
        zuVec3f rest(0, 0, 0);
        bool bound = false;
        for (zuSkeleton* skeleton : skeletons) {
            const int b = boundBone(animation, skeleton, i);
            if (b < 0) continue;
            // The rest translation comes from the first skeleton that the track drives; the keys
            // can carry only one.
            if (!bound) rest = *skeleton->getBoneTranslation(b);
            bound = true;
            // The bone may already be there from another animation with a track of the same name.
            // A second insertion would apply the offset twice.
            if (skeleton->findBoneIndex(name.c_str()) == -1)
                insertCentreBone(_database, animation, skeleton, b, name.c_str(), skins);
        }
        if (!bound) {
            zuReportWarning(
                "track \"%s\" of animation \"%s\" drives no bone of a skeleton: its centre of rotation "
                "is kept",
                trackName, animation->getName() ? animation->getName() : "");
            continue;
        }
        if (!animation->getAnimationTrack(name.c_str())) {
            zuSmartPointer<zuAnimationTrack> centre = zuAdopt(zuAnimationTrack::_instantiate());
            centre->setName(name.c_str());
            // The identity rotation: the new bone only shifts by -c.
            centre->setConstantQuaternion(Qel::Math::zuVec4f(0, 0, 0, 1));
            centre->setConstantTranslation(-c);
            animation->addTrack(centre, true);
        }
        // Bindings have to be made anew once both the bone and its track exist, so that the two
        // are matched.
        for (zuAnimation* a : animationsOf(_database, animation)) a->rebind();
        // The centre moves into the key frames' translations.
        detachSharedLists(s);
        if ((s->getComponentChannels() & kTranslation) && animation->getUseAnimationTranslationBool(i)) {
            for (int k = 0, n = s->getKeyFrameCount(); k < n; ++k) {
                const zuVec3f moved = (s->getTranslation(k) ? *s->getTranslation(k) : zuVec3f()) + c;
                s->setTranslation(k, &moved);
            }
        } else {
            // The bone played its rest translation; the keys now carry it.
            if (!(s->getComponentChannels() & kTranslation)) s->addTranslationChannel();
            if (!animation->getUseAnimationTransBoolArray())
                animation->setUseAnimationTransBoolArray(zuAdopt(Qel::Sg::zuBitMask::_instantiate()));
            animation->setUseAnimationTranslationBool(i, true);
            const zuVec3f moved = rest + c;
            for (int k = 0, n = s->getKeyFrameCount(); k < n; ++k) s->setTranslation(k, &moved);
        }
        // Clearing the centre completes the move; left in place, it would be applied on top of the
        // new bone, and a second run would add it to the keys again.
        s->setCenterOfRotation(zuVec3f(0, 0, 0));
    }
}

std::span<const Qel::Opt::zuFieldRange> zuConvertTransform::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    // A negative tolerance would make even equal values differ, since 0 > -0.001, and no constant
    // sequence would be recognized.
    static constexpr zuFieldRange kRanges[] = {
        zuFieldRange::atLeast("_centerOfRotationMax", 0), zuFieldRange::atLeast("_scaleMax", 0),
        zuFieldRange::atLeast("_transMax", 0), zuFieldRange::atLeast("_rotMax", 0),
        zuFieldRange::atLeast("_eulerMax", 0)};
    return kRanges;
}

ZU_CLASS(zuConvertTransform, zuOptTraverseGraph, ZU_CONCRETE,
         ZU_FIELD(centerOfRotationMax).setDefault(0.001f), ZU_FIELD(scaleMax).setDefault(0.001f),
         ZU_FIELD(transMax).setDefault(0.001f), ZU_FIELD(rotMax).setDefault(1e-5f),
         ZU_FIELD(eulerMax).setDefault(1e-5f))

ZU_CLASS(zuRemoveCenterOfRotation, zuOptBase, ZU_CONCRETE)

} // namespace Qel::Opt
