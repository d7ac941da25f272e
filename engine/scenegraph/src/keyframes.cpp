// Key-frame evaluation of zuTransformSequence1_5: local time, play modes,
// the segment search from a hint, ratios in steps of 2^18 ns and the
// interpolation of each channel; getCycleTime.
#include <zusg/zuAnimationSequence.h>

#include "playmode.h"
#include "slerpestimate.h"

#include <algorithm>
#include <cmath>

namespace Qel::Sg {

using PlayMode::saturatingAdd;
using PlayMode::saturatingMul;
using PlayMode::saturatingSub;
using Qel::Math::bezierInterpolate;
using Qel::Math::kDegToRad;

// ---- getCycleTime ------------------------------------------------------------------------

namespace {
// The last division made on a thread, kept so that a repeated question skips it. The zeroed start
// is already a valid entry: time 0 with duration 0 gives cycle 0 and remainder 0.
struct CycleCache {
    uint64_t time = 0, duration = 0, remainder = 0;
    unsigned int cycle = 0;
};
thread_local CycleCache tCycleCache;
} // namespace

// Splits a time into whole cycles and the rest: time 10 with duration 4 gives cycle 2 and
// remainder 2. The cache is per thread, so it needs no lock. remainder may be null.
unsigned int getCycleTime(uint64_t time, uint64_t duration, uint64_t* remainder)
{
    CycleCache& c = tCycleCache;
    if (time != c.time || duration != c.duration) {
        c.time = time;
        c.duration = duration;
        if (duration == 0) {
            // No cycle to divide by: everything is the first cycle.
            c.cycle = 0;
            c.remainder = time;
        } else {
            const uint64_t q = time / duration;
            c.remainder = time - q * duration;
            c.cycle = unsigned(q);
        }
    }
    if (remainder) *remainder = c.remainder;
    return c.cycle;
}

namespace {

// A channel value between keys a and b by the channel's method: NONE key a,
// LINEAR linear, BEZIER through the control points 2a and 2a+1 (linear when
// they are missing). Keys outside the list read as zero.
template <class ValueAt>
zuVec3f channelBetween(ValueAt valueAt, const zuVec3fList* controls, int method, int a, int b, float r)
{
    const zuVec3f va = valueAt(a);
    if (a == b || method == zuTransformSequence::NONE) return va;
    const zuVec3f vb = valueAt(b);
    // Segment a owns two controls, so a = 3 needs a list of at least eight. A loop's blend from
    // the last key back to key 0 needs such a pair too.
    if (method != zuTransformSequence::LINEAR && controls && a >= 0 && 2 * a + 1 < controls->getCount())
        return bezierInterpolate(r, va, (*controls)[2 * a], (*controls)[2 * a + 1], vb);
    zuVec3f v;
    v.lerp(r, va, vb);
    return v;
}

template <class List> auto entryOf(const List* l, int i) -> decltype(l->getData())
{
    return (l && i >= 0 && i < l->getCount()) ? l->getData() + i : nullptr;
}

} // namespace

// ---- channels between two keys ---------------------------------------------------------------

void zuTransformSequence1_5::constructInterpolatedTranslation(zuVec3f& v, int a, int b, float r) const
{
    if (linearTranslation(v, a, b, r)) return;
    auto at = [this](int k) {
        const zuVec3f* p = entryOf(_xlateList.get(), k);
        return p ? *p : zuVec3f();
    };
    v = channelBetween(at, _interpolationDataTranslation, _interpolationMethod[0], a, b, r);
}

// Settles the rotation whenever no slerp is needed and returns true. False means that both keys
// exist, the method is SLERP and q has not been written; the caller must then blend qa and qb.
bool zuTransformSequence1_5::quaternionWithoutSlerp(zuQuaternionf& q, int a, int b, const zuQuaternionf*& qa,
                                                    const zuQuaternionf*& qb, float r) const
{
    qa = entryOf(_quatList.get(), a);
    qb = entryOf(_quatList.get(), b);
    if (!qa) {
        q.makeIdentity();
        return true;
    }
    if (a == b || !qb || _interpolationMethod[1] == NONE) {
        q = *qa;
        return true;
    }
    if (_interpolationMethod[1] == SLERP) return false;
    q.lerp(r, *qa, *qb);
    return true;
}

void zuTransformSequence1_5::constructInterpolatedQuaternion(zuQuaternionf& q, int a, int b, float r) const
{
    const zuQuaternionf *qa, *qb;
    if (!quaternionWithoutSlerp(q, a, b, qa, qb, r)) q = zuSlerpMemoBlend(_rotationMemo, r, *qa, *qb);
}

void zuTransformSequence1_5::rotationAt(zuQuaternionf& q, int a, int b, float r) const
{
    if (_drivenChannels & QUATERNION_ROTATION) {
        constructInterpolatedQuaternion(q, a, b, r);
    } else if (_drivenChannels & EULER_ROTATION) {
        // The rotation the matrix evaluator builds from the angles.
        zuMatrix44f m;
        constructInterpolatedMatrix(m, a, b, r);
        m.removeTranslation();
        // The matrix was built with the scale in it, so the scale is taken out before the rotation
        // is read: a factor of 2 is undone by 0.5. A zero component is replaced by 1 to avoid
        // dividing by zero.
        if (_drivenChannels & SCALE) {
            zuVec3f s = m.getScale();
            for (int k = 0; k < 3; ++k) s[k] = s[k] != 0 ? 1 / s[k] : 1;
            m.preScale(s);
        }
        q.setMatrix(m);
    } else {
        q.makeIdentity();
    }
}

// Gives the translation channel alone. The offset that constructInterpolatedMatrix adds for the
// centre of rotation is not part of it.
void zuTransformSequence1_5::translationAt(zuVec3f& v, int a, int b, float r) const
{
    if (!(_drivenChannels & TRANSLATION))
        v = zuVec3f();
    else if (!linearTranslation(v, a, b, r))
        constructInterpolatedTranslation(v, a, b, r);
}

// Builds rotation, the offset for its centre, translation and scale in that order. The offset is
// set, not added, so it would wipe out an earlier translation, and it must see the rotation
// without scale.
void zuTransformSequence1_5::constructInterpolatedMatrix(zuMatrix44f& m, int a, int b, float r) const
{
    m.makeIdentity();
    bool rotated = false;
    if (_drivenChannels & QUATERNION_ROTATION) {
        zuQuaternionf q;
        constructInterpolatedQuaternion(q, a, b, r);
        q.getMatrix(m);
        rotated = true;
    } else if (_drivenChannels & EULER_ROTATION) {
        auto at = [this](int k) {
            const zuVec3f* e = getEulerRotation(k);
            return e ? *e : zuVec3f();
        };
        zuVec3f e = channelBetween(at, _interpolationDataRotation, _interpolationMethod[1], a, b, r);
        m.setRotationRadians(e * kDegToRad);
        rotated = true;
    }
    // Keeps the centre of rotation fixed: with centre (1, 0, 0) and a half turn about z, the
    // rotated centre is (-1, 0, 0), the offset (2, 0, 0), and their sum the centre again.
    if (rotated) m.setTranslation(_centerOfRotation - m.transformVector(_centerOfRotation));
    if (_drivenChannels & TRANSLATION) {
        zuVec3f t;
        constructInterpolatedTranslation(t, a, b, r);
        m.setTranslation(m.getTranslation() + t);
    }
    if (_drivenChannels & SCALE) {
        // A key without a scale reads as 1, not zero as in the translation, because zero would
        // flatten the matrix.
        auto at = [this](int k) {
            const zuVec3f* s = getScale(k);
            return s ? *s : zuVec3f(1, 1, 1);
        };
        m.preScale(channelBetween(at, _interpolationDataScale, _interpolationMethod[2], a, b, r));
    }
}

// ---- the segment search ------------------------------------------------------------------------

void zuTransformSequence1_5::findKeyframe(int64_t t, int& a, int& b, float& r, int& hint) const
{
    const int64_t* time = _timeListLong->getData();
    const int n = _timeListLong->getCount();
    int h = hint < 1 ? 1 : (hint > n - 1 ? n - 1 : hint);
    // The walk from the hint, one key a step; after kWalkSteps keys (a jump
    // or a wrap) the rest of the way is found by halving, which ends on the
    // key the walk would reach.
    constexpr int kWalkSteps = 4;
    int steps = 0;
    if (t <= time[h]) {
        // Down to the lowest h with time[h - 1] <= t (at least 1).
        while (h > 1 && time[h - 1] > t) {
            if (++steps > kWalkSteps) {
                // time[h - 1] is known to exceed t, so the search leaves it out: if no earlier key
                // exceeds t, the result is h - 1 itself. The lower limit of 1 covers t before the
                // first key.
                h = std::max(1, int(std::upper_bound(time, time + h - 1, t) - time));
                break;
            }
            --h;
        }
    } else {
        // Up to the first h above the hint with time[h] >= t (at most n - 1).
        ++h;
        while (h < n - 1 && time[h] < t) {
            if (++steps > kWalkSteps) {
                h = int(std::lower_bound(time + h + 1, time + n - 1, t) - time);
                break;
            }
            ++h;
        }
    }
    a = h - 1;
    b = h;
    hint = h;
    r = zuKeyRatio(zuTimeStepsAsFloat(t - time[a]), zuTimeStepsAsFloat(time[b] - time[a]));
}

// With uniform timing, entry 0 of the time list is the spacing and key k lies at k times that.
// With spacing 10 steps, t 25 gives a = 2 and r = 0.5.
void zuTransformSequence1_5::findUniformKeyframe(int64_t t, int& a, int& b, float& r) const
{
    const int64_t spacing = getTimeAsLong(0);
    const int keys = _quatList && _quatList->getCount() > 0 ? _quatList->getCount() : getKeyFrameCount();
    const float x = zuTimeStepsAsFloat(t);
    const float s = zuTimeStepsAsFloat(spacing);
    if (s < 0.000001f) {
        // A spacing below one step: the key by integer division, ratio 0.
        a = spacing > 0 ? int(t / spacing < INT32_MAX ? t / spacing : INT32_MAX) : 0;
        r = 0;
    } else {
        a = int(x * (1 / s));
        r = std::fmod(x, s) * (1 / s);
    }
    // Keeps b inside the list. With four keys at spacing 10, t 30 divides to a = 3, which has no
    // key after it, so it becomes the end of segment 2 with r = 1.
    if (a > keys - 2) {
        a = keys - 2;
        r = 1;
    }
    if (a < 0) {
        a = 0;
        r = 0;
    }
    b = a + 1;
}

// ---- evaluation -------------------------------------------------------------------------------

zuTransformSequence1_5::KeyLocation zuTransformSequence1_5::locate(int64_t time, int& hint)
{
    KeyLocation loc{false, 0, 0, 0, 0.f};
    if (insideHintedSegment(time, hint, loc)) return loc;
    const int n = keyCount();
    const bool uniform = _uniformTimeEnabled;
    // A uniform time list holds a spacing, so its length need not be the key count; the quaternion
    // list supplies that where it has entries.
    const int keys = uniform && _quatList && _quatList->getCount() > 0 ? _quatList->getCount() : n;
    if (n == 0 || keys < 2) return loc;
    auto key = [&loc](int k) {
        loc.key = k;
        return loc;
    };
    const int64_t* times = _timeListLong->getData();
    const int64_t tau = saturatingSub(time, _keyframeTimeOffset);
    const int64_t spacing = uniform ? times[0] : 0;
    const int64_t first = uniform ? 0 : times[0];
    const int64_t last = uniform ? saturatingMul(keys - 1, spacing) : times[n - 1];
    const int64_t d = _animationDuration;
    const int64_t end = PlayMode::endOf(first, last, d);
    const int mode = _playMode;
    int64_t local = tau;
    if (tau > end) {
        bool wrapped = false;
        switch (PlayMode::pastTheEnd(tau, first, end, d, mode, local, wrapped)) {
        case PlayMode::Outcome::FirstKey: return key(0);
        case PlayMode::Outcome::LastKey: return key(keys - 1);
        case PlayMode::Outcome::Local: break;
        }
        // A wrap to before the hinted segment searches again from the start.
        if (wrapped && !uniform && hint != 1 && hint >= 1 && hint - 1 < n && local < times[hint - 1])
            hint = 1;
    } else if (tau < first) {
        return key(0);
    }
    loc.segment = true;
    if (local <= last) {
        if (uniform)
            findUniformKeyframe(local, loc.a, loc.b, loc.r);
        else {
            findKeyframe(local, loc.a, loc.b, loc.r, hint);
            loc.searched = true;
            loc.local = local;
        }
        return loc;
    }
    if (mode != LOOP) {
        loc.segment = false;
        return key(keys - 1);
    }
    // The loop's tail: from the last key back towards key 0.
    loc.a = keys - 1;
    loc.b = 0;
    if (uniform) {
        const float s = zuTimeStepsAsFloat(spacing);
        loc.r = s < 0.000001f ? 0.f : zuKeyRatio(std::fmod(zuTimeStepsAsFloat(local), s), s);
    } else {
        // With the last key at 30 steps and the end at 40, local 35 is halfway back to key 0, so r
        // is 0.5.
        loc.r = zuKeyRatio(zuTimeStepsAsFloat(local - last), zuTimeStepsAsFloat(end - last));
    }
    return loc;
}

// The search and interpolation steps are inlined into one body.
[[gnu::flatten]] void zuTransformSequence1_5::evaluate(zuQuaternionf* q, zuVec3f* v, zuMatrix44f* m,
                                                       int64_t time, int& hint)
{
    if (keyCount() == 0) {
        // No key frames: the identity and no translation.
        if (q) q->makeIdentity();
        if (v) *v = zuVec3f();
        if (m) m->makeIdentity();
        return;
    }
    interpolateAt(locate(time, hint), q, v, m);
}

void zuTransformSequence1_5::interpolateAt(const KeyLocation& loc, zuQuaternionf* q, zuVec3f* v,
                                           zuMatrix44f* m) const
{
    // A held key is passed on as a segment from the key to itself with ratio 0, so the channel
    // blends return that key's value unchanged.
    const int a = loc.segment ? loc.a : loc.key;
    const int b = loc.segment ? loc.b : loc.key;
    const float r = loc.segment ? loc.r : 0.f;
    if (m) constructInterpolatedMatrix(*m, a, b, r);
    if (v) translationAt(*v, a, b, r);
    if (q) rotationAt(*q, a, b, r);
}

// Like interpolateAt, but a slerp whose result is not in the memo is written to task and true is
// returned. q is then not set until the caller has blended the task; v is complete either way.
bool zuTransformSequence1_5::interpolateOrDefer(const KeyLocation& loc, zuQuaternionf& q, zuSlerpTask& task,
                                                zuVec3f* v) const
{
    const int a = loc.segment ? loc.a : loc.key;
    const int b = loc.segment ? loc.b : loc.key;
    const float r = loc.segment ? loc.r : 0.f;
    if (v) translationAt(*v, a, b, r);
    if (!(_drivenChannels & QUATERNION_ROTATION)) {
        rotationAt(q, a, b, r);
        return false;
    }
    const zuQuaternionf *qa, *qb;
    if (quaternionWithoutSlerp(q, a, b, qa, qb, r)) return false;
    if (_rotationMemo.holds(r, *qa, *qb)) {
        q = _rotationMemo.result;
        return false;
    }
    task.from = *qa;
    task.to = *qb;
    task.t = r;
    return true;
}

// Returns true when the rotation is left in task. A time strictly between two keys, or one that
// needs no search, is answered from the caller's hint. A time right on a key goes through the
// shared _lastTime, so it picks the same neighbouring segment as a call without a hint.
bool zuTransformSequence1_5::evaluateFromOwnHint(zuQuaternionf& q, zuSlerpTask& task, zuVec3f* v,
                                                 int64_t time, int& hint)
{
    // The common case in a small body; the rest in one inlined body of its
    // own.
    bool deferred = false;
    if (evaluateInsideHint(q, task, v, time, hint, deferred)) return deferred;
    auto searched = [&]() __attribute__((noinline, flatten))
    {
        if (keyCount() > 0) {
            // Works on a copy, so an unsuitable result leaves the caller's hint untouched.
            int start = hint;
            const KeyLocation loc = locate(time, start);
            const int64_t* times = _timeListLong->getData();
            const bool strictlyInside = loc.searched && times[loc.a] < loc.local && loc.local < times[loc.b];
            // Without a search the hint plays no part (and is left as it was).
            if (!loc.searched || strictlyInside) {
                if (loc.searched) _lastTime = hint = start;
                return interpolateOrDefer(loc, q, task, v);
            }
        }
        evaluate(&q, v, nullptr, time, _lastTime);
        hint = _lastTime;
        return false;
    };
    return searched();
}

void zuTransformSequence1_5::evaluateFromOwnHint(zuQuaternionf& q, zuVec3f* v, int64_t time, int& hint)
{
    zuSlerpTask task;
    if (evaluateFromOwnHint(q, task, v, time, hint))
        q = zuSlerpMemoBlend(_rotationMemo, task.t, task.from, task.to);
}

// The calls without a hint argument search from _lastTime and may move it, so one call sets the
// starting point of the next.
bool zuTransformSequence1_5::getMatrix(zuMatrix44f& m, int64_t time)
{
    evaluate(nullptr, nullptr, &m, time, _lastTime);
    return true;
}

bool zuTransformSequence1_5::getQuaternion(zuQuaternionf& q, int64_t time, int& hint,
                                           zuTransformSourceParameters*)
{
    evaluate(&q, nullptr, nullptr, time, hint);
    return true;
}

bool zuTransformSequence1_5::getQuaternion(zuQuaternionf& q, int64_t time)
{
    evaluate(&q, nullptr, nullptr, time, _lastTime);
    return true;
}

bool zuTransformSequence1_5::getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time,
                                                         int& hint, zuTransformSourceParameters*)
{
    evaluate(&q, &v, nullptr, time, hint);
    return true;
}

bool zuTransformSequence1_5::getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time)
{
    evaluate(&q, &v, nullptr, time, _lastTime);
    return true;
}

int64_t zuTransformSequence1_5::getFirstFrameTime()
{
    if (getKeyFrameCount() == 0) return _keyframeTimeOffset;
    return saturatingAdd(_keyframeTimeOffset, getTimeAsLong(0));
}

int64_t zuTransformSequence1_5::getLastFrameTime()
{
    const int n = getKeyFrameCount();
    if (n == 0) return _keyframeTimeOffset;
    // An unset duration ends at the last key.
    if (_animationDuration < 0) return saturatingAdd(_keyframeTimeOffset, getTimeAsLong(n - 1));
    // The duration counts from the first key: offset 5, first key 10 and duration 20 end at 35.
    return saturatingAdd(getFirstFrameTime(), _animationDuration);
}

} // namespace Qel::Sg
