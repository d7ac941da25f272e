// Transform builder: key pools, the transform and sequence made from them,
// channel keys, play modes, and the root's animation interval.
#include "exp_fixture.h"

namespace exptest {
namespace {

using Qel::Sg::zuTransform;
using Qel::Sg::zuTransformSequence;
using Qel::Sg::zuTransformSequence1_5;

// Answers null for a null transform instead of asking it for its source. Tests assert the result
// before they use it, so a missing or differently typed source stops the test there.
zuTransformSequence1_5* sequenceOf(zuTransform* t)
{
    return t ? zuTransformSequence1_5::dynamicCast(t->getTransformSource()) : nullptr;
}

// The keys go in at times 2, 0 and 1, so insertion order and sorted order differ. Each matrix
// shifts x by its own time, which lets one index check both the time and the matrix that belongs
// to it.
TEST(TransformKeys, AnyOrderComesOutSortedAndTheFirstKeyStays)
{
    auto tb = make<zuImpTransformBuilder>("t");
    tb->addKeyFrame(2.f, translation(2, 0, 0));
    tb->addKeyFrame(0.f, translation(0, 0, 0));
    tb->addKeyFrame(1.f, translation(1, 0, 0));
    // A second key at time 1 is refused, not stored and not used as a replacement: the count stays
    // 3 and key 1 keeps x = 1 rather than 9.
    tb->addKeyFrame(1.f, translation(9, 9, 9));
    ASSERT_EQ(tb->getKeyCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tb->getKeyTime(i), float(i));
        // Row 3 of the matrix holds the translation, so [3][0] is the x shift.
        EXPECT_EQ(tb->getKeyMatrix(i)[3][0], float(i));
    }
    // The channel pools keep the same rule as the matrix keys: of two values for time 1 the first
    // stays, so x is 1 and not 5.
    tb->addTranslationKeyFrame(1.f, zuVec3f(1, 0, 0));
    tb->addTranslationKeyFrame(1.f, zuVec3f(5, 0, 0));
    EXPECT_EQ(tb->getTranslationPool()->getCount(), 1);
    EXPECT_EQ(tb->getTranslationPool()->get(0)->getValue().x, 1.f);
}

// The key pools are made with their first key, but belong to the builder:
// a copy of it has pools of its own.
TEST(TransformKeys, ACopyOfTheBuilderKeepsKeysOfItsOwn)
{
    auto tb = make<zuImpTransformBuilder>("t");
    // Before the first key there is no pool, yet the count is answered as 0, so getKeyCount may be
    // asked of a fresh builder.
    EXPECT_EQ(tb->getKeyPool(), nullptr);
    EXPECT_EQ(tb->getKeyCount(), 0);
    tb->addKeyFrame(0.f, translation(1, 0, 0));
    tb->addTranslationKeyFrame(0.f, zuVec3f(1, 0, 0));
    for (auto depth : {Qel::Core::kCopyShallow, Qel::Core::kCopyDeep}) {
        // The result of createCopyRef is a temporary that ends with this statement. The smart
        // pointer takes its own reference first; a raw pointer would not keep the copy alive.
        zuSmartPointer<zuImpTransformBuilder> copy =
            zuImpTransformBuilder::dynamicCast(tb->createCopyRef(depth).get());
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->getKeyCount(), 1);
        EXPECT_NE(copy->getKeyPool(), tb->getKeyPool());
        EXPECT_NE(copy->getTranslationPool(), tb->getTranslationPool());
        copy->addKeyFrame(1.f, translation(2, 0, 0));
        // The original has no rotation pool. The copy makes one for itself here, and the original
        // must still answer null, in both rounds of the loop.
        copy->addRotationKeyFrame(0.f, zuVec3f(0, 0, 90));
        EXPECT_EQ(copy->getKeyCount(), 2);
        EXPECT_EQ(tb->getKeyCount(), 1);
        EXPECT_EQ(tb->getRotationPool(), nullptr);
    }
}

TEST(TransformKeys, IdentityKeyMakesNoTransformAndIsRemoved)
{
    auto tb = make<zuImpTransformBuilder>("t");
    tb->addKeyFrame(0.f, zuMatrix44f::identity());
    zuSmartPointer<zuTransform> t;
    // getTransform also edits the builder: a lone identity key leaves t empty and is taken out, so
    // the count goes from 1 to 0.
    tb->getTransform(t);
    EXPECT_FALSE(t);
    EXPECT_EQ(tb->getKeyCount(), 0);
}

TEST(TransformKeys, SmallTranslationGivesAStaticTransform)
{
    // A shift of 0.2 lies at distance 0.2 from identity. That is enough to count as a real
    // transform, unlike the identity key of the test before.
    EXPECT_NEAR(zuImpTransformBuilder::distance(zuMatrix44f::identity(), translation(0.2f, 0, 0)), 0.2f,
                1e-6f);
    auto tb = make<zuImpTransformBuilder>("static");
    tb->addKeyFrame(0.f, translation(0.2f, 0, 0));
    zuSmartPointer<zuTransform> t;
    tb->getTransform(t);
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->getName(), "static");
    EXPECT_EQ((*t->getMatrix())[3][0], 0.2f);
    // One key needs no animation, so the matrix lies in the transform itself and no source is
    // attached.
    EXPECT_EQ(t->getTransformSource(), nullptr);
}

TEST(TransformKeys, TwoKeysGiveASequenceAndTheRootsInterval)
{
    auto root = make<zuImpSceneGraphBuilder>("scene");
    auto tree = make<zuImpGroupBuilder>("moving");
    // The root is set before validateTransform, because validating is what passes the animation
    // interval on to it.
    tree->setRoot(root);
    tree->getTransformBuilder()->addKeyFrame(0.f, translation(0, 0, 0));
    tree->getTransformBuilder()->addKeyFrame(2.f, translation(4, 0, 0));
    tree->getTransformBuilder()->setAnimationType(zuImpTransformBuilder::kClamp);
    tree->validateTransform();
    zuTransformSequence1_5* s = sequenceOf(tree->getTransformNode());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getKeyFrameCount(), 2);
    // Key times are scaled by 10^9 in the sequence: 2 becomes 2000000000, which still fits a
    // signed 32-bit integer. The builder and the root keep the unscaled 2.
    EXPECT_EQ(s->getDuration(), 2000000000u);
    EXPECT_EQ(s->getTime(1), 2000000000);
    EXPECT_EQ(s->getPlayMode(), zuTransformSequence::CLAMP);
    EXPECT_EQ(tree->getTransformBuilder()->getAnimationDuration(), 2.f);
    EXPECT_EQ(root->getAnimationBegin(), 0.0);
    EXPECT_EQ(root->getAnimationEnd(), 2.0);
}

TEST(TransformKeys, PlayModes)
{
    EXPECT_EQ(zuImpTransformBuilder::playModeOf(zuImpTransformBuilder::kLoop), zuTransformSequence::LOOP);
    EXPECT_EQ(zuImpTransformBuilder::playModeOf(zuImpTransformBuilder::kRepeat), zuTransformSequence::REPEAT);
    EXPECT_EQ(zuImpTransformBuilder::playModeOf(zuImpTransformBuilder::kBounce), zuTransformSequence::BOUNCE);
    EXPECT_EQ(zuImpTransformBuilder::playModeOf(zuImpTransformBuilder::kClamp), zuTransformSequence::CLAMP);
    // A plain number is accepted too, and 7 answers REPEAT. ChannelKeysDriveTheSequence gets the
    // same mode from a builder whose type was not set.
    EXPECT_EQ(zuImpTransformBuilder::playModeOf(7), zuTransformSequence::REPEAT);
}

TEST(TransformKeys, ChannelKeysDriveTheSequence)
{
    auto tb = make<zuImpTransformBuilder>("channels");
    tb->setTranslationInterpolationMethod(zuTransformSequence::BEZIER);
    // Every channel gets a key at each of the three matrix times, which is the condition for the
    // channels being read at all. The values differ between channels so that a mix-up shows: at
    // key 2 translation x is 2 and scale z is 3.
    for (int i = 0; i < 3; ++i) {
        const float t = float(i);
        tb->addKeyFrame(t, translation(t, 0, 0));
        tb->addTranslationKeyFrame(t, zuVec3f(t, 0, 0));
        tb->addTranslationCp1KeyFrame(t, zuVec3f(t, 1, 0));
        tb->addTranslationCp2KeyFrame(t, zuVec3f(t, 2, 0));
        tb->addRotationKeyFrame(t, zuVec3f(0, 0, t));
        tb->addScaleKeyFrame(t, zuVec3f(1, 1, 1 + t));
    }
    zuSmartPointer<zuTransform> t;
    tb->getTransform(t);
    zuTransformSequence1_5* s = sequenceOf(t);
    ASSERT_NE(s, nullptr);
    // The control point keys add no channel of their own; they belong to the translation.
    EXPECT_EQ(s->getComponentChannels(), zuTransformSequence::TRANSLATION |
                                             zuTransformSequence::EULER_ROTATION |
                                             zuTransformSequence::SCALE);
    // BEZIER was set for the translation alone. The other two channels show what they use when
    // nothing is set.
    EXPECT_EQ(s->getInterpolationMethod(zuTransformSequence::TRANSLATION), zuTransformSequence::BEZIER);
    EXPECT_EQ(s->getInterpolationMethod(zuTransformSequence::EULER_ROTATION), zuTransformSequence::SLERP);
    EXPECT_EQ(s->getInterpolationMethod(zuTransformSequence::SCALE), zuTransformSequence::LINEAR);
    EXPECT_EQ(s->getTranslation(2)->x, 2.f);
    EXPECT_EQ(s->getEulerRotation(1)->z, 1.f);
    EXPECT_EQ(s->getScale(2)->z, 3.f);
    EXPECT_EQ(s->getTime(2), 2000000000);
    EXPECT_EQ(s->getPlayMode(), zuTransformSequence::REPEAT);
}

TEST(TransformKeys, RotationKeysWithoutEulerAnimateTheMatricesQuaternions)
{
    auto tb = make<zuImpTransformBuilder>("quat");
    // With Euler rotation off, the rotation keys still select rotation as the animated channel,
    // but the quaternions come from the key matrices.
    tb->setIsEulerRotation(false);
    zuMatrix44f turned = zuMatrix44f::identity();
    // Row 0 becomes (0, 1, 0), so x turns into y, in the same row layout that keeps translation in
    // row 3.
    turned[0][0] = 0.f, turned[0][1] = 1.f, turned[1][0] = -1.f, turned[1][1] = 0.f; // 90 degrees about z
    tb->addKeyFrame(0.f, zuMatrix44f::identity());
    tb->addKeyFrame(1.f, turned);
    tb->addRotationKeyFrame(0.f, zuVec3f(7, 7, 7)); // values not used
    tb->addRotationKeyFrame(1.f, zuVec3f(7, 7, 7));
    zuSmartPointer<zuTransform> t;
    tb->getTransform(t);
    zuTransformSequence1_5* s = sequenceOf(t);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getComponentChannels(), zuTransformSequence::QUATERNION_ROTATION);
    const Qel::Math::zuQuaternionf* q = s->getQuaternion(1);
    ASSERT_NE(q, nullptr);
    // A turn of 90 degrees has a half angle of 45, so z and w both have the size sqrt(0.5), about
    // 0.707. The signs are dropped because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(q->z), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(std::fabs(q->w), std::sqrt(0.5f), 1e-5f);
}

TEST(TransformKeys, ChannelKeysThatDoNotMatchTheMatricesAreNotRead)
{
    auto tb = make<zuImpTransformBuilder>("odd");
    tb->addKeyFrame(0.f, translation(0, 0, 0));
    tb->addKeyFrame(1.f, translation(1, 0, 0));
    tb->addKeyFrame(2.f, translation(2, 0, 0));
    tb->addScaleKeyFrame(0.f, zuVec3f(1, 1, 1)); // one scale key for three matrices
    // The recorder is set up before getTransform so that it is there when the mismatch is
    // reported.
    ReportRecorder reports;
    zuSmartPointer<zuTransform> t;
    tb->getTransform(t);
    EXPECT_TRUE(reports.saw("do not match"));
    zuTransformSequence1_5* s = sequenceOf(t);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getKeyFrameCount(), 3);
    // After a mismatch the sequence falls back to whole matrices. All three keys survive, and key
    // 2 still shifts x by 2.
    zuMatrix44f m;
    s->getMatrix(2, &m);
    EXPECT_NEAR(m[3][0], 2.f, 1e-6f);
    EXPECT_FALSE(tb->channelsMatchKeys());
}

} // namespace
} // namespace exptest
