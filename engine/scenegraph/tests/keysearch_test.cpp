// The key-frame search against the plain walk from the hint (every play
// mode, jumps backwards and forwards, wraps, the last key, one key), and
// evaluations shared between callers asking for the same rotations: an
// answer is always the interpolation of the keys as they are now.
#include "animation_fixture.h"
#include "sequence_fixture.h"

#include "slerpestimate.h"

#include <cstring>
#include <string>

namespace sgtest {
namespace {

using TS = zuTransformSequence;
using Location = zuTransformSequence1_5::KeyLocation;

// The evaluation procedure with the search walking one key at a time from
// the hint (key times ascending, a duration above 0).
Location plainLocate(const std::vector<int64_t>& time, int64_t duration, int mode, int64_t tau, int& hint)
{
    const int n = int(time.size());
    Location at{false, 0, 0, 0, 0.f};
    if (n < 2) return at;
    const int64_t first = time[0], last = time[size_t(n - 1)], end = first + duration;
    int64_t local = tau;
    if (tau > end) {
        if (mode == TS::CLAMP) {
            at.key = n - 1;
            return at;
        }
        const int64_t cycle = (tau - first) / duration, rem = (tau - first) % duration;
        if (mode == TS::BOUNCE) {
            local = (cycle & 1) ? end - rem : first + rem;
        } else {
            local = first + rem;
            if (hint != 1 && local < time[size_t(hint - 1)]) hint = 1;
        }
    } else if (tau < first) {
        return at;
    }
    if (local > last) {
        if (mode != TS::LOOP) {
            at.key = n - 1;
            return at;
        }
        at = {true, 0, n - 1, 0,
              zuKeyRatio(zuTimeStepsAsFloat(local - last), zuTimeStepsAsFloat(end - last))};
        return at;
    }
    int h = hint < 1 ? 1 : (hint > n - 1 ? n - 1 : hint);
    if (local <= time[size_t(h)]) {
        while (h > 1 && time[size_t(h - 1)] > local) --h;
    } else {
        do {
            ++h;
        } while (h < n - 1 && time[size_t(h)] < local);
    }
    hint = h;
    const int64_t a = time[size_t(h - 1)], b = time[size_t(h)];
    return {true, 0, h - 1, h, zuKeyRatio(zuTimeStepsAsFloat(local - a), zuTimeStepsAsFloat(b - a))};
}

std::string describe(const Location& l)
{
    if (!l.segment) return "key " + std::to_string(l.key);
    return "segment " + std::to_string(l.a) + "-" + std::to_string(l.b) + " at " + std::to_string(l.r);
}

bool sameLocation(const Location& x, const Location& y)
{
    if (x.segment != y.segment) return false;
    if (!x.segment) return x.key == y.key;
    return x.a == y.a && x.b == y.b && std::memcmp(&x.r, &y.r, sizeof x.r) == 0;
}

// 24 keys over 10 s with uneven gaps and repeated times (two keys at 2 s,
// three at 5 s, two at the last key).
const std::vector<double> kKeySeconds = {0, 0.2, 0.9, 2,   2,   2.1, 2.2,  3.7, 4,    4.05, 5,  5,
                                         5, 5.6, 6,   6.5, 7.1, 7.2, 7.25, 8,   8.75, 9.5,  10, 10};

struct ModeCase {
    const char* name;
    int mode;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class KeySearch : public ::testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override
    {
        sequence = makeSequence(kKeySeconds, TS::TRANSLATION, GetParam().mode);
        sequence->setDuration(uint64_t(seconds(11)));
        for (double s : kKeySeconds) times.push_back(seconds(s));
    }
    // Every time in `asked`, searched from the hint the previous search
    // left and, separately, from every possible starting hint.
    void expectPlainResults(const std::vector<int64_t>& asked)
    {
        int hint = 1, plainHint = 1;
        for (int64_t t : asked) {
            const Location got = sequence->locate(t, hint);
            const Location want = plainLocate(times, seconds(11), GetParam().mode, t, plainHint);
            ASSERT_TRUE(sameLocation(got, want))
                << "at " << t << " ns: " << describe(got) << ", the walk gives " << describe(want);
            ASSERT_EQ(hint, plainHint) << "at " << t << " ns";
            for (int start = 1; start < int(times.size()); ++start) {
                int h = start, plain = start;
                const Location from = sequence->locate(t, h);
                const Location walked = plainLocate(times, seconds(11), GetParam().mode, t, plain);
                ASSERT_TRUE(sameLocation(from, walked))
                    << "at " << t << " ns from hint " << start << ": " << describe(from)
                    << ", the walk gives " << describe(walked);
                ASSERT_EQ(h, plain) << "at " << t << " ns from hint " << start;
            }
        }
    }

    zuSmartPointer<zuTransformSequence1_5> sequence;
    std::vector<int64_t> times;
};

TEST_P(KeySearch, ForwardPlayInFrameSteps)
{
    std::vector<int64_t> asked;
    for (int f = 0; f < 60 * 35; f += 7) asked.push_back(seconds(f / 60.0));
    expectPlainResults(asked);
}

TEST_P(KeySearch, JumpsBackwardsAndForwards)
{
    expectPlainResults({seconds(9.9), seconds(0.1), seconds(8.8), seconds(2.05), seconds(7.15), seconds(0.5),
                        seconds(9.7), seconds(4.02), seconds(26.3), seconds(12.4), seconds(3.9),
                        seconds(-2)});
}

TEST_P(KeySearch, KeyTimesExactlyAndTheLastKey)
{
    std::vector<int64_t> asked;
    for (int64_t t : times) asked.push_back(t);
    for (auto it = times.rbegin(); it != times.rend(); ++it) asked.push_back(*it);
    // The last key, the end of the cycle, and the same times one cycle on.
    for (int64_t t : {seconds(10), seconds(11), seconds(11) + 1, seconds(21), seconds(22), seconds(13)})
        asked.push_back(t);
    expectPlainResults(asked);
}

TEST_P(KeySearch, WrapsPastTheEndIntoEarlierAndLaterSegments)
{
    std::vector<int64_t> asked;
    for (double s = 8.5; s < 60; s += 1.37) asked.push_back(seconds(s));
    for (double s = 60; s > 9; s -= 2.9) asked.push_back(seconds(s));
    expectPlainResults(asked);
}

// Callers that each start the search from their own hint, playing the
// sequence at staggered times (among them every key's time, where the
// starting point decides the segment), get the values of the form without a
// hint bit for bit, and the sequence's own hint ends where that form leaves
// it, compared on a twin sequence evaluated the old way at every step.
TEST_P(KeySearch, OwnHintsGiveTheValuesOfTheSequencesHint)
{
    const unsigned char channels = TS::TRANSLATION | TS::QUATERNION_ROTATION;
    auto own = makeSequence(kKeySeconds, channels, GetParam().mode);
    auto twin = makeSequence(kKeySeconds, channels, GetParam().mode);
    for (auto* s : {own.get(), twin.get()}) {
        s->setDuration(uint64_t(seconds(11)));
        for (int k = 0; k < int(kKeySeconds.size()); ++k) {
            const zuQuaternionf q = aboutZ(float(k * 37 % 170));
            s->setQuaternion(k, &q);
        }
    }
    std::vector<int64_t> frames;
    for (int f = 0; f < 60 * 25; f += 3) frames.push_back(seconds(f / 60.0));
    for (int64_t t : times) frames.push_back(t);
    for (int64_t t : times) frames.push_back(t + seconds(11));
    constexpr int kCallers = 5;
    const int64_t kStagger = seconds(0.37);
    int hints[kCallers] = {1, 1, 1, 1, 1};
    for (int64_t frame : frames) {
        for (int c = 0; c < kCallers; ++c) {
            // Caller 0 plays at the frame's time itself, so that it lands on keys.
            const int64_t t = frame + c * kStagger;
            zuQuaternionf q, wantQ;
            zuVec3f v, wantV;
            if (c % 2) {
                own->evaluateFromOwnHint(q, nullptr, t, hints[c]);
                twin->getQuaternion(wantQ, t);
            } else {
                own->evaluateFromOwnHint(q, &v, t, hints[c]);
                twin->getQuaternionAndTranslation(wantQ, wantV, t);
                ASSERT_EQ(std::memcmp(&v, &wantV, sizeof v), 0) << "caller " << c << " at " << t << " ns";
            }
            ASSERT_EQ(std::memcmp(&q, &wantQ, sizeof q), 0) << "caller " << c << " at " << t << " ns";
            ASSERT_EQ(own->getSearchHint(), twin->getSearchHint()) << "caller " << c << " at " << t << " ns";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KeyFrames, KeySearch,
                         ::testing::Values(ModeCase{"Repeat", TS::REPEAT}, ModeCase{"Loop", TS::LOOP},
                                           ModeCase{"Bounce", TS::BOUNCE}, ModeCase{"Clamp", TS::CLAMP}),
                         [](const ::testing::TestParamInfo<ModeCase>& i) {
                             return std::string(i.param.name);
                         });

// The inline case of a time strictly inside the hinted segment: what it
// answers is the plain walk's segment from that hint with the keys' values
// interpolated; it answers wherever such a time plays forward with linear
// translations and spherically interpolated quaternions, and leaves
// everything else (saturating times, other interpolation methods, keys
// missing from a list, hints outside the keys, other play paths) to the
// full evaluation, changing nothing.
struct InsideCase {
    const char* name;
    int mode;
    int64_t offset, duration;
    // The setup leaves the inline case to answer whenever the walk lands
    // strictly inside the hinted segment (else it must decline).
    bool answers;
    void (*adjust)(zuTransformSequence1_5*);
};

void PrintTo(const InsideCase& c, std::ostream* os) { *os << c.name; }

class InsideHint : public ::testing::TestWithParam<InsideCase> {};

TEST_P(InsideHint, AnswersThePlainWalksSegmentOrDeclinesUnchanged)
{
    const InsideCase& c = GetParam();
    const unsigned char channels = TS::TRANSLATION | TS::QUATERNION_ROTATION;
    auto s = makeSequence(kKeySeconds, channels, c.mode);
    for (int k = 0; k < int(kKeySeconds.size()); ++k) {
        const zuQuaternionf q = aboutZ(float(k * 53 % 170));
        s->setQuaternion(k, &q);
        const zuVec3f v(float(k), float(k * k % 7), -1.5f * float(k));
        s->setTranslation(k, &v);
    }
    s->setDuration(uint64_t(c.duration));
    s->setKeyFrameTimeOffset(c.offset);
    if (c.adjust) c.adjust(s);
    std::vector<int64_t> times;
    for (double k : kKeySeconds) times.push_back(seconds(k));
    const int n = int(times.size());
    int answered = 0;
    for (double at = -1.3; at < 30; at += 0.23) {
        // The keys' times plus the offset, where that does not overflow.
        const int64_t t = seconds(at) + (c.offset > INT64_MIN / 2 ? c.offset : 0);
        for (int hint = -1; hint <= n + 1; ++hint) {
            for (bool withTranslation : {true, false}) {
                s->reset();
                zuQuaternionf q(9, 9, 9, 9);
                zuVec3f v(9, 9, 9);
                zuSlerpTask task{q, q, 9.f, nullptr};
                bool deferred = false;
                const bool inside =
                    s->evaluateInsideHint(q, task, withTranslation ? &v : nullptr, t, hint, deferred);
                int64_t tau = 0;
                const bool saturates = __builtin_sub_overflow(t, c.offset, &tau);
                int plain = hint;
                const Location walk = (saturates || c.duration <= 0 || hint < 1 || hint > n - 1)
                                          ? Location{false, 0, 0, 0, 0.f}
                                          : plainLocate(times, c.duration, c.mode, tau, plain);
                // Before the end, or wrapped forward; the local time then.
                const bool forward =
                    tau <= times[0] + c.duration || c.mode == TS::REPEAT || c.mode == TS::LOOP;
                const int64_t local = tau <= times[0] + c.duration || c.duration <= 0
                                          ? tau
                                          : times[0] + (tau - times[0]) % c.duration;
                const bool walkInside = walk.segment && walk.b == hint && walk.a == hint - 1 &&
                                        plain == hint && times[size_t(hint - 1)] < local &&
                                        local < times[size_t(hint)];
                if (!inside) {
                    EXPECT_FALSE(c.answers && walkInside && forward && !saturates)
                        << "declined at " << t << " ns from hint " << hint;
                    EXPECT_EQ(s->getSearchHint(), 1);
                    EXPECT_EQ(v, zuVec3f(9, 9, 9));
                    continue;
                }
                ++answered;
                ASSERT_TRUE(walkInside)
                    << "at " << t << " ns from hint " << hint << ": the walk gives " << describe(walk);
                EXPECT_EQ(s->getSearchHint(), hint);
                const zuQuaternionf& from = *s->getQuaternion(walk.a);
                const zuQuaternionf& to = *s->getQuaternion(walk.b);
                zuQuaternionf want = zuSlerpEstimate(walk.r, from, to);
                if (deferred) {
                    EXPECT_TRUE(std::memcmp(&task.from, &from, sizeof from) == 0 &&
                                std::memcmp(&task.to, &to, sizeof to) == 0 &&
                                std::memcmp(&task.t, &walk.r, sizeof walk.r) == 0)
                        << "task at " << t << " ns";
                    // Kept, so that the next ask of these keys is answered
                    // from the memo.
                    s->keepRotation({task.from, task.to, task.t, &want});
                } else {
                    EXPECT_EQ(std::memcmp(&q, &want, sizeof q), 0) << "remembered rotation at " << t << " ns";
                }
                if (withTranslation) {
                    zuVec3f wantV;
                    if (s->getComponentChannels() & TS::TRANSLATION) {
                        const zuVec3f a = *s->getTranslation(walk.a), b = *s->getTranslation(walk.b);
                        wantV = a + (b - a) * walk.r;
                    }
                    EXPECT_EQ(std::memcmp(&v, &wantV, sizeof v), 0) << "translation at " << t << " ns";
                }
            }
        }
    }
    if (c.answers) {
        EXPECT_GT(answered, 0);
    }
}

constexpr int64_t kEleven = 11000000000;

INSTANTIATE_TEST_SUITE_P(
    KeyFrames, InsideHint,
    ::testing::Values(InsideCase{"Repeat", TS::REPEAT, 0, kEleven, true, nullptr},
                      InsideCase{"LoopWithOffset", TS::LOOP, 3000000000, kEleven, true, nullptr},
                      InsideCase{"RepeatShorterThanTheKeys", TS::REPEAT, 0, 6000000000, true, nullptr},
                      InsideCase{"BounceOnlyBeforeTheEnd", TS::BOUNCE, -2000000000, kEleven, true, nullptr},
                      InsideCase{"ClampOnlyBeforeTheEnd", TS::CLAMP, 0, kEleven, true, nullptr},
                      InsideCase{"NoCycle", TS::REPEAT, 0, 0, false, nullptr},
                      InsideCase{"SaturatingOffset", TS::REPEAT, INT64_MIN + 5, kEleven, false, nullptr},
                      InsideCase{"RotationOnly", TS::REPEAT, 0, kEleven, true,
                                 [](zuTransformSequence1_5* s) { s->removeTranslationChannel(); }},
                      InsideCase{"BezierTranslation", TS::REPEAT, 0, kEleven, false,
                                 [](zuTransformSequence1_5* s) {
                                     s->setInterpolationMethod(TS::TRANSLATION, TS::BEZIER);
                                 }},
                      InsideCase{"LinearRotation", TS::REPEAT, 0, kEleven, false,
                                 [](zuTransformSequence1_5* s) {
                                     s->setInterpolationMethod(TS::QUATERNION_ROTATION, TS::LINEAR);
                                 }},
                      InsideCase{"RotationKeysMissing", TS::REPEAT, 0, kEleven, false,
                                 [](zuTransformSequence1_5* s) { s->getQuaternionList()->truncate(0); }},
                      InsideCase{"UniformTimes", TS::REPEAT, 0, kEleven, false,
                                 [](zuTransformSequence1_5* s) { s->setUniformTimeState(true); }}),
    [](const ::testing::TestParamInfo<InsideCase>& i) { return std::string(i.param.name); });

TEST(KeyFrames, OneKeyAnswersThatKeyAndLeavesTheHint)
{
    for (int mode : {TS::REPEAT, TS::LOOP, TS::BOUNCE, TS::CLAMP}) {
        auto s = makeSequence({2}, TS::TRANSLATION, mode);
        for (int64_t t : {seconds(-1), seconds(2), seconds(3), seconds(40)}) {
            int hint = 5;
            const Location at = s->locate(t, hint);
            EXPECT_FALSE(at.segment) << "mode " << mode;
            EXPECT_EQ(at.key, 0);
            EXPECT_EQ(hint, 5);
            EXPECT_EQ(xAt(s, t), 0.f);
        }
    }
}

// ---- shared evaluations ----------------------------------------------------------------------------

bool sameBits(const zuQuaternionf& a, const zuQuaternionf& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Rotations about z of 0, 100 and 170 degrees at 0, 1 and 2 s.
zuSmartPointer<zuTransformSequence1_5> turningSequence()
{
    auto s = makeSequence({0, 1, 2}, TS::TRANSLATION | TS::QUATERNION_ROTATION, TS::REPEAT);
    const float degrees[] = {0, 100, 170};
    for (int k = 0; k < 3; ++k) {
        const zuQuaternionf q = aboutZ(degrees[k]);
        s->setQuaternion(k, &q);
    }
    return s;
}

// The rotation of `s` at `t` from its keys as they are now.
zuQuaternionf interpolated(zuTransformSequence1_5* s, int64_t t)
{
    int hint = 1;
    const Location at = s->locate(t, hint);
    return zuSlerpEstimate(at.r, *s->getQuaternion(at.a), *s->getQuaternion(at.b));
}

TEST(SharedEvaluation, RepeatedAsksAnswerTheInterpolationOfTheKeysAsTheyAreNow)
{
    auto s = turningSequence();
    auto other = turningSequence();
    zuQuaternionf q;
    zuVec3f v;
    for (int64_t t : {seconds(0.4), seconds(0.4), seconds(1.3), seconds(0.4), seconds(1.3), seconds(1.3)}) {
        s->getQuaternionAndTranslation(q, v, t);
        EXPECT_TRUE(sameBits(q, interpolated(s, t))) << t;
        other->getQuaternion(q, t);
        EXPECT_TRUE(sameBits(q, interpolated(other, t))) << t;
    }
    // A key changed in place through its list between two asks at one time.
    s->getQuaternion(q, seconds(1.3));
    const zuQuaternionf before = q;
    s->getQuaternionList()->getData()[2] = aboutZ(-60);
    s->getQuaternion(q, seconds(1.3));
    EXPECT_FALSE(sameBits(q, before));
    EXPECT_TRUE(sameBits(q, interpolated(s, seconds(1.3))));
}

// Two combiners on one hierarchy playing the same two sequence animations
// in step, the second blended over the first at 0.4.
struct BlendPair {
    zuSmartPointer<zuTestBoneHierarchy> body = makeBody();
    zuSmartPointer<zuAnimation> walk = animationOf("Walk");
    zuSmartPointer<zuAnimation> wave = animationOf("Wave");
    zuSmartPointer<zuAnimationCombiner> first = combinerOf();
    zuSmartPointer<zuAnimationCombiner> second = combinerOf();
    zuSmartPointer<zuTraversal> clock = make<zuTraversal>();

    zuSmartPointer<zuAnimation> animationOf(const char* name)
    {
        auto a = make<zuAnimation>(name);
        auto track = make<zuAnimationTrack>("root");
        track->setSource(turningSequence());
        a->addTrack(track, false);
        a->setDuration(seconds(2));
        return a;
    }
    zuSmartPointer<zuAnimationCombiner> combinerOf()
    {
        auto c = make<zuAnimationCombiner>("combiner");
        c->configure(body);
        c->add(walk, zuAnimationState::kOverride, zuAnimationState::kNone, zuAnimationState::kPlaying);
        c->addManual(wave, zuAnimationState::kPlaying, 0);
        c->getAnimationStateList()->get(1)->setCurrentBlendRatio(0.4f);
        return c;
    }
    zuQuaternionf poseAt(zuAnimationCombiner* c, int64_t t)
    {
        clock->setUserTimeState(true);
        clock->setTimeAsLong(t);
        c->update(clock, nullptr);
        return *c->getResultQuaternion(0);
    }
    zuTransformSequence1_5* source(zuAnimation* a)
    {
        return static_cast<zuTransformSequence1_5*>(a->getAnimationTrack(0)->getSource());
    }
    // The root's pose from the keys as they are now, at the local times of
    // `c`'s last update.
    zuQuaternionf expectedPose(zuAnimationCombiner* c)
    {
        const int64_t walkTime = c->getAnimationStateList()->get(0)->getLocalTime();
        const int64_t waveTime = c->getAnimationStateList()->get(1)->getLocalTime();
        return zuSlerpEstimate(0.4f, interpolated(source(walk), walkTime),
                               interpolated(source(wave), waveTime));
    }
};

TEST(SharedEvaluation, CombinersInStepBlendTheKeysAsTheyAreNow)
{
    BlendPair p;
    p.poseAt(p.first, seconds(0.25));
    p.poseAt(p.second, seconds(0.25));
    const int64_t t = seconds(1.6);
    const zuQuaternionf a = p.poseAt(p.first, t);
    const zuQuaternionf b = p.poseAt(p.second, t);
    EXPECT_TRUE(sameBits(a, b));
    EXPECT_TRUE(sameBits(a, p.expectedPose(p.first)));

    // The blended-over key changes between the two combiners' updates.
    p.source(p.wave)->getQuaternionList()->getData()[2] = aboutZ(-60);
    const int64_t later = seconds(1.7);
    const zuQuaternionf c = p.poseAt(p.first, later);
    p.source(p.wave)->getQuaternionList()->getData()[2] = aboutZ(35);
    const zuQuaternionf d = p.poseAt(p.second, later);
    EXPECT_FALSE(sameBits(c, d));
    EXPECT_TRUE(sameBits(d, p.expectedPose(p.second)));
}

} // namespace
} // namespace sgtest
