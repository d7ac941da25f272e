/*
 * Checks two independent parts of the scene graph's base: the object pool and the tables of enum
 * names. The pool is one list with a free index; objects before the index are in use and those
 * from it on are free, so allocating, giving back and resetting come down to moving the index,
 * with a swap where an object in the middle is returned. The enum tables are reached through a
 * zuSgEnum value, turn member names into numbers, and are what lets an enum field be set from
 * text.
 */
#include "sg_test.h"

#include <zucore/zuUtils.h>

namespace sgtest {
namespace {

using Qel::Utils::zuMatrixObject;

TEST(ObjectPool, GrowsByTheIncreaseAndHandsOutInOrder)
{
    auto pool = make<zuMatrixObjectPool>();
    EXPECT_EQ(pool->getCapabilityIncrease(), 50);
    EXPECT_EQ(pool->getFreeIndex(), 0);
    EXPECT_EQ(pool->getCount(), 0);
    zuMatrixObject* first = pool->allocate();
    EXPECT_EQ(pool->getCount(), 50);
    EXPECT_EQ(pool->getFreeIndex(), 1);
    EXPECT_EQ(first, pool->get(0));
    EXPECT_EQ(first->getRefCount(), 1); // the list holds the only reference
    EXPECT_EQ(pool->allocate(), pool->get(1));

    auto other = make<zuMatrixObjectPool>();
    // allocateTo adds to the number in use and, when it has to grow, leaves one increase free
    // behind it: 3 + 50 = 53 here, then 3 + 50 in use and 53 + 50 = 103 in the list.
    other->allocateTo(3);
    EXPECT_EQ(other->getCount(), 53);
    EXPECT_EQ(other->getFreeIndex(), 3);
    // Equal counts grow too.
    other->allocateTo(50);
    EXPECT_EQ(other->getCount(), 103);
    EXPECT_EQ(other->getFreeIndex(), 53);
    other->allocateTo(0);
    EXPECT_EQ(other->getFreeIndex(), 53);
}

TEST(ObjectPool, GivingBackSwapsWithTheLastUsedAndResetsFields)
{
    auto pool = make<zuMatrixObjectPool>();
    pool->allocateTo(3);
    zuMatrixObject* a = pool->get(0);
    zuMatrixObject* c = pool->get(2);
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(1, 2, 3);
    a->setMatrix(m);
    // The object in slot 0 changes places with the one in slot 2, the last in use, so used objects
    // stay together at the front. The raw pointers remain valid because the list keeps its
    // references.
    pool->deallocate(a);
    EXPECT_EQ(pool->getFreeIndex(), 2);
    EXPECT_EQ(pool->get(0), c);
    EXPECT_EQ(pool->get(2), a);
    EXPECT_NE(a->getMatrix(), m); // reset to its default
    EXPECT_EQ(a->getRefCount(), 1);

    // A free object or a stranger given back changes nothing.
    pool->deallocate(a);
    EXPECT_EQ(pool->getFreeIndex(), 2);
    auto stranger = make<zuMatrixObject>();
    pool->deallocate(stranger);
    EXPECT_EQ(pool->getFreeIndex(), 2);

    // The last used one just moves the free index.
    zuMatrixObject* last = pool->get(1);
    pool->deallocate(last);
    EXPECT_EQ(pool->getFreeIndex(), 1);
    EXPECT_EQ(pool->get(1), last);
}

TEST(ObjectPool, ResetReusesObjectsUnchanged)
{
    auto pool = make<zuMatrixObjectPool>();
    zuMatrixObject* a = pool->allocate();
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(4, 5, 6);
    a->setMatrix(m);
    // reset moves just the free index. Unlike deallocate it leaves the fields alone, so an object
    // handed out afterwards still carries its old matrix until the caller sets a new one.
    pool->reset();
    EXPECT_EQ(pool->getFreeIndex(), 0);
    EXPECT_EQ(pool->allocate(), a);
    EXPECT_EQ(a->getMatrix(), m);
    // An increase of 0 (as a file may hold) still grows.
    auto tight = make<zuMatrixObjectPool>();
    tight->setCapabilityIncrease(0);
    EXPECT_NE(tight->allocate(), nullptr);
    EXPECT_EQ(tight->getCount(), 1);
    // A free index read from a file stays inside the list.
    ASSERT_TRUE(zuObjectPool::k_freeIndex->setFromText(pool, "999"));
    // The list holds 50 objects, so 999 is cut down to 50. That means all are in use, and the next
    // allocate has to grow the list.
    pool->postFileRead();
    EXPECT_EQ(pool->getFreeIndex(), pool->getCount());
    EXPECT_NE(pool->allocate(), nullptr);
}

TEST(MetaEnums, TablesAndLookups)
{
    EXPECT_EQ(zuNode::getNODE_FLAGSMetaEnum(), zuNode::getNODE_FLAGSMetaEnum());
    EXPECT_STREQ(zuNode::getNODE_FLAGSMetaEnum()->getName(), "NODE_FLAGS");
    struct Lookup {
        zuSgEnum which;
        const char* name;
        int value;
    };
    // TEXTURE_MATRIX and TEXTURE_MATRIX_0 are two names for 9, and number 7 is 9 + 7 = 16; there
    // is no number 8.
    const Lookup found[] = {
        {zuSgEnum::TransformTarget, "TEXTURE_MATRIX", 9},
        {zuSgEnum::TransformTarget, "TEXTURE_MATRIX_0", 9},
        {zuSgEnum::TransformTarget, "TEXTURE_MATRIX_7", 16},
        {zuSgEnum::NodeFlags, "ENDBIT", 64},
        {zuSgEnum::SorterMode, "SORT_TRANSPARENT", 1},
        {zuSgEnum::CommonTraversalFlag, "END_BIT", 8},
        {zuSgEnum::CommonTraversalFlag, "TIME_UPDATE_ONLY", 256},
        {zuSgEnum::FrustCullTraversalFlag, "FRUST_CULL", 512},
        {zuSgEnum::TraversalReturn, "ZU_TRAVERSAL_STOP", ZU_TRAVERSAL_STOP},
        {zuSgEnum::TraversalSelectNodeReturn, "ZU_SELECT_NODE_PASS_THROUGH", ZU_SELECT_NODE_PASS_THROUGH},
        {zuSgEnum::CompiledGraphCompileError, "kSkinGraphEncountered", 5},
        {zuSgEnum::AnimationBindingReflectionType, "PlaneXY", 2},
    };
    for (const Lookup& l : found) {
        SCOPED_TRACE(l.name);
        // No row expects -1, so a lookup that writes nothing is noticed.
        int v = -1;
        EXPECT_EQ(zuGetSgMetaEnum(l.which)->getEnumValue(l.name, v), Qel::Core::kSuccess);
        EXPECT_EQ(v, l.value);
    }
    int v = 0;
    EXPECT_EQ(zuGetSgMetaEnum(zuSgEnum::TransformTarget)->getEnumValue("TEXTURE_MATRIX_8", v),
              Qel::Core::kFailure);
    EXPECT_EQ(zuGetSgMetaEnum(zuSgEnum::TransformTarget)->getCount(), 18);
    EXPECT_EQ(zuGetSgMetaEnum(zuSgEnum::Count), nullptr);
}

TEST(MetaEnums, FourSeparatePlayModes)
{
    const std::pair<zuSgEnum, int> playModes[] = {{zuSgEnum::TransformSequencePlayMode, 4},
                                                  {zuSgEnum::AnimationSequencePlayMode, 4},
                                                  {zuSgEnum::MorphSequencePlayMode, 5},
                                                  {zuSgEnum::TimeSwitchPlayMode, 3}};
    std::vector<zuMetaEnum*> seen;
    for (auto [which, count] : playModes) {
        zuMetaEnum* e = zuGetSgMetaEnum(which);
        EXPECT_STREQ(e->getName(), "PLAY_MODE");
        EXPECT_EQ(e->getCount(), count);
        // All four enums are called PLAY_MODE, so the name cannot identify one; they must be
        // separate objects, looked up by their zuSgEnum value.
        for (zuMetaEnum* other : seen) EXPECT_NE(other, e);
        seen.push_back(e);
    }
    EXPECT_EQ(zuTimeSwitch::getPLAY_MODEMetaEnum(), zuGetSgMetaEnum(zuSgEnum::TimeSwitchPlayMode));
    // Every enum of the table has an owner, a name and members.
    for (int i = 0; i < kSgMetaEnumCount; ++i) {
        zuMetaEnum* e = zuGetSgMetaEnum(zuSgEnum(i));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_GT(e->getCount(), 0);
        EXPECT_NE(zuGetSgMetaEnumOwner(zuSgEnum(i)), nullptr);
    }
}

TEST(MetaEnums, EnumFieldsTakeMemberNames)
{
    auto ts = make<zuTimeSwitch>();
    ASSERT_TRUE(zuTimeSwitch::k_playMode->setFromText(ts, "BOUNCE"));
    EXPECT_EQ(ts->getPlayMode(), zuTimeSwitch::BOUNCE);
    // LOOP is no member of the time switch's own enum, so the text is refused.
    EXPECT_FALSE(zuTimeSwitch::k_playMode->setFromText(ts, "LOOP"));
}

} // namespace
} // namespace sgtest
