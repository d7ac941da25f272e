/*
 * Thins out repeated keys of a key-frame sequence without disturbing other holders of its lists.
 * The removal detaches the lists just before its first edit, so a sequence with nothing to remove
 * goes on sharing them.
 */
#include "sequencelists.h"

namespace Qel::Opt {

using Qel::Core::zuSmartPointer;
using Qel::Sg::zuTransformSequence1_5;

namespace {

// A copy of `list` when something besides its holder keeps it, else null.
template <class L> zuSmartPointer<L> ownCopy(L* list)
{
    // A count of one means the sequence is the sole holder, so its list can be edited in place.
    if (!list || list->getRefCount() <= 1) return nullptr;
    zuSmartPointer<Qel::Core::zuObject> copy = list->createCopyRef(Qel::Core::kCopyShallow);
    return zuSmartPointer<L>(static_cast<L*>(copy.get()));
}

} // namespace

void detachSharedLists(zuTransformSequence1_5* s)
{
    if (!s) return;
    if (auto copy = ownCopy(s->getTimeList())) s->setTimeList(copy);
    if (auto copy = ownCopy(s->getTranslationList())) s->setTranslationList(copy);
    if (auto copy = ownCopy(s->getQuaternionList())) s->setQuaternionList(copy);
    if (auto copy = ownCopy(s->getScaleList())) s->setScaleList(copy);
    if (auto copy = ownCopy(s->getInterpolationDataTranslation()))
        zuTransformSequence1_5::k_interpolationDataTranslation->setObject(s, copy);
    if (auto copy = ownCopy(s->getInterpolationDataRotation()))
        zuTransformSequence1_5::k_interpolationDataRotation->setObject(s, copy);
    if (auto copy = ownCopy(s->getInterpolationDataScale()))
        zuTransformSequence1_5::k_interpolationDataScale->setObject(s, copy);
}

int removeRepeatedKeyFrames(zuTransformSequence1_5* s, float translationTolerance, double rotationTolerance,
                            float eulerTolerance, float scaleTolerance)
{
    int removed = 0;
    auto equal = [&](int a, int b) {
        return s->compareKeyFrames(a, b, translationTolerance, rotationTolerance, eulerTolerance,
                                   scaleTolerance);
    };
    // The count is read again each round because removals shrink it; below three key frames the
    // loop never runs.
    for (int i = 0; i < s->getKeyFrameCount() - 2;) {
        if (equal(i, i + 1) && equal(i, i + 2)) {
            if (removed == 0) detachSharedLists(s);
            // `i` stays put, so the next round tests the frames that moved up: five equal frames
            // lose index 1 three times, leaving the first and last.
            s->removeKeyFrame(i + 1);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

} // namespace Qel::Opt
