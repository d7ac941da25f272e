// Combiner test fixtures: a transform source that turns about z by a set
// angle (plus a rate per second) and counts how it is asked, animations of
// such tracks, and a traversal that carries a chosen time.
#pragma once

#include "animation_fixture.h"

#include <cmath>

namespace sgtest {

constexpr int64_t kSec = 1000000000;

class zuTestTurnSource : public zuTransformSource {
    ZU_DECLARE_CLASS(zuTestTurnSource)
public:
    // Degrees about z at `time`: angle + rate x seconds.
    float degreesAt(int64_t time) const { return angle + rate * float(double(time) / 1e9); }
    void fill(zuQuaternionf& q, zuVec3f* v, int64_t time)
    {
        const float half = degreesAt(time) * float(M_PI) / 360.f;
        q.set(0.f, 0.f, std::sin(half), std::cos(half));
        if (v) *v = zuVec3f(degreesAt(time), 0.f, 0.f);
        lastTime = time;
    }
    bool getMatrix(zuMatrix44f& m, int64_t time) override
    {
        zuQuaternionf q;
        fill(q, nullptr, time);
        q.getRotationMatrix(m);
        return true;
    }
    bool getQuaternion(zuQuaternionf& q, int64_t time) override
    {
        ++shortCalls;
        fill(q, nullptr, time);
        return true;
    }
    bool getQuaternion(zuQuaternionf& q, int64_t time, int& hint, zuTransformSourceParameters*) override
    {
        ++hintCalls;
        hint = kHintAnswer;
        fill(q, nullptr, time);
        return true;
    }
    bool getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time) override
    {
        ++shortCalls;
        fill(q, &v, time);
        return true;
    }
    bool getQuaternionAndTranslation(zuQuaternionf& q, zuVec3f& v, int64_t time, int& hint,
                                     zuTransformSourceParameters*) override
    {
        ++hintCalls;
        hint = kHintAnswer;
        fill(q, &v, time);
        return true;
    }
    int calls() const { return shortCalls + hintCalls; }

    static constexpr int kHintAnswer = 7;
    float angle;
    float rate;
    int shortCalls;
    int hintCalls;
    int64_t lastTime;
};

inline zuSmartPointer<zuTestTurnSource> makeTurn(float degrees, float ratePerSecond = 0.f)
{
    Qel::Core::zuMetaObject* m = zuTestTurnSource::getClassMetaSafe();
    zuSmartPointer<zuTestTurnSource> s = zuAdopt(static_cast<zuTestTurnSource*>(m->createInstance(nullptr)));
    s->angle = degrees;
    s->rate = ratePerSecond;
    return s;
}

// An animation of `duration` whose tracks (named after bones) turn by
// `degrees`.
inline zuSmartPointer<zuAnimation> makeTurnAnimation(const char* name, const std::vector<const char*>& bones,
                                                     float degrees, int64_t duration = kSec,
                                                     float ratePerSecond = 0.f)
{
    auto a = make<zuAnimation>(name);
    for (const char* b : bones) {
        auto t = make<zuAnimationTrack>(b);
        t->setSource(makeTurn(degrees, ratePerSecond));
        a->addTrack(t, false);
    }
    a->setDuration(duration);
    return a;
}

inline zuTestTurnSource* turnOf(zuAnimation* a, int track)
{
    return static_cast<zuTestTurnSource*>(a->getAnimationTrack(track)->getSource());
}

// The angle about z (degrees) of a local matrix's rotation.
inline float degreesOf(const zuMatrix44f& m)
{
    return float(std::atan2(m.m[0][1], m.m[0][0]) * 180.0 / M_PI);
}

struct ClockedTraversal {
    zuSmartPointer<zuTraversal> traversal = make<zuTraversal>();
    ClockedTraversal() { traversal->setUserTimeState(true); }
    zuTraversal* at(int64_t t)
    {
        traversal->setTimeAsLong(t);
        return traversal;
    }
};

} // namespace sgtest
