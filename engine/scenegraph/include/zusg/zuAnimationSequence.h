// Packed key-frame data: the 16-bit copy of a key-frame sequence's
// channels (zuCompressedTransformSequence1_5Data), and the compact
// transform sources evaluated straight from 16-bit codes
// (zuCompressedAnimationSequenceQS, with Bezier translations in
// zuCompressedBezierAnimationSequenceQS).
//
// A value code q decodes as base + q x step (step = range / 65535). A time
// code holds the sign in bit 15 and |t| >> 23 in bits 0-14 (steps of
// 8,388,608 ns, about +-274.9 s).
#pragma once

#include <zusg/zuTransformSource.h>

namespace Qel::Sg {

using Qel::Core::zuUnsignedShortList;

class zuCompressedTransformSequence1_5Data : public zuObject {
    ZU_DECLARE_CLASS(zuCompressedTransformSequence1_5Data)
public:
    // Packs each driven channel of translation, quaternion rotation and
    // scale; with releaseUncompressed the packed float lists are emptied
    // (an Euler rotation list, which is not packed, is kept).
    void compress(zuTransformSequence1_5* sequence, bool releaseUncompressed);
    // Refills the float lists of the same channels (key count entries each)
    // from the packed lists that hold enough codes.
    void uncompress(zuTransformSequence1_5* sequence, bool releaseCompressed);
    // Empties every packed list (count and capacity 0).
    void releaseCompressedData();

    zuUnsignedShortList* getCompressedTranslationList() const { return _compressedTranslationList; }
    zuUnsignedShortList* getCompressedQuatList() const { return _compressedQuatList; }
    zuUnsignedShortList* getCompressedScaleList() const { return _compressedScaleList; }
    zuUnsignedShortList* getCompressedTimeList() const { return _compressedTimeList; }

    ZU_FIELD_HANDLE(ObjectRef, compressedTranslationList);
    ZU_FIELD_HANDLE(ObjectRef, compressedQuatList);
    ZU_FIELD_HANDLE(ObjectRef, compressedScaleList);
    ZU_FIELD_HANDLE(ObjectRef, compressedTimeList);
    ZU_FIELD_HANDLE(Float, translationBase);
    ZU_FIELD_HANDLE(Float, translationRange);
    ZU_FIELD_HANDLE(Float, quatBase);
    ZU_FIELD_HANDLE(Float, quatRange);
    ZU_FIELD_HANDLE(Float, scaleBase);
    ZU_FIELD_HANDLE(Float, scaleRange);

protected:
    zuSmartPointer<zuUnsignedShortList> _compressedTranslationList;
    zuSmartPointer<zuUnsignedShortList> _compressedQuatList;
    zuSmartPointer<zuUnsignedShortList> _compressedScaleList;
    zuSmartPointer<zuUnsignedShortList> _compressedTimeList;
    float _translationBase;
    float _translationRange;
    float _quatBase;
    float _quatRange;
    float _scaleBase;
    float _scaleRange;
};

class zuAnimationSequence : public zuTransformSource {
    ZU_DECLARE_CLASS(zuAnimationSequence)
public:
    enum DRIVEN_CHANNEL { TRANSLATION = 1, QUATERNION_ROTATION = 2, EULER_ROTATION = 4, SCALE = 8 };
    enum PLAY_MODE { REPEAT = 0, CLAMP = 1, BOUNCE = 2, LOOP = 3 };
    static zuMetaEnum* getDRIVEN_CHANNELMetaEnum();
    static zuMetaEnum* getPLAY_MODEMetaEnum();

    // ---- virtual operations added after zuTransformSource's, in slot order ----
    virtual unsigned char getComponentChannels() const = 0;
    virtual int getTranslationCount() const = 0;
    virtual const zuVec3f* getTranslation(int i) const = 0;
    virtual void removeTranslationChannel() = 0;
    virtual int getScaleCount() const = 0;
    virtual const zuVec3f* getScale(int i) const = 0;
    virtual void removeScaleChannel() = 0;
    virtual int64_t getKeyframeTimeOffset() = 0;
    virtual int64_t getTimeAsLong(int i) const = 0;
    virtual uint64_t getDuration() = 0;
};

class zuCompressedAnimationSequenceQS : public zuAnimationSequence {
    ZU_DECLARE_CLASS(zuCompressedAnimationSequenceQS)
public:
    enum INTERPOLATION_METHOD { NONE = 0, LINEAR = 1, BEZIER = 2, SLERP = 3 };
    // The largest time a code holds: 32767 x 2^23 ns.
    static constexpr int64_t kMaxTime = int64_t(0x7FFF) << 23;

    static uint16_t encodeTime(int64_t t);
    static int64_t decodeTime(uint16_t code)
    {
        const int64_t t = int64_t(code & 0x7FFF) << 23;
        return (code & 0x8000) ? -t : t;
    }

    // ---- zuTransformSource operations ----
    using zuTransformSource::getMatrix;
    using zuTransformSource::getQuaternion;
    using zuTransformSource::getQuaternionAndTranslation;
    bool getMatrix(zuMatrix44f& m, int64_t time) override;
    bool getQuaternion(zuQuaternionf& q, int64_t time) override;
    // Without a translation channel the translation is zero.
    bool getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time) override;
    void reset() override { _lastTime = 1; }

    // ---- zuAnimationSequence operations ----
    unsigned char getComponentChannels() const override { return _channels; }
    int getTranslationCount() const override { return getKeyFrameCount(); }
    // Decodes translation i into this sequence's own storage (valid until
    // the next call on this sequence); null for an index without codes.
    const zuVec3f* getTranslation(int i) const override;
    void removeTranslationChannel() override;
    int getScaleCount() const override { return 0; }
    const zuVec3f* getScale(int) const override { return nullptr; }
    void removeScaleChannel() override {}
    int64_t getKeyframeTimeOffset() override { return 0; }
    int64_t getTimeAsLong(int i) const override;
    uint64_t getDuration() override { return _animationDuration; }

    // ---- virtual operations added by this class, in slot order ----
    // Builds the codes from a key-frame sequence. False (with a report, and
    // this sequence left empty) when a key time lies beyond +-kMaxTime.
    virtual bool configure(zuTransformSequence1_5* source);
    virtual void getTranslation(int i, zuVec3f& v) const;
    virtual void setDuration(uint64_t duration) { _animationDuration = duration; }
    virtual void constructInterpolatedTranslation(zuVec3f& v, int a, int b, float r) const;
    virtual void constructInterpolatedQuaternion(zuQuaternionf& q, int a, int b, float r) const;

    // ---- non-virtual members ----
    unsigned char getChannels() const { return _channels; }
    void setChannels(unsigned char c) { _channels = c; }
    void setComponentChannels(unsigned char c) { _channels = c; }
    int getTranslationInterpolationMethod() const { return _interpolationMethod[0]; }
    void setTranslationInterpolationMethod(int m) { _interpolationMethod[0] = uint8_t(m); }
    int getOrientationInterpolationMethod() const { return _interpolationMethod[1]; }
    void setOrientationInterpolationMethod(int m) { _interpolationMethod[1] = uint8_t(m); }
    int getPlayMode() const { return _playMode; }
    void setPlayMode(int mode) { _playMode = mode; }

    int getKeyFrameCount() const { return _compressedTimeList ? _compressedTimeList->getCount() : 0; }
    int getKeyframeCount() const { return getKeyFrameCount(); }
    int getQuaternionCount() const { return getKeyFrameCount(); }
    int getTimeCount() const { return getKeyFrameCount(); }

    int64_t getTime(int i) const { return getTimeAsLong(i); }
    int64_t getFirstTime() const { return getTimeAsLong(0); }
    int64_t getLastTime() const { return getTimeAsLong(getKeyFrameCount() - 1); }
    // The raw code of key i (0 for an index without a code).
    uint16_t getCompressedTime(int i) const;
    // The identity for an index without codes.
    void getQuaternion(int i, zuQuaternionf& q) const;
    void getFirstQuaternion(zuQuaternionf& q) const { getQuaternion(0, q); }
    void getLastQuaternion(zuQuaternionf& q) const { getQuaternion(getKeyFrameCount() - 1, q); }
    void getFirstTranslation(zuVec3f& v) const { getTranslation(0, v); }
    void getLastTranslation(zuVec3f& v) const { getTranslation(getTranslationCount() - 1, v); }

    // Encoders: codes are clamped to 0..65535 (times to +-kMaxTime).
    void compressTranslationList(const zuVec3fList* list);
    void compressQuaternionList(const zuQuaternionfList* list);
    void compressTimeList(const Qel::Core::zuLongList* list);
    void setTime(int i, int64_t t) { setTimeAsLong(i, t); }
    void setTimeAsLong(int i, int64_t t);
    void setTranslation(int i, const zuVec3f* v);
    void setQuaternion(int i, const zuQuaternionf* q);

    zuUnsignedShortList* getCompressedTranslationList() const { return _compressedTranslationList; }
    void setCompressedTranslationList(zuUnsignedShortList* l) { _compressedTranslationList = l; }
    zuUnsignedShortList* getCompressedQuaternionList() const { return _compressedQuaternionList; }
    void setCompressedQuaternionList(zuUnsignedShortList* l) { _compressedQuaternionList = l; }
    zuUnsignedShortList* getCompressedTimeList() const { return _compressedTimeList; }
    void setCompressedTimeList(zuUnsignedShortList* l) { _compressedTimeList = l; }

    float getTranslationBase() const { return _translationBase; }
    float getTranslationStep() const { return _translationRangeOverMaxUShort; }
    float getQuaternionBase() const { return _quaternionBase; }
    float getQuaternionStep() const { return _quaternionRangeOverMaxUShort; }
    int getSearchHint() const { return _lastTime; }

    ZU_FIELD_HANDLE(ObjectRef, compressedTranslationList);
    ZU_FIELD_HANDLE(ObjectRef, compressedQuaternionList);
    ZU_FIELD_HANDLE(ObjectRef, compressedTimeList);
    ZU_FIELD_HANDLE(Float, translationBase);
    ZU_FIELD_HANDLE(Float, translationRangeOverMaxUShort);
    ZU_FIELD_HANDLE(Float, quaternionBase);
    ZU_FIELD_HANDLE(Float, quaternionRangeOverMaxUShort);
    ZU_FIELD_HANDLE(UnsignedLong, animationDuration);
    ZU_FIELD_HANDLE(Enum, playMode);
    ZU_FIELD_HANDLE(Int, lastTime);
    ZU_FIELD_HANDLE(UnsignedChar, channels);
    ZU_FIELD_HANDLE(UnsignedCharArray, interpolationMethod);

protected:
    // Where a time falls (play modes as for key-frame sequences): before the
    // first key, after the last, or between a and b with num / den.
    void computeKeyframe(bool& useFirst, bool& useLast, int& a, int& b, float& num, float& den, int64_t time);
    void findKeyframe(int64_t t, int& a, int& b, float& num, float& den);
    // Empties every list and channel (a refused configure).
    void clear();

    zuSmartPointer<zuUnsignedShortList> _compressedTranslationList;
    zuSmartPointer<zuUnsignedShortList> _compressedQuaternionList;
    zuSmartPointer<zuUnsignedShortList> _compressedTimeList;
    float _translationBase;
    float _translationRangeOverMaxUShort;
    float _quaternionBase;
    float _quaternionRangeOverMaxUShort;
    uint64_t _animationDuration;
    int32_t _playMode;
    int _lastTime;
    unsigned char _channels;
    unsigned char _interpolationMethod[3];
    // Storage of getTranslation(int): one per sequence.
    mutable zuVec3f _decodedTranslation;
};

class zuCompressedBezierAnimationSequenceQS : public zuCompressedAnimationSequenceQS {
    ZU_DECLARE_CLASS(zuCompressedBezierAnimationSequenceQS)
public:
    // The base configure, then the translation control points packed when
    // the source's translation method is BEZIER.
    bool configure(zuTransformSequence1_5* source) override;
    // NONE key a, LINEAR linear, else Bezier through the control points
    // 2a and 2a+1 (linear when they are missing).
    void constructInterpolatedTranslation(zuVec3f& v, int a, int b, float r) const override;
    // Control point j (zero for an index without codes).
    void getInterpolationDataTranslation(int j, zuVec3f& v) const;
    zuUnsignedShortList* getCompressedBezierTranslationData() const
    {
        return _compressedBezierTranslationData;
    }
    void setCompressedBezierTranslationData(zuUnsignedShortList* l) { _compressedBezierTranslationData = l; }

    ZU_FIELD_HANDLE(ObjectRef, compressedBezierTranslationData);
    ZU_FIELD_HANDLE(Float, bezierTranslationBase);
    ZU_FIELD_HANDLE(Float, bezierTranslationRangeOverMaxUShort);

protected:
    zuSmartPointer<zuUnsignedShortList> _compressedBezierTranslationData;
    float _bezierTranslationBase;
    float _bezierTranslationRangeOverMaxUShort;
};

} // namespace Qel::Sg
