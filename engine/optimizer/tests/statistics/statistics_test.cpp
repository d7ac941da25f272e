// The statistics pass in a process whose engine settings enable statistics
// (this program's own Morvane.ini says "stats = true"): the reports of small
// graphs at LEVEL1 and LEVEL2, the objects' own counts, and the driver's
// reports before and after each pass.
#include "../opt_fixture.h"

#include <zucore/ZezCore.h>
#include <zucore/zuMatrixAttrs.h>
#include <zucore/zuStateAttrs.h>

namespace optest {
namespace {

using Qel::Attrs::zuAttr;
using Qel::Attrs::zuGeometryAttr;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;

// Loads this program's settings, then registers the classes (once): the
// statistics are enabled as zuStatistics registers.
void registerWithSettings()
{
    // The initialiser of a function-local static runs once per process, so each test can call this
    // first, whatever the order or the filter. Inside it the order matters: path, then settings,
    // then registration, which is when the settings are looked at.
    static bool done = [] {
        Qel::Core::ZezCore::setMorvanePath(ZUOPT_STATISTICS_SETTINGS_DIR);
        EXPECT_TRUE(Qel::Core::ZezCore::loadSettings());
        registerTestClasses();
        return true;
    }();
    (void)done;
}

zuSmartPointer<zuGeometry> triangles(const char* name, int count)
{
    auto geometry = make<zuGeometry>(name);
    auto attr = zuAdopt(zuGeometryAttr::_instantiate());
    // Three vertices of its own for each triangle, none shared: 5 triangles take 15 positions.
    attr->configureVertexArray(Qel::Gfx::zuVertexFormat::kPosition, 3 * count);
    attr->setPrimitive(3, count);
    geometry->addGeometryAttr(attr);
    return geometry;
}

// A graph, the nodes and attributes it keeps alive, and the text the pass
// prints for it at LEVEL1.
struct StatsCase {
    const char* name;
    // A function rather than a finished graph, because the table is initialised before main. The
    // nodes must not be made until the test has loaded the settings and registered the classes.
    std::function<zuSmartPointer<zuNode>()> build;
    const char* level1;
};

void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.name; }

zuSmartPointer<zuNode> twoChildrenSharingAnAttribute()
{
    auto root = make<zuGroup>("r");
    auto material = zuAdopt(Qel::Attrs::zuMaterialAttr::_instantiate());
    for (const char* name : {"a", "b"}) {
        auto set = make<zuAttrSet>(name);
        // Both sets hold the same material object, so the report must show 1 instance used 2
        // times, at the depth of the sets, which is 2.
        set->appendAttr(material);
        root->appendChild(set);
    }
    return root;
}

zuSmartPointer<zuNode> geometrySharedByTwoGroups()
{
    auto root = make<zuGroup>("r");
    auto geometry = triangles("geo", 5);
    for (const char* name : {"g1", "g2"}) {
        auto group = make<zuGroup>(name);
        // The second append gives the geometry a second parent. It is reached at depth 3 both
        // times, and its attribute is counted along with it on each visit.
        group->appendChild(geometry);
        root->appendChild(group);
    }
    return root;
}

// The root keeps the graph alive.
zuSmartPointer<zuNode> nodeReachedAtDepthsTwoAndFour() { return Graph("r(x a(b(x)))").root; }

// The number after TYPE counts classes, and each line gives distinct objects, visits and the mean
// depth over the visits, the root being at depth 1. The three groups of the shared geometry give
// (1 + 2 + 2) / 3 = 1.7. In the last graph x is met at depths 2 and 4, so one node is used twice
// at 3.0, and the groups at 1, 2 and 3 average 2.0.
const StatsCase kCases[] = {
    {"EmptyRoot", [] { return zuSmartPointer<zuNode>(make<zuGroup>("r")); },
     "ATTR TYPE:    0 \n"
     "NODE TYPE:    1 \n"
     "\tzuGroup             :     1 (used     1) (depth 1.0)\n"},
    {"TwoChildrenShareAnAttribute", twoChildrenSharingAnAttribute,
     "ATTR TYPE:    1 \n"
     "\tzuMaterialAttr      :     1 (used     2) (depth 2.0)\n"
     "NODE TYPE:    2 \n"
     "\tzuAttrSet           :     2 (used     2) (depth 2.0)\n"
     "\tzuGroup             :     1 (used     1) (depth 1.0)\n"},
    {"GeometrySharedByTwoGroups", geometrySharedByTwoGroups,
     "ATTR TYPE:    1 \n"
     "\tzuGeometryAttr      :     1 (used     2) (depth 3.0)\n"
     "NODE TYPE:    2 \n"
     "\tzuGeometry          :     1 (used     2) (depth 3.0)\n"
     "\tzuGroup             :     3 (used     3) (depth 1.7)\n"},
    {"NodeReachedAtDepthsTwoAndFour", nodeReachedAtDepthsTwoAndFour,
     "ATTR TYPE:    0 \n"
     "NODE TYPE:    2 \n"
     "\tzuGroup             :     3 (used     3) (depth 2.0)\n"
     "\tzuNode              :     1 (used     2) (depth 3.0)\n"},
};

class StatisticsTable : public testing::TestWithParam<StatsCase> {};

// Runs the pass and returns what it printed. `root` is passed by value, so the caller's pointer
// stays as it was, and `result` may be left null by tests that look at the text alone.
std::string runStatistics(zuStatistics* pass, zuSmartPointer<zuNode> root, bool* result = nullptr)
{
    return captured([&] {
        bool r = pass->apply(root);
        if (result) *result = r;
    });
}

zuSmartPointer<zuStatistics> newStatisticsPass(zuDefaultManager* manager)
{
    zuSmartPointer<zuOptBase> pass = manager->getOptInterface()->createOptBase(zuStringRef("zuStatistics"));
    pass->setVerbose(); // the log interface prints only when told to
    // The new pointer takes its reference while `pass` still holds the object. If the class were
    // not registered under this name the cast would give null, which the table test checks for.
    return zuSmartPointer<zuStatistics>(zuStatistics::dynamicCast(pass.get()));
}

TEST_P(StatisticsTable, ReportsClassesAtLevel1)
{
    registerWithSettings();
    auto manager = newManager();
    auto pass = newStatisticsPass(manager);
    ASSERT_TRUE(pass);
    EXPECT_TRUE(pass->configure(0));
    bool result = false;
    std::string out = runStatistics(pass, GetParam().build(), &result);
    EXPECT_TRUE(result);
    // Compares the whole text, so column widths, tabs and the order of the classes are part of
    // what is tested. No level was set on the pass, so this is also the report it gives by
    // default.
    EXPECT_EQ(out, GetParam().level1);
}

INSTANTIATE_TEST_SUITE_P(Statistics, StatisticsTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StatsCase>& i) {
                             // GoogleTest builds the test's name from this, so the names in the
                             // table must be unique and made of letters and digits.
                             return std::string(i.param.name);
                         });

TEST(Statistics, EnabledFromTheSettingsForEveryNodeAndAttributeClass)
{
    registerWithSettings();
    EXPECT_TRUE(zuStatistics::isEnabled());
    // The fields are looked up through derived classes as well, to show that a geometry or a joint
    // finds the fields of zuNode in its own class data.
    for (const char* field : {"nodeInstanceNumber", "nodeDepthAverage", "nodeDepthVariance"}) {
        EXPECT_NE(zuNode::getClassMetaSafe()->getMetaField(field), nullptr) << field;
        EXPECT_NE(zuGeometry::getClassMetaSafe()->getMetaField(field), nullptr) << field;
        EXPECT_NE(Qel::Sg::zuJoint::getClassMetaSafe()->getMetaField(field), nullptr) << field;
    }
    for (const char* field : {"attrInstanceNumber", "attrDepthAverage", "attrDepthVariance"}) {
        EXPECT_NE(zuAttr::getClassMetaSafe()->getMetaField(field), nullptr) << field;
        EXPECT_NE(Qel::Attrs::zuMaterialAttr::getClassMetaSafe()->getMetaField(field), nullptr) << field;
        // The attribute fields must not turn up on nodes: the two families are extended
        // separately.
        EXPECT_EQ(zuNode::getClassMetaSafe()->getMetaField(field), nullptr) << field;
    }
    // Enabling again changes nothing.
    int fields = zuGeometry::getClassMetaSafe()->getMetaFieldCount();
    // A second call must not add the fields again, or the count taken just before would grow.
    zuStatistics::enableStatistics();
    EXPECT_EQ(zuGeometry::getClassMetaSafe()->getMetaFieldCount(), fields);
}

TEST(Statistics, Level2AddsALinePerObjectWithTrianglesForGeometry)
{
    registerWithSettings();
    auto manager = newManager();
    auto pass = newStatisticsPass(manager);
    pass->setLevel(zuStatistics::LEVEL2);
    zuSmartPointer<zuNode> root = geometrySharedByTwoGroups();
    std::string out = runStatistics(pass, root);
    // The shared geometry gets one line of its own, not one per parent, with its 2 uses and its 5
    // triangles. The object lines follow directly below the line of their class.
    EXPECT_NE(out.find("\tzuGeometryAttr      :     1 (used     2) (depth 3.0)\n"
                       "\t\tattr     0: (push     2) (depth 3.0)\n"
                       "NODE TYPE:    2 \n"
                       "\tzuGeometry          :     1 (used     2) (depth 3.0)\n"
                       "\t\tnode     0: (used     2) (depth 3.0) geo (tris    5)\n"
                       "\tzuGroup             :     3 (used     3) (depth 1.7)\n"),
              std::string::npos)
        << out;
    // The group lines are looked for one by one and without their index, because objects of a
    // class are listed by address and that order can change from run to run.
    for (const char* line : {") (depth 1.0) r\n", ") (depth 2.0) g1\n", ") (depth 2.0) g2\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

    // The same pass goes back to the short report, so no object lines may be left over from the
    // previous run.
    pass->setLevel(zuStatistics::LEVEL1);
    out = runStatistics(pass, root);
    EXPECT_EQ(out.find("\t\tnode"), std::string::npos) << out;
    EXPECT_EQ(out.find("\t\tattr"), std::string::npos) << out;
}

TEST(Statistics, ObjectsKeepTheirOwnCountsAndEachRunStartsAfresh)
{
    registerWithSettings();
    auto manager = newManager();
    auto pass = newStatisticsPass(manager);
    Graph g("r(x a(b(x)))");
    // The second round must give the same numbers as the first. If the counts were carried over, x
    // would stand at 4 instances instead of 2.
    for (int run = 0; run < 2; ++run) {
        runStatistics(pass, g.root);
        EXPECT_EQ(zuStatistics::getNodeInstanceNumber(g["x"]), 2);
        EXPECT_FLOAT_EQ(zuStatistics::getNodeDepthAverage(g["x"]), 3.f);
        EXPECT_EQ(zuStatistics::getNodeInstanceNumber(g["b"]), 1);
        EXPECT_FLOAT_EQ(zuStatistics::getNodeDepthAverage(g["b"]), 3.f);
        // Records are kept by exact class: the one for zuNode covers x alone, although the three
        // groups are nodes too. Its 2 visits fall on 1 distinct node.
        zuGenericNodeStatistics* plain = pass->getNodeStatistics()->find(zuNode::getClassMetaSafe());
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->getInstance(), 2);
        EXPECT_EQ(plain->getInstanceList()->getCount(), 1);
    }
    // The records' lists of distinct nodes are sorted by address.
    zuGenericNodeStatistics* groups = pass->getNodeStatistics()->find(zuGroup::getClassMetaSafe());
    ASSERT_EQ(groups->getInstanceList()->getCount(), 3);
    // std::less gives a total order for any two pointers, which the built-in < does not promise
    // for unrelated objects.
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(std::less<const zuNode*>()(groups->getInstanceList()->get(i - 1),
                                               groups->getInstanceList()->get(i)));
    // A null root: true, nothing printed.
    bool result = false;
    // An empty scene counts as success for this pass, with no headings printed either.
    EXPECT_EQ(runStatistics(pass, nullptr, &result), "");
    EXPECT_TRUE(result);
}

// ---- the driver's statistics steps -------------------------------------------------

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search goes on one character after each match, so overlapping matches count too. For the
    // headings searched here that makes no difference.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(StatisticsInTheDriver, ReportsBeforeTheFirstPassAndAfterEachConfiguredOne)
{
    registerWithSettings();
    auto manager = newManager();
    Graph g("r(a b)");
    zuSmartPointer<zuNode> root = g.root;
    bool result = false;
    std::string out = runScript(manager,
                                "[OPTIMIZE]\noptimizationCount = 3\nstats = true\nhierarchyCheck = false\n"
                                "[OPTIMIZATION1]\nname = zuTestWalkPass\n"
                                "[OPTIMIZATION2]\nname = zuTestRefusingPass\n"
                                "[OPTIMIZATION3]\nname = zuTestNewRootPass\n",
                                &root, &result);
    // A pass that refuses its configuration is skipped and does not make the script as a whole
    // fail.
    EXPECT_TRUE(result);
    const std::string before = "NODE TYPE:    2 \n"
                               "\tzuGroup             :     1 (used     1) (depth 1.0)\n"
                               "\tzuNode              :     2 (used     2) (depth 2.0)\n";
    // The last pass puts a new group above the old root: the groups are now at depths 1 and 2,
    // mean 1.5, and the two leaves have moved from 2 to 3.
    const std::string afterNewRoot = "\tzuGroup             :     2 (used     2) (depth 1.5)\n"
                                     "\tzuNode              :     2 (used     2) (depth 3.0)\n";
    // One report before the first pass and one after each of the two passes that ran. The refused
    // pass in the middle adds none.
    EXPECT_EQ(occurrences(out, "NODE TYPE:"), 3) << out;
    // These offsets mark where each pass appears in the output. The checks below compare
    // positions, which shows the order of the reports and not just that they exist.
    size_t firstPass = out.find("optimization\tzuTestWalkPass");
    size_t refused = out.find("\t\tnot configured\n");
    size_t lastPass = out.find("optimization\tzuTestNewRootPass");
    ASSERT_NE(lastPass, std::string::npos) << out;
    EXPECT_LT(out.find(before), firstPass) << out;
    // Starting at the first pass skips the opening report, which has the same text because the
    // walk leaves the graph as it was.
    size_t afterFirst = out.find(before, firstPass);
    EXPECT_LT(out.find("completed in", firstPass), afterFirst);
    EXPECT_LT(afterFirst, refused);
    // Nothing after the pass that was not configured; the new root after
    // the last pass.
    EXPECT_GT(out.find("NODE TYPE:", refused), lastPass) << out;
    EXPECT_NE(out.find("NODE TYPE:    2 \n" + afterNewRoot, lastPass), std::string::npos) << out;
    EXPECT_STREQ(manager->getOptManager()->getStatistics()->getType()->getName(), "zuStatistics");
}

TEST(StatisticsInTheDriver, NoReportsWithoutTheSwitchOrWhenSilent)
{
    registerWithSettings();
    // Either setting is enough to silence the reports: the switch turned off, or the switch on but
    // the driver not verbose.
    for (const char* settings : {"stats = false\n", "stats = true\nverbose = false\n"}) {
        auto manager = newManager();
        Graph g("r(a b)");
        zuSmartPointer<zuNode> root = g.root;
        std::string out = runScript(manager,
                                    std::string("[OPTIMIZE]\noptimizationCount = 1\n") + settings +
                                        "[OPTIMIZATION1]\nname = zuTestWalkPass\n",
                                    &root);
        EXPECT_EQ(out.find("NODE TYPE:"), std::string::npos) << settings << out;
        manager->getOptManager()->setVerbose();
    }
}

TEST(StatisticsInTheDriver, ScriptsNameThePassLikeAnyOther)
{
    registerWithSettings();
    auto manager = newManager();
    Graph g("r(a)");
    zuSmartPointer<zuNode> root = g.root;
    std::string out = runScript(manager,
                                "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                                "[OPTIMIZATION1]\nname = zuStatistics\nlevel = LEVEL2\n",
                                &root);
    // The two tabs matter: the line for a refused pass reads "not configured" after them and would
    // not match.
    EXPECT_NE(out.find("\t\tconfigured\n"), std::string::npos) << out;
    // The level comes from the pass's own section of the script, and object lines appear only at
    // LEVEL2. Node a is met once, at depth 2.
    EXPECT_NE(out.find("\t\tnode     0: (used     1) (depth 2.0) a\n"), std::string::npos) << out;
    // A statistics pass named in a script is counted as applied, like one that changes the graph.
    EXPECT_EQ(manager->getOptManager()->getLastRunCounts().applied, 1);
}

} // namespace
} // namespace optest
