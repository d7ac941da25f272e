// Key-frame sequences: key matrices, channels and methods, key editing,
// quaternion sign checks, comparisons and the quaternion evaluators.
#include "sequence_fixture.h"

namespace sgtest {
namespace {

using TS = zuTransformSequence;

// Builds short sequences with makeSequence, changes their keys, channels or interpolation methods,
// and reads the result back as matrices, quaternions or lists. The sequences are local to each
// test, so no state passes between tests. sameRotation serves the rotation checks: it takes the
// absolute dot product because q and -q turn points alike, and it expects unit quaternions. A
// tolerance of 1e-4 admits a difference of about 1.6 degrees, and 1e-3 about 5 degrees.
bool sameRotation(const zuQuaternionf& a, const zuQuaternionf& b, float tolerance = 1e-4f)
{
    return std::fabs(std::fabs(a.dot(b)) - 1) < tolerance;
}

TEST(KeyMatrices, EulerHalfTurnAboutAPivotMovesTheOrigin)
{
    auto s = makeSequence({0}, TS::EULER_ROTATION);
    const zuVec3f angles(0, 0, 180);
    s->setEulerRotation(0, &angles);
    s->setCenterOfRotation(zuVec3f(1, 0, 0));
    zuMatrix44f key;
    s->getMatrix(0, &key);
    // A half turn about z maps p to c - (p - c) in the plane, so with the pivot c at (1, 0, 0) the
    // origin lands on (2, 0, 0).
    EXPECT_TRUE(key.getTranslation().equals(zuVec3f(2, 0, 0), 1e-5f));
    zuMatrix44f at;
    s->getMatrix(at, seconds(3)); // one key: the same at every time
    EXPECT_TRUE(at.equals(key, 1e-6f));
    // The pivot itself stays where it is.
    EXPECT_TRUE(key.transformPoint(zuVec3f(1, 0, 0)).equals(zuVec3f(1, 0, 0), 1e-5f));
}

TEST(KeyMatrices, KeyMatrixAddsTranslationAndScalesFirst)
{
    auto s = makeSequence({0}, TS::TRANSLATION | TS::QUATERNION_ROTATION | TS::SCALE);
    const zuQuaternionf q = aboutZ(90);
    // The scale is uneven so that the order shows: if the rotation came first, (1, 0, 0) would
    // turn to (0, 1, 0), keep its y under this scale and end at (1, 3, 3).
    const zuVec3f t(1, 2, 3), scale(2, 1, 1);
    s->setQuaternion(0, &q);
    s->setTranslation(0, &t);
    s->setScale(0, &scale);
    zuMatrix44f m;
    s->getMatrix(0, &m);
    // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved by t.
    EXPECT_TRUE(m.transformPoint(zuVec3f(1, 0, 0)).equals(zuVec3f(1, 4, 3), 1e-5f));
}

TEST(KeyMatrices, SetMatrixOfANegativeDeterminantNegatesTheScale)
{
    auto s = makeSequence({0}, TS::TRANSLATION | TS::QUATERNION_ROTATION | TS::SCALE);
    zuMatrix44f mirror;
    mirror.makeScale(-1, 1, 1);
    mirror.setTranslation(1, 2, 3);
    s->setMatrix(0, &mirror);
    // A mirror has determinant -1, which no rotation can carry, so the sign goes into the scale.
    // All three factors turn negative, and the rotation left over is a half turn about x: diag(1,
    // -1, -1) times -1 gives the mirror's diag(-1, 1, 1).
    EXPECT_TRUE(s->getScale(0)->equals(zuVec3f(-1, -1, -1), 1e-6f));
    EXPECT_EQ(*s->getTranslation(0), zuVec3f(1, 2, 3));
    zuMatrix44f back;
    s->getMatrix(0, &back);
    EXPECT_TRUE(back.equals(mirror, 1e-5f));
}

TEST(KeyMatrices, SetMatrixWritesOnlyTheDrivenChannels)
{
    // makeSequence calls setTranslation and setScale whatever the channels are, so on this
    // Euler-only sequence those calls must not create a translation list either, or the null check
    // at the end fails.
    auto s = makeSequence({0}, TS::EULER_ROTATION);
    zuMatrix44f m;
    m.makeRotation(0, 0, 90);
    m.setTranslation(5, 5, 5);
    s->setMatrix(0, &m);
    EXPECT_TRUE(s->getEulerRotation(0)->equals(zuVec3f(0, 0, 90), 1e-3f));
    EXPECT_EQ(s->getTranslation(0), nullptr); // not driven: no list
}

TEST(KeyMatrices, TransformMovesEveryKeyAndDropsThePivot)
{
    auto s = makeSequence({0, 1}, TS::TRANSLATION | TS::QUATERNION_ROTATION);
    s->setCenterOfRotation(zuVec3f(0, 0, 0));
    zuMatrix44f turn;
    turn.makeRotation(0, 0, 90);
    // The turn is applied after the key's own transform: key 1 at (10, 0, 0) moves to (0, 10, 0),
    // and its identity rotation becomes the quarter turn itself.
    s->transform(turn);
    EXPECT_TRUE(s->getTranslation(1)->equals(zuVec3f(0, 10, 0), 1e-5f));
    EXPECT_TRUE(sameRotation(*s->getQuaternion(1), aboutZ(90)));
}

TEST(Channels, MethodsFollowTheChannels)
{
    auto s = makeSequence({0, 1, 2}, TS::TRANSLATION | TS::QUATERNION_ROTATION | TS::SCALE);
    EXPECT_EQ(s->getInterpolationMethod(TS::TRANSLATION), TS::LINEAR);
    EXPECT_EQ(s->getInterpolationMethod(TS::QUATERNION_ROTATION), TS::SLERP);
    EXPECT_EQ(s->getInterpolationMethod(TS::SCALE), TS::LINEAR);
    // -1 stands for a channel that the sequence does not drive.
    EXPECT_EQ(s->getInterpolationMethod(TS::DRIVEN_CHANNEL(3)), -1);

    // Bezier needs two control points per key, so 3 keys give 6 entries; going back to LINEAR
    // releases the list again.
    s->setInterpolationMethod(TS::TRANSLATION, TS::BEZIER);
    ASSERT_NE(s->getInterpolationDataTranslation(), nullptr);
    EXPECT_EQ(s->getInterpolationDataTranslation()->getCount(), 6);
    s->setInterpolationMethod(TS::TRANSLATION, TS::LINEAR);
    EXPECT_EQ(s->getInterpolationDataTranslation(), nullptr);

    // Quaternion to Euler: the list and its values stay (now read as
    // angles), the method becomes LINEAR, the rotation controls go.
    s->setComponentChannels(TS::TRANSLATION | TS::EULER_ROTATION);
    // Gives the rotation channel control points, so that the switch to quaternions and back has
    // something to discard.
    s->setInterpolationMethod(TS::EULER_ROTATION, TS::BEZIER);
    // These four numbers are no unit quaternion, so normalising or converting them during the
    // channel changes would show in the comparison below.
    const zuQuaternionf q(10, 20, 30, 0);
    s->setQuaternion(1, &q);
    s->setComponentChannels(TS::TRANSLATION | TS::QUATERNION_ROTATION);
    s->setComponentChannels(TS::TRANSLATION | TS::EULER_ROTATION);
    EXPECT_EQ(*s->getQuaternion(1), q);
    EXPECT_EQ(s->getInterpolationMethod(TS::EULER_ROTATION), TS::LINEAR);
    EXPECT_EQ(s->getInterpolationDataRotation(), nullptr);
    // The masks set above leave out SCALE, which released its list: the list getter then gives
    // null and the count getter 0.
    EXPECT_EQ(s->getScaleList(), nullptr);
    EXPECT_EQ(s->getScaleCount(), 0);

    s->removeTranslationChannel();
    EXPECT_EQ(s->getComponentChannels(), TS::EULER_ROTATION);
    EXPECT_EQ(s->getTranslation(0), nullptr);
    // The channel comes back with one zero entry per key; key 2's former x of 20 is not restored.
    s->addTranslationChannel();
    EXPECT_EQ(s->getTranslationCount(), 3);
    EXPECT_EQ(*s->getTranslation(2), zuVec3f(0, 0, 0));
}

TEST(Channels, InsertThenRemoveRestoresEveryList)
{
    auto s = makeSequence({0, 1, 2}, TS::TRANSLATION | TS::QUATERNION_ROTATION | TS::SCALE);
    s->setInterpolationMethod(TS::TRANSLATION, TS::BEZIER);
    s->setInterpolationMethod(TS::SCALE, TS::BEZIER);
    for (int i = 0; i < 3; ++i)
        s->setInterpolationData(i, TS::TRANSLATION, zuVec3f(float(i), 0, 0), zuVec3f(float(i), 1, 0));
    // The copy has to be deep and taken before the edits. Lists shared with s would change along
    // with it, and the comparisons below would prove nothing.
    auto before =
        Qel::Core::zuAdopt(static_cast<zuTransformSequence1_5*>(s->createCopy(Qel::Core::kCopyDeep)));

    // The new key is a duplicate of the old key 1, which moves up to index 2, so both have the
    // time 1 s and x = 10.
    s->insertKeyFrame(1);
    EXPECT_EQ(s->getKeyFrameCount(), 4);
    EXPECT_EQ(s->getTimeAsLong(1), s->getTimeAsLong(2));
    EXPECT_EQ(*s->getTranslation(1), *s->getTranslation(2));
    // Key k owns the control points 2k and 2k + 1. Entries 2 and 4 therefore open the pairs of the
    // new key 1 and of the shifted one, and both hold the (1, 0, 0) set for the old key 1.
    EXPECT_EQ(s->getInterpolationDataTranslation()->getCount(), 8);
    EXPECT_EQ((*s->getInterpolationDataTranslation())[2], zuVec3f(1, 0, 0));
    EXPECT_EQ((*s->getInterpolationDataTranslation())[4], zuVec3f(1, 0, 0));

    // One removal takes one entry from each key list but two from each Bezier list; otherwise the
    // control points would no longer line up with their keys.
    s->removeKeyFrame(1);
    EXPECT_TRUE(s->isAlikeDeep(before));
    EXPECT_EQ(s->getInterpolationDataTranslation()->getCount(), 6);
    EXPECT_EQ(s->getInterpolationDataScale()->getCount(), 6);

    s->removeKeyFrame(7); // outside: nothing changes
    s->insertKeyFrame(-1);
    EXPECT_TRUE(s->isAlikeDeep(before));
}

TEST(Channels, BezierTranslationFollowsItsControlPoints)
{
    auto s = makeSequence({0, 1});
    s->setInterpolationMethod(TS::TRANSLATION, TS::BEZIER);
    // The data set on key 0 shapes the segment up to key 1. With keys at x = 0 and 10 the middle
    // is x = (0 + 0 + 30 + 10) / 8 = 5 and y = (0 + 24 + 24 + 0) / 8 = 6, where a straight line
    // would give y = 0.
    s->setInterpolationData(0, TS::TRANSLATION, zuVec3f(0, 8, 0), zuVec3f(10, 8, 0));
    zuQuaternionf q;
    zuVec3f v;
    s->getQuaternionAndTranslation(q, v, seconds(0.5));
    // (p0 + 3 c0 + 3 c1 + p3) / 8 at the middle.
    EXPECT_NEAR(v.x, 5, 0.01f);
    EXPECT_NEAR(v.y, 6, 0.01f);
}

TEST(Channels, ValidateKeyframesEvensOnlyNearOpposites)
{
    auto s = makeSequence({0, 1, 2}, TS::QUATERNION_ROTATION);
    const zuQuaternionf q0(0, 0, 0, 1), opposite(0, 0, 0, -1);
    zuQuaternionf near = aboutZ(10);
    near = {-near.x, -near.y, -near.z, -near.w}; // dot with q0 about -0.996
    s->setQuaternion(0, &q0);
    s->setQuaternion(1, &opposite);
    s->setQuaternion(2, &near);
    // Key 1 is the exact negative of key 0 and gets its sign flipped. Key 2 has a negative dot
    // too, but -0.996 is not close enough to -1, so it stays as set.
    s->validateKeyframes();
    EXPECT_EQ(*s->getQuaternion(1), q0);
    EXPECT_EQ(*s->getQuaternion(2), near);
}

TEST(Channels, ComparisonsOfKeysAndLists)
{
    auto a = makeSequence({0, 1, 2}, TS::TRANSLATION | TS::QUATERNION_ROTATION);
    auto b = makeSequence({0, 1, 2}, TS::TRANSLATION | TS::QUATERNION_ROTATION);
    EXPECT_TRUE(a->compareTranslationLists(b, 0));
    EXPECT_TRUE(a->compareQuaternionLists(b, 0));
    EXPECT_TRUE(a->compareTimeLists(b, 0));
    // compareTranslationLists answers false for a sequence against itself, and likewise for two
    // sequences sharing one list, although the values agree. True means equal values held in
    // separate lists.
    EXPECT_FALSE(a->compareTranslationLists(a, 0)); // itself
    b->setTranslationList(a->getTranslationList());
    EXPECT_FALSE(a->compareTranslationLists(b, 0)); // the same list object
    const zuVec3f moved(10.5f, 0, 0);
    // b needs a list of its own before the append, since the list it holds now is also a's.
    b->setTranslationList(make<zuVec3fList>());
    b->getTranslationList()->append({zuVec3f(0, 0, 0), moved, zuVec3f(20, 0, 0)});
    // Key 1 differs by 10.5 - 10 = 0.5, so 0.4 rejects it and 0.5 accepts it: a difference equal
    // to the tolerance still passes.
    EXPECT_FALSE(a->compareTranslationLists(b, 0.4f));
    EXPECT_TRUE(a->compareTranslationLists(b, 0.5f));
    // Time tolerances count in nanoseconds and include the limit as well: a shift of 7 fails at 6
    // and passes at 7.
    b->setTime(2, seconds(2) + 7);
    EXPECT_FALSE(a->compareTimeLists(b, 6));
    EXPECT_TRUE(a->compareTimeLists(b, 7));

    const zuVec3f same = *a->getTranslation(1);
    a->setTranslation(2, &same);
    // Keys 1 and 2 lie a second apart, yet they compare as alike with zero tolerances, so the key
    // times take no part in this comparison.
    EXPECT_TRUE(a->compareKeyFrames(1, 2, 0, 0, 0, 0));
    const zuQuaternionf flipped(0, 0, 0, -1);
    // This turns points exactly as key 1's identity does, but opposite signs count as different
    // here, even with a tolerance of 1.
    a->setQuaternion(2, &flipped);
    EXPECT_FALSE(a->compareKeyFrames(1, 2, 0, 1, 0, 0)); // negative dot
}

TEST(Evaluators, QuaternionEvaluatorsMatchTheMatrixOnEulerSequences)
{
    auto s = makeSequence({0, 1}, TS::EULER_ROTATION | TS::SCALE);
    const zuVec3f a0(0, 0, 0), a1(0, 0, 90), twice(2, 2, 2);
    s->setEulerRotation(0, &a0);
    s->setEulerRotation(1, &a1);
    // Key 0 keeps the scale 1 from makeSequence, so the scale halfway is 1.5.
    s->setScale(1, &twice);
    zuQuaternionf q;
    s->getQuaternion(q, seconds(1));
    EXPECT_TRUE(sameRotation(q, aboutZ(90)));
    s->getQuaternion(q, seconds(0.5));
    EXPECT_TRUE(sameRotation(q, aboutZ(45)));
    zuMatrix44f m;
    s->getMatrix(m, seconds(0.5));
    zuQuaternionf fromMatrix;
    zuMatrix44f unscaled = m;
    // The scale has to be divided out before a rotation is read from the matrix. It is uniform, so
    // its order relative to the rotation does not matter.
    unscaled.preScale(1 / 1.5f, 1 / 1.5f, 1 / 1.5f);
    fromMatrix.setMatrix(unscaled);
    EXPECT_TRUE(sameRotation(q, fromMatrix, 1e-3f));
    // Without a rotation channel: no rotation.
    auto plain = makeSequence({0, 1});
    // q still holds the 45 degree turn from above, so this also shows that the evaluator writes
    // the identity instead of leaving its output alone.
    plain->getQuaternion(q, seconds(0.5));
    EXPECT_EQ(q, zuQuaternionf(0, 0, 0, 1));
}

TEST(Evaluators, SlerpAndLinearRotation)
{
    auto s = makeSequence({0, 1}, TS::QUATERNION_ROTATION);
    const zuQuaternionf q0 = aboutZ(0), q1 = aboutZ(90);
    s->setQuaternion(0, &q0);
    s->setQuaternion(1, &q1);
    zuQuaternionf q;
    s->getQuaternion(q, seconds(0.5));
    EXPECT_TRUE(sameRotation(q, aboutZ(45), 1e-3f));
    // NONE holds the earlier key through the whole segment. Even at 0.9 s, close to key 1, the
    // result is q0 itself, which is why the comparison can be exact.
    s->setInterpolationMethod(TS::QUATERNION_ROTATION, TS::NONE);
    s->getQuaternion(q, seconds(0.9));
    EXPECT_EQ(q, q0);
}

} // namespace
} // namespace sgtest
