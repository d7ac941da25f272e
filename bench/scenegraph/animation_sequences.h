// The benchmark key data as the engine's key-frame sequences.
#pragma once

#include "animation_keys.h"

#include <zusg/zuSg.h>

namespace animbench {

// A repeating sequence of translation and rotation keys holding `track`.
inline Qel::Core::zuSmartPointer<Qel::Sg::zuTransformSequence1_5> makeSequence(const Track& track)
{
    using namespace Qel::Sg;
    auto seq = Qel::Core::zuAdopt(zuTransformSequence1_5::_instantiate());
    seq->setComponentChannels(zuTransformSequence::TRANSLATION | zuTransformSequence::QUATERNION_ROTATION);
    seq->setKeyFrameCount(int(track.keys.size()));
    for (int k = 0; k < int(track.keys.size()); ++k) {
        const Key& key = track.keys[size_t(k)];
        seq->setTimeAsLong(k, int64_t(key.seconds * 1e9));
        const zuVec3f t(key.t[0], key.t[1], key.t[2]);
        const zuQuaternionf q(key.q[0], key.q[1], key.q[2], key.q[3]);
        seq->setTranslation(k, &t);
        seq->setQuaternion(k, &q);
    }
    seq->setDuration(uint64_t(track.keys.back().seconds * 1e9));
    seq->setPlayMode(zuTransformSequence::REPEAT);
    return seq;
}

} // namespace animbench
