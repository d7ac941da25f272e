// Animation states: one playing animation inside a combiner, with its own
// clock (scale and bias over the global time), its combine and transition
// modes, its status, its blend ratio and its cycle-matching data.
#pragma once

#include <zusg/zuAnimation.h>
#include <zusg/zuObjectPool.h>

namespace Qel::Sg {

// Local time: local = truncate(scale x u) x 2^18 + bias, with u the global
// time in steps of 2^18 ns. u and the product are 64-bit (double), so the
// clock neither wraps nor loses precision on long-running hosts.
class zuAnimationState : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuAnimationState)
public:
    enum CombineMode { kOverride = 0, kBlend = 1, kTween = 2 };
    enum TransitionMode {
        kEaseIn = 0,
        kEaseInReplace = 1,
        kEaseOut = 2,
        kManual = 3,
        kNone = 4,
        kEaseInReplaceAll = 5
    };
    enum Status { kPlaying = 0, kPaused = 1, kAwaitingTransitionPoint = 2, kFinished = 3 };
    static zuMetaEnum* getCombineModeMetaEnum();
    static zuMetaEnum* getTransitionModeMetaEnum();
    static zuMetaEnum* getStatusMetaEnum();

    // Holds `a`, stores the modes and marks the state new.
    void configure(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st);
    bool configured() const { return _animation != nullptr; }
    zuAnimation* getAnimation() const { return _animation; }
    void setAnimation(zuAnimation* a) { _animation = a; }
    // 0 without an animation.
    int64_t getAnimationDuration() const { return _animation ? _animation->getDuration() : 0; }

    CombineMode getCombineMode() const { return CombineMode(_combineMode); }
    void setCombineMode(CombineMode m) { _combineMode = m; }
    TransitionMode getTransitionMode() const { return TransitionMode(_transitionMode); }
    void setTransitionMode(TransitionMode m) { _transitionMode = m; }
    Status getStatus() const { return Status(_status); }
    void setStatus(Status s) { _status = s; }
    zuAnimationState* getBaseState() const { return _baseState; }
    void setBaseState(zuAnimationState* s) { _baseState = s; }
    bool getNew() const { return _new; }
    void setNew(bool on) { _new = on; }
    float getCurrentBlendRatio() const { return _currentBlendRatio; }
    void setCurrentBlendRatio(float r) { _currentBlendRatio = r; }
    int64_t getLocalTime() const { return _localTime; }
    void setLocalTime(int64_t t) { _localTime = t; }
    int64_t getBaseTransitionTime() const { return _baseTransitionTime; }
    void setBaseTransitionTime(int64_t t) { _baseTransitionTime = t; }
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float s) { _timeScale = s; }
    int64_t getTimeBias() const { return _timeBias; }
    void setTimeBias(int64_t b) { _timeBias = b; }
    int64_t getBlendStartTime() const { return _blendStartTime; }
    void setBlendStartTime(int64_t t) { _blendStartTime = t; }
    float getBlendStartRatio() const { return _blendStartRatio; }
    void setBlendStartRatio(float r) { _blendStartRatio = r; }
    float getBlendRatioRange() const { return _blendRatioRange; }
    void setBlendRatioRange(float r) { _blendRatioRange = r; }
    int64_t getBlendDuration() const { return _blendDuration; }
    void setBlendDuration(int64_t d) { _blendDuration = d; }
    int64_t getAnimationStartTime() const { return _animationStartTime; }
    void setAnimationStartTime(int64_t t) { _animationStartTime = t; }
    int64_t getCachedCycleTime() const { return _cachedCycleTime; }
    uint64_t getCachedCycleNumber() const { return _cachedCycleNumber; }
    zuAnimationState* getCycleMatchTargetState() const { return _cycleMatchTargetState; }
    void setCycleMatchTargetState(zuAnimationState* s) { _cycleMatchTargetState = s; }
    bool getIsCycleMatchTarget() const { return _isCycleMatchTarget; }
    void setIsCycleMatchTarget(bool on) { _isCycleMatchTarget = on; }
    bool getCycleMatchDisable() const { return _cycleMatchDisable; }
    void setCycleMatchDisable(bool on) { _cycleMatchDisable = on; }
    bool getManualCycleMatch() const { return _manualCycleMatch; }
    void setManualCycleMatch(bool on) { _manualCycleMatch = on; }
    int64_t getCycleMatchBaseDuration() const { return _cycleMatchBaseDuration; }
    void setCycleMatchBaseDuration(int64_t d) { _cycleMatchBaseDuration = d; }
    int64_t getCycleMatchDurationRange() const { return _cycleMatchDurationRange; }
    void setCycleMatchDurationRange(int64_t d) { _cycleMatchDurationRange = d; }
    int64_t getCycleMatchTargetDuration() const { return _cycleMatchTargetDuration; }
    void setCycleMatchTargetDuration(int64_t d) { _cycleMatchTargetDuration = d; }

    // Sets the bias so that the local time at global time t is `animationTime`.
    void setAnimationTime(int64_t animationTime, int64_t t);
    // Changes the play speed keeping the local time at t where it was.
    void setPlaySpeed(float speed, int64_t t);
    // The local time at global time t; the scaled step count is remembered
    // per state with the (t, scale) pair it came from.
    void updateLocalTime(int64_t t);
    // The local time as a time of the animation's key-frame clock, within
    // its cycle; the cycle number (left alone for a duration of 0) and the
    // duration go to the outputs.
    int64_t getLocalKeyframeTime(uint64_t& cycleNumber, uint64_t& duration) const;
    // Stores getLocalKeyframeTime and its cycle number.
    void cacheCycleTime();

    void userResetFields(bool fromCreation) override;

    ZU_FIELD_HANDLE(ObjectRef, animation);
    ZU_FIELD_HANDLE(Enum, combineMode);
    ZU_FIELD_HANDLE(Enum, transitionMode);
    ZU_FIELD_HANDLE(Enum, status);
    ZU_FIELD_HANDLE(ObjectRef, baseState);
    ZU_FIELD_HANDLE(Bool, new);
    ZU_FIELD_HANDLE(Float, currentBlendRatio);
    ZU_FIELD_HANDLE(Long, localTime);
    ZU_FIELD_HANDLE(Long, baseTransitionTime);
    ZU_FIELD_HANDLE(Float, timeScale);
    ZU_FIELD_HANDLE(Long, timeBias);
    ZU_FIELD_HANDLE(Long, blendStartTime);
    ZU_FIELD_HANDLE(Float, blendStartRatio);
    ZU_FIELD_HANDLE(Float, blendRatioRange);
    ZU_FIELD_HANDLE(Long, blendDuration);
    ZU_FIELD_HANDLE(Long, animationStartTime);
    ZU_FIELD_HANDLE(Long, cachedCycleTime);
    ZU_FIELD_HANDLE(UnsignedLong, cachedCycleNumber);
    ZU_FIELD_HANDLE(ObjectRef, cycleMatchTargetState);
    ZU_FIELD_HANDLE(Bool, isCycleMatchTarget);
    ZU_FIELD_HANDLE(Bool, cycleMatchDisable);
    ZU_FIELD_HANDLE(Bool, manualCycleMatch);
    ZU_FIELD_HANDLE(Long, cycleMatchBaseDuration);
    ZU_FIELD_HANDLE(Long, cycleMatchDurationRange);
    ZU_FIELD_HANDLE(Long, cycleMatchTargetDuration);

protected:
    // truncate(scale x u(t)) x 2^18.
    int64_t scaledTime(float scale, int64_t t) const;

    zuSmartPointer<zuAnimation> _animation;
    int32_t _combineMode;
    int32_t _transitionMode;
    int32_t _status;
    zuSmartPointer<zuAnimationState> _baseState;
    bool _new;
    float _currentBlendRatio;
    int64_t _localTime;
    int64_t _baseTransitionTime;
    float _timeScale;
    int64_t _timeBias;
    int64_t _blendStartTime;
    float _blendStartRatio;
    float _blendRatioRange;
    int64_t _blendDuration;
    int64_t _animationStartTime;
    int64_t _cachedCycleTime;
    uint64_t _cachedCycleNumber;
    zuSmartPointer<zuAnimationState> _cycleMatchTargetState;
    bool _isCycleMatchTarget;
    bool _cycleMatchDisable;
    bool _manualCycleMatch;
    int64_t _cycleMatchBaseDuration;
    int64_t _cycleMatchDurationRange;
    int64_t _cycleMatchTargetDuration;
    // The last scaled time and the (t, scale) pair it was made from; not a
    // field (cleared with the fields).
    int64_t _scaledCacheTime;
    float _scaledCacheScale;
    int64_t _scaledCacheValue;
    bool _scaledCacheValid;
};

class zuAnimationStateList : public Qel::Core::zuTObjectList<zuAnimationState> {
    ZU_DECLARE_CLASS(zuAnimationStateList)
};

class zuAnimationStatePool : public zuTObjectPool<zuAnimationState> {
    ZU_DECLARE_CLASS(zuAnimationStatePool)
};

} // namespace Qel::Sg
