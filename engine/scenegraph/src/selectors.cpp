/*
 * Chooses which children of a group a traversal visits, by flag, elapsed time or distance, and
 * builds the matrix that turns a billboard towards the eye. The time switch keeps a list of end
 * times in step with its children; its traversal function converts the clock to seconds and
 * dispatches the one child that getNode returns. The level-of-detail node stores squared distances
 * and remembers the interval of its last choice, so select has to be given a squared distance as
 * well. Resetting that interval forces a new search.
 */
#include <zusg/zuSelectors.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Qel::Sg {

// ---- zuSpecialDoubleList --------------------------------------------------------

int zuSpecialDoubleList::findIndex(double x) const
{
    // The loop ends on the last element not greater than x, or on element 0 if there is none. For
    // {1, 3, 5}, x = 3 gives 1, x = 4 gives 2 and x = 9 gives 3, the count.
    if (getCount() == 0) return 0;
    const double* v = getData();
    int lo = 0, hi = getCount() - 1;
    while (lo < hi) {
        // Rounds up because the other branch sets lo to mid. Rounded down, lo = 1 and hi = 2 would
        // give mid = 1 for ever.
        int mid = (lo + hi + 1) / 2;
        if (x < v[mid])
            hi = mid - 1;
        else
            lo = mid;
    }
    return v[lo] < x ? lo + 1 : lo;
}

// Gives the first position whose value is not less than x, or the count if all are less. With {1,
// 3, 3, 5} and x = 3 the result is 1, where findIndex gives 2.
int zuSpecialDoubleList::lowerBound(double x) const
{
    const double* v = getData();
    int lo = 0, hi = getCount();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (v[mid] < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// ---- zuTimeSwitch -----------------------------------------------------------------

zuMetaEnum* zuTimeSwitch::getPLAY_MODEMetaEnum() { return zuGetSgMetaEnum(zuSgEnum::TimeSwitchPlayMode); }

// Inserts in time order rather than at the end and returns the new child count, or -1 on failure.
// With times {1, 3}, a child added at 2 goes to index 1 and the result is 3.
int zuTimeSwitch::appendChild(zuNode* child, double seconds)
{
    int index = _timeList ? _timeList->lowerBound(seconds) : 0;
    if (index > getChildCount()) index = getChildCount();
    // The child goes in before the time, so a refused child leaves the time list unchanged.
    if (!addChildAt(index, child)) return -1;
    if (!_timeList)
        _timeList = Qel::Core::zuAdopt(zuSpecialDoubleList::_instantiateFromPool(getMemoryPool()));
    _timeList->insert(index, seconds);
    return getChildCount();
}

zuSmartPointer<zuNode> zuTimeSwitch::removeChild(int index)
{
    zuSmartPointer<zuNode> r = zuGroup::removeChild(index);
    // The time goes only if a child was really taken out, otherwise the later times would belong
    // to the wrong children.
    if (r && _timeList && index < _timeList->getCount()) _timeList->remove(index);
    return r;
}

int zuTimeSwitch::removeChildren(const std::vector<bool>& marked)
{
    int removed = 0;
    // Runs from the end so that a removal does not shift the children still to be checked. Marks
    // beyond the child count are ignored.
    for (int i = std::min(getChildCount(), int(marked.size())) - 1; i >= 0; --i)
        if (marked[size_t(i)]) {
            removeChild(i);
            ++removed;
        }
    return removed;
}

double zuTimeSwitch::getTime(int index) const
{
    return (_timeList && index >= 0 && index < _timeList->getCount()) ? _timeList->get(index) : 0.0;
}

// Each time is the moment its child ends, counted from the start. With times {1, 3}, child 0 shows
// up to and including 1 second and child 1 from there to 3.
zuNode* zuTimeSwitch::getNode(double seconds)
{
    // A negative start time means the clock has not started. The first call sets it, so that call
    // sees an elapsed time of 0.
    if (_startTime < 0) _startTime = seconds;
    // Times and children from a file need not agree: use the common length.
    int count = getChildCount();
    if (!_timeList || _timeList->getCount() < count) count = _timeList ? _timeList->getCount() : 0;
    if (count <= 0) return nullptr;
    double elapsed = seconds - _startTime;
    // Written as a negated test so that NaN also becomes 0.
    if (!(elapsed > 0)) elapsed = 0;
    const double period = _timeList->get(count - 1);
    int index;
    if (!(period > 0) || !std::isfinite(period) || !std::isfinite(elapsed)) {
        // No cycle to divide by: hold the last child.
        index = count - 1;
    } else {
        double local;
        if (_playMode == CLAMP) {
            local = elapsed < period ? elapsed : period;
        } else {
            // With a period of 3, 7 seconds gives k = 2 and local = 1. In BOUNCE mode odd cycles
            // run backwards: 4 seconds gives k = 1 and local = 1, turned into 3 - 1 = 2.
            double ratio = elapsed / period;
            double k = std::floor(ratio);
            local = (ratio - k) * period;
            if (_playMode == BOUNCE && std::fmod(k, 2.0) != 0) local = period - local;
        }
        index = _timeList->lowerBound(local);
    }
    if (index >= count) index = count - 1;
    return getChild(index);
}

// ---- zuLod --------------------------------------------------------------------------

int zuLod::getLastSelectedLod() { return _lastRange ? _lastIndex : -1; }

// Stores the square so that select can compare without a root; getRange takes the root again. A
// distance of 10 is kept as 100.
void zuLod::appendRange(float distance)
{
    if (!_rangeList)
        _rangeList = Qel::Core::zuAdopt(Qel::Core::zuFloatList::_instantiateFromPool(getMemoryPool()));
    _rangeList->append(distance * distance);
}

void zuLod::insertRange(int index, float distance)
{
    if (!_rangeList)
        _rangeList = Qel::Core::zuAdopt(Qel::Core::zuFloatList::_instantiateFromPool(getMemoryPool()));
    _rangeList->insert(index, distance * distance);
}

float zuLod::getRange(int index) const
{
    if (!_rangeList || index < 0 || index >= _rangeList->getCount()) return 0.f;
    return std::sqrt(_rangeList->get(index));
}

zuNode* zuLod::select(float d)
{
    // The remembered interval answers without a search. After reset it runs from 0 to 0, which no
    // distance can fall into.
    if (_lastLower <= d && d < _lastUpper) return _lastRange;
    const int n = _rangeList ? _rangeList->getCount() : 0;
    const float* r = n ? _rangeList->getData() : nullptr;
    int e;
    if (d < _lastLower) {
        e = _lastIndex < n ? _lastIndex : n - 1;
        while (e >= 0 && r[e] > d) --e;
    } else {
        int j = _lastIndex + 2;
        if (j < 0) j = 0;
        if (j > n) j = n;
        while (j < n && !(d < r[j])) ++j;
        e = j - 1;
    }
    _lastIndex = e;
    if (e >= 0) {
        _lastLower = r[e];
        _lastRange = e < getChildCount() ? getChild(e) : nullptr;
    } else {
        _lastLower = 0;
        _lastRange = nullptr;
    }
    // The last range has no upper end, so its child stays chosen however far away the eye is.
    _lastUpper = e + 1 < n ? r[e + 1] : FLT_MAX;
    if (_hysteresisList) {
        const int m = _hysteresisList->getCount();
        const float* h = _hysteresisList->getData();
        if (e >= 0 && e < m) {
            // Hysteresis is given in plain distance, so the borders are unsquared, widened and
            // squared again. With ranges 10 and 20 and hysteresis 2, child 0 is held until 22, and
            // child 1, once chosen, until the distance drops below 18.
            float lo = std::sqrt(_lastLower) - h[e];
            _lastLower = lo * lo;
        }
        if (e + 1 < m && e + 1 < n) {
            float up = std::sqrt(_lastUpper) + h[e + 1];
            _lastUpper = up * up;
        }
    }
    return _lastRange;
}

void zuLod::reset()
{
    _lastRange = nullptr;
    _lastIndex = -1;
    _lastLower = 0;
    _lastUpper = 0;
}

void zuLod::postFileRead()
{
    zuGroup::postFileRead();
    reset();
}

void zuLod::transform(const zuMatrix44f& m)
{
    zuGroup::transform(m);
    // The centre moves with the geometry, while the ranges are not rescaled here.
    _center = m.transformPoint(_center);
}

// ---- zuBillboard ---------------------------------------------------------------------

zuMetaEnum* zuBillboard::getModeMetaEnum() { return zuGetSgMetaEnum(zuSgEnum::BillboardMode); }

void zuBillboard::computeTransform(zuMatrix44f& out, const zuMatrix44f& model, const zuMatrix44f& eye) const
{
    zuComputeBillboardMatrix(out, model, eye, _mode, _axis, _origin);
}

// The rows of the result are the X, Y and Z axes and then the pivot, which is the origin carried
// into the space of the model matrix. Z points towards the eye as far as the fixed up vector
// allows.
void zuComputeBillboardMatrix(zuMatrix44f& out, const zuMatrix44f& model, const zuMatrix44f& eye, int mode,
                              const zuVec3f& axis, const zuVec3f& origin)
{
    using M = zuBillboard::Mode;
    const zuVec3f worldUp(0, 1, 0);
    const zuVec3f pivot = model.getTranslation() + model.transformVector(origin);
    const zuVec3f look = eye.getTranslation() - pivot;
    zuVec3f up;
    switch (mode) {
    case M::ABOUT_AXIS: up = model.transformVector(axis); break;
    // This double cross product is the part of world up at right angles to the line of sight,
    // scaled by the squared length of look.
    case M::ABOUT_POINT_WORLD_UP: up = look.cross(worldUp.cross(look)); break;
    case M::ABOUT_POINT_EYE_UP: {
        zuVec3f v = eye.transformVector(worldUp);
        zuVec3f r = v.cross(look).normalized();
        up = look.cross(r).normalized();
        break;
    }
    default: up = worldUp; break;
    }
    zuVec3f Y = up.normalized();
    zuVec3f F = look.normalized();
    zuVec3f X, Z;
    // With up and line of sight parallel their cross product vanishes, so a fixed helper axis
    // takes its place: z if up lies along x, otherwise x.
    if (std::fabs(std::fabs(Y.dot(F)) - 1.f) < 1e-6f) {
        if (std::fabs(std::fabs(Y.x) - 1.f) < 1e-6f) {
            X = Y.cross(zuVec3f(0, 0, 1)).normalized();
            Z = X.cross(Y).normalized();
        } else {
            Z = zuVec3f(1, 0, 0).cross(Y).normalized();
            X = Y.cross(Z).normalized();
        }
    } else {
        X = Y.cross(F).normalized();
        Z = X.cross(up).normalized();
    }
    out = zuMatrix44f(X.x, X.y, X.z, 0, Y.x, Y.y, Y.z, 0, Z.x, Z.y, Z.z, 0, pivot.x, pivot.y, pivot.z, 1);
}

// ---- traversal functions ----------------------------------------------------------

ZU_TRAVERSAL_RETURN zuCommonTraverseSwitch(zuTraversal* traversal, zuObject* object)
{
    zuSwitch* sw = static_cast<zuSwitch*>(object);
    for (int i = 0; i < sw->getChildCount(); ++i) {
        zuNode* child = sw->getChild(i);
        if (!child || !sw->isChildActive(unsigned(i))) continue;
        ZU_TRAVERSAL_RETURN r = traversal->dispatch(child);
        // A prune result from a child skips the remaining siblings but lets the outer walk go on,
        // while a stop is passed upwards.
        if (r == ZU_TRAVERSAL_PRUNE) break;
        if (r == ZU_TRAVERSAL_STOP) return ZU_TRAVERSAL_STOP;
    }
    return ZU_TRAVERSAL_CONTINUE;
}

ZU_TRAVERSAL_RETURN zuCommonTraverseTimeSwitch(zuTraversal* traversal, zuObject* object)
{
    const int64_t t = traversal->getTimeAsLong();
    // Whole seconds and the rest apart, so large times keep their nanoseconds.
    const double seconds = double(t % 1000000000) * 1e-9 + double(t / 1000000000);
    zuSmartPointer<zuNode> child(static_cast<zuTimeSwitch*>(object)->getNode(seconds));
    return child ? traversal->dispatch(child) : ZU_TRAVERSAL_CONTINUE;
}

ZU_CLASS(zuSpecialDoubleList, Qel::Core::zuDataList, ZU_CONCRETE)
ZU_CLASS(
    zuTimeSwitch, zuGroup, ZU_CONCRETE, ZU_FIELD(timeList).created(), ZU_FIELD(startTime).setDefault(-1.0),
    ZU_FIELD(playMode).setDefault(int(zuTimeSwitch::REPEAT)).setEnum(&zuTimeSwitch::getPLAY_MODEMetaEnum))
ZU_CLASS(zuLod, zuGroup, ZU_CONCRETE, ZU_FIELD(rangeList).created(), ZU_FIELD(lastRange).runTime(),
         ZU_FIELD(lastIndex).setDefault(-1).runTime(), ZU_FIELD(lastLower).runTime(),
         ZU_FIELD(lastUpper).runTime(), ZU_FIELD(center), ZU_FIELD(hysteresisList))
ZU_CLASS(zuBillboard, zuGroup, ZU_CONCRETE, ZU_FIELD(mode),
         ZU_FIELD(axis).setDefaultElements({0.f, 0.f, 1.f}), ZU_FIELD(origin), ZU_FIELD(mvm).runTime())

} // namespace Qel::Sg
