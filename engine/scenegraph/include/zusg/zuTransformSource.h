// Transform sources: what the transform is at a time. The abstract source,
// its optional parameter block, the abstract key-frame sequence and the
// concrete key-frame sequence zuTransformSequence1_5 with its editing
// operations, its evaluation in the four play modes and its packed copy.
//
// Times are signed 64-bit nanoseconds. A sequence's local time is the time
// minus its key-frame time offset. Matrices hold row vectors (translation in
// the last row). Euler angles are stored in degrees as (x, y, z, 0) in the
// rotation list.
#pragma once

#include <zucore/zuCore.h>
#include <zucore/zuMath.h>
#include <zusg/zuQuaternionBlend.h>
#include <zusg/zuSgEnums.h>

namespace Qel::Sg {

using Qel::Math::zuMatrix44f;
using Qel::Math::zuQuaternionf;
using Qel::Math::zuQuaternionfList;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec3fList;

class zuCompressedTransformSequence1_5Data;

// The cycle number of `time` over `duration` (low 32 bits) and the
// remainder. The last pair asked for is remembered per thread and answered
// again without dividing. A duration of 0 gives cycle 0 and the time as the
// remainder.
unsigned int getCycleTime(uint64_t time, uint64_t duration, uint64_t* remainder);

// A time difference as the evaluators use it: counted in steps of 2^18 ns
// (262,144 ns), as a float. Signed 64-bit, so that long and negative
// differences keep their value.
inline float zuTimeStepsAsFloat(int64_t nanoseconds) { return float(nanoseconds >> 18); }
// num / den, or 0 when den is below 1e-6 (two times less than one step apart).
inline float zuKeyRatio(float num, float den) { return den < 0.000001f ? 0.f : num / den; }

// An optional parameter object for the full forms of the evaluators.
class zuTransformSourceParameters : public zuObject {
    ZU_DECLARE_CLASS(zuTransformSourceParameters)
};

class zuTransformSource : public zuObject {
    ZU_DECLARE_CLASS(zuTransformSource)
public:
    // ---- virtual operations added after zuObject's, in slot order ----
    // Every evaluator answers true and writes through its references.
    virtual bool getMatrix(zuMatrix44f& m, int64_t time, int& hint, zuTransformSourceParameters* params);
    virtual bool getMatrix(zuMatrix44f& m, int64_t time) = 0;
    virtual bool getQuaternion(zuQuaternionf& q, int64_t time, int& hint,
                               zuTransformSourceParameters* params);
    virtual bool getQuaternion(zuQuaternionf& q, int64_t time);
    virtual bool getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time, int& hint,
                                             zuTransformSourceParameters* params);
    virtual bool getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time);
    virtual bool isTransformable() const { return false; }
    virtual void transform(const zuMatrix44f&) {}
    virtual int64_t getFirstFrameTime() { return 0; }
    virtual int64_t getLastFrameTime() { return 0; }
    virtual void reset() {}
};

class zuTransformSequence : public zuTransformSource {
    ZU_DECLARE_CLASS(zuTransformSequence)
public:
    enum DRIVEN_CHANNEL { TRANSLATION = 1, QUATERNION_ROTATION = 2, EULER_ROTATION = 4, SCALE = 8 };
    enum INTERPOLATION_METHOD { NONE = 0, LINEAR = 1, BEZIER = 2, SLERP = 3 };
    enum PLAY_MODE { REPEAT = 0, CLAMP = 1, BOUNCE = 2, LOOP = 3 };
    static zuMetaEnum* getDRIVEN_CHANNELMetaEnum();
    static zuMetaEnum* getINTERPOLATION_METHODMetaEnum();
    static zuMetaEnum* getPLAY_MODEMetaEnum();

    using zuTransformSource::getMatrix;
    bool isTransformable() const override;
    void transform(const zuMatrix44f& m) override;
    void reset() override { _lastTime = 1; }

    // ---- virtual operations added after zuTransformSource's, in slot order ----
    // Decomposes m into key i (translation row, row lengths as scale, the
    // rotation that remains); the center of rotation is not applied.
    virtual void setMatrix(int i, const zuMatrix44f* m);
    // The matrix of key i: rotation about the center of rotation, then the
    // translation added, the scale applied first.
    virtual void getMatrix(int i, zuMatrix44f* m) const;
    virtual void removeKeyFrame(int i) = 0;
    virtual void insertKeyFrame(int i) = 0;
    virtual void setKeyFrameCount(int n) = 0;
    virtual int getKeyFrameCount() const = 0;
    virtual void setTranslation(int i, const zuVec3f* v) = 0;
    virtual int getTranslationCount() const = 0;
    // Null for an index outside the list.
    virtual const zuVec3f* getTranslation(int i) const = 0;
    virtual zuVec3fList* getTranslationList() = 0;
    virtual void setQuaternion(int i, const zuQuaternionf* q) = 0;
    virtual const zuQuaternionf* getQuaternion(int i) const = 0;
    virtual zuQuaternionfList* getQuaternionList() { return _quatList; }
    virtual void setEulerRotation(int i, const zuVec3f* angles) = 0;
    virtual const zuVec3f* getEulerRotation(int i) const = 0;
    virtual void setScale(int i, const zuVec3f* s) = 0;
    virtual const zuVec3f* getScale(int i) const = 0;
    virtual zuVec3fList* getScaleList() { return _scaleList; }
    virtual void setUniformTimeState(bool on) { _uniformTimeEnabled = on; }
    virtual bool getInterpolatedQuaternion(zuQuaternionf& q, int64_t time) { return getQuaternion(q, time); }
    virtual bool getInterpolatedQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time)
    {
        return getQuaternionAndTranslation(q, v, time);
    }
    virtual void setTimeAsLong(int i, int64_t t) = 0;
    virtual int64_t getTimeAsLong(int i) const = 0;
    virtual void setInterpolationMethod(DRIVEN_CHANNEL channel, INTERPOLATION_METHOD method) = 0;
    virtual void setComponentChannels(unsigned char channels) = 0;
    // -1 for a value that names no channel.
    virtual int getInterpolationMethod(DRIVEN_CHANNEL channel) = 0;
    virtual unsigned char getComponentChannels() const = 0;
    virtual void setInterpolationData(int i, DRIVEN_CHANNEL channel, const zuVec3f& c0,
                                      const zuVec3f& c1) = 0;
    virtual void setKeyFrameTimeOffset(int64_t offset) = 0;
    virtual int64_t getKeyFrameTimeOffset() const = 0;
    virtual void setDuration(uint64_t duration) = 0;
    virtual uint64_t getDuration() = 0;

    using zuTransformSource::getQuaternion;

    // ---- non-virtual members ----
    void setTime(int i, int64_t t) { setTimeAsLong(i, t); }
    int64_t getTime(int i) const { return getTimeAsLong(i); }
    void setKeyframeTimeOffset(int64_t o) { setKeyFrameTimeOffset(o); }
    int64_t getKeyframeTimeOffset() const { return getKeyFrameTimeOffset(); }
    int getPlayMode() const { return _playMode; }
    void setPlayMode(int mode) { _playMode = mode; }
    bool getUniformTimeState() const { return _uniformTimeEnabled; }
    const zuVec3f& getCenterOfRotation() const { return _centerOfRotation; }
    void setCenterOfRotation(const zuVec3f& c) { _centerOfRotation = c; }
    void setTranslationList(zuVec3fList* l) { _xlateList = l; }
    void setQuaternionList(zuQuaternionfList* l) { _quatList = l; }
    void setScaleList(zuVec3fList* l) { _scaleList = l; }
    // The search hint of the short evaluators.
    int getSearchHint() const { return _lastTime; }

    ZU_FIELD_HANDLE(ObjectRef, xlateList);
    ZU_FIELD_HANDLE(ObjectRef, quatList);
    ZU_FIELD_HANDLE(ObjectRef, scaleList);
    ZU_FIELD_HANDLE(ObjectRef, timeList);
    ZU_FIELD_HANDLE(Double, startTime);
    ZU_FIELD_HANDLE(Bool, uniformTimeEnabled);
    ZU_FIELD_HANDLE(Enum, playMode);
    ZU_FIELD_HANDLE(Int, lastTime);
    ZU_FIELD_HANDLE(Vec3f, centerOfRotation);

protected:
    zuSmartPointer<zuVec3fList> _xlateList;
    zuSmartPointer<zuQuaternionfList> _quatList;
    zuSmartPointer<zuVec3fList> _scaleList;
    zuSmartPointer<Qel::Core::zuDoubleList> _timeList;
    double _startTime;
    bool _uniformTimeEnabled;
    int32_t _playMode;
    int _lastTime;
    zuVec3f _centerOfRotation;
};

class zuTransformSequence1_5 : public zuTransformSequence {
    ZU_DECLARE_CLASS(zuTransformSequence1_5)
public:
    // ---- zuTransformSource operations ----
    using zuTransformSource::getMatrix;
    bool getMatrix(zuMatrix44f& m, int64_t time) override;
    bool getQuaternion(zuQuaternionf& q, int64_t time, int& hint,
                       zuTransformSourceParameters* params) override;
    bool getQuaternion(zuQuaternionf& q, int64_t time) override;
    bool getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time, int& hint,
                                     zuTransformSourceParameters* params) override;
    bool getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time) override;
    bool isTransformable() const override;
    // o + time[0], or o without key frames.
    int64_t getFirstFrameTime() override;
    // The first frame time + the duration, or o without key frames.
    int64_t getLastFrameTime() override;

    // ---- zuTransformSequence operations ----
    void setMatrix(int i, const zuMatrix44f* m) override;
    void getMatrix(int i, zuMatrix44f* m) const override;
    // Removes key i from the time list, from each driven channel and the
    // two control points 2i and 2i+1 of each control-point list.
    void removeKeyFrame(int i) override;
    // Duplicates key i (time, channel values, control points 2i and 2i+1).
    void insertKeyFrame(int i) override;
    void setKeyFrameCount(int n) override;
    int getKeyFrameCount() const override;
    void setTranslation(int i, const zuVec3f* v) override;
    int getTranslationCount() const override;
    const zuVec3f* getTranslation(int i) const override;
    zuVec3fList* getTranslationList() override { return _xlateList; }
    void setQuaternion(int i, const zuQuaternionf* q) override;
    const zuQuaternionf* getQuaternion(int i) const override;
    void setEulerRotation(int i, const zuVec3f* angles) override;
    const zuVec3f* getEulerRotation(int i) const override;
    void setScale(int i, const zuVec3f* s) override;
    const zuVec3f* getScale(int i) const override;
    void setTimeAsLong(int i, int64_t t) override;
    int64_t getTimeAsLong(int i) const override;
    void setInterpolationMethod(DRIVEN_CHANNEL channel, INTERPOLATION_METHOD method) override;
    void setComponentChannels(unsigned char channels) override;
    int getInterpolationMethod(DRIVEN_CHANNEL channel) override;
    unsigned char getComponentChannels() const override { return _drivenChannels; }
    void setInterpolationData(int i, DRIVEN_CHANNEL channel, const zuVec3f& c0, const zuVec3f& c1) override;
    void setKeyFrameTimeOffset(int64_t offset) override { _keyframeTimeOffset = offset; }
    int64_t getKeyFrameTimeOffset() const override { return _keyframeTimeOffset; }
    void setDuration(uint64_t duration) override { _animationDuration = int64_t(duration); }
    uint64_t getDuration() override { return uint64_t(_animationDuration); }

    // ---- virtual operations added by this class, in slot order ----
    // Consecutive quaternions that are almost opposite (dot below -0.99999)
    // get the same sign.
    virtual void validateKeyframes();
    virtual void removeTranslationChannel();
    virtual void removeScaleChannel();
    virtual int getScaleCount() const;

    using zuTransformSequence::getQuaternion;
    using zuTransformSequence::getScale;
    using zuTransformSequence::getTranslation;

    // ---- non-virtual members ----
    Qel::Core::zuLongList* getTimeList() const { return _timeListLong; }
    void setTimeList(Qel::Core::zuLongList* l) { _timeListLong = l; }
    zuVec3fList* getInterpolationDataTranslation() const { return _interpolationDataTranslation; }
    zuVec3fList* getInterpolationDataRotation() const { return _interpolationDataRotation; }
    zuVec3fList* getInterpolationDataScale() const { return _interpolationDataScale; }
    void addTranslationChannel();

    bool compressed() const { return _compressedDataObject.get() != nullptr; }
    zuCompressedTransformSequence1_5Data* getCompressedData() const { return _compressedDataObject; }
    void releaseCompressedData();
    // Empties the translation, rotation and scale lists (the lists stay).
    void releaseUncompressedData();
    // False when packed data exists already; else packs the translation,
    // quaternion and scale lists (an Euler rotation list is kept whatever
    // releaseUncompressed says).
    bool compress(bool releaseUncompressed);
    // False without packed data; else refills the float lists from it.
    bool uncompress(bool releaseCompressed);

    static bool compareTranslations(const zuVec3f* a, const zuVec3f* b, float tolerance);
    static bool compareQuaternions(const zuQuaternionf* a, const zuQuaternionf* b, float tolerance);
    static bool compareTimes(int64_t a, int64_t b, int64_t tolerance);
    bool compareTranslationLists(zuTransformSequence1_5* other, float tolerance);
    bool compareQuaternionLists(zuTransformSequence1_5* other, float tolerance);
    bool compareTimeLists(zuTransformSequence1_5* other, int64_t tolerance);
    bool compareKeyFrames(int a, int b, float translationTolerance, double rotationTolerance,
                          float eulerTolerance, float scaleTolerance);

    // The matrix between keys a and b at ratio r (0: a, 1: b).
    void constructInterpolatedMatrix(zuMatrix44f& m, int a, int b, float r) const;
    void constructInterpolatedTranslation(zuVec3f& v, int a, int b, float r) const;
    void constructInterpolatedQuaternion(zuQuaternionf& q, int a, int b, float r) const;

    void postFileRead() override;
    // Converts a sequence stored in the older form (key times in seconds,
    // a start time) to nanoseconds and an offset.
    void makeConcrete(zuMetaObject* storedType) override;
    static void zezRegisterUser();

    ZU_FIELD_HANDLE(ObjectRef, timeListLong);
    ZU_FIELD_HANDLE(ObjectRef, interpolationDataTranslation);
    ZU_FIELD_HANDLE(ObjectRef, interpolationDataRotation);
    ZU_FIELD_HANDLE(ObjectRef, interpolationDataScale);
    ZU_FIELD_HANDLE(UnsignedChar, drivenChannels);
    ZU_FIELD_HANDLE(UnsignedCharArray, interpolationMethod);
    ZU_FIELD_HANDLE(Long, keyframeTimeOffset);
    ZU_FIELD_HANDLE(Long, animationDuration);
    ZU_FIELD_HANDLE(ObjectRef, compressedDataObject);

    // Where a time falls: a single key, or a segment (a, b) at ratio r.
    struct KeyLocation {
        bool segment;
        int key;
        int a, b;
        float r;
        bool searched = false; // the segment came from the search from the hint
        int64_t local = 0;     // the local time searched for
    };
    // The evaluation procedure (play modes, search from `hint`); `hint` is
    // kept between 1 and the key count - 1. Needs at least one key.
    KeyLocation locate(int64_t time, int& hint);
    // The rotation (and with `v` the translation) at `time`, equal bit for
    // bit to the forms without a hint, which also leave the sequence's own
    // hint as they would. The search starts from the caller's `hint` where
    // the time falls strictly between two keys of increasing times (there
    // every starting point finds the same segment) and from the sequence's
    // own hint where it falls on a key's time; `hint` keeps the segment found.
    void evaluateFromOwnHint(zuQuaternionf& q, zuVec3f* v, int64_t time, int& hint);
    // evaluateFromOwnHint leaving to the caller a spherical interpolation
    // of two keys that the sequence's memo does not hold: true with `task`'s
    // ends and ratio set (its `out` as it was) and q unset; else false with
    // q set. A caller that runs the task may hand it back to the memo.
    bool evaluateFromOwnHint(zuQuaternionf& q, zuSlerpTask& task, zuVec3f* v, int64_t time, int& hint);
    // evaluateFromOwnHint's common case, inline: `time` strictly inside the
    // hinted segment (hint - 1, hint) of a forward play, quaternion keys
    // joined by a spherical interpolation and, with `v`, a linear
    // translation. True with q or `task`, v and the sequence's own hint as
    // evaluateFromOwnHint leaves them (`deferred` its answer); false, nothing
    // changed, where evaluateFromOwnHint must decide.
    bool evaluateInsideHint(zuQuaternionf& q, zuSlerpTask& task, zuVec3f* v, int64_t time, int hint,
                            bool& deferred);
    void keepRotation(const zuSlerpTask& task) const { _rotationMemo.keep(task); }

protected:
    friend class zuCompressedTransformSequence1_5Data;
    // locate's answer where `time` falls strictly inside the hinted
    // segment (hint - 1, hint) of a key-time list in a forward play (the
    // time before the end, or wrapped by REPEAT or LOOP): the search from
    // the hint would stay on it. False, `loc` as it was, otherwise.
    bool insideHintedSegment(int64_t time, int hint, KeyLocation& loc) const;
    // The translation between keys a and b when it is LINEAR with both keys
    // in the list (zuVec3f::lerp's arithmetic); false, v unset, otherwise.
    bool linearTranslation(zuVec3f& v, int a, int b, float r) const
    {
        const zuVec3fList* list = _xlateList.get();
        const int n = list ? list->getCount() : 0;
        if (_interpolationMethod[0] != LINEAR || a < 0 || b < 0 || a >= n || b >= n) return false;
        const zuVec3f* data = list->getData();
        v = data[a] + (data[b] - data[a]) * r;
        return true;
    }
    // The segment holding local time t (time[0] <= t <= time[n-1]).
    void findKeyframe(int64_t t, int& a, int& b, float& r, int& hint) const;
    void findUniformKeyframe(int64_t t, int& a, int& b, float& r) const;
    // The rotation the matrix evaluator uses between a and b, as a quaternion.
    void rotationAt(zuQuaternionf& q, int a, int b, float r) const;
    // constructInterpolatedQuaternion up to its spherical interpolation:
    // false with the two keys where one is needed, else true with q set.
    bool quaternionWithoutSlerp(zuQuaternionf& q, int a, int b, const zuQuaternionf*& qa,
                                const zuQuaternionf*& qb, float r) const;
    // interpolateAt for a rotation and translation, the spherical
    // interpolation the memo does not hold handed to `task` (true).
    bool interpolateOrDefer(const KeyLocation& loc, zuQuaternionf& q, zuSlerpTask& task, zuVec3f* v) const;
    void translationAt(zuVec3f& v, int a, int b, float r) const;
    void evaluate(zuQuaternionf* q, zuVec3f* v, zuMatrix44f* m, int64_t time, int& hint);
    void interpolateAt(const KeyLocation& loc, zuQuaternionf* q, zuVec3f* v, zuMatrix44f* m) const;
    void releaseChannelLists(bool keepRotation);
    // getKeyFrameCount without the virtual call.
    int keyCount() const { return _timeListLong ? _timeListLong->getCount() : 0; }

    zuSmartPointer<Qel::Core::zuLongList> _timeListLong;
    zuSmartPointer<zuVec3fList> _interpolationDataTranslation;
    zuSmartPointer<zuVec3fList> _interpolationDataRotation;
    zuSmartPointer<zuVec3fList> _interpolationDataScale;
    unsigned char _drivenChannels;
    unsigned char _interpolationMethod[3];
    int64_t _keyframeTimeOffset;
    int64_t _animationDuration;
    zuSmartPointer<zuCompressedTransformSequence1_5Data> _compressedDataObject;
    // The last spherical interpolation of two rotation keys (run-time only).
    mutable zuSlerpMemo _rotationMemo;
};

inline bool zuTransformSequence1_5::insideHintedSegment(int64_t time, int hint, KeyLocation& loc) const
{
    const Qel::Core::zuLongList* list = _timeListLong.get();
    const int n = list ? list->getCount() : 0;
    if (n < 2 || _uniformTimeEnabled || hint < 1 || hint > n - 1) return false;
    const int64_t* times = list->getData();
    const int64_t first = times[0], last = times[n - 1], d = _animationDuration;
    // Times that saturate are left to locate.
    int64_t tau = 0, end = last;
    if (__builtin_sub_overflow(time, _keyframeTimeOffset, &tau) ||
        (d >= 0 && __builtin_add_overflow(first, d, &end)))
        return false;
    int64_t local = tau;
    if (tau > end) {
        // Only the forward wraps; the other modes are decided by locate.
        if ((_playMode != REPEAT && _playMode != LOOP) || d <= 0) return false;
        uint64_t rem = 0;
        getCycleTime(uint64_t(tau) - uint64_t(first), uint64_t(d), &rem);
        local = first + int64_t(rem);
    } else if (tau < first) {
        return false;
    }
    if (!(times[hint - 1] < local && local < times[hint] && local <= last)) return false;
    loc = {true,
           0,
           hint - 1,
           hint,
           zuKeyRatio(zuTimeStepsAsFloat(local - times[hint - 1]),
                      zuTimeStepsAsFloat(times[hint] - times[hint - 1])),
           true,
           local};
    return true;
}

inline bool zuTransformSequence1_5::evaluateInsideHint(zuQuaternionf& q, zuSlerpTask& task, zuVec3f* v,
                                                       int64_t time, int hint, bool& deferred)
{
    if (!(_drivenChannels & QUATERNION_ROTATION) || _interpolationMethod[1] != SLERP) return false;
    KeyLocation loc;
    if (!insideHintedSegment(time, hint, loc)) return false;
    const zuQuaternionfList* rotations = _quatList.get();
    if (!rotations || loc.b >= rotations->getCount()) return false;
    if (v) {
        if (!(_drivenChannels & TRANSLATION))
            *v = zuVec3f();
        else if (!linearTranslation(*v, loc.a, loc.b, loc.r))
            return false;
    }
    const zuQuaternionf& from = rotations->getData()[loc.a];
    const zuQuaternionf& to = rotations->getData()[loc.b];
    _lastTime = hint;
    deferred = !_rotationMemo.holds(loc.r, from, to);
    if (deferred) {
        task.from = from;
        task.to = to;
        task.t = loc.r;
    } else {
        q = _rotationMemo.result;
    }
    return true;
}

} // namespace Qel::Sg
