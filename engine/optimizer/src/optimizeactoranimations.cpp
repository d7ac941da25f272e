/*
 * Reduces the data of actor animations in three independent passes. The first takes an animation
 * database, drops tracks that match no bone, then lets similar key frame sequences use one common
 * list of times, translations or quaternions. The second walks the same kind of database and works
 * on the keys inside each sequence. The third visits sequence objects directly and sets how their
 * channels interpolate. The first two refuse any info that is not an animation database by
 * returning false.
 */
#include "sequencelists.h"

#include <zuopt/zuOptimizeActorAnimations.h>

#include <zucore/zuReport.h>

namespace Qel::Opt {

using Qel::Sg::zuAnimation;
using Qel::Sg::zuAnimationDatabase;
using Qel::Sg::zuAnimationTrack;
using Qel::Sg::zuSkeletonList;
using Qel::Sg::zuTransformSequence;
using Qel::Sg::zuTransformSequence1_5;

namespace {

zuTransformSequence1_5* keyFrameSequenceOf(const zuAnimationTrack* track)
{
    // Yields null for a null track as well as for a track whose source is of another kind, so
    // callers need a single test.
    return track ? zuTransformSequence1_5::dynamicCast(track->getSource()) : nullptr;
}

bool drives(const zuTransformSequence1_5* s, unsigned channel)
{
    // The channels form a bit mask; a sequence may drive several of them at once. The sequence
    // itself must not be null.
    return (s->getComponentChannels() & channel) != 0;
}

} // namespace

// ---- zuOptimizeActorAnimations ----------------------------------------------------------------

bool zuOptimizeActorAnimations::applyInfo(zuInfo* info)
{
    zuAnimationDatabase* database = zuAnimationDatabase::dynamicCast(info);
    if (!database) return false;
    Qel::Sg::zuAnimationList* animations = database->getAnimationList();
    const int count = animations ? animations->getCount() : 0;
    zuSkeletonList* skeletons = database->getSkeletonList();
    // Removal comes before sharing, so the pairwise comparison below spends no time on tracks that
    // are dropped anyway.
    if (_removeUnusedTracks) {
        if (!skeletons || skeletons->getCount() == 0) {
            // No skeleton to ask: every track would count as unused.
            if (count > 0)
                zuReportWarning("animation database \"%s\" has no skeleton: its tracks are kept",
                                database->getName() ? database->getName() : "");
        } else {
            // An animation is bound again only when it lost a track, because its track indices
            // have then moved.
            for (int k = 0; k < count; ++k)
                if (zuAnimation* a = animations->get(k); a && removeUnusedTracks(skeletons, a)) a->rebind();
        }
    }
    if (_shareAnimationData) {
        // Every sequence of animation k is compared with animations k and later. With three
        // animations, a sequence of animation 1 is held against 1 and 2; the pairs with 0 were
        // handled when k was 0. Starting at k itself also finds duplicates between tracks of one
        // animation.
        for (int k = 0; k < count; ++k) {
            zuAnimation* a = animations->get(k);
            for (int t = 0, n = a ? a->getTrackCount() : 0; t < n; ++t)
                if (zuTransformSequence1_5* s = keyFrameSequenceOf(a->getAnimationTrack(t)))
                    for (int m = k; m < count; ++m)
                        if (zuAnimation* other = animations->get(m)) removeDuplicateSequenceLists(s, other);
        }
    }
    return true;
}

bool zuOptimizeActorAnimations::removeUnusedTracks(zuSkeletonList* skeletons, zuAnimation* animation)
{
    if (!skeletons || !animation || !animation->getTrackList()) return false;
    bool removed = false;
    for (int i = 0; i < animation->getTrackCount();) {
        // Tracks and bones are matched by name. One skeleton that knows the bone is enough to keep
        // the track, while a track without a name matches nothing and is removed. An empty
        // skeleton list would therefore remove everything, which is why applyInfo tests for it
        // first.
        const char* name = animation->getTrackName(i);
        bool used = false;
        for (int s = 0; !used && s < skeletons->getCount(); ++s)
            used = skeletons->get(s) && name && skeletons->get(s)->findBoneIndex(name) != -1;
        if (used) {
            ++i;
        } else {
            // The index stays where it is, since the next track moves into the freed place.
            // Advancing here would skip that track.
            animation->removeTrack(i);
            removed = true;
        }
    }
    return removed;
}

void zuOptimizeActorAnimations::removeDuplicateSequenceLists(zuTransformSequence1_5* s,
                                                             zuAnimation* animation)
{
    // The sequence s gives its lists and the tracks of the animation receive them. Each list is
    // judged separately, so a track may take over the translations and still keep its own
    // rotations. A replaced list brings the values of s with it, which means that a track can
    // change by up to the tolerance.
    if (!s || !animation || !animation->getTrackList()) return;
    for (int i = 0; i < animation->getTrackCount(); ++i) {
        zuTransformSequence1_5* t = keyFrameSequenceOf(animation->getAnimationTrack(i));
        if (!t) continue;
        // Both sequences must drive the channel before their lists are compared; the same holds
        // for the rotations below.
        if (drives(s, zuTransformSequence::TRANSLATION) && drives(t, zuTransformSequence::TRANSLATION) &&
            s->compareTranslationLists(t, _translationTolerance))
            t->setTranslationList(s->getTranslationList());
        if (drives(s, zuTransformSequence::QUATERNION_ROTATION) &&
            drives(t, zuTransformSequence::QUATERNION_ROTATION) &&
            s->compareQuaternionLists(t, _quaternionTolerance))
            t->setQuaternionList(s->getQuaternionList());
        // Times belong to no single channel, so they are compared whatever the two sequences
        // drive.
        if (s->compareTimeLists(t, _timeTolerance)) t->setTimeList(s->getTimeList());
    }
}

// ---- zuOptimizeActorKeyframes -----------------------------------------------------------------

bool zuOptimizeActorKeyframes::applyInfo(zuInfo* info)
{
    zuAnimationDatabase* database = zuAnimationDatabase::dynamicCast(info);
    if (!database) return false;
    Qel::Sg::zuAnimationList* animations = database->getAnimationList();
    for (int k = 0, n = animations ? animations->getCount() : 0; k < n; ++k)
        if (zuAnimation* a = animations->get(k)) optimizeAnimation(a);
    return true;
}

bool zuOptimizeActorKeyframes::optimizeAnimation(zuAnimation* animation)
{
    if (!animation || !animation->getTrackList()) return false;
    for (int i = 0; i < animation->getTrackCount(); ++i) {
        zuAnimationTrack* track = animation->getAnimationTrack(i);
        // The cast goes to the general sequence class first, so that the test for zero keys covers
        // every kind of sequence. Only the 1_5 kind goes on to key reduction.
        zuTransformSequence* sequence =
            track ? zuTransformSequence::dynamicCast(track->getSource()) : nullptr;
        if (!sequence) continue;
        if (sequence->getKeyFrameCount() == 0) {
            // Nothing to play: the track holds the identity rotation.
            track->setSource(nullptr);
            track->setConstantQuaternion(Qel::Math::zuVec4f(0, 0, 0, 1));
        } else if (zuTransformSequence1_5* s = zuTransformSequence1_5::dynamicCast(sequence)) {
            bool isConstant = false;
            optimizeTransformSequence1_5(s, isConstant);
        }
    }
    return true;
}

bool zuOptimizeActorKeyframes::optimizeTransformSequence1_5(zuTransformSequence1_5* s, bool& isConstant)
{
    // Sets isConstant on every path, so a caller never sees an old value. The return value tells
    // whether the sequence was of a kind that can be handled, not whether keys were dropped.
    isConstant = false;
    if (!s) return false;
    // Sequences with Euler rotations or scale are left exactly as they are.
    if (drives(s, zuTransformSequence::EULER_ROTATION) || drives(s, zuTransformSequence::SCALE)) return false;
    const int n = s->getKeyFrameCount();
    // With fewer than two keys there is no pair to compare.
    if (n < 2) return false;
    if (!drives(s, zuTransformSequence::TRANSLATION)) {
        bool allEqual = true;
        // Compares neighbours only: three keys give the pairs (0, 1) and (1, 2), and the first
        // pair that differs ends the loop.
        for (int i = 0; allEqual && i + 1 < n; ++i)
            allEqual = s->compareKeyFrames(i, i + 1, _maximumTranslation, _maximumAngleChange, 0.0f, 0.0f);
        // A rotation that stays the same throughout is reported through isConstant, and the keys
        // are left in place.
        if (allEqual) {
            isConstant = true;
            return true;
        }
    }
    removeRepeatedKeyFrames(s, _maximumTranslation, _maximumAngleChange, 0.0f, 0.0f);
    return true;
}

// ---- zuChangeInterpolationMethod --------------------------------------------------------------

zuMetaObject* zuChangeInterpolationMethod::getVisitedObjectMeta()
{
    return zuTransformSequence1_5::getClassMetaSafe();
}

void zuChangeInterpolationMethod::visitor(zuObject* object)
{
    zuTransformSequence1_5* s = zuTransformSequence1_5::dynamicCast(object);
    if (!s) return;
    using Method = zuTransformSequence::INTERPOLATION_METHOD;
    // A method is set only for a channel that the sequence drives; the other channels keep their
    // state.
    if (drives(s, zuTransformSequence::TRANSLATION))
        s->setInterpolationMethod(zuTransformSequence::TRANSLATION, Method(_translationInterpolationMethod));
    if (drives(s, zuTransformSequence::QUATERNION_ROTATION))
        s->setInterpolationMethod(zuTransformSequence::QUATERNION_ROTATION,
                                  Method(_rotationInterpolationMethod));
    if (drives(s, zuTransformSequence::SCALE))
        s->setInterpolationMethod(zuTransformSequence::SCALE, Method(_scaleInterpolationMethod));
}

std::span<const Qel::Opt::zuFieldRange> zuOptimizeActorAnimations::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    // The array is static because the returned span only points to it and must stay valid after
    // the call.
    static constexpr zuFieldRange kRanges[] = {zuFieldRange::atLeast("_translationTolerance", 0),
                                               zuFieldRange::atLeast("_quaternionTolerance", 0)};
    return kRanges;
}

// Both steps are on by default, so an instance without settings removes tracks and shares lists.
ZU_CLASS(zuOptimizeActorAnimations, zuOptBase, ZU_CONCRETE, ZU_FIELD(translationTolerance).setDefault(0.001f),
         ZU_FIELD(quaternionTolerance).setDefault(1e-5f), ZU_FIELD(timeTolerance).setDefault(int64_t(100000)),
         ZU_FIELD(shareAnimationData).setDefault(true), ZU_FIELD(removeUnusedTracks).setDefault(true))

std::span<const Qel::Opt::zuFieldRange> zuOptimizeActorKeyframes::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    static constexpr zuFieldRange kRanges[] = {zuFieldRange::atLeast("_maximumTranslation", 0)};
    return kRanges;
}

// The angle default is the float nearest to 1e-7 widened to double, so it does not compare equal
// to the double literal 1e-7.
ZU_CLASS(zuOptimizeActorKeyframes, zuOptBase, ZU_CONCRETE, ZU_FIELD(maximumTranslation).setDefault(0.001f),
         ZU_FIELD(maximumAngleChange).setDefault(double(1e-7f)))

std::span<const Qel::Opt::zuFieldRange> zuChangeInterpolationMethod::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    // The fields hold plain numbers that visitor() casts to the enumeration, so the bounds here
    // keep them between 0 and SLERP.
    static constexpr zuFieldRange kRanges[] = {
        zuFieldRange::between("_translationInterpolationMethod", 0, zuTransformSequence::SLERP),
        zuFieldRange::between("_rotationInterpolationMethod", 0, zuTransformSequence::SLERP),
        zuFieldRange::between("_scaleInterpolationMethod", 0, zuTransformSequence::SLERP)};
    return kRanges;
}

ZU_CLASS(zuChangeInterpolationMethod, zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(translationInterpolationMethod),
         ZU_FIELD(rotationInterpolationMethod), ZU_FIELD(scaleInterpolationMethod))

} // namespace Qel::Opt
