// An animation made from the transforms a compile traversal gathered.
#include <zusg/zuAnimation.h>
#include <zusg/zuAnimationSequence.h>
#include <zusg/zuCompileTraversal.h>

#include "noderecords.h"

#include <cmath>

namespace Qel::Sg {

using Qel::Core::zuAdopt;

namespace {

constexpr float kTranslationTolerance = 0.01f; // of the first key's length
constexpr float kScaleTolerance = 0.01f;       // around 1

// What the extraction reads from a source's copy.
struct SourceTimes {
    int64_t offset = 0;
    int64_t firstKey = 0;
    int64_t duration = 0;
};

// True when every translation key lies within 1 % of the first key's
// length (1 when that length is 0) of the first key, component by component.
template <class Sequence> bool translationStaysPut(const Sequence* s)
{
    const zuVec3f* first = s->getTranslation(0);
    // Without a first key there is nothing to compare with, and the translation counts as still.
    if (!first) return true;
    const zuVec3f k0 = *first;
    float scale = std::sqrt(k0.x * k0.x + k0.y * k0.y + k0.z * k0.z);
    // A first key at the origin would otherwise cause a division by zero; with 1 the tolerance
    // becomes an absolute 0.01.
    if (scale == 0.f) scale = 1.f;
    for (int i = 1, n = s->getTranslationCount(); i < n; ++i) {
        const zuVec3f* k = s->getTranslation(i);
        if (!k) continue;
        // Each component's drift is measured against the length of the whole first key. For a
        // first key of (0, 100, 0), a later y of 100.5 gives 0.005 and passes, while 101.5 gives
        // 0.015 and makes the track count as moving.
        if (std::fabs(k->x - k0.x) / scale > kTranslationTolerance ||
            std::fabs(k->y - k0.y) / scale > kTranslationTolerance ||
            std::fabs(k->z - k0.z) / scale > kTranslationTolerance)
            return false;
    }
    return true;
}

template <class Sequence> bool scaleIsUnit(const Sequence* s)
{
    for (int i = 0, n = s->getScaleCount(); i < n; ++i) {
        const zuVec3f* k = s->getScale(i);
        // The tolerance is absolute here: 0.995 counts as unit scale and 1.02 does not. Null keys
        // are skipped, and a channel without keys counts as unit.
        if (k && (std::fabs(k->x - 1.f) > kScaleTolerance || std::fabs(k->y - 1.f) > kScaleTolerance ||
                  std::fabs(k->z - 1.f) > kScaleTolerance))
            return false;
    }
    return true;
}

// Prunes the copy's channels; answers whether the track uses its
// animated translation.
template <class Sequence> bool pruneChannels(Sequence* s)
{
    bool usesTranslation = false;
    if (s->getComponentChannels() & Sequence::TRANSLATION) {
        // A single key cannot animate anything, so it is treated like a still channel and removed.
        // The answer is true only when the translation channel is kept.
        if (s->getTranslationCount() > 1 && !translationStaysPut(s))
            usesTranslation = true;
        else
            s->removeTranslationChannel();
    }
    if ((s->getComponentChannels() & Sequence::SCALE) && scaleIsUnit(s)) s->removeScaleChannel();
    return usesTranslation;
}

template <class Sequence> SourceTimes timesOf(Sequence* s)
{
    // The first key's time is read from index 0, and all three values are widened to 64 bits for
    // the animation's own fields.
    return {s->getKeyframeTimeOffset(), s->getTimeAsLong(0), int64_t(s->getDuration())};
}

} // namespace

bool zuAnimation::extractFromCompileTraversal(zuCompileTraversal* t, const char* name)
{
    if (!t) return false;
    // A null name leaves the animation's present name in place.
    if (name) setName(name);
    const std::vector<zuNodeRecord> kept = zuNodeRecordsOf(t->getXformInfoList());
    Qel::Attrs::zuModelViewMatrixAttrList* mvms = t->getMvmList();
    const int m = int(kept.size());
    // Tracks and mask are cleared first, so extracting again into the same animation replaces its
    // contents instead of adding to them.
    _trackList->removeAll();
    _useAnimationTransBoolArray = nullptr;
    bool timed = false;
    for (int i = 0; i < m; ++i) {
        // The kept records are a selection: i numbers the tracks, while at is the position in the
        // traversal's lists. The transform and matrix lists are both read with at, so the two
        // numbers must not be swapped.
        const int at = kept[size_t(i)].record;
        zuCompiledTransform* record = t->getXformInfoList()->get(at);
        zuSmartPointer<zuAnimationTrack> track =
            zuAdopt(zuAnimationTrack::_instantiateFromPool(getMemoryPool()));
        track->setName(record->getName());
        bool usesTranslation = false;
        SourceTimes times;
        if (!record->getSource()) {
            // A transform without a source gets a constant rotation taken from its model-view
            // matrix; the identity quaternion stands when there is no matrix at that position.
            zuQuaternionf q(0, 0, 0, 1);
            if (zuModelViewMatrixAttr* mvm = mvms->get(at)) mvm->getMatrix().getRotation(q);
            track->setConstantQuaternion(zuVec4f(q.x, q.y, q.z, q.w));
        } else {
            // The source is copied deeply because pruning removes channels from it, and the scene
            // graph's own source must keep them.
            zuSmartPointer<zuTransformSource> copy = zuTransformSource::dynamicCast(
                record->getSource()->createCopyRef(Qel::Core::kCopyDeep).get());
            track->setSource(copy);
            // Only these two sequence types are pruned and timed. Another kind of source keeps
            // zero times and does not count as using its translation.
            if (auto* seq = zuTransformSequence1_5::dynamicCast(copy.get())) {
                usesTranslation = pruneChannels(seq);
                times = timesOf(seq);
            } else if (auto* seq = zuAnimationSequence::dynamicCast(copy.get())) {
                usesTranslation = pruneChannels(seq);
                times = timesOf(seq);
            }
            // The first record with a source sets the times of the whole animation, and later
            // sources leave them alone.
            if (!timed) {
                timed = true;
                _keyFrameTimeOffset = times.offset;
                _startTime = times.firstKey;
                _duration = times.duration;
            }
        }
        if (usesTranslation) {
            // The mask is made only when the first track needs it, so a null mask means that no
            // track uses its animated translation.
            if (!_useAnimationTransBoolArray) {
                _useAnimationTransBoolArray = zuAdopt(zuBitMask::_instantiate());
                // One bit per kept record: each pass appends exactly one track, so bit i belongs
                // to track i.
                _useAnimationTransBoolArray->setBitCount(unsigned(m));
            }
            _useAnimationTransBoolArray->setBit(unsigned(i));
        }
        _trackList->append(track);
    }
    // Binding comes last, when the track list is complete.
    rebind();
    return true;
}

} // namespace Qel::Sg
