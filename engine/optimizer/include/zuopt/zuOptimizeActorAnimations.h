// Passes that thin out and tidy the key-frame animation data of actors:
// zuOptimizeActorAnimations removes tracks that drive no bone and lets
// tracks share equal translation, rotation and time lists;
// zuOptimizeActorKeyframes removes key frames that repeat both neighbours;
// zuChangeInterpolationMethod sets the interpolation method of every
// channel of every key-frame sequence it visits.
//
// Lists may be shared by several sequences (after zuOptimizeActorAnimations
// or when read so from a file). Before a key frame is removed from a
// sequence, each of its lists that another sequence of the database also
// holds is replaced by a copy of its own, so the others keep their keys.
#pragma once

#include <zuopt/zuOptPassBases.h>
#include <zusg/zuAnimationDatabase.h>

namespace Qel::Opt {

class zuOptimizeActorAnimations : public zuOptBase {
    ZU_DECLARE_CLASS(zuOptimizeActorAnimations)
public:
    // Tolerances are not negative.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    using zuOptBase::canOptimize;
    // An animation database: unused tracks removed (when the database has
    // skeletons; without any, its tracks stay and a message says so), then
    // equal lists shared; true. Any other info: false.
    bool applyInfo(zuInfo* info) override;
    bool apply(zuSmartPointer<zuNode>&) override { return false; }
    bool canOptimize(zuNode*) override { return false; }
    bool canOptimize(zuInfo* info) override
    {
        return Qel::Sg::zuAnimationDatabase::dynamicCast(info) != nullptr;
    }
    bool configure(int) override { return true; }

    // Removes every track for which no skeleton of the list has a bone of
    // its name; true when one was removed.
    bool removeUnusedTracks(Qel::Sg::zuSkeletonList* skeletons, Qel::Sg::zuAnimation* animation);
    // Every track of `animation` whose key-frame sequence has lists equal
    // to those of `sequence` (within the tolerances) takes `sequence`'s.
    void removeDuplicateSequenceLists(Qel::Sg::zuTransformSequence1_5* sequence,
                                      Qel::Sg::zuAnimation* animation);

    float getTranslationTolerance() const { return _translationTolerance; }
    void setTranslationTolerance(float t) { _translationTolerance = t; }
    float getQuaternionTolerance() const { return _quaternionTolerance; }
    void setQuaternionTolerance(float t) { _quaternionTolerance = t; }
    int64_t getTimeTolerance() const { return _timeTolerance; }
    void setTimeTolerance(int64_t t) { _timeTolerance = t; }
    bool getShareAnimationData() const { return _shareAnimationData; }
    void setShareAnimationData(bool on) { _shareAnimationData = on; }
    bool getRemoveUnusedTracks() const { return _removeUnusedTracks; }
    void setRemoveUnusedTracks(bool on) { _removeUnusedTracks = on; }

    ZU_FIELD_HANDLE(Float, translationTolerance);
    ZU_FIELD_HANDLE(Float, quaternionTolerance);
    ZU_FIELD_HANDLE(Long, timeTolerance);
    ZU_FIELD_HANDLE(Bool, shareAnimationData);
    ZU_FIELD_HANDLE(Bool, removeUnusedTracks);

protected:
    float _translationTolerance;
    float _quaternionTolerance;
    int64_t _timeTolerance;
    bool _shareAnimationData;
    bool _removeUnusedTracks;
};

class zuOptimizeActorKeyframes : public zuOptBase {
    ZU_DECLARE_CLASS(zuOptimizeActorKeyframes)
public:
    // A tolerance is not negative.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    using zuOptBase::canOptimize;
    // An animation database: optimizeAnimation on each of its animations
    // (lists shared between sequences are copied before an edit); true.
    // Any other info: false.
    bool applyInfo(zuInfo* info) override;
    bool apply(zuSmartPointer<zuNode>&) override { return false; }
    bool canOptimize(zuNode*) override { return false; }
    bool canOptimize(zuInfo* info) override
    {
        return Qel::Sg::zuAnimationDatabase::dynamicCast(info) != nullptr;
    }
    bool configure(int) override { return true; }

    // A track whose sequence has no key frames loses its source and keeps
    // the identity rotation (0, 0, 0, 1); other sequences lose their
    // repeated key frames. False only without a track list.
    bool optimizeAnimation(Qel::Sg::zuAnimation* animation);
    // False when the sequence was not examined (it drives Euler rotation or
    // scale, or has fewer than 2 key frames). `isConstant` is set when the
    // sequence has no translation channel and all its key frames are equal
    // (then none is removed). Otherwise the middle key frames of every run
    // of equal key frames are removed.
    bool optimizeTransformSequence1_5(Qel::Sg::zuTransformSequence1_5* sequence, bool& isConstant);

    float getMaximumTranslation() const { return _maximumTranslation; }
    void setMaximumTranslation(float t) { _maximumTranslation = t; }
    double getMaximumAngleChange() const { return _maximumAngleChange; }
    void setMaximumAngleChange(double a) { _maximumAngleChange = a; }

    ZU_FIELD_HANDLE(Float, maximumTranslation);
    ZU_FIELD_HANDLE(Double, maximumAngleChange);

protected:
    float _maximumTranslation;
    double _maximumAngleChange;
};

class zuChangeInterpolationMethod : public zuOptVisitObject {
    ZU_DECLARE_CLASS(zuChangeInterpolationMethod)
public:
    // The interpolation methods of a transform sequence.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // Sets the methods of the driven translation, quaternion rotation and
    // scale channels (Euler rotation is left alone).
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    int getTranslationInterpolationMethod() const { return _translationInterpolationMethod; }
    void setTranslationInterpolationMethod(int m) { _translationInterpolationMethod = m; }
    int getRotationInterpolationMethod() const { return _rotationInterpolationMethod; }
    void setRotationInterpolationMethod(int m) { _rotationInterpolationMethod = m; }
    int getScaleInterpolationMethod() const { return _scaleInterpolationMethod; }
    void setScaleInterpolationMethod(int m) { _scaleInterpolationMethod = m; }

    ZU_FIELD_HANDLE(Int, translationInterpolationMethod);
    ZU_FIELD_HANDLE(Int, rotationInterpolationMethod);
    ZU_FIELD_HANDLE(Int, scaleInterpolationMethod);

protected:
    int _translationInterpolationMethod;
    int _rotationInterpolationMethod;
    int _scaleInterpolationMethod;
};

} // namespace Qel::Opt
