/*
 * Holds the imported data of morph targets, which are sparse lists of indices and deltas plus a
 * weight curve, and turns a list of targets into a morph sequence for the scene graph. The lists
 * of a target work in pairs: entry i of the indices belongs to entry i of the deltas, and the
 * helpers keep both at one length. Sizing has to come before filling, and sorting before lookup,
 * since lookups use binary search. Weight curves keep their keys ordered by time, which the
 * duration relies on. Times are seconds here and become whole nanoseconds in the sequence.
 */
#include <zuexp/zuImpBuilderUtils.h>
#include <zuexp/zuImpMorphTarget.h>

#include <algorithm>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Sg::zuMorphSequence;

// ---- weight curves ----------------------------------------------------------------------

bool zuImpBezierKeyCurve::addKey(float time, float value, float cp1, float cp2)
{
    auto id = zuAdopt(zuImpFloatId::_instantiateFromPool(nullptr));
    id->setValue(time);
    auto key = zuAdopt(zuImpBezierKey::_instantiateFromPool(nullptr));
    key->set(value, cp1, cp2);
    // The pool adds the key only if its identifier list grows. A second key at a time already
    // present is therefore turned away: the first one stays and the result is false.
    const int before = getCount();
    insert(key, id);
    return getCount() > before;
}

float zuImpBezierKeyCurve::getTime(int i) const
{
    const zuImpFloatId* id = zuImpFloatId::dynamicCast(getIdentifier(i));
    return id ? id->getValue() : 0.f;
}

// ---- targets ----------------------------------------------------------------------------

namespace {

// Both lists of a pair cut to the shorter one, so that every index has its
// delta.
void matchCounts(zuIntList* indices, zuVec3fList* deltas)
{
    if (!indices || !deltas) return;
    const int n = std::min(indices->getCount(), deltas->getCount());
    indices->truncate(n);
    deltas->truncate(n);
}

// Brings the pair into ascending index order. Both lists are cut to one length first, because the
// order taken from the indices is then applied to the deltas and has to fit them.
void sortPair(zuIntList* indices, zuVec3fList* deltas)
{
    matchCounts(indices, deltas);
    if (!indices || indices->getCount() < 2) return;
    const int* data = indices->getData();
    // A list already in order, repeated entries included, is left as it is and needs no
    // permutation.
    if (std::is_sorted(data, data + indices->getCount())) return;
    zuSmartPointer<zuIntList> order = sortIntListIndex(indices, nullptr);
    if (order) permuteVec3fList(deltas, order);
}

// The delta beside the first entry equal to `key` of a sorted index list.
bool findDelta(const zuIntList* indices, const zuVec3fList* deltas, int key, zuVec3f& delta)
{
    if (!indices || !deltas) return false;
    const int n = std::min(indices->getCount(), deltas->getCount());
    const int* data = indices->getData();
    // The search needs ascending indices. With 2, 5, 5, 9 the key 5 stops at place 1 and yields
    // that delta; the key 6 stops at the 9 and fails, leaving delta untouched.
    const int* at = std::lower_bound(data, data + n, key);
    if (at == data + n || *at != key) return false;
    delta = deltas->get(int(at - data));
    return true;
}

// Resizes both lists together. A negative count changes nothing, a failed resize of the indices
// stops before the deltas, and a failed resize of the deltas empties the indices so that none is
// left without its delta.
void sizePair(zuIntList* indices, zuVec3fList* deltas, int n)
{
    if (n < 0) return;
    if (indices && !indices->setCount(n)) return;
    if (deltas && !deltas->setCount(n)) indices->truncate(0);
}

} // namespace

void zuImpMorphTarget::setDeltaCount(int n) { sizePair(_vertexIndices, _vertexDeltas, n); }

// Writes only into room that setDeltaCount has made: an i outside the list is ignored and does not
// grow it. The other three entry setters follow the same rule.
void zuImpMorphTarget::setVertexDelta(int i, const zuVec3f& delta)
{
    if (_vertexDeltas && i >= 0 && i < _vertexDeltas->getCount()) _vertexDeltas->set(i, delta);
}

void zuImpMorphTarget::setVertexIndex(int i, int position)
{
    if (_vertexIndices && i >= 0 && i < _vertexIndices->getCount()) _vertexIndices->set(i, position);
}

void zuImpMorphTarget::setNormalDeltaCount(int n) { sizePair(_normalIndices, _normalDeltas, n); }

void zuImpMorphTarget::setNormalDelta(int i, const zuVec3f& delta)
{
    if (_normalDeltas && i >= 0 && i < _normalDeltas->getCount()) _normalDeltas->set(i, delta);
}

void zuImpMorphTarget::setNormalIndex(int i, int normal)
{
    if (_normalIndices && i >= 0 && i < _normalIndices->getCount()) _normalIndices->set(i, normal);
}

void zuImpMorphTarget::setWeightKey(float time, float value, float cp1, float cp2)
{
    // The curve is made on the first key if the target has none yet.
    if (!_weightCurves) _weightCurves = zuAdopt(zuImpBezierKeyCurve::_instantiateFromPool(nullptr));
    _weightCurves->addKey(time, value, cp1, cp2);
}

// Has to run after the last index is set and before findVertexDelta or findNormalDelta, whose
// binary search can miss entries of an unsorted list.
void zuImpMorphTarget::sortDisplacementMaps()
{
    sortPair(_vertexIndices, _vertexDeltas);
    sortPair(_normalIndices, _normalDeltas);
}

// Filters the pair in place and returns how many entries lay outside 0 to count - 1. With count 5
// and indices 0, 7, 3 the list ends as 0, 3 and the result is 1. The survivors keep their relative
// order, so a sorted list stays sorted.
int zuImpMorphTarget::dropPositionsOutside(int count)
{
    matchCounts(_vertexIndices, _vertexDeltas);
    if (!_vertexIndices) return 0;
    int kept = 0;
    const int n = _vertexIndices->getCount();
    for (int i = 0; i < n; ++i) {
        const int index = _vertexIndices->get(i);
        if (index < 0 || index >= count) continue;
        // kept never runs ahead of i, so this overwrites only entries that have already been read.
        _vertexIndices->set(kept, index);
        _vertexDeltas->set(kept, _vertexDeltas->get(i));
        ++kept;
    }
    _vertexIndices->truncate(kept);
    _vertexDeltas->truncate(kept);
    return n - kept;
}

bool zuImpMorphTarget::findVertexDelta(int position, zuVec3f& delta) const
{
    return findDelta(_vertexIndices, _vertexDeltas, position, delta);
}

bool zuImpMorphTarget::findNormalDelta(int normal, zuVec3f& delta) const
{
    return findDelta(_normalIndices, _normalDeltas, normal, delta);
}

// ---- whole target lists -----------------------------------------------------------------

int64_t zuImpSecondsToNanoseconds(double seconds) { return int64_t(seconds * 1e9); }

// Finds the latest key time over the targets. Curves are ordered by time, so the last key of a
// curve is enough. The search starts at 0, which is also the result for a null list, for targets
// without keys and for negative times.
int64_t zuImpMorphDuration(const zuImpMorphTargetList* targets)
{
    double last = 0.0;
    for (int t = 0; targets && t < targets->getCount(); ++t) {
        const zuImpMorphTarget* target = targets->get(t);
        const zuImpBezierKeyCurve* curve = target ? target->getWeightCurve() : nullptr;
        if (curve && curve->getCount() > 0)
            last = std::max(last, double(curve->getTime(curve->getCount() - 1)));
    }
    return zuImpSecondsToNanoseconds(last);
}

void zuImpSortDisplacementMaps(zuImpMorphTargetList* targets)
{
    for (int t = 0; targets && t < targets->getCount(); ++t)
        if (zuImpMorphTarget* target = targets->get(t)) target->sortDisplacementMaps();
}

void zuImpDropMorphPositionsOutside(zuImpMorphTargetList* targets, int positions, const char* geometry)
{
    for (int t = 0; targets && t < targets->getCount(); ++t) {
        zuImpMorphTarget* target = targets->get(t);
        const int dropped = target ? target->dropPositionsOutside(positions) : 0;
        if (dropped > 0)
            zuReportWarning(
                "Morph target %d of geometry %s has %d position indices outside 0 to %d; they are "
                "dropped.",
                t, geometry ? geometry : "", dropped, positions - 1);
    }
}

// Gives an empty pointer unless some target has more than one key. One such target is enough to
// bring the whole list into the sequence.
zuSmartPointer<zuMorphSequence> zuImpBuildMorphSequence(const zuImpMorphTargetList* targets, bool bezier)
{
    const int count = targets ? targets->getCount() : 0;
    bool animated = false;
    for (int t = 0; t < count && !animated; ++t)
        animated = targets->get(t) && targets->get(t)->getKeyCount() > 1;
    if (!animated) return {};
    auto sequence = zuAdopt(zuMorphSequence::_instantiateFromPool(nullptr));
    // Null and unkeyed targets take a slot too, so that coefficient t stays target t; they get a
    // key count of 0 below.
    sequence->setCoefficientCount(count);
    sequence->setPlayMode(zuMorphSequence::LOOP);
    sequence->setKeyFrameTimeOffset(int64_t(0));
    sequence->setUniformTimeState(false);
    sequence->setInterpolationMethod(bezier ? zuMorphSequence::BEZIER : zuMorphSequence::LINEAR);
    sequence->setDuration(zuImpMorphDuration(targets));
    for (int t = 0; t < count; ++t) {
        const zuImpMorphTarget* target = targets->get(t);
        const zuImpBezierKeyCurve* curve = target ? target->getWeightCurve() : nullptr;
        const int keys = curve ? curve->getCount() : 0;
        sequence->setKeyFrameCount(t, keys);
        for (int k = 0; k < keys; ++k) {
            const zuImpBezierKey* key = curve->get(k);
            // A key at 1.5 seconds is stored as 1500000000; a fraction of a nanosecond is cut off.
            sequence->setTimeAsLong(t, k, zuImpSecondsToNanoseconds(curve->getTime(k)));
            sequence->setKeyCoefficient(t, k, key ? key->getValue() : 0.f);
            if (bezier && key) sequence->setInterpolationData(t, k, key->getCp1(), key->getCp2());
        }
    }
    return sequence;
}

ZU_CLASS(zuImpBezierKey, zuObject, ZU_CONCRETE, ZU_FIELD(value), ZU_FIELD(cp1), ZU_FIELD(cp2))
ZU_CLASS(zuImpBezierKeyCurve, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(zuImpMorphTarget, zuObject, ZU_CONCRETE, ZU_FIELD(staticWeight), ZU_FIELD(vertexIndices).created(),
         ZU_FIELD(vertexDeltas).created(), ZU_FIELD(normalIndices).created(),
         ZU_FIELD(normalDeltas).created(), ZU_FIELD(weightCurves).created())
ZU_CLASS(zuImpMorphTargetList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Exp
