// The driver database: parsing, conditions on capabilities and user
// values, settings applied to a registry, copies, bad texts.
#include <zucore/zuDriverDatabase.h>
#include <zucore/zuReport.h>

#include <gtest/gtest.h>

using namespace Qel::Core;
using namespace Qel::Gfx;

namespace {

// Swallows report texts; BadTextsAddNothing installs it while it loads texts that are meant to
// fail.
int quiet(int, const char*) { return 0; }

// Order matters in these rules: a later assignment that applies replaces an earlier one, so
// implementation can go from fixed to ps11 to "ps11 gloss". A capability can be given by name or
// by number; the cases below steer number 8 through kTextureStages.
const char* kRules = "# shader implementation choice\n"
                     "implementation = fixed\n"
                     "when capability pixelShaders >= 110 {\n"
                     "  implementation = ps11\n"
                     "  when parameter glossy == true {\n"
                     "    implementation = \"ps11 gloss\"\n"
                     "  }\n"
                     "}\n"
                     "when capability 8 < 2 {\n"
                     "  passes = 2\n"
                     "}\n"
                     "when parameter level > 2.5 {\n"
                     "  detail = high\n"
                     "}\n";

TEST(DriverDatabase, TokenStreamOfGroupsAndProperties)
{
    zuSmartPointer<zuDriverDatabase> db = zuAdopt(zuDriverDatabase::_instantiate());
    ASSERT_TRUE(db->load(kRules, "rules.txt"));
    EXPECT_STREQ(db->getSourceName(), "rules.txt");
    // One property and three outer groups make four tokens. The comment line adds none, and the
    // nested glossy group counts as a child of its parent.
    ASSERT_EQ(db->getTokenCount(), 4);
    EXPECT_EQ(db->getToken(0)->getKind(), zuDriverToken::kProperty);
    EXPECT_STREQ(db->getToken(0)->getValue(), "fixed");
    zuDriverToken* g = db->getToken(1);
    EXPECT_EQ(g->getKind(), zuDriverToken::kGroup);
    // A group's name is its condition alone, without the leading "when" and the opening brace.
    EXPECT_STREQ(g->getName(), "capability pixelShaders >= 110");
    // Child 0 is the ps11 property and child 1 the nested group, whose single property has lost
    // the quotes around its value.
    ASSERT_EQ(g->getChildCount(), 2);
    EXPECT_STREQ(g->getChild(1)->getChild(0)->getValue(), "ps11 gloss");
}

TEST(DriverDatabase, SettingsFollowCapabilitiesAndParameters)
{
    struct Case {
        int pixelShaders, stages;
        const char* glossy;
        const char* level;
        const char* impl;
        const char* passes;
        const char* detail;
    };
    // Row four traced: 140 >= 110 picks ps11, glossy "false" skips the nested group, 1 < 2 adds
    // passes and 3 > 2.5 adds detail. In row five glossy is true but 0 >= 110 fails, so the nested
    // group is not reached, and level 2 is not above 2.5.
    const Case cases[] = {
        {0, 4, nullptr, nullptr, "fixed", nullptr, nullptr},
        {110, 4, nullptr, nullptr, "ps11", nullptr, nullptr},
        {110, 4, "true", nullptr, "ps11 gloss", nullptr, nullptr},
        {140, 1, "false", "3", "ps11", "2", "high"},
        {0, 1, "true", "2", "fixed", "2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.impl);
        zuSmartPointer<zuDriverDatabase> db = zuAdopt(zuDriverDatabase::_instantiate());
        ASSERT_TRUE(db->load(kRules, "rules.txt"));
        zuSmartPointer<zuCapabilityManager> caps = zuAdopt(zuCapabilityManager::_instantiate());
        caps->setCapability(zuCapabilityManager::kPixelShaders, c.pixelShaders);
        caps->setCapability(zuCapabilityManager::kTextureStages, c.stages);
        // Ties these capability values to this row's own database, so that its capability
        // conditions are decided by the two values set above.
        caps->setDriverDatabase(db);
        // A null leaves the parameter unset, which is a case of its own: a condition on an unset
        // parameter does not hold.
        if (c.glossy) {
            ASSERT_TRUE(db->setSubProperty(zuDriverDatabase::kBoolParameter, "glossy", c.glossy));
        }
        if (c.level) {
            ASSERT_TRUE(db->setSubProperty(zuDriverDatabase::kFloatParameter, "level", c.level));
        }
        zuRegistry reg;
        int section = reg.findSection("configuration", true);
        db->applySettings(&reg, section);
        std::string v;
        EXPECT_TRUE(reg.getValue(section, "implementation", v));
        EXPECT_EQ(v, c.impl);
        // getValue returns false for a key that was not written, so a null in the table checks
        // that the group was skipped.
        EXPECT_EQ(reg.getValue(section, "passes", v), c.passes != nullptr);
        if (c.passes) {
            EXPECT_EQ(v, c.passes);
        }
        EXPECT_EQ(reg.getValue(section, "detail", v), c.detail != nullptr);
    }
}

TEST(DriverDatabase, KeepsExistingKeysWithoutOverwriteAndCopiesDeep)
{
    zuSmartPointer<zuDriverDatabase> db = zuAdopt(zuDriverDatabase::_instantiate());
    ASSERT_TRUE(db->load("a = 1\nb = 2\n"));
    zuRegistry reg;
    int s = reg.findSection("x", true);
    reg.setValue(s, "a", "keep");
    // With overwrite off, "a" keeps its value and is left out of the count; only "b" is written,
    // hence 1.
    EXPECT_EQ(db->applySettings(&reg, s, false), 1);
    std::string v;
    reg.getValue(s, "a", v);
    EXPECT_EQ(v, "keep");
    // The registry has no section 99, so nothing is written and the count is 0.
    EXPECT_EQ(db->applySettings(&reg, 99), 0);

    // A deep copy of the global database is independent of it.
    zuDriverDatabase::getGlobal()->load("g = 1\n", "global");
    // The smart pointer owns the copy; mine is only a typed view of it and must not outlive it.
    zuSmartPointer<zuObject> copy = zuDriverDatabase::getGlobal()->createCopyRef(kCopyDeep);
    auto* mine = static_cast<zuDriverDatabase*>(copy.get());
    ASSERT_TRUE(mine->load("h = 2\n"));
    // Loading adds to the tokens already there, and the global database may hold some from
    // elsewhere, so the counts are compared with each other. If the copy shared its token list,
    // both would grow and the difference of one would vanish.
    EXPECT_EQ(mine->getTokenCount(), zuDriverDatabase::getGlobal()->getTokenCount() + 1);
}

TEST(DriverDatabase, BadTextsAddNothing)
{
    zuReportHandler old = zuSetReportHandler(&quiet);
    zuSmartPointer<zuDriverDatabase> db = zuAdopt(zuDriverDatabase::_instantiate());
    // One good token goes in first, so the count of 1 below shows both that a bad text adds
    // nothing and that it does not drop what was loaded before.
    ASSERT_TRUE(db->load("a = 1\n"));
    // The first text holds a valid property before it runs out, so a failed load must also discard
    // what it had already parsed.
    const char* bad[] = {
        "when capability 8 >= 2 {\n b = 1\n", // not closed
        "}\n",                                // closes nothing
        "just words\n",
        "when capability 8 >= {\n}\n", // no value
        "when capability nosuch > 1 {\n}\n",
        "when parameter x ~ 1 {\n}\n",
        "when capability 8 > 1\n", // no brace
    };
    for (const char* t : bad) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(db->load(t, "bad.txt"));
        EXPECT_EQ(db->getTokenCount(), 1);
    }
    // Values are checked against the declared type: 1.5 is no integer, "yes" is no boolean, and 13
    // is not accepted as a type.
    EXPECT_FALSE(db->setSubProperty(zuDriverDatabase::kIntParameter, "n", "1.5"));
    EXPECT_FALSE(db->setSubProperty(zuDriverDatabase::kBoolParameter, "b", "yes"));
    EXPECT_FALSE(db->setSubProperty(13, "n", "1"));
    EXPECT_TRUE(db->setSubProperty(zuDriverDatabase::kIntParameter, "n", "7"));
    // A condition on an unset parameter evaluates to false, even for a plain equality.
    EXPECT_FALSE(db->evaluate("parameter missing == 1"));
    EXPECT_TRUE(db->evaluate("parameter n == 7"));
    zuSetReportHandler(old);
}

} // namespace
