// How an animation takes over from another (transition parameters, points
// and definitions), and the animation tokens of ZUB files.
#pragma once

#include <zusg/zuTransformSource.h>

#include <zucore/zuWeakPointer.h>

namespace Qel::Sg {

class zuAnimation;
class zuNode;

// The incoming animation's blend ratio runs linearly from the start to the
// end ratio over `_duration` ns; its local time is `_targetStartTime` when
// the blend starts.
class zuAnimationTransitionParams : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuAnimationTransitionParams)
public:
    void configure(float startRatio, float endRatio, int64_t duration, int64_t targetStartTime)
    {
        _startRatio = startRatio;
        _endRatio = endRatio;
        _duration = duration;
        _targetStartTime = targetStartTime;
    }
    float getStartRatio() const { return _startRatio; }
    void setStartRatio(float r) { _startRatio = r; }
    float getEndRatio() const { return _endRatio; }
    void setEndRatio(float r) { _endRatio = r; }
    int64_t getDuration() const { return _duration; }
    void setDuration(int64_t d) { _duration = d; }
    int64_t getTargetStartTime() const { return _targetStartTime; }
    void setTargetStartTime(int64_t t) { _targetStartTime = t; }

    ZU_FIELD_HANDLE(Float, startRatio);
    ZU_FIELD_HANDLE(Float, endRatio);
    ZU_FIELD_HANDLE(Long, duration);
    ZU_FIELD_HANDLE(Long, targetStartTime);

protected:
    float _startRatio;
    float _endRatio;
    int64_t _duration;
    int64_t _targetStartTime;
};

// A moment in the base animation's cycle (key-frame clock) at which the
// blend may start, with its own parameters.
class zuAnimationTransitionPoint : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuAnimationTransitionPoint)
public:
    void configure(int64_t time, zuAnimationTransitionParams* p)
    {
        _transitionTime = time;
        _transitionParams = p;
    }
    // Replaces the parameters by new ones holding the four values.
    void configure(int64_t time, float startRatio, float endRatio, int64_t duration, int64_t targetStartTime);
    int64_t getTransitionTime() const { return _transitionTime; }
    void setTransitionTime(int64_t t) { _transitionTime = t; }
    zuAnimationTransitionParams* getTransitionParams() const { return _transitionParams; }
    void setTransitionParams(zuAnimationTransitionParams* p) { _transitionParams = p; }

    ZU_FIELD_HANDLE(Long, transitionTime);
    ZU_FIELD_HANDLE(ObjectRef, transitionParams);

protected:
    int64_t _transitionTime;
    zuSmartPointer<zuAnimationTransitionParams> _transitionParams;
};

class zuAnimationTransitionPointList : public Qel::Core::zuTObjectList<zuAnimationTransitionPoint> {
    ZU_DECLARE_CLASS(zuAnimationTransitionPointList)
};

// Belongs to the animation that fades in and names the one it fades in
// from (its base, held without a count). Without transition points the
// blend starts at once with `_params`.
class zuAnimationTransitionDefinition : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuAnimationTransitionDefinition)
public:
    void configure(zuAnimation* base);
    void configure(zuAnimation* base, zuAnimationTransitionParams* p);
    // Null once the base animation is destroyed.
    zuAnimation* getBaseAnimation() const;
    zuAnimationTransitionPointList* getTransitionPointList() const { return _transitionPointList; }
    zuAnimationTransitionParams* getParams() const { return _params; }
    zuAnimationTransitionParams* getTransitionParams() const { return _params; }
    void setTransitionParams(zuAnimationTransitionParams* p) { _params = p; }
    void addTransitionPoint(zuAnimationTransitionPoint* p) { _transitionPointList->append(p); }
    bool removeTransitionPoint(zuAnimationTransitionPoint* p)
    {
        return _transitionPointList->removeByValue(p) >= 0;
    }

    // The base is watched again after the core wrote the field.
    void postFileRead() override { _baseAnimation.attach(); }
    void userCopyShallow(const zuObject*) override { _baseAnimation.attach(); }
    void userCopyDeep(const zuObject*) override { _baseAnimation.attach(); }
    void userResetFields(bool) override { _baseAnimation.attach(); }

    ZU_FIELD_HANDLE(ObjectRef, baseAnimation);
    ZU_FIELD_HANDLE(ObjectRef, transitionPointList);
    ZU_FIELD_HANDLE(ObjectRef, params);

protected:
    Qel::Core::zuWeakPointer<zuAnimation> _baseAnimation;
    zuSmartPointer<zuAnimationTransitionPointList> _transitionPointList;
    zuSmartPointer<zuAnimationTransitionParams> _params;
};

class zuAnimationTransitionDefinitionList : public Qel::Core::zuTObjectList<zuAnimationTransitionDefinition> {
    ZU_DECLARE_CLASS(zuAnimationTransitionDefinitionList)
};

} // namespace Qel::Sg
