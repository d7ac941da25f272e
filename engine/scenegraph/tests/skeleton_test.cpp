/*
 * Checks how a skeleton looks up, adds, removes and repairs bones, and how update() turns local
 * matrices into bone and blend matrices. Most tests build a small tree in which a bone's parent
 * comes before it, then compare indices or translations. Because pure translations simply add up
 * when multiplied, each expected matrix can be worked out by summing along the path from the root.
 * Entries that update() must leave alone are filled beforehand with values no sum would give.
 */
#include "character_fixture.h"

namespace sgtest {
namespace {

zuMatrix44f translation(float x, float y, float z)
{
    zuMatrix44f m;
    m.makeTranslation(x, y, z);
    return m;
}

// A chain 0-1-2-3-4 named b0..b4 with rest translations (i, 0, 0).
zuSmartPointer<zuSkeleton> chain(int n)
{
    registerAnimationTestClasses();
    auto s = make<zuSkeleton>("chain");
    // Parent i - 1 makes bone 0 the root with parent -1, and every later bone the child of the one
    // before it.
    for (int i = 0; i < n; ++i) s->appendBone(("b" + std::to_string(i)).c_str(), i - 1);
    // The count is set before the entries are written, so that each index below is already in
    // range.
    s->setBoneTranslationCount(n);
    for (int i = 0; i < n; ++i) {
        const zuVec3f t(float(i), 0, 0);
        s->setBoneTranslation(i, &t);
    }
    return s;
}

struct SmallSkeletonCase {
    const char* name;
    int bones;
};
void PrintTo(const SmallSkeletonCase& c, std::ostream* os) { *os << c.name; }

struct SmallSkeleton : ::testing::TestWithParam<SmallSkeletonCase> {};

// With no bone, or only a root, there is nothing to compute: the root's matrix comes from the
// caller. The two bone entries hold different values, so a write to either one shows.
TEST_P(SmallSkeleton, UpdateLeavesBothArraysAlone)
{
    auto s = chain(GetParam().bones);
    zuMatrix44f local[2] = {translation(1, 2, 3), translation(4, 5, 6)};
    zuMatrix44f bones[2] = {translation(7, 7, 7), translation(8, 8, 8)};
    zuMatrix44f blend[2] = {translation(9, 9, 9), translation(9, 9, 9)};
    s->update(nullptr, nullptr, local, bones, blend, nullptr);
    EXPECT_EQ(bones[0], translation(7, 7, 7));
    EXPECT_EQ(bones[1], translation(8, 8, 8));
    EXPECT_EQ(blend[0], translation(9, 9, 9));
}

INSTANTIATE_TEST_SUITE_P(Skeleton, SmallSkeleton,
                         ::testing::Values(SmallSkeletonCase{"NoBone", 0}, SmallSkeletonCase{"OneBone", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Arm" matches both "ARM" at 1 and "arm" at 2 and must answer 1. An unknown name and a null name
// both answer -1.
TEST(Skeleton, NamesThatDifferOnlyInCaseFindTheLowerIndex)
{
    auto s = makeSkeleton({{"Root", -1}, {"ARM", 0}, {"arm", 0}});
    EXPECT_EQ(s->findBoneIndex("Arm"), 1);
    EXPECT_EQ(s->findBoneIndex("root"), 0);
    EXPECT_EQ(s->findBoneIndex("leg"), -1);
    EXPECT_EQ(s->findBoneIndex(nullptr), -1);
}

// Bones are relative to the root, children multiply onto their parents,
// and blend matrices follow the bones with blend indices, inverse joint
// matrices taken in bone order: bones 2 and 5 with blend indices 7 and 3,
// two inverse joints, a blend array of eight.
TEST(Skeleton, BlendMatricesTakeInverseJointsInBoneOrder)
{
    auto s = makeSkeleton({{"root", -1}, {"a", 0}, {"b", 1}, {"c", 0}, {"d", 3}, {"e", 4}});
    // The highest blend index in use decides the blend matrix count: 7 gives 8 matrices, although
    // only two bones have one.
    s->getBoneInfo(2)->setBlendMatrixIndex(7);
    s->getBoneInfo(5)->setBlendMatrixIndex(3);
    ASSERT_TRUE(s->allocateInverseJointArray(2));
    EXPECT_EQ(s->getJointCount(), 2);
    EXPECT_EQ(s->getBlendMatrixCount(), 8);
    const zuMatrix44f first = translation(-100, 0, 0), second = translation(0, -100, 0);
    s->setInverseJointMatrix(0, &first);
    s->setInverseJointMatrix(1, &second);
    zuMatrix44f local[6], bones[6], blend[8];
    for (int i = 0; i < 6; ++i) local[i] = translation(float(i), 0, 0);
    // If the root's matrix were multiplied in, bone 1 would come out at 1001 instead of 1.
    bones[0] = translation(1000, 0, 0); // supplied by the actor, never read
    for (auto& m : blend) m = translation(5, 5, 5);
    s->update(nullptr, nullptr, local, bones, blend, nullptr);
    EXPECT_EQ(bones[0], translation(1000, 0, 0));
    EXPECT_EQ(bones[1], translation(1, 0, 0));
    // Bone 2 hangs under bone 1, so its x is 1 + 2 = 3. Bone 5 hangs under 4 and 3, so its x is 3
    // + 4 + 5 = 12.
    EXPECT_EQ(bones[2], translation(3, 0, 0));
    EXPECT_EQ(bones[5], translation(12, 0, 0));
    // Bone 2 is the first with a blend index and takes inverse joint 0: 3 - 100 = -97. Bone 5
    // takes inverse joint 1, which moves y to -100. Going by blend index instead would swap the
    // two.
    EXPECT_EQ(blend[7], translation(-97, 0, 0));
    EXPECT_EQ(blend[3], translation(12, -100, 0));
    // No bone names slot 0, so it keeps what the caller put there.
    EXPECT_EQ(blend[0], translation(5, 5, 5));
}

// Bone 1 starts at (1, 0, 0), the post modifier makes it (1, 1, 0), and the override then replaces
// it with (0, 0, 7). A post applied after the override would leave a y of 1. Bone 2 builds on the
// modified parent: (2, 0, 0) plus (0, 0, 7).
TEST(Skeleton, PostThenOverrideModifierLeavesTheOverride)
{
    auto s = chain(3);
    auto post = make<zuTransform>(), over = make<zuTransform>();
    const zuMatrix44f p = translation(0, 1, 0), o = translation(0, 0, 7);
    post->setMatrix(&p);
    over->setMatrix(&o);
    auto modifiers = make<zuAnimationModifierList>();
    auto m1 = make<zuAnimationModifier>(), m2 = make<zuAnimationModifier>(),
         other = make<zuAnimationModifier>();
    m1->configure(1, post, zuAnimationModifier::kPost);
    m2->configure(1, over, zuAnimationModifier::kOverride);
    other->configure(0, post, zuAnimationModifier::kPost); // bone 0 is never modified
    modifiers->append(other);
    modifiers->append(m1);
    modifiers->append(m2);
    zuMatrix44f local[3] = {translation(0, 0, 0), translation(1, 0, 0), translation(2, 0, 0)}, bones[3],
                blend[1];
    s->update(nullptr, nullptr, local, bones, blend, modifiers);
    EXPECT_EQ(bones[1], o);
    EXPECT_EQ(bones[2], translation(2, 0, 7));
}

// Removing bone 1 moves the later bones down by one: b from 2 to 1, c from 3 to 2, d from 4 to 3.
// The children b and c pass to the root, while d still follows c, now at index 2. The x of 2 shows
// that the translations moved along with their bones.
TEST(Skeleton, RemovingABoneReparentsItsChildrenAndShortensTheTranslations)
{
    auto s = makeSkeleton({{"root", -1}, {"a", 0}, {"b", 1}, {"c", 1}, {"d", 3}});
    ASSERT_TRUE(s->removeBone("A"));
    ASSERT_EQ(s->getBoneCount(), 4);
    EXPECT_STREQ(s->getBoneName(1), "b");
    EXPECT_EQ(s->getParent(1), 0);
    EXPECT_EQ(s->getParent(2), 0);
    EXPECT_EQ(s->getParent(3), 2);
    ASSERT_EQ(s->getBoneTranslationCount(), 4);
    EXPECT_EQ(s->getBoneTranslation(1)->x, 2.0f);
    ASSERT_TRUE(s->removeBone(3));
    EXPECT_EQ(s->getBoneTranslationCount(), 3);
    EXPECT_FALSE(s->removeBone("missing"));
    // Three bones are left at this point, so index 7 is out of range and nothing is removed.
    EXPECT_FALSE(s->removeBone(7));
    EXPECT_FALSE(s->removeBone(0)); // the root of other bones stays
}

// getChild() continues from the cursor: for bone 1 it finds 2, then 4, then answers -1 with the
// cursor at 5, the bone count. getSpecifiedChild() counts among the children instead, so child 1
// of the root is bone 3.
TEST(Skeleton, ChildQueries)
{
    auto s = makeSkeleton({{"root", -1}, {"a", 0}, {"b", 1}, {"c", 0}, {"d", 1}});
    int cursor = 0;
    EXPECT_EQ(s->getSpecifiedChild(1, 0), s->getChild(1, cursor));
    EXPECT_EQ(s->getChild(1, cursor), 4);
    EXPECT_EQ(s->getChild(1, cursor), -1);
    EXPECT_EQ(cursor, 5);
    EXPECT_EQ(s->getSpecifiedChild(0, 1), 3);
    EXPECT_EQ(s->getSpecifiedChild(0, 2), -1);
    EXPECT_EQ(s->getChildCount(0), 2);
    EXPECT_EQ(s->getChildCount(2), 0);
}

// The new bone goes in right after its parent, at index 3, and takes over the parent's child: b3
// moves to 4 under it, and b4 to 5 under b3. It starts with no blend matrix.
TEST(Skeleton, InsertingUnderBoneTwoOfAFiveChain)
{
    auto s = chain(5);
    ASSERT_TRUE(s->insertBone("new", 2, zuVec3f(9, 9, 9)));
    ASSERT_EQ(s->getBoneCount(), 6);
    EXPECT_STREQ(s->getBoneName(3), "new");
    EXPECT_EQ(s->getParent(3), 2);
    EXPECT_STREQ(s->getBoneName(4), "b3");
    EXPECT_EQ(s->getParent(4), 3);
    EXPECT_EQ(s->getParent(5), 4);
    EXPECT_EQ(s->getBoneInfo(3)->getBlendMatrixIndex(), -1);
    const float xs[] = {0, 1, 2, 9, 3, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s->getBoneTranslation(i)->x, xs[i]) << i;
    // Six bones have indices 0 to 5, so 6 cannot be a parent.
    EXPECT_FALSE(s->insertBone("x", 6, zuVec3f(0, 0, 0)));
}

// Indices read from a file that leave the skeleton are repaired.
TEST(Skeleton, FileIndicesOutsideTheSkeletonAreRepaired)
{
    ReportRecorder quiet;
    auto s = chain(4);
    // Bone 3 comes after bone 2 and so cannot be its parent, as parents are computed first. The
    // repair hangs bone 2 under the root.
    s->getBoneInfo(2)->setParentIndex(3);
    s->getBoneInfo(1)->setBlendMatrixIndex(zuSkeleton::kMaxBlendMatrixIndex + 1);
    s->getBoneInfo(2)->setBlendMatrixIndex(-7);
    s->getBoneInfo(3)->setBlendMatrixIndex(5); // past the joint count, as blend indices may be
    s->allocateInverseJointArray(1);
    // Only one inverse joint is allocated, so the claimed count of 4 is cut back to 1.
    s->setJointCount(4);
    s->postFileRead();
    EXPECT_EQ(s->getParent(2), 0);
    EXPECT_EQ(s->getBoneInfo(1)->getBlendMatrixIndex(), -1);
    EXPECT_EQ(s->getBoneInfo(2)->getBlendMatrixIndex(), -1);
    EXPECT_EQ(s->getBoneInfo(3)->getBlendMatrixIndex(), 5);
    EXPECT_EQ(s->getJointCount(), 1);
    // The largest blend index that survives is 5, which gives 6 matrices.
    EXPECT_EQ(s->getBlendMatrixCount(), 6);
}

// postFileRead() is not called here, so update() itself has to cope with these indices.
TEST(Skeleton, UpdateSkipsBonesWhoseIndicesLeaveTheArrays)
{
    ReportRecorder quiet;
    auto s = chain(4);
    s->getBoneInfo(1)->setBlendMatrixIndex(1);
    s->getBoneInfo(2)->setBlendMatrixIndex(0); // no inverse joint left for it
    s->getBoneInfo(3)->setParentIndex(3);      // not before the bone
    s->allocateInverseJointArray(1);
    const zuMatrix44f identity = zuMatrix44f::identity();
    s->setInverseJointMatrix(0, &identity);
    ASSERT_EQ(s->getBlendMatrixCount(), 2);
    zuMatrix44f local[4] = {translation(0, 0, 0), translation(1, 0, 0), translation(2, 0, 0),
                            translation(3, 0, 0)};
    zuMatrix44f bones[4] = {translation(0, 0, 0), translation(0, 0, 0), translation(0, 0, 0),
                            translation(5, 5, 5)};
    zuMatrix44f blend[2] = {translation(6, 6, 6), translation(6, 6, 6)};
    s->update(nullptr, nullptr, local, bones, blend, nullptr);
    EXPECT_EQ(bones[1], translation(1, 0, 0));
    // Having no inverse joint costs bone 2 only its blend matrix: the bone is still computed as 1
    // + 2 = 3, while blend slot 0 keeps its old value.
    EXPECT_EQ(bones[2], translation(3, 0, 0));
    EXPECT_EQ(bones[3], translation(5, 5, 5));
    EXPECT_EQ(blend[1], translation(1, 0, 0));
    EXPECT_EQ(blend[0], translation(6, 6, 6));
}

} // namespace
} // namespace sgtest
