// The transform builder: a node's placement as key matrices by time and,
// for animated nodes, translation, rotation and scale keys with optional
// Bezier control points. getTransform turns the keys into a zuTransform
// and, with two or more keys, a zuTransformSequence1_5.
#pragma once

#include <zuexp/zuImpSortedObjectPool.h>

#include <zusg/zuSg.h>

namespace Qel::Exp {

class zuImpSceneGraphBuilder;

class zuImpTransformBuilder : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuImpTransformBuilder)
public:
    enum AnimationType { kLoop = 0, kRepeat = 1, kBounce = 2, kClamp = 3 };
    static Qel::Core::zuMetaEnum* getAnimationTypeMetaEnum();
    // A single key closer to the identity than this makes no transform.
    static constexpr float kIdentityDistance = 0.01f;
    static constexpr double kNanosecondsPerSecond = 1000000000.0;

    // Key matrices by time (seconds); the first key at a time stays.
    void addKeyFrame(float time, const zuMatrix44f& m);
    void addTranslationKeyFrame(float time, const zuVec3f& v)
    {
        addVectorKeyFrame(_keyTranslationPool, time, v);
    }
    void addTranslationCp1KeyFrame(float time, const zuVec3f& v)
    {
        addVectorKeyFrame(_keyTranslationCp1Pool, time, v);
    }
    void addTranslationCp2KeyFrame(float time, const zuVec3f& v)
    {
        addVectorKeyFrame(_keyTranslationCp2Pool, time, v);
    }
    void addRotationKeyFrame(float time, const zuVec3f& v) { addVectorKeyFrame(_keyRotationPool, time, v); }
    void addRotationCp1KeyFrame(float time, const zuVec3f& v)
    {
        addVectorKeyFrame(_keyRotationCp1Pool, time, v);
    }
    void addRotationCp2KeyFrame(float time, const zuVec3f& v)
    {
        addVectorKeyFrame(_keyRotationCp2Pool, time, v);
    }
    void addScaleKeyFrame(float time, const zuVec3f& v) { addVectorKeyFrame(_keyScalePool, time, v); }
    void addScaleCp1KeyFrame(float time, const zuVec3f& v) { addVectorKeyFrame(_keyScaleCp1Pool, time, v); }
    void addScaleCp2KeyFrame(float time, const zuVec3f& v) { addVectorKeyFrame(_keyScaleCp2Pool, time, v); }

    int getKeyCount() const { return _keyPool ? _keyPool->getCount() : 0; }
    // Time of key matrix i in seconds (0 out of range).
    float getKeyTime(int i) const;
    // Key matrix i (the identity out of range).
    zuMatrix44f getKeyMatrix(int i) const;
    void setKeyMatrix(int i, const zuMatrix44f& m);

    void setAnimationDuration(float seconds) { _animationDuration = seconds; }
    float getAnimationDuration() const { return _animationDuration; }
    void setAnimationType(AnimationType t) { _animationType = t; }
    AnimationType getAnimationType() const { return AnimationType(_animationType); }
    void setAnimationTarget(int target) { _animationTarget = target; }
    int getAnimationTarget() const { return _animationTarget; }
    void setIsEulerRotation(bool on) { _isEulerRotation = on; }
    void setTranslationInterpolationMethod(int m) { _translationInterpolationMethod = m; }
    void setRotationInterpolationMethod(int m) { _rotationInterpolationMethod = m; }
    void setScaleInterpolationMethod(int m) { _scaleInterpolationMethod = m; }
    void setCenterOfRotation(const zuVec3f& c) { _centerOfRotation = c; }
    const zuVec3f& getCenterOfRotation() const { return _centerOfRotation; }

    // The key pools are made when their first key is added: null until then.
    impMatrixPool* getKeyPool() const { return _keyPool; }
    impVec3fPool* getTranslationPool() const { return _keyTranslationPool; }
    impVec3fPool* getRotationPool() const { return _keyRotationPool; }
    impVec3fPool* getScalePool() const { return _keyScalePool; }

    // The matrices element of the builders' XML dump: the key matrices with
    // their times, row by row.
    void writeXMLFile(Qel::Core::zuFile* file) const;
    // Reads a matrices element of the root's dump file into the key pool
    // (centre of rotation (0, 0, 0)); true when it held keys. False, with
    // the dump back at its start, when no matrices element starts there.
    virtual bool readXMLFile(zuImpSceneGraphBuilder* root, const char* folder);

    // True when key matrix 0 mirrors (negative determinant); false without keys.
    bool hasNegativeScaling() const;
    // The square root of the largest of |b p - a p|^2 / (|a p|^2 + 1) over the
    // origin and the three unit points.
    static float distance(const zuMatrix44f& a, const zuMatrix44f& b);
    // Play mode of the sequence for an animation type.
    static int playModeOf(int animationType);

    // Sets up `transform` from the keys: nothing without keys; a single key
    // near the identity is removed and gives no transform (when `transform`
    // is null); two keys or more give a zuTransformSequence1_5. Channel keys
    // are used only when every channel pool that holds keys holds one per
    // key matrix at the key matrices' times (else a warning, and the key
    // matrices drive the sequence).
    void getTransform(zuSmartPointer<Qel::Sg::zuTransform>& transform);
    // Whether the channel pools can drive a sequence of the key matrices.
    bool channelsMatchKeys() const;

    ZU_FIELD_HANDLE(Float, animationDuration);
    ZU_FIELD_HANDLE(Enum, animationType);
    ZU_FIELD_HANDLE(Int, animationTarget);
    ZU_FIELD_HANDLE(ObjectRef, keyPool);
    ZU_FIELD_HANDLE(ObjectRef, keyTranslationPool);
    ZU_FIELD_HANDLE(ObjectRef, keyTranslationCp1Pool);
    ZU_FIELD_HANDLE(ObjectRef, keyTranslationCp2Pool);
    ZU_FIELD_HANDLE(ObjectRef, keyRotationPool);
    ZU_FIELD_HANDLE(ObjectRef, keyRotationCp1Pool);
    ZU_FIELD_HANDLE(ObjectRef, keyRotationCp2Pool);
    ZU_FIELD_HANDLE(ObjectRef, keyScalePool);
    ZU_FIELD_HANDLE(ObjectRef, keyScaleCp1Pool);
    ZU_FIELD_HANDLE(ObjectRef, keyScaleCp2Pool);
    ZU_FIELD_HANDLE(Vec3f, centerOfRotation);
    ZU_FIELD_HANDLE(Bool, isEulerRotation);
    ZU_FIELD_HANDLE(Enum, translationInterpolationMethod);
    ZU_FIELD_HANDLE(Enum, rotationInterpolationMethod);
    ZU_FIELD_HANDLE(Enum, scaleInterpolationMethod);

protected:
    void addVectorKeyFrame(zuSmartPointer<impVec3fPool>& pool, float time, const zuVec3f& v);
    // Fills the sequence's keys from the channel pools.
    void setChannelKeys(Qel::Sg::zuTransformSequence1_5* sequence, int n) const;

    float _animationDuration;
    int32_t _animationType;
    int32_t _animationTarget;
    zuSmartPointer<impMatrixPool> _keyPool;
    zuSmartPointer<impVec3fPool> _keyTranslationPool;
    zuSmartPointer<impVec3fPool> _keyTranslationCp1Pool;
    zuSmartPointer<impVec3fPool> _keyTranslationCp2Pool;
    zuSmartPointer<impVec3fPool> _keyRotationPool;
    zuSmartPointer<impVec3fPool> _keyRotationCp1Pool;
    zuSmartPointer<impVec3fPool> _keyRotationCp2Pool;
    zuSmartPointer<impVec3fPool> _keyScalePool;
    zuSmartPointer<impVec3fPool> _keyScaleCp1Pool;
    zuSmartPointer<impVec3fPool> _keyScaleCp2Pool;
    zuVec3f _centerOfRotation;
    bool _isEulerRotation;
    int32_t _translationInterpolationMethod;
    int32_t _rotationInterpolationMethod;
    int32_t _scaleInterpolationMethod;
};

} // namespace Qel::Exp
