/*
 * Replaces the key-frame sequences of animation tracks and transforms with compressed ones that
 * use 16-bit lists. The two visitor passes differ only in the class they visit and in where the
 * source hangs; both send it through one conversion, which answers null whenever the original has
 * to stay. With sharing on, a new sequence swaps each list whose contents are already in the
 * pass's pool for the pooled one, so equal data is held once. Configuring a pass empties its pool.
 */
#include <zuopt/zuConvertToCompressedSequences.h>

#include <zucore/zuReport.h>
#include <zusg/zuAnimation.h>
#include <zusg/zuTransform.h>

#include <cstring>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Sg::zuAnimationTrack;
using Qel::Sg::zuCompressedAnimationSequenceQS;
using Qel::Sg::zuCompressedBezierAnimationSequenceQS;
using Qel::Sg::zuTransformSequence;
using Qel::Sg::zuTransformSequence1_5;

// ---- sharing ------------------------------------------------------------------------------------

bool zuCompressedListSharing::ushortListsEqual(const zuUnsignedShortList* a, const zuUnsignedShortList* b)
{
    // Two nulls are equal, a null and a list are not. Empty lists skip memcmp, whose pointers must
    // be valid even for zero bytes.
    if (!a || !b) return a == b;
    const int n = a->getCount();
    return n == b->getCount() &&
           (n == 0 || std::memcmp(a->getData(), b->getData(), size_t(n) * sizeof(uint16_t)) == 0);
}

// True means an equal list was found, and only then is shared written. Otherwise the list itself
// joins the pool for later callers to find, and the caller keeps it. The search is linear, so its
// cost grows with the number of different lists. Sequences that share hold the same object: a
// later write to one of its values would show in all of them.
bool zuCompressedListSharing::shareList(zuUnsignedShortListList* lists, const zuUnsignedShortList* list,
                                        const zuUnsignedShortList*& shared)
{
    if (!list || !lists) return false;
    for (int i = 0; i < lists->getCount(); ++i)
        if (ushortListsEqual(lists->get(i), list)) {
            shared = lists->get(i);
            return true;
        }
    lists->append(const_cast<zuUnsignedShortList*>(list));
    return false;
}

void zuCompressedListSharing::shareCompressedAnimationSequenceLists(zuUnsignedShortListList* lists,
                                                                    zuCompressedAnimationSequenceQS* s)
{
    if (!s) return;
    // Times, quaternions and translations go through one pool, so lists of different kinds can be
    // shared too if their contents match.
    const zuUnsignedShortList* shared = nullptr;
    if (shareList(lists, s->getCompressedTimeList(), shared))
        s->setCompressedTimeList(const_cast<zuUnsignedShortList*>(shared));
    if (shareList(lists, s->getCompressedQuaternionList(), shared))
        s->setCompressedQuaternionList(const_cast<zuUnsignedShortList*>(shared));
    if (shareList(lists, s->getCompressedTranslationList(), shared))
        s->setCompressedTranslationList(const_cast<zuUnsignedShortList*>(shared));
}

void zuCompressedListSharing::shareCompressedBezierAnimationSequenceLists(
    zuUnsignedShortListList* lists, zuCompressedBezierAnimationSequenceQS* s)
{
    if (!s) return;
    // The Bezier form carries the three basic lists as well; its extra data then joins the same
    // pool.
    shareCompressedAnimationSequenceLists(lists, s);
    const zuUnsignedShortList* shared = nullptr;
    if (shareList(lists, s->getCompressedBezierTranslationData(), shared))
        s->setCompressedBezierTranslationData(const_cast<zuUnsignedShortList*>(shared));
}

zuSmartPointer<zuCompressedAnimationSequenceQS>
zuCompressedListSharing::convert(Qel::Sg::zuTransformSource* from, zuUnsignedShortListList* lists, bool share,
                                 const char* ownerKind, const char* owner)
{
    // Any other kind of source gives null, which the visitors take as a sign to leave the object
    // alone.
    zuTransformSequence1_5* source = zuTransformSequence1_5::dynamicCast(from);
    if (!source) return nullptr;
    // Key times beyond what a 16-bit time code holds would be cut short.
    for (int i = 0, n = source->getKeyFrameCount(); i < n; ++i) {
        // Times are in nanoseconds, hence the factor 1e-9 in the message. A single key out of
        // range rejects the whole sequence.
        const int64_t t = source->getTimeAsLong(i);
        if (t > zuCompressedAnimationSequenceQS::kMaxTime || t < -zuCompressedAnimationSequenceQS::kMaxTime) {
            zuReportWarning(
                "%s \"%s\": key %d lies at %.3f s, beyond the +-%.1f s a compressed sequence holds: "
                "the sequence stays uncompressed",
                ownerKind, owner ? owner : "", i, double(t) * 1e-9,
                double(zuCompressedAnimationSequenceQS::kMaxTime) * 1e-9);
            return nullptr;
        }
    }
    // Both tests are needed: the interpolation method of translation matters only if the sequence
    // drives that channel.
    const bool bezier =
        (source->getComponentChannels() & zuTransformSequence::TRANSLATION) &&
        source->getInterpolationMethod(zuTransformSequence::TRANSLATION) == zuTransformSequence::BEZIER;
    zuSmartPointer<zuCompressedAnimationSequenceQS> made;
    if (bezier)
        made = zuAdopt(zuCompressedBezierAnimationSequenceQS::_instantiate());
    else
        made = zuAdopt(zuCompressedAnimationSequenceQS::_instantiate());
    if (!made->configure(source)) return nullptr;
    // Sharing has to wait until configure has filled the lists, since it compares their contents.
    if (share) {
        if (auto* b = zuCompressedBezierAnimationSequenceQS::dynamicCast(made.get()))
            shareCompressedBezierAnimationSequenceLists(lists, b);
        else
            shareCompressedAnimationSequenceLists(lists, made);
    }
    return made;
}

// ---- the passes ---------------------------------------------------------------------------------

bool zuCompressedSequencesPass::configure(int)
{
    // Without this, lists from an earlier run would stay alive in the pool and still be matched.
    _lists->removeAll();
    return true;
}

zuSmartPointer<zuCompressedAnimationSequenceQS>
zuCompressedSequencesPass::convertSource(Qel::Sg::zuTransformSource* source, const char* ownerKind,
                                         const char* owner)
{
    return zuCompressedListSharing::convert(source, _lists, _shareLists, ownerKind, owner);
}

zuMetaObject* zuConvertAnimationsToCompressedSequencesQS::getVisitedObjectMeta()
{
    return zuAnimationTrack::getClassMetaSafe();
}

void zuConvertAnimationsToCompressedSequencesQS::visitor(zuObject* object)
{
    zuAnimationTrack* track = zuAnimationTrack::dynamicCast(object);
    if (!track) return;
    // The source is swapped only after a successful conversion, so a refused sequence stays in use
    // unchanged.
    if (auto made = convertSource(track->getSource(), "track", track->getName())) track->setSource(made);
}

zuMetaObject* zuConvertTransformsToCompressedSequencesQS::getVisitedObjectMeta()
{
    return Qel::Sg::zuTransform::getClassMetaSafe();
}

void zuConvertTransformsToCompressedSequencesQS::visitor(zuObject* object)
{
    Qel::Sg::zuTransform* transform = Qel::Sg::zuTransform::dynamicCast(object);
    if (!transform) return;
    if (auto made = convertSource(transform->getTransformSource(), "transform", transform->getName()))
        transform->setTransformSource(made);
}

ZU_CLASS(zuUnsignedShortListList, Qel::Core::zuObjectList, ZU_CONCRETE)

ZU_CLASS(zuConvertAnimationsToCompressedSequencesQS, zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(lists).created(),
         ZU_FIELD(shareLists).setDefault(true))

ZU_CLASS(zuConvertTransformsToCompressedSequencesQS, zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(lists).created(),
         ZU_FIELD(shareLists).setDefault(true))

} // namespace Qel::Opt
