/*
 * Computes morph weights over time from key frames, one channel per target. A channel uses the
 * shared master key times unless it has a positive key count of its own. The update method turns a
 * time into a position within the animation according to the play mode, finds the surrounding
 * keys, and interpolates each channel's values into the caller's weight list. Times and duration
 * are kept in coarse 32-bit units, while the start offset stays in nanoseconds. Key times should
 * rise, because the search stops at the first key that is not before the wanted time.
 */
#include <zusg/zuMorph.h>
#include <zusg/zuMorphSequence.h>

#include <algorithm>
#include <limits>

namespace Qel::Sg {

using Qel::Core::zuFloatList;
using Qel::Core::zuUnsignedIntList;

namespace {

// A nanosecond time as stored: 2^18 ns units, negative times as 0, times
// beyond the 32-bit range held at its top.
uint32_t toUnits(int64_t nanoseconds)
{
    // The shift rounds down: one second is 1000000000 ns, which gives 3814 units and reads back as
    // 999817216 ns. Times closer together than one unit of 262144 ns can end up equal.
    if (nanoseconds <= 0) return 0;
    const uint64_t units = uint64_t(nanoseconds) >> zuMorphSequence::kTimeShift;
    return units > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : uint32_t(units);
}

// Fractions of a nanosecond are cut off. The product has to fit in 64 bits.
int64_t secondsToNanoseconds(double seconds) { return int64_t(seconds * 1e9); }

// Inserts a copy of entry i (for lists that reach it) at i.
template <class L> void duplicateEntry(L* list, int i)
{
    // Lists shorter than the key are left alone, so a channel without values or controls needs no
    // special case in the callers.
    if (i >= 0 && i < list->getCount()) list->insert(i, list->get(i));
}
template <class L> void removeEntry(L* list, int i)
{
    if (i >= 0 && i < list->getCount()) list->remove(i);
}

// The two Bezier controls of key i, when the control list reaches them.
void duplicateControls(zuFloatList* controls, int key)
{
    if (2 * key + 1 >= controls->getCount()) return;
    const float a = controls->get(2 * key), b = controls->get(2 * key + 1);
    // The second control goes in first and the first one is then put before it, which turns a, b
    // into b, a, b and then a, b, a, b.
    controls->insert(2 * key, b);
    controls->insert(2 * key, a);
}
void removeControls(zuFloatList* controls, int key)
{
    if (2 * key + 1 >= controls->getCount()) return;
    // The higher index goes first, because removing the lower one would shift it.
    controls->remove(2 * key + 1);
    controls->remove(2 * key);
}

float lerp(float a, float b, float f) { return a + f * (b - a); }

} // namespace

zuMetaEnum* zuMorphSequence::getPLAY_MODEMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::MorphSequencePlayMode);
}
zuMetaEnum* zuMorphSequence::getINTERPOLATION_METHODMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::MorphSequenceInterpolationMethod);
}

// Sets the duration outright, even below the last key time. Setting a master key time afterwards
// can lengthen it again.
void zuMorphSequence::setDuration(int64_t nanoseconds) { _animationDuration = toUnits(nanoseconds); }
void zuMorphSequence::setDuration(double seconds) { setDuration(secondsToNanoseconds(seconds)); }
void zuMorphSequence::setKeyFrameTimeOffset(double seconds)
{
    // Kept in nanoseconds because update subtracts it from the full time before rounding to units.
    _keyFrameTimeOffset = secondsToNanoseconds(seconds);
}

void zuMorphSequence::sizeChannel(zuMorphSequenceData* data, int keys) const
{
    if (!data->_dataList->setCount(keys)) return;
    // Bezier interpolation needs two controls per key. They are sized only while that method is
    // selected; setInterpolationData makes room for them otherwise.
    if (_interpolationMethod == BEZIER && !data->_interpList->setCount(2 * keys)) return;
}

// ---- master keys ------------------------------------------------------------------------------

void zuMorphSequence::setKeyFrameCount(int count)
{
    if (count < 0) return;
    if (!_timeList->setCount(count)) return;
    // Stored only once the time list has its new size, so a refused growth leaves the old count
    // valid. Channels with keys of their own are not resized.
    _keyCount = count;
    _lastKey = 0;
    for (int c = 0; c < _coefList->getCount(); ++c)
        if (zuMorphSequenceData* d = _coefList->get(c); d && d->_keyCount <= 0) sizeChannel(d, count);
}

void zuMorphSequence::setTimeAsLong(int key, int64_t nanoseconds)
{
    if (key < 0 || key >= _timeList->getCount()) return;
    const uint32_t t = toUnits(nanoseconds);
    _timeList->set(key, t);
    // A key past the end lengthens the animation to reach it. Moving a key earlier does not
    // shorten it.
    if (t > _animationDuration) _animationDuration = t;
}

void zuMorphSequence::setTime(int key, double seconds) { setTimeAsLong(key, secondsToNanoseconds(seconds)); }

int64_t zuMorphSequence::getTimeAsLong(int key) const
{
    if (key < 0 || key >= _timeList->getCount()) return 0;
    return int64_t(uint64_t(_timeList->get(key)) << kTimeShift);
}

// Doubles a master key, together with the values of the channels that follow it, so the curve
// keeps its shape until one of the two is edited. Times 0, 10, 20 with key 1 become 0, 10, 10, 20.
void zuMorphSequence::insertKeyFrame(int key)
{
    if (key < 0 || key >= _timeList->getCount() || key >= _keyCount) return;
    duplicateEntry(_timeList.get(), key);
    for (int c = 0; c < _coefList->getCount(); ++c)
        if (zuMorphSequenceData* d = _coefList->get(c); d && d->_keyCount <= 0) {
            duplicateEntry(d->_dataList.get(), key);
            duplicateControls(d->_interpList, key);
        }
    ++_keyCount;
}

// Takes the key out of the master times and out of each channel following them, so times and
// values stay matched. The duration stays as it was.
void zuMorphSequence::removeKeyFrame(int key)
{
    if (key < 0 || key >= _timeList->getCount() || key >= _keyCount) return;
    removeEntry(_timeList.get(), key);
    for (int c = 0; c < _coefList->getCount(); ++c)
        if (zuMorphSequenceData* d = _coefList->get(c); d && d->_keyCount <= 0) {
            removeEntry(d->_dataList.get(), key);
            removeControls(d->_interpList, key);
        }
    --_keyCount;
}

// ---- channels ---------------------------------------------------------------------------------

void zuMorphSequence::setCoefficientCount(int count)
{
    if (count < 0) return;
    if (!_coefList->setCount(count)) return;
    // Only channels beyond the old count are created, so existing ones keep their keys. New ones
    // get room for the master keys if there are any.
    for (int i = std::max(0, _coefCount); i < count; ++i) {
        zuSmartPointer<zuMorphSequenceData> d = Qel::Core::zuAdopt(zuMorphSequenceData::_instantiate());
        if (_keyCount > 0) sizeChannel(d, _keyCount);
        _coefList->set(i, d);
    }
    _coefCount = count;
}

// A positive count gives the channel its own key times. A count of 0 puts it back on the master
// times but empties its values, and update then leaves its weight alone.
void zuMorphSequence::setKeyFrameCount(int channel, int count)
{
    zuMorphSequenceData* d = getChannel(channel);
    if (!d || count < 0) return;
    d->_keyCount = count;
    if (!d->_timeList->setCount(count)) return;
    sizeChannel(d, count);
    d->_lastKey = 0;
}

void zuMorphSequence::useMasterKeyFrames(int channel)
{
    zuMorphSequenceData* d = getChannel(channel);
    // Values are matched to times by position, so the channel can change over only if both key
    // counts agree. Its values stay, and its own times are discarded.
    if (!d || d->_keyCount != _keyCount) return;
    d->_timeList->removeAll();
    d->_keyCount = 0;
}

// Also 0 for a channel that follows the master keys, so 0 does not mean that the channel has no
// values.
int zuMorphSequence::getKeyFrameCount(int channel) const
{
    const zuMorphSequenceData* d = getChannel(channel);
    return d ? d->_keyCount : 0;
}

// Unlike the master version, this does not lengthen the animation when the key lies past its end.
void zuMorphSequence::setTimeAsLong(int channel, int key, int64_t nanoseconds)
{
    zuMorphSequenceData* d = getChannel(channel);
    if (d && key >= 0 && key < d->_timeList->getCount()) d->_timeList->set(key, toUnits(nanoseconds));
}

void zuMorphSequence::setTime(int channel, int key, double seconds)
{
    setTimeAsLong(channel, key, secondsToNanoseconds(seconds));
}

int64_t zuMorphSequence::getTimeAsLong(int channel, int key) const
{
    const zuMorphSequenceData* d = getChannel(channel);
    if (!d || key < 0 || key >= d->_timeList->getCount()) return 0;
    return int64_t(uint64_t(d->_timeList->get(key)) << kTimeShift);
}

// The key comes before the channel here and in the matching removal, the reverse of the other
// channel methods. Channels on the master times are refused, since their keys must change together
// with those times.
void zuMorphSequence::insertKeyFrame(int key, int channel)
{
    zuMorphSequenceData* d = getChannel(channel);
    if (!d || d->_keyCount <= 0 || key < 0 || key >= d->_keyCount) return;
    duplicateEntry(d->_timeList.get(), key);
    duplicateEntry(d->_dataList.get(), key);
    duplicateControls(d->_interpList, key);
    ++d->_keyCount;
}

void zuMorphSequence::removeKeyFrame(int key, int channel)
{
    zuMorphSequenceData* d = getChannel(channel);
    if (!d || d->_keyCount <= 0 || key < 0 || key >= d->_keyCount) return;
    removeEntry(d->_timeList.get(), key);
    removeEntry(d->_dataList.get(), key);
    removeControls(d->_interpList, key);
    --d->_keyCount;
}

void zuMorphSequence::setKeyCoefficient(int channel, const zuFloatList* values)
{
    zuMorphSequenceData* d = getChannel(channel);
    if (!d || !values) return;
    // The master count is -1 until it is set, hence the lower limit of 0. Values beyond the key
    // count are ignored, and keys beyond the given values keep what they had.
    const int keys = std::max(0, d->_keyCount > 0 ? d->_keyCount : _keyCount);
    if (d->_dataList->getCount() < keys && !d->_dataList->setCount(keys)) return;
    for (int k = 0; k < keys && k < values->getCount(); ++k) d->_dataList->set(k, values->get(k));
}

void zuMorphSequence::setKeyCoefficient(int channel, int key, float value)
{
    zuMorphSequenceData* d = getChannel(channel);
    if (d && key >= 0 && key < d->_dataList->getCount()) d->_dataList->set(key, value);
}

void zuMorphSequence::setInterpolationData(int channel, int key, float a, float b)
{
    zuMorphSequenceData* d = getChannel(channel);
    if (!d || key < 0) return;
    const int keys = d->_keyCount > 0 ? d->_keyCount : _keyCount;
    // The controls are enlarged when first needed, whatever interpolation method is selected. The
    // next test is still required, because the key may lie beyond the key count.
    if (d->_interpList->getCount() < 2 * keys && !d->_interpList->setCount(2 * keys)) return;
    if (2 * key + 1 >= d->_interpList->getCount()) return;
    d->_interpList->set(2 * key, a);
    d->_interpList->set(2 * key + 1, b);
}

// ---- evaluation -------------------------------------------------------------------------------

void zuMorphSequence::getKeyPoint(int& key, int& next, float& fraction, const uint32_t* times, int count,
                                  uint32_t t) const
{
    // Finds the keys on either side of t and how far t lies between them. With times 0, 100, 300
    // and t = 150 the result is keys 1 and 2 with fraction 50 / 200 = 0.25. A time before the
    // first key gives that key twice with fraction 0.
    key = next = 0;
    fraction = 0.0f;
    if (count <= 0) return;
    int q = 0;
    while (q < count && times[q] < t) ++q;
    if (q < count) {
        if (q > 0 && times[q] > times[q - 1]) {
            key = q - 1;
            next = q;
            // The search leaves the earlier key below t and the later one at or above it, so the
            // divisor is at least 1. A time exactly on a later key gives fraction 1 from the key
            // before it.
            fraction = float(t - times[q - 1]) / float(times[q] - times[q - 1]);
        } else {
            key = next = q;
        }
        return;
    }
    // Past the last key its value is held, except in LOOP mode, where the rest of the duration
    // leads back to key 0. With the last key at 300, a duration of 400 and t = 350, the result is
    // halfway between last and first.
    key = next = count - 1;
    if (_playMode == LOOP && _animationDuration > times[count - 1]) {
        next = 0;
        fraction = float(t - times[count - 1]) / float(_animationDuration - times[count - 1]);
    }
}

void zuMorphSequence::clampAll(zuFloatList* weights, bool last) const
{
    const int n = std::min(weights->getCount(), _coefList->getCount());
    for (int c = 0; c < n; ++c) {
        const zuMorphSequenceData* d = _coefList->get(c);
        // A channel without values leaves its weight as the caller had it.
        if (!d || d->_dataList->getCount() == 0) continue;
        weights->set(c, last ? d->_dataList->getLast() : d->_dataList->get(0));
    }
}

void zuMorphSequence::update(zuFloatList* weights, int64_t time)
{
    if (!weights) return;
    int64_t elapsed;
    // If the subtraction overflows, the result is replaced by one on the right side: before the
    // start for a negative time, otherwise as late as possible.
    if (__builtin_sub_overflow(time, _keyFrameTimeOffset, &elapsed)) elapsed = time < 0 ? -1 : INT64_MAX;
    // Up to and including the start, all play modes hold the first values.
    if (elapsed <= 0) {
        clampAll(weights, false);
        return;
    }
    uint64_t t = uint64_t(elapsed) >> kTimeShift;
    const uint64_t d = _animationDuration;
    // Without a cycle length every mode holds the ends.
    if ((_playMode == CLAMP || d == 0) && t > d) {
        clampAll(weights, true);
        return;
    }
    // One pass forward and one back take twice the duration, after which the first values are
    // held.
    if (_playMode == BOUNCEONCE && t >= 2 * d) {
        clampAll(weights, false);
        return;
    }
    if (d > 0) {
        if (_playMode == BOUNCE || _playMode == BOUNCEONCE) {
            // Folds the time into one forward and one backward pass. With duration 100, a time of
            // 130 becomes 70 on the way back, and 230 becomes 30 on the way forward again.
            t %= 2 * d;
            if (t > d) t = 2 * d - t;
        } else if (_playMode != CLAMP) {
            // The remaining modes wrap around, so a time equal to the duration is already the
            // start of the next cycle.
            t %= d;
        }
    }
    // Fits in 32 bits, because at this point t is no larger than the duration, which is itself a
    // 32-bit value.
    const uint32_t local = uint32_t(t);

    int masterKey = 0, masterNext = 0;
    float masterFraction = 0.0f;
    // The master position is worked out once and reused by each channel without keys of its own.
    // The key count is limited to the times present, and its initial -1 counts as 0.
    getKeyPoint(masterKey, masterNext, masterFraction, _timeList->getData(),
                std::min(std::max(_keyCount, 0), _timeList->getCount()), local);

    const int n = std::min(weights->getCount(), _coefList->getCount());
    for (int c = 0; c < n; ++c) {
        const zuMorphSequenceData* ch = _coefList->get(c);
        if (!ch) continue;
        const zuFloatList* values = ch->_dataList;
        const int count = values->getCount();
        if (count == 0) continue;
        int key = masterKey, next = masterNext;
        float fraction = masterFraction;
        if (ch->_keyCount > 0)
            getKeyPoint(key, next, fraction, ch->_timeList->getData(),
                        std::min(ch->_keyCount, ch->_timeList->getCount()), local);
        // A channel may hold fewer values than there are key times; the missing ones are replaced
        // by its last value.
        key = std::min(key, count - 1);
        next = std::min(next, count - 1);
        const float a = values->get(key), b = values->get(next);
        float v;
        switch (_interpolationMethod) {
        case NONE: v = a; break;
        case BEZIER: {
            const zuFloatList* controls = ch->_interpList;
            const bool has = 2 * key + 1 < controls->getCount();
            // The controls belong to the key at the start of the segment. If they are missing, the
            // end values stand in for them, which gives a soft start and stop: from 0 to 1,
            // fraction 0.25 yields 0.15625.
            const float c1 = has ? controls->get(2 * key) : a, c2 = has ? controls->get(2 * key + 1) : b;
            // de Casteljau over (a, c1, c2, b).
            const float ab = lerp(a, c1, fraction), bc = lerp(c1, c2, fraction), cd = lerp(c2, b, fraction);
            v = lerp(lerp(ab, bc, fraction), lerp(bc, cd, fraction), fraction);
            break;
        }
        default: v = lerp(a, b, fraction); break;
        }
        weights->set(c, v);
    }
}

// Only sets the instance's weights. Its vertices follow when the instance is next updated or
// traversed.
void zuMorphSequence::update(zuMorphInstance* instance, int64_t time)
{
    if (instance) update(instance->getCoeffList(), time);
}

// The master key count starts at -1, which the code above treats as no keys. The lists are marked
// as created, and the methods use them without null tests.
ZU_CLASS(zuMorphSequenceData, zuObject, ZU_CONCRETE, ZU_FIELD(keyCount), ZU_FIELD(timeList).created(),
         ZU_FIELD(dataList).created(), ZU_FIELD(interpList).created(), ZU_FIELD(lastKey).setDefault(-1),
         ZU_FIELD(unifTime))
ZU_CLASS(zuMorphSequenceDataList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuMorphSequence, zuObject, ZU_CONCRETE,
         ZU_FIELD(playMode)
             .setDefault(int(zuMorphSequence::REPEAT))
             .setEnum(&zuMorphSequence::getPLAY_MODEMetaEnum),
         ZU_FIELD(interpolationMethod)
             .setDefault(int(zuMorphSequence::LINEAR))
             .setEnum(&zuMorphSequence::getINTERPOLATION_METHODMetaEnum),
         ZU_FIELD(coefCount), ZU_FIELD(coefList).created(), ZU_FIELD(keyCount).setDefault(-1),
         ZU_FIELD(timeList).created(), ZU_FIELD(lastKey), ZU_FIELD(unifTime), ZU_FIELD(startTime),
         ZU_FIELD(keyFrameTimeOffset), ZU_FIELD(animationDuration))

} // namespace Qel::Sg
