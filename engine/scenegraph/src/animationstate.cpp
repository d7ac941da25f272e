/*
 * Turns the global time into an animation's local time, and that into a key time within the
 * current cycle. Local time is the scaled global time plus a bias; setAnimationTime and
 * setPlaySpeed work by adjusting that bias. updateLocalTime must run before the key time is asked
 * for, because getLocalKeyframeTime and cacheCycleTime read the stored local time and take no
 * global time of their own.
 */
#include <zusg/zuAnimationState.h>

#include <cmath>

namespace Qel::Sg {

namespace {
// One step is 262144 ns, about a quarter of a millisecond.
constexpr int kTimeStepShift = 18; // local times move in steps of 2^18 ns
} // namespace

zuMetaEnum* zuAnimationState::getCombineModeMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::AnimationStateCombineMode);
}
zuMetaEnum* zuAnimationState::getTransitionModeMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::AnimationStateTransitionMode);
}
zuMetaEnum* zuAnimationState::getStatusMetaEnum() { return zuGetSgMetaEnum(zuSgEnum::AnimationStateStatus); }

// Sets only the animation, the modes and the status and marks the state as new; time scale, bias
// and blend values keep what they held.
void zuAnimationState::configure(zuAnimation* a, CombineMode cm, TransitionMode tm, Status st)
{
    _animation = a;
    _combineMode = cm;
    _transitionMode = tm;
    _status = st;
    _new = true;
}

int64_t zuAnimationState::scaledTime(float scale, int64_t t) const
{
    // u: the global time in whole steps (arithmetic shift, 64 bits kept).
    const double u = double(t >> kTimeStepShift);
    // The product is cut toward zero to whole steps. A time of 1000000 ns is 3 whole steps, which
    // at scale 0.5 gives 1.5, cut to 1 step or 262144 ns.
    const double steps = std::trunc(double(scale) * u);
    // Multiplying instead of shifting left also works for negative step counts.
    return int64_t(steps) * (int64_t(1) << kTimeStepShift);
}

void zuAnimationState::setAnimationTime(int64_t animationTime, int64_t t)
{
    // With this bias, updateLocalTime for the same t and scale yields exactly animationTime.
    _timeBias = animationTime - scaledTime(_timeScale, t);
}

void zuAnimationState::setPlaySpeed(float speed, int64_t t)
{
    // Changes the speed without a jump at time t: what the scaled part loses, the bias gains. At
    // step 100 with bias 0, going from speed 1 to 0.5 adds 100 - 50 = 50 steps, and 50 + 50 is
    // still 100. The old scale is needed here, so it is overwritten only afterwards.
    _timeBias += scaledTime(_timeScale, t) - scaledTime(speed, t);
    _timeScale = speed;
}

void zuAnimationState::updateLocalTime(int64_t t)
{
    // The scaled time is reused while time and scale are unchanged. The bias is added outside the
    // cache, so changing it needs no invalidation.
    if (!_scaledCacheValid || _scaledCacheTime != t || _scaledCacheScale != _timeScale) {
        _scaledCacheValue = scaledTime(_timeScale, t);
        _scaledCacheTime = t;
        _scaledCacheScale = _timeScale;
        _scaledCacheValid = true;
    }
    _localTime = _scaledCacheValue + _timeBias;
}

int64_t zuAnimationState::getLocalKeyframeTime(uint64_t& cycleNumber, uint64_t& duration) const
{
    const int64_t d = getAnimationDuration();
    duration = uint64_t(d);
    // Without a positive duration there is no cycle to divide by: the key time is 0 and
    // cycleNumber keeps the caller's value.
    if (d <= 0) return 0;
    const int64_t offset = _animation->getKeyFrameTimeOffset();
    const int64_t start = _animation->getStartTime();
    const int64_t since = _localTime - offset - start;
    if (since < 0) {
        // Before the first cycle: the remainder counted from the cycle's end.
        const int64_t rem = since % d;
        cycleNumber = 0;
        // The remainder of a negative number is zero or negative in C++, so a cycle length is
        // added to bring it into range. With a duration of 100 and -30 since the start, the key
        // time is start + 70; at -200 it is start itself.
        return start + (rem < 0 ? rem + d : rem);
    }
    uint64_t rem = 0;
    // The value is known to be non-negative here, so the unsigned conversion keeps it.
    cycleNumber = getCycleTime(uint64_t(since), uint64_t(d), &rem);
    return start + int64_t(rem);
}

void zuAnimationState::cacheCycleTime()
{
    uint64_t duration = 0;
    // The cycle number goes straight into its member through the reference, while the duration is
    // not needed here.
    _cachedCycleTime = getLocalKeyframeTime(_cachedCycleNumber, duration);
}

// Makes the next updateLocalTime compute afresh instead of trusting values cached before the
// reset.
void zuAnimationState::userResetFields(bool) { _scaledCacheValid = false; }

ZU_CLASS(zuAnimationState, Qel::Core::zuObject, ZU_CONCRETE, ZU_FIELD(animation).setting2(),
         ZU_FIELD(combineMode)
             .setDefault(int(zuAnimationState::kOverride))
             .setEnum(&zuAnimationState::getCombineModeMetaEnum),
         ZU_FIELD(transitionMode)
             .setDefault(int(zuAnimationState::kEaseIn))
             .setEnum(&zuAnimationState::getTransitionModeMetaEnum),
         ZU_FIELD(status)
             .setDefault(int(zuAnimationState::kPlaying))
             .setEnum(&zuAnimationState::getStatusMetaEnum),
         ZU_FIELD(baseState).setting2(), ZU_FIELD(new).setDefault(true), ZU_FIELD(currentBlendRatio),
         ZU_FIELD(localTime), ZU_FIELD(baseTransitionTime), ZU_FIELD(timeScale).setDefault(1.0f),
         ZU_FIELD(timeBias), ZU_FIELD(blendStartTime), ZU_FIELD(blendStartRatio), ZU_FIELD(blendRatioRange),
         ZU_FIELD(blendDuration), ZU_FIELD(animationStartTime), ZU_FIELD(cachedCycleTime).runTime(),
         ZU_FIELD(cachedCycleNumber).runTime(), ZU_FIELD(cycleMatchTargetState).setting2(),
         ZU_FIELD(isCycleMatchTarget), ZU_FIELD(cycleMatchDisable), ZU_FIELD(manualCycleMatch),
         ZU_FIELD(cycleMatchBaseDuration), ZU_FIELD(cycleMatchDurationRange),
         ZU_FIELD(cycleMatchTargetDuration))
ZU_CLASS(zuAnimationStateList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAnimationStatePool, zuObjectPool, ZU_CONCRETE)

} // namespace Qel::Sg
