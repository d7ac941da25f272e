// Helpers of the actor-pass tests: a pass made by a manager (so that its
// messages reach the console) and playbacks moved by a scale.
#pragma once

#include "anim_fixture.h"
#include "opt_fixture.h"

namespace actorpass {

using Qel::Core::zuSmartPointer;

// A new pass of class T made by a verbose manager's interface.
template <class T> zuSmartPointer<T> newPass()
{
    static zuSmartPointer<Qel::Opt::zuDefaultManager> manager = [] {
        zuSmartPointer<Qel::Opt::zuDefaultManager> m = optest::newManager();
        m->getLogInterface()->setVerbose(true);
        return m;
    }();
    zuSmartPointer<Qel::Opt::zuOptBase> pass =
        manager->getOptInterface()->createOptBase(T::getClassMetaSafe());
    return zuSmartPointer<T>(T::dynamicCast(pass.get()));
}

// The playback with every bone translation and skinned position times s
// (about the origin).
inline animfx::Playback scaled(animfx::Playback playback, float s)
{
    for (animfx::Pose& pose : playback) {
        for (auto& [name, m] : pose.bones) m.setTranslation(m.getTranslation() * s);
        for (Qel::Math::zuVec3f& p : pose.skinned) p = p * s;
    }
    return playback;
}

} // namespace actorpass
