// The script driver: scripts held as strings run test-only passes on small
// graphs; the console output and the results are compared.
#include "opt_fixture.h"

namespace optest {
namespace {

// The line of stars that frames a section's report. It must stay above kScripts, whose
// initializers build expected texts from it: globals of one source file are initialized in the
// order they are defined.
const std::string kStars = "************************************************************\n";

// One row of the script table. Rows are filled by position, so a new field in the middle shifts
// the values of every row below.
struct ScriptCase {
    const char* name;
    const char* text;
    // What apply returns. Skipped, refused and failed passes still give true; the false rows are
    // those with a missing or negative count.
    bool result;
    // One walk over the test graph gives "r a b", so the number of repeats shows how many walking
    // passes ran.
    const char* visits;               // dispatched node names, in order
    // Each text is searched for after the end of the one before it, so the order of the entries
    // matters.
    std::vector<std::string> inOrder; // texts that appear, in this order
    std::vector<std::string> absent;  // texts that do not appear
    int applied, failed, skipped, notConfigured;
};

// GoogleTest finds this by the type's namespace and prints the case name on a failure instead of
// the raw bytes of the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptTable : public testing::TestWithParam<ScriptCase> {};

// Runs one script on a fresh manager and graph, then compares the result, the nodes visited, the
// console text and the counts of the run.
TEST_P(ScriptTable, RunsAndReports)
{
    const ScriptCase& c = GetParam();
    auto manager = newManager();
    // The pass keeps its records in static members, so those of an earlier test have to be cleared
    // before the run.
    zuTestWalkPass::resetRecords();
    Graph g("r(a b)");
    // This local holds the registry for the whole test, while the manager is given a plain pointer
    // to it.
    auto registry = script(c.text);
    zuOptManager* opt = manager->getOptManager();
    opt->setRegistry(registry.get());
    bool result = false;
    // apply may put another node into the variable it is given, so it gets a copy and the graph's
    // own root stays as it was.
    zuSmartPointer<zuNode> root = g.root;
    std::string out = captured([&] { result = opt->apply(root, Qel::Core::zuOutsideLoads); });
    EXPECT_EQ(result, c.result) << out;
    std::string visits;
    for (auto& v : zuTestWalkPass::visits) visits += (visits.empty() ? "" : " ") + v;
    EXPECT_EQ(visits, c.visits);
    // A text that is missing leaves `at` where it was, so the later texts are still looked for and
    // one run reports each of them.
    size_t at = 0;
    for (const std::string& t : c.inOrder) {
        size_t found = out.find(t, at);
        EXPECT_NE(found, std::string::npos) << "missing, in order: [" << t << "]\n" << out;
        if (found != std::string::npos) at = found + t.size();
    }
    for (const std::string& t : c.absent) EXPECT_EQ(out.find(t), std::string::npos) << t << "\n" << out;
    const auto& n = opt->getLastRunCounts();
    EXPECT_EQ(n.applied, c.applied);
    EXPECT_EQ(n.failed, c.failed);
    EXPECT_EQ(n.skipped, c.skipped);
    EXPECT_EQ(n.notConfigured, c.notConfigured);
    // Output is on again for the next run whatever the script said.
    manager->getLogInterface()->setVerbose(true);
}

// The rows fix these rules. Sections run in number order, not in script order, and a gap is passed
// over without counting as skipped. Section names ignore case, but OPTIMIZATION01 is not section
// 1. The largest int as count runs just the two sections held. An unknown or absent pass name
// counts as skipped, a refusing pass as notConfigured and a failing one as failed, and the next
// section still runs. With verbose off the pass runs without its report, and a missing count gives
// no message.
const ScriptCase kScripts[] = {
    {"CountZero", "[OPTIMIZE]\noptimizationCount = 0\n", true, "", {}, {"*****"}, 0, 0, 0, 0},
    {"GapAtThree",
     "[OPTIMIZE]\noptimizationCount = 5\n[OPTIMIZATION1]\nname=zuTestWalkPass\n[OPTIMIZATION2]\n"
     "name=zuTestWalkPass\n[OPTIMIZATION4]\nname=zuTestWalkPass\n[OPTIMIZATION5]\nname=zuTestWalkPass\n",
     true,
     "r a b r a b r a b r a b",
     {"(  1 /   5)", "(  2 /   5)", "(  4 /   5)", "(  5 /   5)"},
     {"(  3 /   5)"},
     4,
     0,
     0,
     0},
    {"SectionBeyondCount",
     "[OPTIMIZE]\noptimizationCount = 5\n[OPTIMIZATION6]\nname=zuTestWalkPass\n[OPTIMIZATION5]\n"
     "name=zuTestWalkPass\n",
     true,
     "r a b",
     {"(  5 /   5)"},
     {"(  6 /"},
     1,
     0,
     0,
     0},
    {"LargestCountRunsTheSectionsHeld",
     "[OPTIMIZE]\noptimizationCount = 2147483647\n[OPTIMIZATION9]\nname=zuTestWalkPass\n[optimization2]\n"
     "name=zuTestWalkPass\n[OPTIMIZATION01]\nname=zuTestWalkPass\n",
     true,
     "r a b r a b",
     {"(  2 / 2147483647)", "(  9 / 2147483647)"},
     {"(  1 /"},
     2,
     0,
     0,
     0},
    {"UnknownName",
     "[OPTIMIZE]\noptimizationCount = 2\n[OPTIMIZATION1]\nname=zuNoSuchPass\n[OPTIMIZATION2]\n"
     "name=zuTestWalkPass\n",
     true,
     "r a b",
     {kStars +
          "optimization\tzuNoSuchPass        \t(  1 /   2)\n"
          "\t\tskipped (the optimization name may be wrong)\n" +
          kStars + "\n",
      "(  2 /   2)"},
     {},
     1,
     0,
     1,
     0},
    {"NoNameKey",
     "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nconf=zuOptConfiguration\n",
     true,
     "",
     {kStars +
      "The optimization 1 has no name\nyou should have in you morvane.ini\n[OPTIMIZATION1]\n"
      "name = optimizationName\n" +
      kStars + "\n"},
     {},
     0,
     0,
     1,
     0},
    {"ConfigureFalse",
     "[OPTIMIZE]\noptimizationCount = 2\n[OPTIMIZATION1]\nname=zuTestRefusingPass\n[OPTIMIZATION2]\n"
     "name=zuTestWalkPass\n",
     true,
     "r a b",
     {"refused\n\t\tnot configured\n" + kStars + "\n", "(  2 /   2)"},
     {},
     1,
     0,
     0,
     1},
    {"FailingPass",
     "[OPTIMIZE]\noptimizationCount = 2\n[OPTIMIZATION1]\nname=zuTestFailingPass\n[OPTIMIZATION2]\n"
     "name=zuTestWalkPass\n",
     true,
     "r a b",
     {"\t\tconfigured\n\t\tfailed\n\t\tcompleted in ", "(  2 /   2)"},
     {},
     1,
     1,
     0,
     0},
    {"NotVerbose",
     "[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\nname=zuTestWalkPass\n",
     true,
     "r a b",
     {},
     {"optimization", "(verbose"},
     1,
     0,
     0,
     0},
    {"MissingCount",
     "[OPTIMIZE]\nhierarchyCheck = false\n",
     false,
     "",
     {"\nThere is no optimization count entry in the registry file\n"
      "you should have in you morvane.ini\n[OPTIMIZE]\noptimizationCount = 0\n"},
     {},
     0,
     0,
     0,
     0},
    {"MissingCountSilent", "[OPTIMIZE]\nverbose = 0\n", false, "", {}, {"There is no"}, 0, 0, 0, 0},
    {"NegativeCount",
     "[OPTIMIZE]\noptimizationCount = -2\n",
     false,
     "",
     {"The number of optimization is negative\n"},
     {"*****"},
     0,
     0,
     0,
     0},
};

// Each row becomes a test of its own, named after the row. GoogleTest wants these names unique and
// made of letters, digits and underscores, so a new row needs such a name.
INSTANTIATE_TEST_SUITE_P(Driver, ScriptTable, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<ScriptCase>& i) {
                             return std::string(i.param.name);
                         });

namespace {

// Mistakes of a script: each is named in a warning with its section and
// key, also in a silent run, and counted among the run's problems; the
// passes run as before.
struct WarningCase {
    const char* name;
    const char* text;
    // Compared as whole lines and as a whole list, so an extra, missing or reordered warning fails
    // the row.
    std::vector<std::string> warnings; // every warning line, in order
    int applied;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class ScriptWarnings : public testing::TestWithParam<WarningCase> {};

} // namespace

// Collects the warning lines from the output and checks them against both the row and the counts
// of the run.
TEST_P(ScriptWarnings, NameTheSectionAndTheKey)
{
    const WarningCase& c = GetParam();
    auto manager = newManager();
    zuTestWalkPass::resetRecords();
    auto registry = script(c.text);
    zuOptManager* opt = manager->getOptManager();
    opt->setRegistry(registry.get());
    // The Graph is a temporary that ends with this statement; the copied root pointer keeps the
    // nodes alive for the run.
    zuSmartPointer<zuNode> root = Graph("r(a b)").root;
    std::string out = captured([&] { EXPECT_TRUE(opt->apply(root, Qel::Core::zuOutsideLoads)); });
    std::vector<std::string> warnings;
    // The next search starts one character further on, or it would find the same warning again.
    // Each entry runs from "warning: " up to the end of its line.
    for (size_t at = out.find("warning: "); at != std::string::npos; at = out.find("warning: ", at + 1))
        warnings.push_back(out.substr(at, out.find('\n', at) - at));
    EXPECT_EQ(warnings, c.warnings) << out;
    const auto& n = opt->getLastRunCounts();
    EXPECT_EQ(n.warnings, int(c.warnings.size()));
    // Being equal to the number of warnings, the total also shows that no other kind of problem
    // was counted.
    EXPECT_EQ(n.problems(), int(c.warnings.size()));
    EXPECT_EQ(n.applied, c.applied);
    manager->getLogInterface()->setVerbose(true);
}

// Every script turns verbose off, so these warnings must come through a silent run. A value that
// does not fit leaves the pass its default, and the pass still runs. When a key is given with and
// without a leading underscore, the one with it is used and the other is reported. Absent sections
// are joined into ranges: a count of 6 with sections 2 and 4 names 1, 3 and 5 to 6. A section
// outside the count gets a warning of its own.
const WarningCase kWarnings[] = {
    {"CleanScript",
     "[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\nname = zuTestWalkPass\n"
     "exactType = true\n",
     {},
     1},
    {"ValueThatDoesNotFit",
     "[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\nname = zuTestWalkPass\n"
     "exactType = lots\n",
     {"warning: [OPTIMIZATION1] exactType = lots is not true or false; zuTestWalkPass keeps true"},
     1},
    {"MisspeltPassKey",
     "[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\nname = zuTestWalkPass\n"
     "exactTipe = true\n",
     {"warning: [OPTIMIZATION1] exactTipe = true was not used by zuTestWalkPass"},
     1},
    {"MisspeltScriptKey",
     "[OPTIMIZE]\noptimizationCount = 0\nverbose = false\nhierarchyChek = false\n",
     {"warning: [OPTIMIZE] hierarchyChek = false was not used by zuOptManager"},
     0},
    {"BothSpellingsOfAKey",
     "[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\nname = zuTestWalkPass\n"
     "exactType = false\n_exactType = true\n",
     {"warning: [OPTIMIZATION1] exactType = false was not used by zuTestWalkPass"},
     1},
    {"CountAboveTheSections",
     "[OPTIMIZE]\noptimizationCount = 6\nverbose = false\n[OPTIMIZATION2]\nname = zuTestWalkPass\n"
     "[OPTIMIZATION4]\nname = zuTestWalkPass\n",
     {"warning: [OPTIMIZE] optimizationCount = 6, but the script has no section OPTIMIZATION1, "
      "OPTIMIZATION3, OPTIMIZATION5 to OPTIMIZATION6"},
     2},
    {"LargestCountNamesTheGapsAsRanges",
     "[OPTIMIZE]\noptimizationCount = 2147483647\nverbose = false\n[OPTIMIZATION1]\nname = zuTestWalkPass\n",
     {"warning: [OPTIMIZE] optimizationCount = 2147483647, but the script has no section OPTIMIZATION2 to "
      "OPTIMIZATION2147483647"},
     1},
    {"SectionsThatNeverRun",
     "[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\nname = zuTestWalkPass\n"
     "[OPTIMIZATION2]\nname = zuTestWalkPass\n[OPTIMIZATION01]\nname = zuTestWalkPass\n",
     {"warning: [OPTIMIZATION2] does not run: [OPTIMIZE] optimizationCount = 1 runs the sections "
      "OPTIMIZATION1 to OPTIMIZATION1",
      "warning: [OPTIMIZATION01] does not run: [OPTIMIZE] optimizationCount = 1 runs the sections "
      "OPTIMIZATION1 to OPTIMIZATION1"},
     1},
    {"CountZeroWithASection",
     "[OPTIMIZE]\noptimizationCount = 0\nverbose = false\n[OPTIMIZATION1]\nname = zuTestWalkPass\n",
     {"warning: [OPTIMIZATION1] does not run: [OPTIMIZE] optimizationCount = 0 runs no section"},
     0},
};

// Shares the prefix "Driver" with the first table; the fixture name that follows it keeps the test
// names apart.
INSTANTIATE_TEST_SUITE_P(Driver, ScriptWarnings, testing::ValuesIn(kWarnings),
                         [](const testing::TestParamInfo<WarningCase>& i) {
                             return std::string(i.param.name);
                         });

// Compares the full output, so a change of spacing or order in the report shows here. The other
// tests look only for parts of it.
TEST(Driver, OnePassPrintsTheExactReport)
{
    auto manager = newManager();
    zuTestWalkPass::resetRecords();
    Graph g("r(a)");
    auto registry = script("[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                           "[OPTIMIZATION1]\nname = zuTestWalkPass\nexactType = true\n");
    manager->getOptManager()->setRegistry(registry.get());
    // Output already on: the echo of section "OPTIMIZE" shows too.
    manager->getLogInterface()->setVerbose(true);
    zuSmartPointer<zuNode> root = g.root;
    std::string out =
        captured([&] { EXPECT_TRUE(manager->getOptManager()->apply(root, Qel::Core::zuOutsideLoads)); });
    // The option of the [OPTIMIZE] section is echoed before the first line of stars, that of the
    // pass after its heading; the count and the pass name are not echoed. The pass name is padded
    // to 20 characters and the numbers to three. The walk over two nodes has to be short enough to
    // print as 0.0 s.
    EXPECT_EQ(out, "(hierarchyCheck:false) \n" + kStars +
                       "optimization\tzuTestWalkPass      \t(  1 /   1)\n(exactType:true) \n"
                       "\t\tconfigured\n\t\tcompleted in 0.0 s\n" +
                       kStars + "\n");
}

// A section's own conf wins over the one in [OPTIMIZE], which serves the sections without one.
// Section 1 has none and gets zuTestConfiguration, section 2 names zuOptConfiguration, and section
// 3 names a node class and falls back.
TEST(Driver, ConfigurationClassesFromTheScript)
{
    auto manager = newManager();
    zuTestWalkPass::resetRecords();
    Graph g("r");
    auto registry = script("[OPTIMIZE]\noptimizationCount = 3\nconf = zuTestConfiguration\n"
                           "[OPTIMIZATION1]\nname = zuTestWalkPass\n"
                           "[OPTIMIZATION2]\nname = zuTestWalkPass\nconf = zuOptConfiguration\n"
                           "[OPTIMIZATION3]\nname = zuTestWalkPass\nconf = zuGroup\n");
    zuOptManager* opt = manager->getOptManager();
    opt->setRegistry(registry.get());
    zuSmartPointer<zuNode> root = g.root;
    captured([&] { EXPECT_TRUE(opt->apply(root, Qel::Core::zuOutsideLoads)); });
    // A class that is no configuration falls back to the run's own.
    EXPECT_EQ(zuTestWalkPass::configurations,
              (std::vector<std::string>{"zuTestConfiguration", "zuOptConfiguration", "zuTestConfiguration"}));
    // Checked after the last section, so the configurations chosen by single sections have not
    // replaced the run's own.
    ASSERT_NE(opt->getConfiguration(), nullptr);
    EXPECT_STREQ(opt->getConfiguration()->getType()->getName(), "zuTestConfiguration");

    // When the class named in [OPTIMIZE] itself is unknown, there is no run configuration to fall
    // back to and zuOptConfiguration is used.
    registry = script("[OPTIMIZE]\noptimizationCount = 1\nconf = zuNoSuchClass\n"
                      "[OPTIMIZATION1]\nname = zuTestWalkPass\n");
    opt->setRegistry(registry.get());
    // Without this the three names recorded by the first run would stand before the new one.
    zuTestWalkPass::resetRecords();
    captured([&] { EXPECT_TRUE(opt->apply(root, Qel::Core::zuOutsideLoads)); });
    EXPECT_EQ(zuTestWalkPass::configurations, std::vector<std::string>{"zuOptConfiguration"});
}

TEST(Driver, CancelStopsAfterTheFirstSectionWithTheBanner)
{
    auto manager = newManager();
    zuSmartPointer<zuTestCancellingInterface> cancelling = make<zuTestCancellingInterface>();
    manager->setOptInterface(cancelling);
    manager->setupAllInterfaced();
    // Set before apply, so the first cancellation test of the run already sees it.
    cancelling->setOptCancelState(true);
    zuTestWalkPass::resetRecords();
    Graph g("r(a)");
    auto registry =
        script("[OPTIMIZE]\noptimizationCount = 2\nhierarchyCheck = false\n"
               "[OPTIMIZATION1]\nname = zuTestWalkPass\n[OPTIMIZATION2]\nname = zuTestWalkPass\n");
    manager->getOptManager()->setRegistry(registry.get());
    zuSmartPointer<zuNode> root = g.root;
    // Starts as true, so the false expected below can only come from apply.
    bool result = true;
    std::string out =
        captured([&] { result = manager->getOptManager()->apply(root, Qel::Core::zuOutsideLoads); });
    EXPECT_FALSE(result);
    // The walk itself stops at the first cancellation test too.
    EXPECT_EQ(zuTestWalkPass::postCount, 0);
    // The first line of stars with its blank line closes the report of section 1; the cancel
    // banner follows it as the last output of the run.
    std::string banner = kStars + "\n" + kStars +
                         "*                             CANCEL                       *\n" + kStars + "\n";
    // Stops the test when the output is shorter than the banner, as the unsigned subtraction in
    // the next line would wrap around.
    ASSERT_GE(out.size(), banner.size());
    EXPECT_EQ(out.substr(out.size() - banner.size()), banner);
    // The heading of section 2 is absent, so the run ended before that section was announced.
    EXPECT_EQ(out.find("(  2 /   2)"), std::string::npos);
    EXPECT_TRUE(manager->getOptManager()->getLastRunCounts().cancelled);
}

// With no registry, or one without an [OPTIMIZE] section, apply returns false and explains why.
// Output is switched off first, which shows that these two messages do not depend on it.
TEST(Driver, ScriptProblemsBeforeAnyPass)
{
    auto manager = newManager();
    zuOptManager* opt = manager->getOptManager();
    zuSmartPointer<zuNode> root = Graph("r").root;
    manager->getLogInterface()->setVerbose(false);
    std::string out = captured([&] { EXPECT_FALSE(opt->apply(root, Qel::Core::zuOutsideLoads)); });
    EXPECT_EQ(out, "\nThere is no registry file for the optimization\n");
    auto registry = script("[OTHER]\nx = 1\n");
    opt->setRegistry(registry.get());
    // Switched off again, so the second message is also checked with output off, whatever state
    // the first apply left.
    manager->getLogInterface()->setVerbose(false);
    out = captured([&] { EXPECT_FALSE(opt->apply(root, Qel::Core::zuOutsideLoads)); });
    EXPECT_EQ(out, "\nThere is no section in the registry file for the optimization\n"
                   "Check the optimization script or your Morvane.ini file\n"
                   "(if no script is specified, you should have an Morvane.ini in your current directory\n");
}

// apply takes the root by reference, and a pass may put a new node above the old one. The caller's
// variable must then hold the new root, with the former one as its first child.
TEST(Driver, ApplyOnARootGivesBackTheReplacedRoot)
{
    auto manager = newManager();
    auto registry = script("[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuTestNewRootPass\n");
    manager->getOptManager()->setRegistry(registry.get());
    Graph g("r(a)");
    zuSmartPointer<zuNode> root = g.root;
    captured([&] { EXPECT_TRUE(manager->getOptManager()->apply(root, Qel::Core::zuOutsideLoads)); });
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->getName(), "newRoot");
    EXPECT_EQ(zuGroup::dynamicCast(root.get())->getChild(0), g["r"]);
}

// Runs the same damaged graph with the check on and off. The message and the mended parent link
// must both appear in the first case and both be absent in the second.
TEST(Driver, HierarchyCheckRunsBeforeAndAfterEachConfiguredPass)
{
    for (bool check : {true, false}) {
        // Manager and graph are made anew for each turn, since the check repairs the graph and
        // would leave nothing to find in the second.
        auto manager = newManager();
        Graph g("r(a)");
        // The child forgets its parent: the check reports and mends it.
        g["a"]->getParentList()->removeByValue(g["r"]);
        std::string text = std::string("[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = ") +
                           (check ? "true" : "false") + "\n[OPTIMIZATION1]\nname = zuTestWalkPass\n";
        auto registry = script(text);
        manager->getOptManager()->setRegistry(registry.get());
        zuSmartPointer<zuNode> root = g.root;
        std::string out = captured([&] { manager->getOptManager()->apply(root, Qel::Core::zuOutsideLoads); });
        const char* message =
            "The node r has the child a which doesn't reference it as a parent\n\terror recovered.\n";
        EXPECT_EQ(out.find(message) != std::string::npos, check) << out;
        // find gives the index of the parent, 0 or more when it is listed, so this tells whether
        // the link was put back.
        EXPECT_EQ(g["a"]->getParentList()->find(g["r"]) >= 0, check);
    }
}

} // namespace
} // namespace optest
