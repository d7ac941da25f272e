// Packed key-frame data: QS time and value codes, configure from a float
// sequence (and its refusal), agreement with the float evaluation, and the
// compress / uncompress round trip of a key-frame sequence.
#include "sequence_fixture.h"

#include <zusg/zuAnimationSequence.h>

namespace sgtest {
namespace {

using TS = zuTransformSequence;
using QS = zuCompressedAnimationSequenceQS;

// One time code stands for 2^23 ns, about 8.4 ms, so a decoded time is a whole multiple of
// 8388608.
constexpr int64_t kCodeStep = int64_t(1) << 23;

// The decoded time is kept apart from the input because encoding drops the remainder: one second
// is 119.2 steps, becomes code 119 and reads back as 998244352 ns.
struct TimeCodeCase {
    const char* name;
    int64_t time;
    uint16_t code;
    int64_t decoded;
};

// GoogleTest finds this overload by argument lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const TimeCodeCase& c, std::ostream* os) { *os << c.name; }

class TimeCodes : public ::testing::TestWithParam<TimeCodeCase> {};

TEST_P(TimeCodes, EncodeAndDecode)
{
    const TimeCodeCase& c = GetParam();
    EXPECT_EQ(QS::encodeTime(c.time), c.code);
    EXPECT_EQ(QS::decodeTime(c.code), c.decoded);
}

// The top bit of a code is the sign and the other 15 bits are the magnitude, so minus one second
// is 0x8000 | 119 = 0x8077. The magnitude is cut, not rounded: 15 ms is 1.79 steps and gives 1.
// Times outside the range stop at code 32767 of either sign. INT64_MIN is the hard case, since its
// negation does not fit in an int64_t.
INSTANTIATE_TEST_SUITE_P(
    QS, TimeCodes,
    ::testing::Values(TimeCodeCase{"OneSecond", kSecond, 119, 119 * kCodeStep},
                      TimeCodeCase{"MinusOneSecond", -kSecond, 0x8077, -119 * kCodeStep},
                      TimeCodeCase{"MinusOneStep", -kCodeStep, 0x8001, -8388608},
                      TimeCodeCase{"LargestTime", QS::kMaxTime, 0x7FFF, 274869518336},
                      TimeCodeCase{"TenMilliseconds", 10000000, 1, 8388608},
                      TimeCodeCase{"FifteenMilliseconds", 15000000, 1, 8388608},
                      TimeCodeCase{"BeyondTheRangeIsHeld", QS::kMaxTime * 2, 0x7FFF, QS::kMaxTime},
                      TimeCodeCase{"BelowTheRangeIsHeld", INT64_MIN, 0xFFFF, -QS::kMaxTime}),
    [](const ::testing::TestParamInfo<TimeCodeCase>& i) { return std::string(i.param.name); });

// Keys on whole time codes (119 codes apart, about 1 s) so that only the
// values are quantised; rotations of 30 degrees a key.
zuSmartPointer<zuTransformSequence1_5> quantisableSequence(int keys, int mode)
{
    std::vector<double> times;
    for (int i = 0; i < keys; ++i) times.push_back(double(i * 119 * kCodeStep) / 1e9);
    auto s = makeSequence(times, TS::TRANSLATION | TS::QUATERNION_ROTATION, mode);
    for (int i = 0; i < keys; ++i) {
        const zuQuaternionf q = aboutZ(30.f * i);
        s->setQuaternion(i, &q);
        // The exact nanosecond time replaces the one that went through seconds as a double. A time
        // that came out one nanosecond below a multiple of the step would be cut to the code
        // before.
        s->setTimeAsLong(i, i * 119 * kCodeStep);
    }
    // The sequence runs on for 60 steps after its last key. With five keys that is 4 * 119 + 60 =
    // 536 steps, about 4.5 s, so sampling also meets times that lie past the last key but inside
    // the duration.
    s->setDuration(uint64_t((keys - 1) * 119 * kCodeStep + 60 * kCodeStep));
    return s;
}

TEST(QS, AgreesWithTheFloatSequenceWithinTheQuantisationStep)
{
    for (int mode : {TS::REPEAT, TS::CLAMP, TS::BOUNCE, TS::LOOP}) {
        auto source = quantisableSequence(5, mode);
        auto qs = make<QS>();
        ASSERT_TRUE(qs->configure(source));
        EXPECT_EQ(qs->getKeyFrameCount(), 5);
        EXPECT_EQ(qs->getPlayMode(), mode);
        EXPECT_EQ(qs->getOrientationInterpolationMethod(), TS::SLERP);
        const float step = qs->getTranslationStep();
        // The step is the spread of the translations divided by 65535, the largest 16-bit code.
        // Five keys run from x 0 to 40, which gives about 0.0006.
        EXPECT_NEAR(step, 40.f / 65535, 1e-7f);
        // The samples start before time zero and go on past three durations of about 4.5 s, so
        // each play mode has to map times on both sides of the key range.
        for (int64_t t = -kSecond; t < 14 * kSecond; t += 37000000) {
            zuQuaternionf qf, qq;
            zuVec3f vf, vq;
            source->getQuaternionAndTranslation(qf, vf, t);
            qs->getQuaternionAndTranslation(qq, vq, t);
            // Cutting to a code moves a key by less than one step, and a blend of two such keys is
            // no further off. The second step leaves room for float rounding.
            ASSERT_NEAR(vq.x, vf.x, 2 * step) << "mode " << mode << " t " << t;
            // The absolute value is taken because q and -q are the same rotation, and either sign
            // is accepted here.
            ASSERT_GT(std::fabs(qq.dot(qf)), 1 - 1e-4f) << "mode " << mode << " t " << t;
            zuMatrix44f mf, mq;
            source->getMatrix(mf, t);
            qs->getMatrix(mq, t);
            ASSERT_TRUE(mq.equals(mf, 2e-3f)) << "mode " << mode << " t " << t;
        }
    }
}

TEST(QS, KeysInOneTimeStepInterpolateWithRatioZero)
{
    // 10 ms and 15 ms both encode to 1, so the first two keys end up at the same decoded time. The
    // span between them is zero and cannot be divided by; the ratio has to be 0, which gives
    // exactly the first key's translation.
    auto source = makeSequence({0.010, 0.015, 1});
    auto qs = make<QS>();
    ASSERT_TRUE(qs->configure(source));
    EXPECT_EQ(qs->getTimeAsLong(0), qs->getTimeAsLong(1));
    zuVec3f first;
    qs->getTranslation(0, first);
    zuQuaternionf q;
    zuVec3f v;
    qs->getQuaternionAndTranslation(q, v, qs->getTimeAsLong(0));
    EXPECT_EQ(v, first);
}

TEST(QS, ConfigureRefusesKeyTimesBeyondTheCodeRange)
{
    auto source = makeSequence({0, 300}); // 300 s > 274.9 s
    auto qs = make<QS>();
    // The sequence is filled first, so the checks after the refusal show that a failed configure
    // empties it and does not leave the earlier three keys behind.
    ASSERT_TRUE(qs->configure(makeSequence({0, 1, 2})));
    EXPECT_FALSE(qs->configure(source));
    EXPECT_EQ(qs->getKeyFrameCount(), 0);
    EXPECT_EQ(qs->getChannels(), 0);
    EXPECT_EQ(qs->getTranslation(0), nullptr);
    zuMatrix44f m;
    EXPECT_TRUE(qs->getMatrix(m, kSecond)); // an empty sequence: the identity
    EXPECT_TRUE(m.isIdentity());
    // A refusal is not final: the same object accepts a later source. 274 s lies just inside the
    // limit of 274.87 s, on both sides of zero.
    EXPECT_TRUE(qs->configure(makeSequence({-274, 274})));
}

TEST(QS, ConfigureWithoutTranslationKeepsItsMethodAndGivesZero)
{
    auto qs = make<QS>();
    // The method is set before configure because a source without a translation channel brings
    // none of its own, and configure must then leave this value alone.
    qs->setTranslationInterpolationMethod(TS::NONE);
    ASSERT_TRUE(qs->configure(makeSequence({0, 1}, TS::QUATERNION_ROTATION)));
    EXPECT_EQ(qs->getCompressedTranslationList(), nullptr);
    EXPECT_EQ(qs->getTranslationInterpolationMethod(), TS::NONE);
    zuQuaternionf q;
    // The vector starts at ones, so the zero result proves that the call writes the translation
    // even when there is no channel for it.
    zuVec3f v(1, 1, 1);
    qs->getQuaternionAndTranslation(q, v, kSecond / 2);
    EXPECT_EQ(v, zuVec3f(0, 0, 0));
    EXPECT_EQ(qs->getScaleCount(), 0);
    EXPECT_EQ(qs->getScale(0), nullptr);
    EXPECT_EQ(qs->getKeyframeTimeOffset(), 0);
}

TEST(QS, DecodedTranslationsBelongToTheirSequence)
{
    auto a = make<QS>(), b = make<QS>();
    ASSERT_TRUE(a->configure(makeSequence({0, 1, 2})));
    ASSERT_TRUE(b->configure(makeSequence({0, 1})));
    // Both pointers are fetched before either is read. If the sequences decoded into one common
    // buffer, the second call would overwrite the 20 that the first pointer should still show.
    const zuVec3f* ta = a->getTranslation(2);
    const zuVec3f* tb = b->getTranslation(1);
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    EXPECT_NE(ta, tb);
    EXPECT_NEAR(ta->x, 20, 1e-3f);
    EXPECT_NEAR(tb->x, 10, 1e-3f);
    EXPECT_EQ(a->getTranslation(3), nullptr);
    a->removeTranslationChannel();
    EXPECT_EQ(a->getChannels() & zuAnimationSequence::TRANSLATION, 0);
    EXPECT_EQ(a->getTranslation(0), nullptr);
}

TEST(QS, EncodersClampTheirCodes)
{
    auto qs = make<QS>();
    ASSERT_TRUE(qs->configure(makeSequence({0, 1, 2}))); // translation x 0 .. 20
    // The x of `above` lies over the configured range and its y lies under it, so they are held at
    // 65535 and 0 instead of wrapping round in 16 bits.
    const zuVec3f above(25, -3, 10), inside(10, 0, 0);
    qs->setTranslation(1, &above);
    // Each key takes three consecutive codes, x, y and z, so key 1 starts at index 3. All three
    // axes share one step, taken here from the x spread of 20.
    const uint16_t* codes = qs->getCompressedTranslationList()->getData();
    EXPECT_EQ(codes[3], 65535);
    EXPECT_EQ(codes[4], 0);
    EXPECT_EQ(codes[5], 32767); // (10 - 0) / (20 / 65535), truncated
    qs->setTranslation(1, &inside);
    zuVec3f back;
    qs->getTranslation(1, back);
    EXPECT_NEAR(back.x, 10, qs->getTranslationStep());
    // Two seconds are 238.4 steps, cut to 238 = 0xEE, and the sign bit makes that 0x80EE.
    qs->setTime(1, -2 * kSecond);
    EXPECT_EQ(qs->getCompressedTime(1), 0x80EE);
}

TEST(QS, BezierTranslationsFollowTheirControlPoints)
{
    auto source = makeSequence({0, 1});
    source->setInterpolationMethod(TS::TRANSLATION, TS::BEZIER);
    // These are the two inner control points of the segment from key 0 to key 1.
    source->setInterpolationData(0, TS::TRANSLATION, zuVec3f(0, 8, 0), zuVec3f(10, 8, 0));
    auto qs = make<zuCompressedBezierAnimationSequenceQS>();
    ASSERT_TRUE(qs->configure(source));
    ASSERT_NE(qs->getCompressedBezierTranslationData(), nullptr);
    // Two control points of three codes each make six codes per key, for two keys.
    EXPECT_EQ(qs->getCompressedBezierTranslationData()->getCount(), 6 * 2);
    zuVec3f c1;
    qs->getInterpolationDataTranslation(1, c1);
    EXPECT_NEAR(c1.x, 10, 1e-3f);
    zuQuaternionf q;
    zuVec3f v;
    // Half of the decoded key time gives a ratio of exactly 0.5. There each inner control point
    // weighs 3/8, so y is 3/8 * 8 + 3/8 * 8 = 6.
    qs->getQuaternionAndTranslation(q, v, qs->getTimeAsLong(1) / 2);
    EXPECT_NEAR(v.y, 6, 0.01f);
}

TEST(Packing, CompressAndUncompressRoundTrip)
{
    auto s = makeSequence({0, 1, 2, 3}, TS::TRANSLATION | TS::QUATERNION_ROTATION | TS::SCALE);
    for (int i = 0; i < 4; ++i) {
        const zuQuaternionf q = aboutZ(40.f * i);
        const zuVec3f scale(1 + i, 2, 0.5f);
        s->setQuaternion(i, &q);
        s->setScale(i, &scale);
    }
    // The deep copy is taken before packing because compress(true) empties the float lists, and
    // what uncompress brings back is only close to the old values.
    auto original =
        Qel::Core::zuAdopt(static_cast<zuTransformSequence1_5*>(s->createCopy(Qel::Core::kCopyDeep)));
    EXPECT_FALSE(s->uncompress(false)); // nothing packed yet
    ASSERT_TRUE(s->compress(true));
    EXPECT_TRUE(s->compressed());
    EXPECT_FALSE(s->compress(true)); // packed already
    EXPECT_EQ(s->getTranslationList()->getCount(), 0);
    EXPECT_EQ(s->getQuaternionList()->getCount(), 0);
    EXPECT_EQ(s->getScaleList()->getCount(), 0);
    EXPECT_EQ(s->getCompressedData()->getCompressedQuatList()->getCount(), 16);

    // Passing true also drops the packed data, which is why compressed() turns false and the last
    // uncompress in this test has nothing to work on.
    ASSERT_TRUE(s->uncompress(true));
    EXPECT_FALSE(s->compressed());
    ASSERT_EQ(s->getTranslationCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(s->getTranslation(i)->equals(*original->getTranslation(i), 30.f / 65535)) << i;
        EXPECT_TRUE(s->getScale(i)->equals(*original->getScale(i), 4.f / 65535)) << i;
        // There is no absolute value here, unlike in the comparison with the float sequence: the
        // sign of the quaternion has to survive the round trip as well.
        EXPECT_GT(s->getQuaternion(i)->dot(*original->getQuaternion(i)), 1 - 1e-4f) << i;
    }
    EXPECT_FALSE(s->uncompress(false));
}

TEST(Packing, EulerRotationSurvivesCompressWithRelease)
{
    auto s = makeSequence({0, 1}, TS::TRANSLATION | TS::EULER_ROTATION);
    const zuVec3f angles(0, 0, 45);
    s->setEulerRotation(1, &angles);
    ASSERT_TRUE(s->compress(true));
    EXPECT_EQ(s->getTranslationList()->getCount(), 0);
    // Euler angles get no packed form, so releasing the floats must spare them. Otherwise the
    // rotation would be lost for good.
    ASSERT_NE(s->getEulerRotation(1), nullptr);
    EXPECT_EQ(*s->getEulerRotation(1), angles);
    EXPECT_EQ(s->getCompressedData()->getCompressedQuatList(), nullptr);
    // Passing false keeps the packed data next to the restored floats, so the sequence still
    // counts as compressed until that data is released by hand.
    ASSERT_TRUE(s->uncompress(false));
    EXPECT_TRUE(s->compressed());
    EXPECT_NEAR(s->getTranslation(1)->x, 10, 1e-3f);
    s->getCompressedData()->releaseCompressedData();
    EXPECT_EQ(s->getCompressedData()->getCompressedTranslationList()->getCount(), 0);
}

} // namespace
} // namespace sgtest
