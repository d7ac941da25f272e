/*
 * Tests how settings join a group when constructed and leave it when destroyed, how values change
 * and reset, and how live groups are found by name. SampleGroup supplies one setting of each of
 * four kinds, and the tests that use it make a fresh one, so values do not carry over.
 */
#include "nuvra/settings.h"

#include <gtest/gtest.h>

using namespace nuvra;

namespace {

// The base is built before the members, so the group exists when they join it. Declaration order
// fixes the indexes: limit is 0 and joystick is 3.
struct SampleGroup : SettingGroup {
    SampleGroup() : SettingGroup("Sample") {}
    IntSetting limit{this, "limit", 1024, false, false};
    BoolSetting enabled{this, "enabled", true, false, false};
    CountSetting loads{this, "loads", 0, true, false};
    StringSetting joystick{this, "joystick", QString(), false, false};
};

} // namespace

TEST(SettingGroupTest, SettingsJoinInConstructionOrder)
{
    SampleGroup g;
    EXPECT_EQ(g.getName(), "Sample");
    ASSERT_EQ(g.getSettingCount(), 4);
    EXPECT_EQ(g.getSetting(0), &g.limit);
    EXPECT_EQ(g.getSetting(3), &g.joystick);
    EXPECT_EQ(g.getSetting("loads"), &g.loads);
    EXPECT_EQ(g.getSetting(4), nullptr);
    EXPECT_EQ(g.getSetting(-1), nullptr);
    EXPECT_EQ(g.getSetting("missing"), nullptr);
    EXPECT_TRUE(g.loads.isStatistic());
    EXPECT_FALSE(g.limit.isStatistic());
}

TEST(SettingGroupTest, ValuesChangeThroughOperatorsAndReset)
{
    SampleGroup g;
    g.limit = 7;
    g.enabled = false;
    // Postfix returns the old value 0; the prefix step after it brings the count to 2.
    EXPECT_EQ(g.loads++, 0);
    ++g.loads;
    g.joystick.set("Stick");
    EXPECT_EQ(g.limit.get(), 7);
    EXPECT_FALSE(g.enabled.get());
    EXPECT_EQ(g.loads.get(), 2);
    EXPECT_EQ(g.getSetting("joystick")->toVariant().toString(), "Stick");
    // Goes back to the default given at construction, 1024, not to zero.
    g.limit.reset();
    EXPECT_EQ(int(g.limit), 1024);
    g.joystick.markInUse();
    EXPECT_TRUE(g.joystick.isInUse());
    EXPECT_FALSE(g.limit.isInUse());
}

TEST(SettingGroupTest, ASettingDestroyedFirstLeavesTheGroup)
{
    SettingGroup g("G");
    {
        // Dies before the group, which must not keep a pointer to it.
        IntSetting temporary(&g, "t", 0, false, false);
        EXPECT_EQ(g.getSettingCount(), 1);
    }
    EXPECT_EQ(g.getSettingCount(), 0);
}

TEST(SettingGroupTest, LiveGroupsAreFoundByName)
{
    EXPECT_EQ(SettingGroup::find("Listed"), nullptr);
    {
        SettingGroup g("Listed");
        EXPECT_EQ(SettingGroup::find("Listed"), &g);
    }
    EXPECT_EQ(SettingGroup::find("Listed"), nullptr);
}
