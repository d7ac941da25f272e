// Passes that replace key-frame sequences (zuTransformSequence1_5) by
// 16-bit quantised ones (zuCompressedAnimationSequenceQS, or the Bezier
// variant when translations are Bezier-interpolated) and let the new
// sequences share equal compressed lists: one converts the sources of
// animation tracks, the other the transform sources of zuTransform nodes.
//
// A sequence with a key time beyond the compressed time range (+-32767 x
// 2^23 ns, about 274.9 s) keeps its key-frame form, with a warning naming
// the track or transform. Both passes share only while `_shareLists` is on.
#pragma once

#include <zuopt/zuOptPassBases.h>
#include <zusg/zuAnimationSequence.h>

namespace Qel::Opt {

using Qel::Core::zuUnsignedShortList;

// The compressed lists a pass has met, for sharing.
class zuUnsignedShortListList : public Qel::Core::zuTObjectList<zuUnsignedShortList> {
    ZU_DECLARE_CLASS(zuUnsignedShortListList)
};

// The sharing operations of both passes (shareList,
// shareCompressedAnimationSequenceLists,
// shareCompressedBezierAnimationSequenceLists, ushortListsEqual), on the
// pass's `_lists`, and the conversion of one source.
class zuCompressedListSharing {
public:
    // False for a missing list. The first list of `lists` equal to `list`
    // goes to `shared` (true); without one, `list` is appended (false).
    static bool shareList(zuUnsignedShortListList* lists, const zuUnsignedShortList* list,
                          const zuUnsignedShortList*& shared);
    // The time, quaternion and translation lists, in that order.
    static void shareCompressedAnimationSequenceLists(zuUnsignedShortListList* lists,
                                                      Qel::Sg::zuCompressedAnimationSequenceQS* sequence);
    // The same, then the Bezier translation data.
    static void
    shareCompressedBezierAnimationSequenceLists(zuUnsignedShortListList* lists,
                                                Qel::Sg::zuCompressedBezierAnimationSequenceQS* sequence);
    // Same count and the same values in the same order.
    static bool ushortListsEqual(const zuUnsignedShortList* a, const zuUnsignedShortList* b);
    // The compressed form of `source` when it is a key-frame sequence
    // (Bezier when its translation is Bezier-interpolated), its lists
    // shared through `lists` when `share`; null for other sources and when
    // its key times do not fit (warning naming the owner).
    static zuSmartPointer<Qel::Sg::zuCompressedAnimationSequenceQS>
    convert(Qel::Sg::zuTransformSource* source, zuUnsignedShortListList* lists, bool share,
            const char* ownerKind, const char* owner);
};

// What both passes hold and do alike: the lists met in a run, whether
// sequences share them, and the conversion of one owner's source. The
// passes differ only in the class they visit and where its source sits;
// each registers with zuOptVisitObject as its parent.
class zuCompressedSequencesPass : public zuOptVisitObject {
public:
    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    // Empties `_lists`: sharing starts afresh in every run.
    bool configure(int) override;

    bool getShareLists() const { return _shareLists; }
    void setShareLists(bool on) { _shareLists = on; }
    zuUnsignedShortListList* getLists() const { return _lists; }

protected:
    // zuCompressedListSharing::convert with this pass's lists and sharing.
    zuSmartPointer<Qel::Sg::zuCompressedAnimationSequenceQS>
    convertSource(Qel::Sg::zuTransformSource* source, const char* ownerKind, const char* owner);

    zuSmartPointer<zuUnsignedShortListList> _lists;
    bool _shareLists;
};

class zuConvertAnimationsToCompressedSequencesQS : public zuCompressedSequencesPass {
    ZU_DECLARE_CLASS(zuConvertAnimationsToCompressedSequencesQS)
public:
    zuMetaObject* getVisitedObjectMeta() override;

    ZU_FIELD_HANDLE(ObjectRef, lists);
    ZU_FIELD_HANDLE(Bool, shareLists);

protected:
    // A track whose source is a key-frame sequence gets its compressed form.
    void visitor(zuObject* object) override;
};

class zuConvertTransformsToCompressedSequencesQS : public zuCompressedSequencesPass {
    ZU_DECLARE_CLASS(zuConvertTransformsToCompressedSequencesQS)
public:
    zuMetaObject* getVisitedObjectMeta() override;

    ZU_FIELD_HANDLE(ObjectRef, lists);
    ZU_FIELD_HANDLE(Bool, shareLists);

protected:
    // A transform whose source is a key-frame sequence gets its compressed
    // form.
    void visitor(zuObject* object) override;
};

} // namespace Qel::Opt
