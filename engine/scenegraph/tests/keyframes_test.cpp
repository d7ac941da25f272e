// Key-frame evaluation: play modes at the example times, the search hint,
// ratios in steps of 2^18 ns, frame times, getCycleTime, and what a
// sequence without keys, duration or cycle gives.
#include "sequence_fixture.h"

#include <cmath>

namespace sgtest {
namespace {

using TS = zuTransformSequence;

struct ModeCase {
    const char* name;
    int mode;
    double duration; // seconds; negative: unset
    double time;     // seconds
    float x;         // expected translation x (key i has x = 10 i)
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class PlayModes : public ::testing::TestWithParam<ModeCase> {};

// Keys at 0, 1 and 2 s.
TEST_P(PlayModes, TranslationAtTheExampleTime)
{
    const ModeCase& c = GetParam();
    auto s = makeSequence({0, 1, 2}, TS::TRANSLATION, c.mode);
    s->setDuration(c.duration < 0 ? uint64_t(-1) : uint64_t(seconds(c.duration)));
    EXPECT_NEAR(xAt(s, seconds(c.time)), c.x, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    KeyFrames, PlayModes,
    ::testing::Values(ModeCase{"ClampPastTheEnd", TS::CLAMP, 2, 3, 20},
                      ModeCase{"ClampInside", TS::CLAMP, 2, 0.5, 5},
                      ModeCase{"RepeatAtTwoAndAHalfDurations", TS::REPEAT, 2, 5, 10},
                      ModeCase{"BounceAtOneAndAQuarterDurations", TS::BOUNCE, 2, 2.5, 15},
                      ModeCase{"BounceAtTwoAndAQuarterDurations", TS::BOUNCE, 2, 4.5, 5},
                      ModeCase{"BounceAtOneAndAHalfDurations", TS::BOUNCE, 2, 3, 10},
                      ModeCase{"LoopTailHalfwayBackToKeyZero", TS::LOOP, 3, 2.5, 10},
                      ModeCase{"LoopTailAtTheEndReachesKeyZero", TS::LOOP, 3, 3, 0},
                      ModeCase{"LoopTailJustAfterTheLastKey", TS::LOOP, 3, 2.01, 19.8},
                      ModeCase{"RepeatHoldsTheLastKeyInTheTail", TS::REPEAT, 3, 2.5, 20},
                      ModeCase{"BeforeTheFirstKeyRepeat", TS::REPEAT, 2, -1, 0},
                      ModeCase{"BeforeTheFirstKeyBounce", TS::BOUNCE, 2, -1, 0},
                      ModeCase{"UnknownModePastTheEndGivesKeyZero", 7, 2, 3, 0},
                      ModeCase{"DurationZeroRepeatActsAsClamp", TS::REPEAT, 0, 0.5, 20},
                      ModeCase{"DurationZeroBounceActsAsClamp", TS::BOUNCE, 0, 7, 20},
                      ModeCase{"DurationUnsetInsideInterpolates", TS::REPEAT, -1, 1.5, 15},
                      ModeCase{"DurationUnsetPastTheLastKeyHolds", TS::LOOP, -1, 9, 20}),
    [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

TEST(KeyFrames, WrapResetsTheHintAndSearchesUpward)
{
    auto s = makeSequence({0, 1, 2, 3, 4, 5}, TS::TRANSLATION, TS::REPEAT);
    EXPECT_NEAR(xAt(s, seconds(4.5)), 45, 0.01f);
    EXPECT_EQ(s->getSearchHint(), 5);
    EXPECT_NEAR(xAt(s, seconds(5.5)), 5, 0.01f); // wraps to 0.5 s, before time[4]
    EXPECT_EQ(s->getSearchHint(), 1);
}

TEST(KeyFrames, BounceKeepsTheHintAndTheSearchWalksDown)
{
    auto s = makeSequence({0, 1, 2, 3, 4, 5}, TS::TRANSLATION, TS::BOUNCE);
    EXPECT_NEAR(xAt(s, seconds(4.5)), 45, 0.01f);
    EXPECT_NEAR(xAt(s, seconds(9.5)), 5, 0.01f); // cycle 1 runs backwards: 0.5 s
    EXPECT_EQ(s->getSearchHint(), 1);
    EXPECT_NEAR(xAt(s, seconds(1.5)), 15, 0.01f);
    EXPECT_NEAR(xAt(s, seconds(0.5)), 5, 0.01f); // down again without a wrap
    EXPECT_EQ(s->getSearchHint(), 1);
    EXPECT_NEAR(xAt(s, seconds(4.2)), 42, 0.01f);
    EXPECT_NEAR(xAt(s, seconds(1.7)), 17, 0.01f);
    EXPECT_EQ(s->getSearchHint(), 2);
}

TEST(KeyFrames, AKeyTimeBelongsToTheSegmentTheSearchComesFrom)
{
    auto s = makeSequence({0, 1, 2, 3});
    s->setInterpolationMethod(TS::TRANSLATION, TS::NONE);
    EXPECT_EQ(xAt(s, seconds(2)), 10); // from below: segment (1, 2) at ratio 1, NONE gives key 1
    EXPECT_EQ(xAt(s, seconds(2.5)), 20);
    EXPECT_EQ(xAt(s, seconds(2)), 20); // walking down from (2, 3): ratio 0 in (2, 3)
}

TEST(KeyFrames, TheCallersHintIsUsedAndKept)
{
    auto s = makeSequence({0, 1, 2, 3, 4});
    int hint = 4;
    zuQuaternionf q;
    zuVec3f v;
    s->getQuaternionAndTranslation(q, v, seconds(0.5), hint, nullptr);
    EXPECT_NEAR(v.x, 5, 0.01f);
    EXPECT_EQ(hint, 1);
    EXPECT_EQ(s->getSearchHint(), 1); // untouched: still the start value
    hint = 99;                        // out of range: held inside the keys
    s->getQuaternionAndTranslation(q, v, seconds(3.5), hint, nullptr);
    EXPECT_NEAR(v.x, 35, 0.01f);
    EXPECT_EQ(hint, 4);
}

TEST(KeyFrames, RatiosCountStepsOf2To18Nanoseconds)
{
    // Keys less than one step apart interpolate with ratio 0.
    auto close = makeSequence({0, 0.0001});
    EXPECT_EQ(xAt(close, 50000), 0);
    // Long and negative times keep their value (no 32-bit wrap).
    auto late = makeSequence({0, 1, 2});
    late->setKeyFrameTimeOffset(int64_t(1) << 50);
    EXPECT_NEAR(xAt(late, (int64_t(1) << 50) + seconds(1.5)), 15, 0.01f);
    auto early = makeSequence({-2, 0});
    EXPECT_NEAR(xAt(early, seconds(-1)), 5, 0.01f);
    auto wide = makeSequence({0, 20000000}); // 231 days apart
    EXPECT_NEAR(xAt(wide, seconds(5000000)), 2.5f, 0.01f);
}

TEST(KeyFrames, SequencesWithoutKeysOrWithOneKey)
{
    auto empty = makeSequence({}, TS::TRANSLATION | TS::QUATERNION_ROTATION);
    zuQuaternionf q(1, 2, 3, 4);
    zuVec3f v(1, 2, 3);
    zuMatrix44f m;
    EXPECT_TRUE(empty->getQuaternionAndTranslation(q, v, seconds(1)));
    EXPECT_EQ(q, zuQuaternionf(0, 0, 0, 1));
    EXPECT_EQ(v, zuVec3f(0, 0, 0));
    EXPECT_TRUE(empty->getMatrix(m, seconds(1)));
    EXPECT_TRUE(m.isIdentity());

    auto one = makeSequence({1}, TS::TRANSLATION, TS::REPEAT);
    const zuVec3f x(7, 0, 0);
    one->setTranslation(0, &x);
    for (double t : {-5.0, 1.0, 99.0}) EXPECT_EQ(xAt(one, seconds(t)), 7) << t;
}

TEST(KeyFrames, NoTranslationChannelGivesZeroTranslation)
{
    auto s = makeSequence({0, 1}, TS::QUATERNION_ROTATION);
    zuQuaternionf q;
    zuVec3f v(5, 5, 5);
    s->getQuaternionAndTranslation(q, v, seconds(0.5));
    EXPECT_EQ(v, zuVec3f(0, 0, 0));
}

TEST(KeyFrames, UniformSpacing)
{
    // Spacing 1 s in entry 0 of the time list; the key count is the
    // rotation list's.
    auto s = makeSequence({0, 1, 2, 3}, TS::TRANSLATION | TS::QUATERNION_ROTATION, TS::LOOP);
    s->setTimeAsLong(0, kSecond);
    s->setUniformTimeState(true);
    s->setDuration(uint64_t(seconds(4)));
    EXPECT_NEAR(xAt(s, seconds(1.5)), 15, 0.05f);
    EXPECT_NEAR(xAt(s, seconds(3)), 30, 0.05f);   // the last key exactly
    EXPECT_NEAR(xAt(s, seconds(3.5)), 15, 0.05f); // the loop's tail: 30 back towards 0
    s->setTimeAsLong(0, 1000);                    // a spacing below one step: no division by zero
    EXPECT_TRUE(std::isfinite(xAt(s, seconds(0.5))));
}

TEST(KeyFrames, FrameTimes)
{
    auto s = makeSequence({1, 3});
    s->setKeyFrameTimeOffset(seconds(5));
    s->setDuration(uint64_t(seconds(2)));
    EXPECT_EQ(s->getFirstFrameTime(), seconds(6));
    EXPECT_EQ(s->getLastFrameTime(), seconds(8));
    // The offset moves the keys: 6.5 s is 1.5 s local.
    EXPECT_NEAR(xAt(s, seconds(6.5)), 2.5f, 0.01f);
    auto none = makeSequence({});
    none->setKeyFrameTimeOffset(seconds(5));
    EXPECT_EQ(none->getFirstFrameTime(), seconds(5));
    EXPECT_EQ(none->getLastFrameTime(), seconds(5));
}

TEST(KeyFrames, GetCycleTimeSplitsAndRemembers)
{
    uint64_t rem = 0;
    EXPECT_EQ(getCycleTime(10, 4, &rem), 2u);
    EXPECT_EQ(rem, 2u);
    rem = 0;
    EXPECT_EQ(getCycleTime(10, 4, &rem), 2u);
    EXPECT_EQ(rem, 2u);
    EXPECT_EQ(getCycleTime(11, 4, &rem), 2u);
    EXPECT_EQ(rem, 3u);
    EXPECT_EQ(getCycleTime(7, 0, &rem), 0u); // no cycle: no division
    EXPECT_EQ(rem, 7u);
    // The low 32 bits of the cycle number.
    EXPECT_EQ(getCycleTime((uint64_t(1) << 32) * 3 + 5, 1, &rem), 5u);
}

} // namespace
} // namespace sgtest
