// Key-frame sequences built in code: key times in seconds, translation x of
// key i = 10 i, so a value read back tells the key position it came from.
#pragma once

#include "sg_test.h"

#include <vector>

namespace sgtest {

constexpr int64_t kSecond = 1000000000;

inline int64_t seconds(double s) { return int64_t(s * 1e9); }

inline zuSmartPointer<zuTransformSequence1_5>
makeSequence(const std::vector<double>& times, unsigned char channels = zuTransformSequence::TRANSLATION,
             int playMode = zuTransformSequence::CLAMP)
{
    zuSmartPointer<zuTransformSequence1_5> s = make<zuTransformSequence1_5>();
    s->setComponentChannels(channels);
    s->setKeyFrameCount(int(times.size()));
    for (int i = 0; i < int(times.size()); ++i) {
        s->setTimeAsLong(i, seconds(times[i]));
        const zuVec3f x(10.f * i, 0, 0);
        s->setTranslation(i, &x);
        const zuQuaternionf identity(0, 0, 0, 1);
        s->setQuaternion(i, &identity);
        const zuVec3f one(1, 1, 1);
        s->setScale(i, &one);
    }
    if (!times.empty()) s->setDuration(uint64_t(seconds(times.back()) - seconds(times.front())));
    s->setPlayMode(playMode);
    return s;
}

// The translation x of the sequence at `time` (short evaluator).
inline float xAt(zuTransformSequence1_5* s, int64_t time)
{
    zuQuaternionf q;
    zuVec3f v;
    s->getQuaternionAndTranslation(q, v, time);
    return v.x;
}

// A unit quaternion about z by `degrees`.
inline zuQuaternionf aboutZ(float degrees)
{
    zuQuaternionf q;
    q.makeRotationRadians(degrees * Qel::Math::kDegToRad, zuVec3f(0, 0, 1));
    return q;
}

} // namespace sgtest
