// The import driver: names, what builds nothing, cancelling, the routing
// of engine reports, and a cube through the whole import.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <zucore/zuReport.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zutest/ReportRecorder.h>

#include "collada/HierarchyPasses.h"
#include "collada/ImporterSettings.h"
#include "collada/LoaderRules.h"
#include "collada/SceneSharing.h"
#include "import_fixture.h"

using namespace importtest;
using namespace collada;

namespace {

// Several tests below import this same text, so its twelve triangles are their baseline: where a
// test expects fewer, its own flag or cancel has to be the cause. The url "#cube" relies on the
// default id of cubeGeometry.
const std::string kCubeDocument =
    colladaText("<library_geometries>" + cubeGeometry() + "</library_geometries>" +
                sceneWith("<node id=\"box\"><instance_geometry url=\"#cube\"/></node>"));

TEST(ImportDriver, CubeGivesOneGeometryOfTwelveTrianglesUnderTheScene)
{
    // Options that another test left changed must not reach this import; the object resets them
    // here and again when the test ends.
    DefaultSettings defaults;
    auto imported = importText(kCubeDocument);
    ASSERT_TRUE(imported->ran);
    Qel::Sg::zuNode* graph = imported->graph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(childNames(graph), std::vector<std::string>{"scene"});
    auto geometries = geometriesBelow(graph);
    ASSERT_EQ(geometries.size(), 1u);
    EXPECT_EQ(trianglesBelow(graph), 12);
    // The streamed message is evaluated only when the comparison fails, and then the list has an
    // entry, so reading element 0 is in range.
    EXPECT_EQ(imported->document.notices.failures.size(), 0u)
        << imported->document.notices.failures[0].message;
    // Only the reports of the import phase are kept, in the order they came. The checks fix the
    // first at 0 and the last at 100, and leave the steps between them open.
    const std::vector<int> progress = imported->document.notices.percents(kPhaseImporting);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
}

TEST(ImportDriver, NamesAreTypeAndIdCutToFiveHundredCharacters)
{
    DefaultSettings defaults;
    // The 600 characters push the name past the bound: "node:" takes 5 of the 500, which leaves
    // 495 for the id.
    const std::string longId(600, 'n');
    auto imported = importText(
        colladaText("<library_nodes><node id=\"" + longId + "\"/><node id=\"short\"/></library_nodes>"));
    ASSERT_TRUE(imported->ran);
    std::vector<daeElement*> nodes;
    daeElement* library = imported->document.root->getDescendant("library_nodes");
    for (size_t i = 0; i < library->getChildren().getCount(); ++i) nodes.push_back(library->getChildren()[i]);
    ASSERT_EQ(nodes.size(), 2u);
    const collada::ColladaImporter* driver = imported->importer.get();
    const std::string first = GroupExport::registered(driver, nodes[0])->getName();
    EXPECT_EQ(first.size(), 500u);
    EXPECT_EQ(first, "node:" + longId.substr(0, 495));
    EXPECT_STREQ(GroupExport::registered(driver, nodes[1])->getName(), "node:short");
    // An element without an id is named by its type alone, with no colon after it.
    EXPECT_STREQ(GroupExport::registered(driver, imported->document.root->getDescendant("asset"))->getName(),
                 "asset");
}

// Names are cut after 500 characters, not bytes, and never inside one.
struct JoinedNameCase {
    // Also the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::string prefix, suffix, expected;
};

// GoogleTest finds this by the argument's type and prints the case's name in messages instead of
// the raw bytes of the struct.
void PrintTo(const JoinedNameCase& c, std::ostream* out) { *out << c.name; }

class JoinedNames : public testing::TestWithParam<JoinedNameCase> {};

TEST_P(JoinedNames, AreCutAtFiveHundredCharacters)
{
    const JoinedNameCase& c = GetParam();
    EXPECT_EQ(ColladaImporter::joinedName(c.prefix, c.suffix).toStdString(), c.expected);
}

// Runs the same cases through setJoinedName, so the name a builder ends up with cannot drift from
// what joinedName returns.
TEST_P(JoinedNames, NameABuilderAsTheyRead)
{
    const JoinedNameCase& c = GetParam();
    auto builder = Qel::Core::zuAdopt(Qel::Exp::zuImpGroupBuilder::_instantiateFromPool(nullptr));
    ColladaImporter::setJoinedName(builder.get(), c.prefix, c.suffix);
    EXPECT_STREQ(builder->getName(), c.expected.c_str());
}

// The two-byte cases tell characters from bytes. With 300 of them the name has 305 characters in
// 605 bytes and stays whole, where a bound on bytes would cut it. With 600 of them 495 stay, which
// is 500 characters in 995 bytes. The last case holds a byte that is never valid in UTF-8; it
// becomes U+FFFD, three bytes long.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinedNames,
    testing::Values(JoinedNameCase{"PrefixAlone", "node", "", "node"},
                    JoinedNameCase{"Joined", "instance_geometry", "#grid", "instance_geometry:#grid"},
                    JoinedNameCase{"AsciiCut", "node", std::string(600, 'n'),
                                   "node:" + std::string(495, 'n')},
                    JoinedNameCase{"TwoByteCharactersUnderTheBound", "node", repeated("\xc3\xa9", 300),
                                   "node:" + repeated("\xc3\xa9", 300)},
                    JoinedNameCase{"TwoByteCharactersCut", "node", repeated("\xc3\xa9", 600),
                                   "node:" + repeated("\xc3\xa9", 495)},
                    JoinedNameCase{"InvalidUtf8IsReplaced", "node", "a\xff", "node:a\xef\xbf\xbd"}),
    [](const testing::TestParamInfo<JoinedNameCase>& i) { return std::string(i.param.name); });

TEST(ImportDriver, OnlyGeometryLibraryBuildsNothing)
{
    DefaultSettings defaults;
    // Written out by hand because colladaText adds an asset element, which gets a builder of its
    // own, as the names test shows; the count of zero children needs a document without one.
    auto imported = importText("<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                               "version=\"1.4.1\"><library_geometries>" +
                               cubeGeometry() + "</library_geometries></COLLADA>");
    ASSERT_TRUE(imported->ran);
    EXPECT_EQ(imported->importer->sceneGraphBuilder()->getChildCount(), 0);
    EXPECT_EQ(trianglesBelow(imported->graph()), 0);
}

TEST(ImportDriver, MissingRootOrDatabaseDoesNothing)
{
    RecordedNotices notices;
    ColladaImporter importer(Qel::Core::zuOutsideLoads, &notices);
    Document doc;
    ASSERT_NE(doc.parse(kCubeDocument), nullptr);
    // The document parsed, so the null argument alone makes each run return false. The builder is
    // still null afterwards, so run gives up before it creates one.
    EXPECT_FALSE(importer.run(nullptr, doc.database()));
    EXPECT_FALSE(importer.run(doc.root, nullptr));
    EXPECT_EQ(importer.sceneGraphBuilder(), nullptr);
}

TEST(ImportDriver, CancelledWalkStopsAndWritesNothing)
{
    DefaultSettings defaults;
    QTemporaryDir dir;
    Document doc;
    ASSERT_NE(doc.parse(kCubeDocument), nullptr);
    // Cancel as soon as the walk reports its first element.
    struct CancellingNotices : RecordedNotices {
        // The first report of the phase is 0 percent, so waiting for more than 0 places the cancel
        // inside the walk and not ahead of it. The importer learns of it when it next asks
        // aborted().
        void progress(int phase, int percent) override
        {
            RecordedNotices::progress(phase, percent);
            if (phase == kPhaseImporting && percent > 0) abortNow = true;
        }
    } notices;
    // The importer gets the cancelling notices, while the document parsed above with its own; the
    // cancel therefore cannot touch the parse.
    ColladaImporter importer(Qel::Core::zuOutsideLoads, &notices);
    const QString output = dir.filePath("out.zub");
    // A cancelled run still returns true; false is what a null root or database gives. The output
    // name is set so that a write pass, had it run, would leave a file in the folder checked
    // below.
    EXPECT_TRUE(importer.run(doc.root, doc.database(), {.outputFileName = output}));
    EXPECT_EQ(importer.sceneInfo(), nullptr); // the write pass did not run
    EXPECT_EQ(importer.sceneGraphBuilder()->getChildCount(), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The count of the scene's places, made before anything is built, looks at
// the load as it walks: a load stopped at its second look ends the count
// there; otherwise the whole scene is counted.
TEST(ImportDriver, TheCountOfTheScenesPlacesStopsAtTheCancel)
{
    // Three times the distance between two looks, so that a full count has to look at least three
    // times and a stop at the second look leaves nodes uncounted.
    constexpr int kNodes = 3 * int(SceneSharing::kElementsPerStopCheck);
    Document doc;
    ASSERT_NE(doc.parse(colladaText(sceneWith(repeated("<node/>", kNodes)))), nullptr);
    for (const int stopAt : {0, 2}) {
        SCOPED_TRACE(stopAt ? "stopped at the second look" : "not stopped");
        int looks = 0;
        // The count of looks starts at 1 after the increment, so a stopAt of 0 never matches and
        // the walk runs to its end. With 2 the second look says stop, and the check below that
        // looks is still 2 shows that nothing asks again.
        const SceneSharing sharing =
            countSceneSharing(doc.root, [&looks, stopAt] { return ++looks == stopAt; });
        EXPECT_EQ(sharing.stopped, stopAt != 0);
        if (stopAt) {
            EXPECT_EQ(looks, stopAt);
            EXPECT_LT(sharing.places, std::uint64_t(kNodes));
        } else {
            EXPECT_GE(looks, 3) << "it looks as it goes";
            EXPECT_GT(sharing.places, std::uint64_t(kNodes));
        }
    }
}

// Raises reports of every type on the importing thread and one on another
// thread while the walk runs.
struct ReportingNotices : RecordedNotices {
    // Progress is reported many times in a run; the flag limits the reports to one set, which the
    // exact count of three failures depends on.
    bool raised = false;
    void progress(int phase, int percent) override
    {
        RecordedNotices::progress(phase, percent);
        if (phase != kPhaseImporting || percent <= 0 || raised) return;
        raised = true;
        zuReportInternalError("internal %d", 0);
        zuReportError("error %d", 1);
        zuReportWarning("warning %d", 2);
        // Joined at once, so this report is complete before the walk goes on and the recorder's
        // list is final when the test reads it.
        std::thread([] { zuReportError("from another thread"); }).join();
    }
};

TEST(ImportDriver, ReportsOfTheImportingThreadBecomeFailureNotices)
{
    DefaultSettings defaults;
    Document doc;
    ASSERT_NE(doc.parse(kCubeDocument), nullptr);
    ReportingNotices notices;
    // The process's reports: those of other threads than the importing one.
    zutest::ReportRecorder processReports;
    {
        // The block destroys the importer before the checks, so they see the state that a finished
        // import leaves behind.
        ColladaImporter importer(Qel::Core::zuOutsideLoads, &notices);
        ASSERT_TRUE(importer.run(doc.root, doc.database()));
    }
    ASSERT_TRUE(notices.raised);
    ASSERT_EQ(notices.failures.size(), 3u);
    // Internal errors and errors arrive with code 0 and warnings with code 1, each with its
    // arguments already formatted into the text.
    EXPECT_EQ(notices.failures[0].code, 0);
    EXPECT_EQ(notices.failures[0].message, "internal 0");
    EXPECT_EQ(notices.failures[1].code, 0);
    EXPECT_EQ(notices.failures[1].message, "error 1");
    EXPECT_EQ(notices.failures[2].code, 1);
    EXPECT_EQ(notices.failures[2].message, "warning 2");
    EXPECT_EQ(processReports.texts(), std::vector<std::string>{"from another thread"});
    EXPECT_EQ(Qel::Core::zuGetThreadReportHandler(), nullptr); // put back after the run
}

TEST(ImportDriver, GeometryOffFlagBuildsNoGeometry)
{
    DefaultSettings defaults;
    auto imported = importText(kCubeDocument, ColladaImporter::kGeometryOff);
    ASSERT_TRUE(imported->ran);
    EXPECT_EQ(trianglesBelow(imported->graph()), 0);
}

} // namespace
