// The rebinding pass: gives the actors of an actor info fresh animation
// combiners on their skeletons, one per combiner they shared before (actors
// that shared one share the new one), each playing the first animation the
// old one played - through its mirrored binding when asked and the
// animation has one. The info's combiner list becomes the new combiners.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuActor.h>

namespace Qel::Opt {

class zuRebindActors : public zuOptBase {
    ZU_DECLARE_CLASS(zuRebindActors)
public:
    // An actor info's actors are rebound (true); any other info: false.
    // Actors without a combiner on a bone hierarchy keep their animation
    // system.
    bool applyInfo(zuInfo* info) override;
    bool apply(zuSmartPointer<zuNode>&) override { return false; }
    bool canOptimize(zuNode*) override { return false; }
    // True exactly for an actor info.
    bool canOptimize(zuInfo* info) override;
    bool configure(int) override { return true; }

    bool getUseReflected() const { return _useReflected; }
    void setUseReflected(bool on) { _useReflected = on; }

    ZU_FIELD_HANDLE(Bool, useReflected);

protected:
    // A new combiner on `old`'s hierarchy playing old's first animation.
    zuSmartPointer<Qel::Sg::zuAnimationCombiner> rebuild(Qel::Sg::zuAnimationCombiner* old);

    bool _useReflected;
};

} // namespace Qel::Opt
