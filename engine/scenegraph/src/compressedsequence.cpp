// Packed key-frame data and the QS sequences evaluated from 16-bit codes.
#include <zusg/zuAnimationSequence.h>

#include <zucore/zuReport.h>
#include <zucore/zuUtils.h>

#include <cmath>

#include "listrelease.h"
#include "slerpestimate.h"
#include "playmode.h"

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using Qel::Core::zuLongList;
using Qel::Math::bezierInterpolate;
using Qel::Math::zuVec4f;
using Qel::Math::zuVec4fList;

namespace {

// 1/65535 in single precision.
constexpr float kOneOverMaxUShort = 0.000015259022f;
// A time code counts steps of 2^23 ns, about 8.39 ms. With 15 magnitude bits the furthest time a
// code can hold is 32767 steps, about 274.87 s either side of zero.
constexpr int kTimeCodeBits = 23;
// Codes are sign and magnitude, not two's complement: the top bit marks a negative time and the
// low 15 bits hold the step count.
constexpr uint16_t kTimeSignBit = 0x8000;
constexpr uint16_t kTimeMagnitude = 0x7FFF;

// Creates the list on first use from the owner's pool and reuses the same object afterwards, only
// resizing it. After a refused resize the member is still set, so callers must go by the returned
// pointer and not by the member.
zuUnsignedShortList* ensureList(zuSmartPointer<zuUnsignedShortList>& l, zuObject* owner, int count)
{
    if (!l) l = zuAdopt(zuUnsignedShortList::_instantiateFromPool(owner->getMemoryPool()));
    return l->setCount(count) ? l.get() : nullptr; // null when the load's budget refused it
}

// All four components share one base and one range. If the temporary list cannot be sized, the
// function returns early and base and range keep the values the caller gave them.
void packQuaternions(const zuQuaternionfList* q, zuUnsignedShortList* out, float& base, float& range)
{
    // The core packs vec4 lists; quaternions have the same layout.
    zuSmartPointer<zuVec4fList> v = zuAdopt(zuVec4fList::_instantiate());
    const int n = q ? q->getCount() : 0;
    if (!v->setCount(n)) return;
    for (int i = 0; i < n; ++i) v->set(i, zuVec4f((*q)[i].x, (*q)[i].y, (*q)[i].z, (*q)[i].w));
    Qel::Utils::zuCompressVec4fList(v, out, base, range);
}

// Counts single codes, not keys: key i of a vec3 channel needs 3 * i + 3 codes, key i of a
// quaternion channel 4 * i + 4. A missing list holds nothing.
bool holds(const zuUnsignedShortList* l, int codes) { return l && l->getCount() >= codes; }

// The code of value v: (v - base) / step, truncated, held to 0..65535.
uint16_t valueCode(float v, float base, float step)
{
    // A zero step means the packed values had no spread, so every code decodes to the base and 0
    // serves for all. The negated test also catches a NaN step.
    if (!(step > 0)) return 0;
    const float q = (v - base) / step;
    // NaN and values below the base end up as 0. Both limits are applied before the cast because
    // converting an out-of-range float to uint16_t is undefined. With base -1 and range 2 the step
    // is about 0.0000305, so v = 0 gives 32767.5, is stored as 32767 and reads back as about
    // -0.000015.
    if (!(q > 0)) return 0;
    return q >= 65535.f ? uint16_t(65535) : uint16_t(q);
}

} // namespace

// ---- zuCompressedTransformSequence1_5Data ---------------------------------------------------

void zuCompressedTransformSequence1_5Data::compress(zuTransformSequence1_5* seq, bool releaseUncompressed)
{
    if (!seq) return;
    // The key count sizes the lists: three codes per key for translation and scale, four for
    // rotation. Channels missing from the mask leave their packed list, base and range as they
    // were, and key times are not packed here.
    const int n = seq->getKeyFrameCount();
    const unsigned char channels = seq->getComponentChannels();
    if (channels & zuTransformSequence::TRANSLATION)
        Qel::Utils::zuCompressVec3fList(seq->getTranslationList(),
                                        ensureList(_compressedTranslationList, this, 3 * n), _translationBase,
                                        _translationRange);
    if (channels & zuTransformSequence::QUATERNION_ROTATION)
        packQuaternions(seq->getQuaternionList(), ensureList(_compressedQuatList, this, 4 * n), _quatBase,
                        _quatRange);
    if (channels & zuTransformSequence::SCALE)
        Qel::Utils::zuCompressVec3fList(seq->getScaleList(), ensureList(_compressedScaleList, this, 3 * n),
                                        _scaleBase, _scaleRange);
    // An Euler rotation list is not packed, so it stays.
    if (releaseUncompressed) seq->releaseChannelLists((channels & zuTransformSequence::EULER_ROTATION) != 0);
}

void zuCompressedTransformSequence1_5Data::uncompress(zuTransformSequence1_5* seq, bool releaseCompressed)
{
    if (!seq) return;
    const int n = seq->getKeyFrameCount();
    const unsigned char channels = seq->getComponentChannels();
    // A channel is restored only into a list object the sequence still has, and only when the
    // packed list covers all n keys; otherwise it is skipped and the other channels still go
    // ahead.
    if ((channels & zuTransformSequence::TRANSLATION) && seq->getTranslationList() &&
        holds(_compressedTranslationList, 3 * n)) {
        zuVec3fList* l = seq->getTranslationList();
        // A refused resize leaves the whole function, so the release at the end is not reached and
        // the packed codes remain available.
        if (!l->setCount(n)) return;
        Qel::Utils::zuUncompressVec3fArray(_compressedTranslationList->getData(), _translationBase,
                                           _translationRange, l->getData(), n);
    }
    if ((channels & zuTransformSequence::QUATERNION_ROTATION) && seq->getQuaternionList() &&
        holds(_compressedQuatList, 4 * n)) {
        zuQuaternionfList* l = seq->getQuaternionList();
        if (!l->setCount(n)) return;
        // Each key is unpacked through one vec4 and copied over in x, y, z, w order, the same
        // order packQuaternions wrote.
        const uint16_t* codes = _compressedQuatList->getData();
        for (int i = 0; i < n; ++i) {
            zuVec4f v;
            Qel::Utils::zuUncompressVec4fArray(codes + 4 * i, _quatBase, _quatRange, &v, 1);
            l->set(i, zuQuaternionf(v.x, v.y, v.z, v.w));
        }
    }
    if ((channels & zuTransformSequence::SCALE) && seq->getScaleList() &&
        holds(_compressedScaleList, 3 * n)) {
        zuVec3fList* l = seq->getScaleList();
        if (!l->setCount(n)) return;
        Qel::Utils::zuUncompressVec3fArray(_compressedScaleList->getData(), _scaleBase, _scaleRange,
                                           l->getData(), n);
    }
    if (releaseCompressed) releaseCompressedData();
}

void zuCompressedTransformSequence1_5Data::releaseCompressedData()
{
    // Covers the time list too, although compress() and uncompress() do not use it. Lists that
    // were never created are skipped.
    for (zuUnsignedShortList* l : {_compressedTranslationList.get(), _compressedQuatList.get(),
                                   _compressedScaleList.get(), _compressedTimeList.get()})
        if (l) releaseList(l);
}

// ---- zuAnimationSequence --------------------------------------------------------------------

zuMetaEnum* zuAnimationSequence::getDRIVEN_CHANNELMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::AnimationSequenceDrivenChannel);
}
zuMetaEnum* zuAnimationSequence::getPLAY_MODEMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::AnimationSequencePlayMode);
}

// ---- zuCompressedAnimationSequenceQS: codes -------------------------------------------------

uint16_t zuCompressedAnimationSequenceQS::encodeTime(int64_t t)
{
    // The negation is done in unsigned arithmetic, so even the smallest int64_t has a valid
    // magnitude.
    const uint64_t magnitude = t < 0 ? 0 - uint64_t(t) : uint64_t(t);
    // The shift drops the remainder, rounding towards zero: 20,000,000 ns becomes 2 steps
    // (16,777,216 ns) and -20,000,000 ns becomes 0x8002. A negative time shorter than one step
    // becomes 0x8000.
    const uint64_t steps = magnitude >> kTimeCodeBits;
    // Longer times are held at 32767 steps so that they cannot spill into the sign bit. Keys
    // beyond that limit would all share one code, which is why configure() checks the times first.
    const uint16_t code = steps > kTimeMagnitude ? kTimeMagnitude : uint16_t(steps);
    return t < 0 ? uint16_t(code | kTimeSignBit) : code;
}

uint16_t zuCompressedAnimationSequenceQS::getCompressedTime(int i) const
{
    // An index outside the list, or a missing list, reads as code 0, the same code as a key at
    // time zero.
    return (_compressedTimeList && i >= 0 && i < _compressedTimeList->getCount()) ? (*_compressedTimeList)[i]
                                                                                  : 0;
}

int64_t zuCompressedAnimationSequenceQS::getTimeAsLong(int i) const
{
    return decodeTime(getCompressedTime(i));
}

void zuCompressedAnimationSequenceQS::getTranslation(int i, zuVec3f& v) const
{
    // Key 2 reads codes 6, 7 and 8 and so needs at least 9 in the list. A key that is not there
    // reads as the zero vector.
    if (i < 0 || !holds(_compressedTranslationList, 3 * i + 3)) {
        v = zuVec3f();
        return;
    }
    const uint16_t* c = _compressedTranslationList->getData() + 3 * i;
    // Reverses valueCode: code times step plus base. Code 0 gives the base and 65535 gives base
    // plus range, up to float rounding.
    for (int k = 0; k < 3; ++k) v[k] = float(c[k]) * _translationRangeOverMaxUShort + _translationBase;
}

// The result points at one buffer inside the sequence, overwritten by the next call for whatever
// key. Copy the value before asking for another one; unlike the other overload, a missing key
// gives null here.
const zuVec3f* zuCompressedAnimationSequenceQS::getTranslation(int i) const
{
    if (i < 0 || !holds(_compressedTranslationList, 3 * i + 3)) return nullptr;
    getTranslation(i, _decodedTranslation);
    return &_decodedTranslation;
}

void zuCompressedAnimationSequenceQS::getQuaternion(int i, zuQuaternionf& q) const
{
    if (i < 0 || !holds(_compressedQuaternionList, 4 * i + 4)) {
        q.makeIdentity();
        return;
    }
    const uint16_t* c = _compressedQuaternionList->getData() + 4 * i;
    // The components are decoded independently and not renormalised here, so the length can differ
    // slightly from one.
    for (int k = 0; k < 4; ++k) q[k] = float(c[k]) * _quaternionRangeOverMaxUShort + _quaternionBase;
}

void zuCompressedAnimationSequenceQS::removeTranslationChannel()
{
    // The channel bit is what the evaluators test. Once it is cleared they report a zero
    // translation and getMatrix() sets none, without looking at the codes.
    _channels &= uint8_t(~TRANSLATION);
    if (_compressedTranslationList) releaseList(_compressedTranslationList);
}

// ---- encoders -----------------------------------------------------------------------------------

void zuCompressedAnimationSequenceQS::compressTranslationList(const zuVec3fList* list)
{
    float range = 0;
    Qel::Utils::zuCompressVec3fList(
        list, ensureList(_compressedTranslationList, this, 3 * (list ? list->getCount() : 0)),
        _translationBase, range);
    // The step, range / 65535, is stored in place of the range so that decoding takes one multiply
    // and one add per component. A range of 10 gives a step of about 0.0001526.
    _translationRangeOverMaxUShort = range * kOneOverMaxUShort;
}

void zuCompressedAnimationSequenceQS::compressQuaternionList(const zuQuaternionfList* list)
{
    float range = 0;
    packQuaternions(list, ensureList(_compressedQuaternionList, this, 4 * (list ? list->getCount() : 0)),
                    _quaternionBase, range);
    _quaternionRangeOverMaxUShort = range * kOneOverMaxUShort;
}

void zuCompressedAnimationSequenceQS::compressTimeList(const zuLongList* list)
{
    const int n = list ? list->getCount() : 0;
    // A null source list counts as empty and shrinks the time codes to none. When the resize is
    // refused, nothing is encoded.
    if (!ensureList(_compressedTimeList, this, n)) return;
    for (int i = 0; i < n; ++i) (*_compressedTimeList)[i] = encodeTime((*list)[i]);
}

void zuCompressedAnimationSequenceQS::setTimeAsLong(int i, int64_t t)
{
    // Only this one code changes and nothing is sorted again. findKeyframe() walks the codes
    // expecting ascending times, so the caller has to keep the new time between its neighbours.
    if (_compressedTimeList && i >= 0 && i < _compressedTimeList->getCount())
        (*_compressedTimeList)[i] = encodeTime(t);
}

void zuCompressedAnimationSequenceQS::setTranslation(int i, const zuVec3f* v)
{
    // The value is coded with the base and step of the last packing, which stay unchanged so that
    // the other keys keep their meaning. A value outside that span is clamped: with base 0 and
    // range 10, a 12 reads back as about 10.
    if (!v || i < 0 || !holds(_compressedTranslationList, 3 * i + 3)) return;
    uint16_t* c = _compressedTranslationList->getData() + 3 * i;
    for (int k = 0; k < 3; ++k) c[k] = valueCode((*v)[k], _translationBase, _translationRangeOverMaxUShort);
}

void zuCompressedAnimationSequenceQS::setQuaternion(int i, const zuQuaternionf* q)
{
    if (!q || i < 0 || !holds(_compressedQuaternionList, 4 * i + 4)) return;
    uint16_t* c = _compressedQuaternionList->getData() + 4 * i;
    // Each component is clamped to the packed span on its own, so a quaternion reaching outside it
    // changes direction as well as length.
    for (int k = 0; k < 4; ++k) c[k] = valueCode((*q)[k], _quaternionBase, _quaternionRangeOverMaxUShort);
}

// ---- configure ----------------------------------------------------------------------------------

void zuCompressedAnimationSequenceQS::clear()
{
    // Bases, steps, interpolation methods, duration and play mode keep their old values; only the
    // channel mask and the code lists are dropped.
    _channels = 0;
    for (zuUnsignedShortList* l :
         {_compressedTranslationList.get(), _compressedQuaternionList.get(), _compressedTimeList.get()})
        if (l) releaseList(l);
}

bool zuCompressedAnimationSequenceQS::configure(zuTransformSequence1_5* src)
{
    // A null source leaves the current contents alone, unlike a key time out of range, which
    // clears them.
    if (!src) return false;
    const int n = src->getKeyFrameCount();
    // All times are checked before any field is written, because encodeTime() would clamp a
    // distant key without notice and merge it with others at the limit.
    for (int i = 0; i < n; ++i) {
        const int64_t t = src->getTimeAsLong(i);
        if (t > kMaxTime || t < -kMaxTime) {
            zuReportWarning(
                "a compressed sequence holds key times up to +-%lld ns; key %d lies at %lld ns: the "
                "sequence keeps its uncompressed form",
                (long long)kMaxTime, i, (long long)t);
            clear();
            return false;
        }
    }
    const unsigned char channels = src->getComponentChannels();
    _animationDuration = src->getDuration();
    _playMode = src->getPlayMode();
    _channels = channels;
    // Slot 0 of _interpolationMethod belongs to translation and slot 1 to rotation; the
    // interpolation functions read them by the same indices.
    if (channels & TRANSLATION) {
        _interpolationMethod[0] = uint8_t(src->getInterpolationMethod(zuTransformSequence::TRANSLATION));
        compressTranslationList(src->getTranslationList());
    }
    if (channels & QUATERNION_ROTATION) {
        _interpolationMethod[1] =
            uint8_t(src->getInterpolationMethod(zuTransformSequence::QUATERNION_ROTATION));
        compressQuaternionList(src->getQuaternionList());
    }
    // Times are packed whatever the channels are, since the key search needs them for each
    // evaluation.
    compressTimeList(src->getTimeList());
    return true;
}

// ---- evaluation ---------------------------------------------------------------------------------

void zuCompressedAnimationSequenceQS::findKeyframe(int64_t t, int& a, int& b, float& num, float& den)
{
    // Called with at least two time codes.
    const uint16_t* codes = _compressedTimeList->getData();
    const int n = _compressedTimeList->getCount();
    auto T = [codes](int k) { return decodeTime(codes[k]); };
    // The search starts from the segment found last time, so steady playback moves the cursor by
    // few keys. The clamp is needed because the list may have become shorter since then.
    int h = _lastTime < 0 ? 0 : (_lastTime > n - 1 ? n - 1 : _lastTime);
    if (t <= T(h)) {
        while (h > 0 && T(h - 1) > t) --h;
    } else {
        while (h < n - 1 && T(h) < t) ++h;
    }
    // The cursor names the upper key of a segment, so it must be at least 1 for a = h - 1 to
    // exist. With keys at steps 0, 2, 5 and 9, the cursor at 3 and t at step 3, the walk goes back
    // to h = 2: a is 1, b is 2, num spans 1 step and den 3.
    if (h <= 0) h = 1;
    _lastTime = h;
    b = h;
    a = h - 1;
    num = zuTimeStepsAsFloat(t - T(a));
    den = zuTimeStepsAsFloat(T(b) - T(a));
}

// The result takes one of two forms: useFirst or useLast is set and the caller takes that end key,
// or both are false and a, b, num and den describe the segment to blend.
void zuCompressedAnimationSequenceQS::computeKeyframe(bool& useFirst, bool& useLast, int& a, int& b,
                                                      float& num, float& den, int64_t time)
{
    useFirst = useLast = false;
    a = b = 0;
    num = den = 0;
    const int n = getKeyFrameCount();
    // A single key is constant over time. With no keys at all the caller still asks for key 0, and
    // the getters answer with identity and zero.
    if (n < 2) {
        useFirst = true;
        return;
    }
    // The limits come from the decoded codes, not the source's times, so they agree with the times
    // findKeyframe() compares against.
    const int64_t first = getTimeAsLong(0);
    const int64_t last = getTimeAsLong(n - 1);
    const int64_t d = int64_t(_animationDuration);
    const int64_t end = PlayMode::endOf(first, last, d);
    int64_t t = time;
    if (time > end) {
        bool wrapped = false;
        switch (PlayMode::pastTheEnd(time, first, end, d, _playMode, t, wrapped)) {
        case PlayMode::Outcome::FirstKey: useFirst = true; return;
        case PlayMode::Outcome::LastKey: useLast = true; return;
        case PlayMode::Outcome::Local: break;
        }
        // After a wrap the cursor usually sits near the end while t is near the start. Setting it
        // to 1 lets the search walk forward from the first segment instead of back through all the
        // keys. The range tests come first because the cursor may be stale and is used as a key
        // index.
        if (wrapped && _lastTime != 1 && _lastTime >= 1 && _lastTime - 1 < n &&
            t < getTimeAsLong(_lastTime - 1))
            _lastTime = 1;
    } else if (time < first) {
        useFirst = true;
        return;
    }
    if (t <= last) {
        findKeyframe(t, a, b, num, den);
    } else if (_playMode == LOOP) {
        // In a loop whose end lies beyond the last key, the gap blends from the last key back to
        // the first. With the last key at 900, the end at 1000 and t at 950, num spans 50 and den
        // 100. The search cursor is left as it is.
        a = n - 1;
        b = 0;
        num = zuTimeStepsAsFloat(t - last);
        den = zuTimeStepsAsFloat(end - last);
    } else {
        useLast = true;
    }
}

void zuCompressedAnimationSequenceQS::constructInterpolatedQuaternion(zuQuaternionf& q, int a, int b,
                                                                      float r) const
{
    zuQuaternionf qa, qb;
    getQuaternion(a, qa);
    // NONE holds the value of key a until the next segment, so key b is decoded only when a blend
    // is needed.
    if (_interpolationMethod[1] == NONE || a == b) {
        q = qa;
        return;
    }
    getQuaternion(b, qb);
    // Any method other than NONE and SLERP is blended with lerp.
    if (_interpolationMethod[1] == SLERP)
        q = zuSlerpEstimate(r, qa, qb);
    else
        q.lerp(r, qa, qb);
}

void zuCompressedAnimationSequenceQS::constructInterpolatedTranslation(zuVec3f& v, int a, int b,
                                                                       float r) const
{
    zuVec3f va, vb;
    getTranslation(a, va);
    // Everything except NONE is blended linearly here, BEZIER included; the curve itself is
    // computed in the Bezier sequence, which falls back to this function.
    if (_interpolationMethod[0] == NONE || a == b) {
        v = va;
        return;
    }
    getTranslation(b, vb);
    v.lerp(r, va, vb);
}

namespace {

// What the three evaluators share: the rotation and, when asked, the
// translation at `time` (zero without a translation channel).
void evaluateQS(zuCompressedAnimationSequenceQS& s, int64_t time, zuQuaternionf& q, zuVec3f* v,
                void (zuCompressedAnimationSequenceQS::*compute)(bool&, bool&, int&, int&, float&, float&,
                                                                 int64_t))
{
    bool before, after;
    int a, b;
    float num, den;
    (s.*compute)(before, after, a, b, num, den, time);
    const bool translated = (s.getComponentChannels() & zuAnimationSequence::TRANSLATION) != 0;
    if (before || after) {
        // computeKeyframe() sets the last-key flag only with two or more keys, so the index is
        // valid in that case.
        const int k = before ? 0 : s.getKeyFrameCount() - 1;
        s.getQuaternion(k, q);
        if (v) translated ? s.getTranslation(k, *v) : void(*v = zuVec3f());
        return;
    }
    const float r = zuKeyRatio(num, den);
    s.constructInterpolatedQuaternion(q, a, b, r);
    if (v) translated ? s.constructInterpolatedTranslation(*v, a, b, r) : void(*v = zuVec3f());
}

} // namespace

// The matrix is built from rotation and translation only. Like the other evaluators this is not
// const, because the search moves the cursor _lastTime; callers evaluating the same sequence share
// that cursor.
bool zuCompressedAnimationSequenceQS::getMatrix(zuMatrix44f& m, int64_t time)
{
    zuQuaternionf q;
    zuVec3f v;
    evaluateQS(*this, time, q, &v, &zuCompressedAnimationSequenceQS::computeKeyframe);
    q.getMatrix(m);
    if (_channels & TRANSLATION) m.setTranslation(v);
    return true;
}

bool zuCompressedAnimationSequenceQS::getQuaternion(zuQuaternionf& q, int64_t time)
{
    // The null pointer skips decoding and blending of the translation.
    evaluateQS(*this, time, q, nullptr, &zuCompressedAnimationSequenceQS::computeKeyframe);
    return true;
}

// Without a translation channel v is set to zero, so the caller need not initialise it.
bool zuCompressedAnimationSequenceQS::getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time)
{
    evaluateQS(*this, time, q, &v, &zuCompressedAnimationSequenceQS::computeKeyframe);
    return true;
}

// ---- zuCompressedBezierAnimationSequenceQS --------------------------------------------------------

bool zuCompressedBezierAnimationSequenceQS::configure(zuTransformSequence1_5* src)
{
    // The base class goes first because it checks the times. When it refuses, a null source
    // included, the packed control points are released as well.
    if (!zuCompressedAnimationSequenceQS::configure(src)) {
        if (_compressedBezierTranslationData) releaseList(_compressedBezierTranslationData);
        return false;
    }
    if ((src->getComponentChannels() & TRANSLATION) &&
        src->getInterpolationMethod(zuTransformSequence::TRANSLATION) == BEZIER) {
        // Control points get a base and step of their own, since they may lie well outside the
        // span of the keys they shape.
        const zuVec3fList* controls = src->getInterpolationDataTranslation();
        float range = 0;
        Qel::Utils::zuCompressVec3fList(
            controls,
            ensureList(_compressedBezierTranslationData, this, 3 * (controls ? controls->getCount() : 0)),
            _bezierTranslationBase, range);
        _bezierTranslationRangeOverMaxUShort = range * kOneOverMaxUShort;
    }
    return true;
}

// The index j counts control points, not keys: the segment starting at key a uses 2 * a and 2 * a
// + 1.
void zuCompressedBezierAnimationSequenceQS::getInterpolationDataTranslation(int j, zuVec3f& v) const
{
    if (j < 0 || !holds(_compressedBezierTranslationData, 3 * j + 3)) {
        v = zuVec3f();
        return;
    }
    const uint16_t* c = _compressedBezierTranslationData->getData() + 3 * j;
    for (int k = 0; k < 3; ++k)
        v[k] = float(c[k]) * _bezierTranslationRangeOverMaxUShort + _bezierTranslationBase;
}

void zuCompressedBezierAnimationSequenceQS::constructInterpolatedTranslation(zuVec3f& v, int a, int b,
                                                                             float r) const
{
    const int method = getTranslationInterpolationMethod();
    // A segment needs two control points, six codes, from 6 * a on; without them it is blended by
    // the base class. With 4 keys and 6 control points there are 18 codes: the segment from key 2
    // needs exactly 18 and is curved, while a loop's closing gap from key 3 would need 24 and is
    // linear.
    if (method == NONE || method == LINEAR || a == b || a < 0 ||
        !holds(_compressedBezierTranslationData, 6 * a + 6)) {
        zuCompressedAnimationSequenceQS::constructInterpolatedTranslation(v, a, b, r);
        return;
    }
    zuVec3f va, vb, c0, c1;
    getTranslation(a, va);
    getTranslation(b, vb);
    getInterpolationDataTranslation(2 * a, c0);
    getInterpolationDataTranslation(2 * a + 1, c1);
    v = bezierInterpolate(r, va, c0, c1, vb);
}

// This class stores full ranges, while the QS classes below store the range already divided by
// 65535, so the values cannot be copied from one to the other unscaled.
ZU_CLASS(zuCompressedTransformSequence1_5Data, zuObject, ZU_CONCRETE, ZU_FIELD(compressedTranslationList),
         ZU_FIELD(compressedQuatList), ZU_FIELD(compressedScaleList), ZU_FIELD(compressedTimeList),
         ZU_FIELD(translationBase), ZU_FIELD(translationRange), ZU_FIELD(quatBase), ZU_FIELD(quatRange),
         ZU_FIELD(scaleBase), ZU_FIELD(scaleRange))
ZU_CLASS(zuAnimationSequence, zuTransformSource, ZU_ABSTRACT)
ZU_CLASS(zuCompressedAnimationSequenceQS, zuAnimationSequence, ZU_CONCRETE,
         ZU_FIELD(compressedTranslationList), ZU_FIELD(compressedQuaternionList),
         ZU_FIELD(compressedTimeList), ZU_FIELD(translationBase), ZU_FIELD(translationRangeOverMaxUShort),
         ZU_FIELD(quaternionBase), ZU_FIELD(quaternionRangeOverMaxUShort),
         ZU_FIELD(animationDuration).setDefault(int64_t(-1)),
         ZU_FIELD(playMode).setDefault(0).setEnum(&zuMetaEnum::getGenericMetaEnum),
         ZU_FIELD(lastTime).setDefault(1).runTime(), ZU_FIELD(channels), ZU_FIELD(interpolationMethod))
ZU_CLASS(zuCompressedBezierAnimationSequenceQS, zuCompressedAnimationSequenceQS, ZU_CONCRETE,
         ZU_FIELD(compressedBezierTranslationData), ZU_FIELD(bezierTranslationBase),
         ZU_FIELD(bezierTranslationRangeOverMaxUShort))

} // namespace Qel::Sg
