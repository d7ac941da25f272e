// The statistics pass in a process whose engine settings do not enable
// statistics: a script naming it gets the hint and the pass is not run; a
// script asking for statistics between passes prints none.
#include "opt_fixture.h"

namespace optest {
namespace {

TEST(StatisticsOff, TheHintWithoutTheSetting)
{
    auto manager = newManager();
    ASSERT_FALSE(zuStatistics::isEnabled());
    Graph g("r(a b)");
    zuSmartPointer<zuNode> root = g.root;
    bool result = false;
    std::string out = runScript(manager,
                                "[OPTIMIZE]\noptimizationCount = 1\nstats = true\nhierarchyCheck = false\n"
                                "[OPTIMIZATION1]\nname = zuStatistics\n",
                                &root, &result);
    zuOptManager* opt = manager->getOptManager();
    EXPECT_TRUE(result);
    EXPECT_NE(out.find("optimization\tzuStatistics        \t(  1 /   1)\n"
                       "To use the statistics, you should have the following in you Morvane.ini:\n"
                       "[OPTIMIZE]\nstats = true\n"
                       "\t\tnot configured\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("NODE TYPE:"), std::string::npos) << out;
    EXPECT_EQ(opt->getLastRunCounts().notConfigured, 1);

    // Applied directly: false, silently.
    bool applied = true;
    std::string direct = captured([&] { applied = opt->getStatistics()->apply(root); });
    EXPECT_FALSE(applied);
    EXPECT_EQ(direct, "");
    EXPECT_EQ(zuStatistics::getNodeInstanceNumber(g["a"]), 0);
    EXPECT_EQ(zuNode::getClassMetaSafe()->getMetaField("nodeInstanceNumber"), nullptr);
}

} // namespace
} // namespace optest
