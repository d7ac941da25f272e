// Morph sequences: the weights of a morph instance over time, one channel
// of key-framed floats per morph target. Channels share the sequence's
// master key times or have key times of their own. Times are given in
// nanoseconds (or seconds) and kept as unsigned 32-bit values in units of
// 2^18 ns; play modes fold an animation time into the duration, and values
// are stepped, linear or cubic Bezier between two keys.
#pragma once

#include <zusg/zuSgEnums.h>

#include <zucore/zuLists.h>

namespace Qel::Sg {

class zuMorphInstance;

// One channel: its own keys when _keyCount is above 0, else the master keys.
class zuMorphSequenceData : public zuObject {
    ZU_DECLARE_CLASS(zuMorphSequenceData)
public:
    int getKeyCount() const { return _keyCount; }
    Qel::Core::zuUnsignedIntList* getTimeList() const { return _timeList; }
    Qel::Core::zuFloatList* getDataList() const { return _dataList; }
    Qel::Core::zuFloatList* getInterpList() const { return _interpList; }

    ZU_FIELD_HANDLE(Int, keyCount);
    ZU_FIELD_HANDLE(ObjectRef, timeList);
    ZU_FIELD_HANDLE(ObjectRef, dataList);
    ZU_FIELD_HANDLE(ObjectRef, interpList);
    ZU_FIELD_HANDLE(Int, lastKey);
    ZU_FIELD_HANDLE(Bool, unifTime);

protected:
    friend class zuMorphSequence;
    int _keyCount;
    zuSmartPointer<Qel::Core::zuUnsignedIntList> _timeList; // created
    zuSmartPointer<Qel::Core::zuFloatList> _dataList;       // created
    zuSmartPointer<Qel::Core::zuFloatList> _interpList;     // created, 2 a key
    int _lastKey;
    bool _unifTime;
};

class zuMorphSequenceDataList : public Qel::Core::zuTObjectList<zuMorphSequenceData> {
    ZU_DECLARE_CLASS(zuMorphSequenceDataList)
};

class zuMorphSequence : public zuObject {
    ZU_DECLARE_CLASS(zuMorphSequence)
public:
    enum PLAY_MODE { REPEAT = 0, CLAMP = 1, BOUNCE = 2, LOOP = 3, BOUNCEONCE = 4 };
    enum INTERPOLATION_METHOD { NONE = 0, LINEAR = 1, BEZIER = 2 };
    static zuMetaEnum* getPLAY_MODEMetaEnum();
    static zuMetaEnum* getINTERPOLATION_METHODMetaEnum();
    // Bits a nanosecond time is shifted by when it is stored.
    static constexpr int kTimeShift = 18;

    // ---- duration, offset, modes ----
    void setDuration(int64_t nanoseconds);
    void setDuration(double seconds);
    int64_t getDuration() const { return int64_t(uint64_t(_animationDuration) << kTimeShift); }
    void setKeyFrameTimeOffset(int64_t nanoseconds) { _keyFrameTimeOffset = nanoseconds; }
    void setKeyFrameTimeOffset(double seconds);
    int64_t getKeyFrameTimeOffset() const { return _keyFrameTimeOffset; }
    void setPlayMode(int mode) { _playMode = mode; }
    int getPlayMode() const { return _playMode; }
    void setInterpolationMethod(int method) { _interpolationMethod = method; }
    int getInterpolationMethod() const { return _interpolationMethod; }
    void setUniformTimeState(bool on) { _unifTime = on; }
    bool getUniformTimeState() const { return _unifTime; }
    float getStartTime() const { return _startTime; }
    void setStartTime(float t) { _startTime = t; }

    // ---- master keys ----
    // Sizes the master times and the values (and Bezier controls) of every
    // channel on the master keys. A negative count is ignored.
    void setKeyFrameCount(int count);
    int getKeyFrameCount() const { return _keyCount; }
    // Store key time `key` and raise the duration to it.
    void setTimeAsLong(int key, int64_t nanoseconds);
    void setTime(int key, double seconds);
    int64_t getTimeAsLong(int key) const;
    int64_t getTime(int key) const { return getTimeAsLong(key); }
    // A copy of master key `key` (time, values, controls) inserted at `key`;
    // removeKeyFrame takes key `key` out of the same lists.
    void insertKeyFrame(int key);
    void removeKeyFrame(int key);

    // ---- channels ----
    // New channels get values (and controls) for the master keys; shrinking
    // cuts the list.
    void setCoefficientCount(int count);
    int getCoefficientCount() const { return _coefCount; }
    zuMorphSequenceData* getChannel(int channel) const { return _coefList->get(channel); }
    // The channel gets `count` keys of its own.
    void setKeyFrameCount(int channel, int count);
    // Back to the master keys, only when the counts agree.
    void useMasterKeyFrames(int channel);
    int getKeyFrameCount(int channel) const;
    // Own key times (the duration is not changed).
    void setTimeAsLong(int channel, int key, int64_t nanoseconds);
    void setTime(int channel, int key, double seconds);
    int64_t getTimeAsLong(int channel, int key) const;
    int64_t getTime(int channel, int key) const { return getTimeAsLong(channel, key); }
    void insertKeyFrame(int key, int channel);
    void removeKeyFrame(int key, int channel);
    // As many values as the channel has keys.
    void setKeyCoefficient(int channel, const Qel::Core::zuFloatList* values);
    void setKeyCoefficient(int channel, int key, float value);
    // Bezier controls of `key`; the control list grows to 2 a key first.
    void setInterpolationData(int channel, int key, float a, float b);

    // ---- evaluation ----
    // One value per channel (as far as the list reaches) for the animation
    // time. A duration of 0 holds the ends in every play mode.
    void update(Qel::Core::zuFloatList* weights, int64_t time);
    // The instance's weights.
    void update(zuMorphInstance* instance, int64_t time);

    ZU_FIELD_HANDLE(Enum, playMode);
    ZU_FIELD_HANDLE(Enum, interpolationMethod);
    ZU_FIELD_HANDLE(Int, coefCount);
    ZU_FIELD_HANDLE(ObjectRef, coefList);
    ZU_FIELD_HANDLE(Int, keyCount);
    ZU_FIELD_HANDLE(ObjectRef, timeList);
    ZU_FIELD_HANDLE(Int, lastKey);
    ZU_FIELD_HANDLE(Bool, unifTime);
    ZU_FIELD_HANDLE(Float, startTime);
    ZU_FIELD_HANDLE(Long, keyFrameTimeOffset);
    ZU_FIELD_HANDLE(UnsignedInt, animationDuration);

protected:
    // The pair of keys around local time t and the fraction between them.
    void getKeyPoint(int& key, int& next, float& fraction, const uint32_t* times, int count,
                     uint32_t t) const;
    // Every channel with values writes its last (or first) value.
    void clampAll(Qel::Core::zuFloatList* weights, bool last) const;
    void sizeChannel(zuMorphSequenceData* data, int keys) const;

    int32_t _playMode;
    int32_t _interpolationMethod;
    int _coefCount;
    zuSmartPointer<zuMorphSequenceDataList> _coefList; // created
    int _keyCount;
    zuSmartPointer<Qel::Core::zuUnsignedIntList> _timeList; // created
    int _lastKey;
    bool _unifTime;
    float _startTime;
    int64_t _keyFrameTimeOffset;
    uint32_t _animationDuration;
};

} // namespace Qel::Sg
