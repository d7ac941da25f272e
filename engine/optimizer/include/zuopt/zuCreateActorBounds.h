// The actor bounds pass: gives every actor a box holding all the poses its
// animations reach. Each animation of each animation database is played on
// each actor of each actor info at a fixed sampling interval, and the
// actor's box grows around its bone positions (bone 0, whose matrix the
// actor supplies, left out). Infos are paired in the order they come, so
// that every actor info meets every database once.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuActor.h>
#include <zusg/zuCommonTraversal.h>

namespace Qel::Opt {

class zuCreateActorBounds : public zuOptBase {
    ZU_DECLARE_CLASS(zuCreateActorBounds)
public:
    // A sampling interval and a box scale above 0.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    // An animation database is played on the actor infos met before; an
    // actor info loses its actors' bounds and meets the databases met
    // before; true for both. Any other info: false.
    bool applyInfo(zuInfo* info) override;
    bool apply(zuSmartPointer<zuNode>&) override { return false; }
    bool canOptimize(zuNode*) override { return false; }
    // True for an animation database or an actor info.
    bool canOptimize(zuInfo* info) override;
    // A new traversal and empty lists of infos met. Refused (false, with a
    // message) when the sampling interval is not at least one nanosecond.
    bool configure(int section) override;

    // Every actor of the info is left without a bound.
    void removeBounds(Qel::Sg::zuActorInfo* info);
    void applyAnimDBToAllActors(Qel::Sg::zuAnimationDatabase* database, Qel::Sg::zuActorInfoList* infos);
    void applyActorToAllAnimDBs(Qel::Sg::zuActorInfo* info, Qel::Sg::zuAnimationDatabaseList* databases);
    // Plays the animation on the actor through a combiner of its own (the
    // actor's animation system is given back afterwards), samples it from
    // time 0 while the time lies below the animation's duration, extends
    // the actor's box by the bones' positions and multiplies the box by
    // the scale factor. An actor without a bone hierarchy is not sampled.
    void extendActorBoundByAnimation(Qel::Sg::zuActor* actor, Qel::Sg::zuAnimation* animation);

    // The sampling step: the interval in nanoseconds, truncated (0.2 s
    // gives 200,000,002 ns, the interval being single precision).
    static int64_t sampleStep(float sampleRate);

    float getSampleRate() const { return _sampleRate; }
    void setSampleRate(float seconds) { _sampleRate = seconds; }
    float getScaleFactor() const { return _scaleFactor; }
    void setScaleFactor(float f) { _scaleFactor = f; }
    Qel::Sg::zuCommonTraversal* getTraversal() const { return _traversal; }
    Qel::Sg::zuActorInfoList* getActorInfoList() const { return _actorInfoList; }
    Qel::Sg::zuAnimationDatabaseList* getAnimationDatabaseList() const { return _animationDatabaseList; }

    ZU_FIELD_HANDLE(ObjectRef, traversal);
    ZU_FIELD_HANDLE(ObjectRef, actorInfoList);
    ZU_FIELD_HANDLE(ObjectRef, animationDatabaseList);
    ZU_FIELD_HANDLE(Float, sampleRate);
    ZU_FIELD_HANDLE(Float, scaleFactor);

protected:
    zuSmartPointer<Qel::Sg::zuCommonTraversal> _traversal;
    zuSmartPointer<Qel::Sg::zuActorInfoList> _actorInfoList;
    zuSmartPointer<Qel::Sg::zuAnimationDatabaseList> _animationDatabaseList;
    float _sampleRate;
    float _scaleFactor;
};

} // namespace Qel::Opt
