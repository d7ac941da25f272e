// Hostile documents: each gives its notices and no graph (or, for a bad
// reference, the rest of the model), and nothing reads or allocates
// beyond what the document holds. Run under AddressSanitizer too.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dae/daeURI.h>
#include <gtest/gtest.h>

#include "collada/ImporterSettings.h"
#include "import_fixture.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <set>
#include <vector>

using namespace importtest;

namespace {

// The counts are text so that a case can claim numbers no int holds. The array count also goes to
// the accessor: with "9" the accessor claims nine points while the nine floats make only three, so
// index 7 lies below the claim and yet beyond the data.
std::string triangleDocument(const std::string& arrayCount, const std::string& triangleCount,
                             const std::string& p)
{
    return colladaText(
        "<library_geometries><geometry id=\"g\"><mesh><source id=\"pos\"><float_array id=\"pa\" "
        "count=\"" +
        arrayCount +
        "\">0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source=\"#pa\" "
        "count=\"" +
        arrayCount +
        "\" stride=\"3\"/></technique_common></source><vertices id=\"v\"><input "
        "semantic=\"POSITION\" source=\"#pos\"/></vertices><triangles count=\"" +
        triangleCount + "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" + p +
        "</p></triangles></mesh></geometry></library_geometries>" +
        sceneWith("<node id=\"n\"><instance_geometry url=\"#g\"/></node>"));
}

// The document with a document type declaration of `declarations` after its
// XML declaration.
std::string withDoctype(const std::string& text, const std::string& declarations)
{
    // The declaration type must stand between the XML declaration and the root element, so the
    // text is split just behind "?>". The text has to begin with an XML declaration, as that of
    // colladaText does.
    const std::size_t end = text.find("?>") + 2;
    return text.substr(0, end) + "\n<!DOCTYPE COLLADA [" + declarations + "]>" + text.substr(end);
}

// The document with the entity reference `reference` as the text of its
// creation date.
std::string withEntityText(const std::string& text, const std::string& reference)
{
    std::string out = text;
    // Must match the element that colladaText writes character for character; if it is not found,
    // replace throws std::out_of_range and the test fails.
    const std::string created = "<created>2026-01-01T00:00:00</created>";
    out.replace(out.find(created), created.size(), "<created>" + reference + "</created>");
    return out;
}

// Entities that double tenfold at each of `levels` levels.
std::string tenfoldEntities(int levels)
{
    // Entity e0 has 10 characters and each level holds ten references to the one below, so e7
    // stands for 10^8 characters, declared in a little over 400 bytes.
    std::string declarations = "<!ENTITY e0 \"abcdefghij\">";
    for (int i = 1; i <= levels; ++i) {
        declarations += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) declarations += "&e" + std::to_string(i - 1) + ";";
        declarations += "\">";
    }
    return declarations;
}

// One document with the notice and the number of triangles it must give. An empty notice means
// that none is asked for, and 0 triangles differs from -1: the graph is there but holds no
// geometry.
struct HostileCase {
    const char* name;
    std::string text;
    const char* notice; // a notice that must be given
    int triangles;      // triangles of the graph (-1: no graph)
};

// Keeps messages to the case's name; the text of some cases runs to many thousand characters.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileDocument : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileDocument, GivesItsNoticeAndNoMoreThanTheDocumentHolds)
{
    DefaultSettings defaults;
    const HostileCase& c = GetParam();
    auto imported = importText(c.text);
    const RecordedNotices& notices = imported->document.notices;
    // Every message contains the empty text, so counting it would only ask for some failure, which
    // the cases without a notice need not give.
    if (*c.notice) {
        EXPECT_GE(notices.count(c.notice), 1) << c.notice;
    }
    // A document that fails to parse has no root, so the run has nothing to start from, returns
    // false and leaves the graph null.
    if (c.triangles < 0) {
        EXPECT_EQ(imported->document.root, nullptr);
        EXPECT_FALSE(imported->ran);
        EXPECT_EQ(imported->graph(), nullptr);
    } else {
        ASSERT_NE(imported->graph(), nullptr);
        EXPECT_EQ(trianglesBelow(imported->graph()), c.triangles);
    }
}

std::string deeplyNested()
{
    // Opening and closing tags are gathered apart, so that the 2000 nodes lie inside one another
    // and not side by side.
    std::string open, close;
    for (int i = 0; i < 2000; ++i) {
        open += "<node>";
        close += "</node>";
    }
    return colladaText("<library_nodes>" + open + close + "</library_nodes>");
}

// The count cases show that the values decide and not the attributes: 5 triangles are claimed but
// six indices make 2, and a claim of 2^31, one more than a 32-bit int holds, still gives the one
// triangle present. Index 2^32 would become a valid 0 if it were cut to 32 bits, so it must be
// judged before any narrowing. The external entity costs only its own text, and the missing
// references only their own instances, so those models keep 1 and 12 triangles.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileDocument,
    testing::Values(
        HostileCase{"BrokenXml", "<COLLADA version=\"1.4.1\"><asset><created>", "XML parse error", -1},
        HostileCase{"ZeroBytes", "", "The COLLADA document is empty.", -1},
        HostileCase{"NestedTooDeep", deeplyNested(), "nested deeper than", -1},
        HostileCase{"CountAttributesOfTwoToThe31", triangleDocument("2147483648", "2147483648", "0 1 2"), "",
                    1},
        HostileCase{"CountLargerThanTheValues", triangleDocument("900", "5", "0 1 2 2 1 0"), "", 2},
        HostileCase{"IndexOutOfRange", triangleDocument("9", "1", "0 1 7"),
                    "COLLADA primitive triangles:1 has indices outside its sources and is dropped.", 0},
        HostileCase{"IndexOfTwoToThe32", triangleDocument("9", "1", "0 1 4294967296"), "has indices outside",
                    0},
        HostileCase{
            "OffsetOfTwoToThe32Less1",
            [] {
                std::string text = triangleDocument("9", "1", "0 1 2");
                // The replaced attribute is 10 characters long and occurs once. The new value is
                // 2^32 - 1, the largest a 32-bit unsigned number holds, so adding 1 to it in that
                // width would give 0.
                text.replace(text.find("offset=\"0\""), 10, "offset=\"4294967295\"");
                return text;
            }(),
            "COLLADA primitive triangles:1 names the input offset 4294967295, beyond its index list of 3 "
            "values, and is dropped; each input's offset must be less than the values one corner takes.",
            0},
        HostileCase{
            "EntityExpansion",
            withEntityText(withDoctype(triangleDocument("9", "1", "0 1 2"), tenfoldEntities(7)), "&e7;"),
            "the document's entities expand it far beyond its own size, as documents made to overload a "
            "reader do; it is not read. Remove its entity declarations (<!ENTITY ...>).",
            -1},
        HostileCase{
            "ExternalEntity",
            withEntityText(withDoctype(triangleDocument("9", "1", "0 1 2"),
                                       "<!ENTITY outside SYSTEM \"file:///etc/hostname\">"),
                           "&outside;"),
            "The document refers to the external entity \"file:///etc/hostname\", which is not read: its "
            "place is left empty. Write its text into the document instead.",
            1},
        HostileCase{"MissingReferences",
                    colladaText("<library_geometries>" + cubeGeometry() + "</library_geometries>" +
                                sceneWith("<node id=\"a\"><instance_geometry url=\"#cube\"/></node>"
                                          "<node id=\"b\"><instance_geometry url=\"#nothing\"/>"
                                          "<instance_node url=\"#nowhere\"/></node>"
                                          "<node id=\"c\"><instance_geometry url=\"#nothing\"/></node>")),
                    "The reference #nothing in /models/test.dae names no element; it is left out.", 12}),
    [](const testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// One notice names the reference, once per run: the resolver's, an error
// (code 0) as the DOM reports a reference it cannot resolve, which says
// which document it looked in, and no second one from the importer.
TEST(HostileReferences, MissingReferenceIsReportedOncePerRunAsAnError)
{
    DefaultSettings defaults;
    auto imported =
        importText(colladaText(sceneWith("<node id=\"b\"><instance_geometry url=\"#nothing\"/></node>"
                                         "<node id=\"c\"><instance_geometry url=\"#nothing\"/></node>")));
    const RecordedNotices& notices = imported->document.notices;
    // The short text catches a notice by any part of the importer that names the reference; the
    // next check then fixes the wording of the only one.
    EXPECT_EQ(notices.count("#nothing"), 1);
    EXPECT_EQ(notices.count("The reference #nothing in /models/test.dae names no element; it is left out."),
              1);
    EXPECT_EQ(notices.count("daeLIBXMLResolver"), 0);
    for (const RecordedNotices::Failure& f : notices.failures)
        if (f.message.find("#nothing") != std::string::npos) {
            EXPECT_EQ(f.code, 0) << f.message;
        }
}

// The text of a hostile document kept in tests/data/hostile/.
std::string hostileFixture(const std::string& name)
{
    // Opened as binary, so that the parser gets the bytes just as they are stored.
    std::ifstream in(fixturePath("hostile/" + name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that cannot be read also gives an empty text. Without this check a missing file would
    // show up later as an empty document, with nothing to say which one.
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// An element nested where the schema has no place for it is skipped with
// all it holds, with a warning that names it; its parent stays.
TEST(HostileElements, ChildWithoutAPlaceInTheSchemaIsSkippedAndNamed)
{
    DefaultSettings defaults;
    // The last argument stops after the parse: what is tested is the parser's tree and its
    // warnings, and there is no importer to ask.
    auto imported = importText(hostileFixture("collada_nested_float_array.dae"), 0, true);
    const Document& doc = imported->document;
    ASSERT_NE(doc.root, nullptr);
    EXPECT_EQ(doc.notices.count("The element float_array has no place inside float_array (line 1); it is "
                                "skipped."),
              1);
    // The id tells the outer array from the one nested in it. With no children left, the inner one
    // was skipped and not moved elsewhere.
    daeElement* outer = doc.root->getDescendant("float_array");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->getAttribute("id"), "a");
    EXPECT_EQ(outer->getChildren().getCount(), 0u);
}

// A namespace prefix declared on the root is no attribute: no warning. An
// instance without a reference is named by its tag in one warning.
TEST(HostileElements, NamespaceDeclarationsPassAndEmptyReferencesAreNamed)
{
    DefaultSettings defaults;
    std::string text = colladaText(sceneWith("<node id=\"n\"><instance_geometry url=\"\"/>"
                                             "<instance_geometry url=\"\"/></node>"));
    const std::string root = "<COLLADA ";
    // The blank is part of the searched text, so the declaration lands between the tag name and
    // the attributes already there.
    text.replace(text.find(root), root.size(),
                 root + "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" ");
    auto imported = importText(text);
    const RecordedNotices& notices = imported->document.notices;
    EXPECT_EQ(notices.count("xmlns"), 0);
    // Two instances lack a reference and both have the same tag, so a count of 1 also shows that
    // the warning is not repeated.
    EXPECT_EQ(notices.count("An element instance_geometry without a reference is left out."), 1);
    // The two blanks are intended: a notice about a reference with an empty name would read this
    // way.
    EXPECT_EQ(notices.count("The reference  names"), 0);
}

// The nodes of a scene walked as a tree: a node shared by several parents
// counts once per parent, though it is converted once.
struct SceneCount {
    // The gap between the two numbers measures sharing. A top with two groups that share one child
    // has 5 paths but 4 distinct nodes.
    std::uint64_t paths = 0;
    std::set<const Qel::Sg::zuNode*> distinct;
};
// Walks with a stack of its own instead of recursion, so depth costs no call stack. Nodes already
// seen are walked again on purpose, as each way to them counts; the cap is what ends the walk when
// sharing multiplies the ways without measure.
SceneCount countScene(Qel::Sg::zuNode* top, std::uint64_t cap)
{
    SceneCount c;
    std::vector<Qel::Sg::zuNode*> pending{top};
    while (!pending.empty() && c.paths < cap) {
        Qel::Sg::zuNode* n = pending.back();
        pending.pop_back();
        ++c.paths;
        c.distinct.insert(n);
        if (auto* g = Qel::Sg::zuGroup::dynamicCast(n))
            for (int i = 0; i < g->getChildCount(); ++i) pending.push_back(g->getChild(i));
    }
    return c;
}

// Nodes of a library, each instancing the next `fanOut` times.
std::string instancedChain(int levels, int fanOut)
{
    std::string nodes;
    for (int i = 0; i < levels; ++i) {
        nodes += "<node id=\"n" + std::to_string(i) + "\">";
        // The last node gets no instances, since the next id would name no element. With 5 levels
        // of 4 the text holds 5 nodes and 16 instances in the library, yet unfolds to 1 + 4 + 16 +
        // 64 + 256 nodes.
        for (int k = 0; k < fanOut && i + 1 < levels; ++k)
            nodes += "<instance_node url=\"#n" + std::to_string(i + 1) + "\"/>";
        nodes += "</node>";
    }
    return colladaText("<library_nodes>" + nodes + "</library_nodes>" +
                       sceneWith("<node id=\"top\"><instance_node url=\"#n0\"/></node>"));
}

// The global importer settings with another node limit, around a test.
class NodeLimit {
public:
    // A constructor cannot use ASSERT, so the outcome is kept in `loaded` for the test to assert;
    // without that check an import could run under another limit and mislead.
    explicit NodeLimit(int limit)
    {
        QFile settings(dir.filePath(collada::kGlobalSettingsFile));
        if (settings.open(QIODevice::WriteOnly))
            settings.write(("[Morvane3dsExporter]\nmaxSceneNodes = " + std::to_string(limit) + "\n").c_str());
        // Closed before the folder is set, so the settings are read from a file that is fully
        // written.
        settings.close();
        loaded = collada::setGlobalSettingsFolder(dir.path());
    }
    // Runs before `dir` is destroyed, so the settings no longer point to the folder when it is
    // deleted.
    ~NodeLimit() { collada::setGlobalSettingsFolder(QString()); }
    bool loaded = false;

private:
    QTemporaryDir dir;
};

// A library node of `count` nodes, each with an instance of the cube, used
// by `uses` nodes of the scene.
std::string libraryNodeUsed(int count, int uses)
{
    // The library node is written once whatever `uses` is; only the short instances repeat. The
    // document thus grows with count + uses, while the scene it describes grows with count * uses.
    return colladaText(
        "<library_geometries>" + cubeGeometry() + "</library_geometries><library_nodes><node id=\"lib\">" +
        repeated("<node><instance_geometry url=\"#cube\"/></node>", count) + "</node></library_nodes>" +
        sceneWith(repeated("<node><instance_node url=\"#lib\"/></node>", uses)));
}

TEST(HostileInstances, SceneBeyondTheNodeLimitIsRefused)
{
    DefaultSettings defaults;
    auto imported = importText(hostileFixture("collada_instance_nodes_4pow20.dae"));
    // A refusal is not a failed run: run returns true, refused() tells the two apart, and the
    // graph stays null.
    ASSERT_TRUE(imported->ran);
    EXPECT_TRUE(imported->importer->refused());
    EXPECT_EQ(imported->graph(), nullptr);
    EXPECT_EQ(imported->importer->processedElements(), 0) << "refused before anything is built";
    // The notice spells out the limit in force, so a new default limit means a new text here.
    EXPECT_EQ(
        imported->document.notices.count(
            "The model's shared nodes, used at several places, would add more than 250000 scene nodes "
            "there, the most an import may add that way (the importer setting maxSceneNodes); it is not "
            "loaded."),
        1);
}

// The walk builds library nodes whether or not the scene names them: 49
// library nodes, each instancing the next twice, that no scene uses count
// as much as if it did.
TEST(HostileInstances, LibraryNodesNoSceneUsesAreCountedToo)
{
    DefaultSettings defaults;
    auto imported = importText(hostileFixture("collada_library_nodes_2pow48_unnamed.dae"));
    ASSERT_TRUE(imported->ran);
    // The refusal has to rest on the library alone, as the scene of this document uses none of
    // these nodes.
    EXPECT_TRUE(imported->importer->refused());
    EXPECT_EQ(imported->graph(), nullptr);
    EXPECT_EQ(imported->importer->processedElements(), 0) << "refused before anything is built";
}

TEST(HostileInstances, SharedNodesAreConvertedOnceAndCountedWhereUsed)
{
    DefaultSettings defaults;
    // Five levels of four: 341 library nodes as a tree, with their
    // instance groups and the scene's own.
    auto imported = importText(instancedChain(5, 4));
    ASSERT_FALSE(imported->importer->refused());
    ASSERT_NE(imported->graph(), nullptr);
    // The cap of 1048576 lies far above the paths expected here, so it does not cut the count, but
    // it would end the walk if sharing went wrong.
    const SceneCount count = countScene(imported->graph(), 1u << 20);
    EXPECT_GT(count.paths, 600u);
    // Asks that a node is reached more than eight times on average: with 640 paths at most 79
    // distinct nodes would pass. A conversion that copied shared nodes would bring both numbers
    // close together.
    EXPECT_LT(count.distinct.size() * 8, count.paths) << "shared nodes are converted once";

    // The same document against a limit of 100 nodes.
    {
        // Lives in this block only, so the settings are put back before the last check of the test
        // compares the limit with the default.
        NodeLimit limit(100);
        ASSERT_TRUE(limit.loaded);
        // Shows that the new limit is in force before the import, so that the refusal below can be
        // put down to it.
        EXPECT_EQ(collada::GlobalSettings::read().maxSceneNodes(), 100);
        auto refused = importText(instancedChain(5, 4));
        EXPECT_TRUE(refused->importer->refused());
        EXPECT_EQ(refused->graph(), nullptr);
        EXPECT_EQ(refused->document.notices.count("more than 100 scene nodes"), 1);
    }
    EXPECT_EQ(collada::GlobalSettings::read().maxSceneNodes(), collada::kDefaultMaxSceneNodes);
}

// What the limit counts: the scene nodes that sharing adds, not the ones
// the document holds, however many.
struct SharingCase {
    // Names the case in messages and in the test's name, so it must be unique and free of blanks
    // and punctuation.
    const char* name;
    std::string text;
    bool refused;
};

// Prints the name alone, as the documents are far too long for a message.
void PrintTo(const SharingCase& c, std::ostream* os) { *os << c.name; }

class SharingLimit : public testing::TestWithParam<SharingCase> {};

TEST_P(SharingLimit, CountsWhatSharingAdds)
{
    DefaultSettings defaults;
    // Set after the defaults and destroyed before them, so the limit is in place for the whole
    // import and gone when the options are reset.
    NodeLimit limit(100);
    ASSERT_TRUE(limit.loaded);
    auto imported = importText(GetParam().text);
    ASSERT_TRUE(imported->ran);
    EXPECT_EQ(imported->importer->refused(), GetParam().refused);
    if (GetParam().refused) {
        EXPECT_EQ(imported->graph(), nullptr);
        EXPECT_EQ(imported->importer->processedElements(), 0);
        // The number in the searched text shows that the refusal came from the limit of this test
        // and not from the default.
        EXPECT_EQ(imported->document.notices.count("would add more than 100 scene nodes"), 1);
    } else {
        ASSERT_NE(imported->graph(), nullptr);
        // A case that is meant to load must therefore hold geometry; the documents of
        // instancedChain have none and fit only the refused cases.
        EXPECT_GT(trianglesBelow(imported->graph()), 0);
        EXPECT_EQ(imported->document.notices.count("scene nodes"), 0);
    }
}

// The cases come in pairs around the limit of 100. A library node of 150 nodes used once adds
// nothing, while one of 60 used twice is refused; 2 nodes used 20 times stay within it. In the
// last case node b lies inside a and instances a again, a circle that has no end if it is
// followed, so such an instance must not be counted as a multiplication.
INSTANTIATE_TEST_SUITE_P(
    Documents, SharingLimit,
    testing::Values(
        // Each node of the scene converts to about twenty engine nodes with
        // its shared geometry: far beyond 100, nothing multiplies.
        SharingCase{"PlainNodesBeyondTheLimitLoad",
                    colladaText("<library_geometries>" + cubeGeometry() + "</library_geometries>" +
                                sceneWith(repeated("<node><instance_geometry url=\"#cube\"/></node>", 300))),
                    false},
        SharingCase{"LibraryNodeUsedOnceLoads", libraryNodeUsed(150, 1), false},
        SharingCase{"LibraryNodeUsedTwiceBeyondTheLimitIsRefused", libraryNodeUsed(60, 2), true},
        SharingCase{"SmallLibraryNodeUsedOftenLoads", libraryNodeUsed(2, 20), false},
        SharingCase{"NestedInstancesMultiplyAndAreRefused", instancedChain(5, 4), true},
        SharingCase{"InstanceOfAnEnclosingNodeAddsNothing",
                    colladaText("<library_geometries>" + cubeGeometry() +
                                "</library_geometries><library_nodes><node id=\"a\"><instance_geometry "
                                "url=\"#cube\"/><node id=\"b\"><instance_node url=\"#a\"/></node></node>"
                                "</library_nodes>" +
                                sceneWith("<node><instance_node url=\"#a\"/></node>")),
                    false}),
    [](const testing::TestParamInfo<SharingCase>& i) { return std::string(i.param.name); });

// Lays out a folder with one referenced document beside the model, one a level above it and one in
// a folder with an awkward name. All three have the same text, so 12 triangles mean that a
// reference was followed and 0 that it was not. The model itself is never written: it is parsed
// from memory under a path in this folder.
class ExternalDocuments : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("model"));
        // The name holds what a URI gives a meaning of its own or cannot hold as it stands: "#"
        // starts a fragment, "%" an escape, and blanks and non-ASCII letters need escaping.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromUtf8("S\u00e3o #1 100%")));
        for (const char* path : {"outside.dae", "model/beside.dae", "S\u00e3o #1 100%/a b.dae"}) {
            // Made anew for each path, so each file is closed, and with that written out, before
            // the next one is opened.
            QFile f(dir.filePath(path));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(other.c_str());
        }
    }
    // Stands in for importText, which always uses the same document path and offers no way to add
    // web pages first. References are resolved against the path given here, so `model` decides
    // which folder or server they are looked up on.
    std::unique_ptr<Imported> importReferring(const std::string& url, const std::string& web = {},
                                              const std::string& model = {})
    {
        auto out = std::make_unique<Imported>();
        // Entered before the parse and the run, so the page is there whenever the reference is
        // followed.
        if (!web.empty()) out->document.notices.web[web] = other;
        out->document.parse(
            colladaText(sceneWith("<node id=\"n\"><instance_geometry url=\"" + url + "\"/></node>")),
            model.empty() ? dir.filePath("model/main.dae").toStdString() : model);
        out->importer =
            std::make_unique<collada::ColladaImporter>(Qel::Core::zuOutsideLoads, &out->document.notices);
        out->ran = out->importer->run(out->document.root, out->document.database());
        return out;
    }
    QTemporaryDir dir;
    const std::string other =
        colladaText("<library_geometries>" + cubeGeometry("g") + "</library_geometries>");
};

TEST_F(ExternalDocuments, DocumentBesideTheModelIsRead)
{
    DefaultSettings defaults;
    auto imported = importReferring("beside.dae#g");
    ASSERT_NE(imported->graph(), nullptr);
    EXPECT_TRUE(imported->document.notices.failures.empty());
    EXPECT_EQ(trianglesBelow(imported->graph()), 12);
}

TEST_F(ExternalDocuments, DocumentsAreTakenFromTheReferringDocumentsOwnPlace)
{
    DefaultSettings defaults;
    struct Case {
        const char* name;
        std::string reference, web, model;
    };
    const std::string odd = dir.filePath(QString::fromUtf8("S\u00e3o #1 100%")).toStdString();
    // The first two references differ only in how the blank is written and must reach the same
    // file. In the web case the model's address holds a plain blank, but the address asked for
    // must hold "%20" and keep the port; the page is registered under that form alone, so any
    // other would find nothing.
    const Case cases[] = {
        {"odd folder, blank in the name", "a b.dae#g", "", odd + "/main.dae"},
        {"odd folder, escaped name", "a%20b.dae#g", "", odd + "/main.dae"},
        {"web model on its own port", "lib.dae#g", "http://h.example:8765/m%20x/lib.dae",
         "http://h.example:8765/m x/main.dae"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto imported = importReferring(c.reference, c.web, c.model);
        ASSERT_NE(imported->graph(), nullptr);
        EXPECT_TRUE(imported->document.notices.failures.empty());
        EXPECT_EQ(trianglesBelow(imported->graph()), 12);
        if (!c.web.empty()) {
            // Compares the whole list: the page is fetched once, and nothing else is asked for
            // along the way.
            EXPECT_EQ(imported->document.notices.fetched, std::vector<std::string>{c.web});
        }
    }
}

// With the DOM's automatic loading of documents off, a reference to a
// document not read yet is not followed: nothing is read, nothing said.
TEST_F(ExternalDocuments, AReferenceNotFollowedIsNotReported)
{
    DefaultSettings defaults;
    daeURIResolver::setAutoLoadExternalDocuments(false);
    auto imported = importReferring("beside.dae#g");
    // The switch is static and holds for the whole process. It is turned on again before the first
    // ASSERT, because a failing one leaves the test at once and later tests would run without
    // external documents.
    daeURIResolver::setAutoLoadExternalDocuments(true);
    ASSERT_NE(imported->graph(), nullptr);
    EXPECT_EQ(trianglesBelow(imported->graph()), 0);
    EXPECT_TRUE(imported->document.notices.failures.empty())
        << imported->document.notices.failures.front().message;
    // Only the model itself is in the database, so the file beside it was not read at all.
    EXPECT_EQ(imported->document.database()->getDocumentCount(), 1u);
}

TEST_F(ExternalDocuments, DocumentOutsideTheModelsFolderIsRefused)
{
    DefaultSettings defaults;
    auto imported = importReferring("../outside.dae#g");
    ASSERT_NE(imported->graph(), nullptr);
    EXPECT_EQ(trianglesBelow(imported->graph()), 0);
    // The notice quotes the reference as the document writes it, unresolved, together with the
    // full path of the document that holds it.
    EXPECT_EQ(imported->document.notices.count("The reference ../outside.dae#g in " +
                                               dir.filePath("model/main.dae").toStdString() +
                                               " is refused: it leaves the folder of the document that "
                                               "names it; it is left out."),
              1);
    ASSERT_FALSE(imported->document.notices.failures.empty());
    EXPECT_EQ(imported->document.notices.failures.front().code, 0) << "an error, as the DOM reports it";
    // The file above the folder exists and could be read; a count of 1 shows that it was turned
    // down before it was loaded, not merely left unused.
    EXPECT_EQ(imported->document.database()->getDocumentCount(), 1u);
}

TEST_F(ExternalDocuments, DocumentThroughALinkOutOfTheModelsFolderIsRefused)
{
    DefaultSettings defaults;
    // Three links: one straight to the file outside, one to the folder above the model, and one to
    // a file that stays within it. The first two give references without any "..", so only
    // following the links shows that they lead out.
    ASSERT_TRUE(QFile::link(dir.filePath("outside.dae"), dir.filePath("model/link.dae")));
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("model/up")));
    ASSERT_TRUE(QFile::link(dir.filePath("model/beside.dae"), dir.filePath("model/inside.dae")));
    for (const std::string reference : {"link.dae#g", "up/outside.dae#g"}) {
        SCOPED_TRACE(reference);
        auto imported = importReferring(reference);
        ASSERT_NE(imported->graph(), nullptr);
        EXPECT_EQ(trianglesBelow(imported->graph()), 0);
        EXPECT_EQ(imported->document.notices.count("The reference " + reference + " in " +
                                                   dir.filePath("model/main.dae").toStdString() +
                                                   " is refused: it leaves the folder of the document that "
                                                   "names it through a link; it is left out."),
                  1);
        EXPECT_EQ(imported->document.database()->getDocumentCount(), 1u);
    }
    // The counterpart to the loop above: it is the target of a link that decides, not the fact
    // that it is one.
    auto inside = importReferring("inside.dae#g");
    ASSERT_NE(inside->graph(), nullptr);
    EXPECT_EQ(trianglesBelow(inside->graph()), 12) << "a link inside the folder is followed";
}

TEST_F(ExternalDocuments, AbsolutePathsAndOtherProtocolsAreRefused)
{
    DefaultSettings defaults;
    // The file behind the absolute path exists, so the missing triangles cannot be put down to a
    // missing file.
    for (const std::string& url : {dir.filePath("outside.dae").toStdString() + "#g",
                                   std::string("ftp://host/a.dae#g"), std::string("beside.txt#g")}) {
        auto imported = importReferring(url);
        ASSERT_NE(imported->graph(), nullptr) << url;
        EXPECT_EQ(trianglesBelow(imported->graph()), 0) << url;
        EXPECT_EQ(imported->document.database()->getDocumentCount(), 1u) << url;
    }
}

} // namespace
namespace {

// Ids that hold characters a URI cannot hold as they stand, as exporters
// write them (XML entities for quotes, ampersands and angle brackets, as in
// Debian's cube_xmlspecialchars.dae; brackets and bars; non-ASCII
// letters): the references to them, the scene's among them, name their
// elements like any other.
struct SpecialIdCase {
    const char* name;
    // The parser decodes the XML entities, so the first case's id is really "&<box>&" with the
    // quotes as part of it.
    std::string id; // as the XML text writes it
};
void PrintTo(const SpecialIdCase& c, std::ostream* os) { *os << c.name; }

class SpecialIds : public testing::TestWithParam<SpecialIdCase> {};

TEST_P(SpecialIds, ReferencesToThemResolve)
{
    DefaultSettings defaults;
    const std::string& id = GetParam().id;
    // The id is used for the geometry, its sources, the node and the scene, so one reference that
    // fails to resolve on the way loses all the triangles. sceneWith does not serve here because
    // its scene has a fixed id.
    auto imported = importText(colladaText(
        "<library_geometries>" + cubeGeometry(id) +
        "</library_geometries><library_visual_scenes><visual_scene id=\"" + id + "-scene\"><node id=\"" + id +
        "-node\"><instance_geometry url=\"#" + id +
        "\"/></node></visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#" + id +
        "-scene\"/></scene>"));
    const RecordedNotices& notices = imported->document.notices;
    EXPECT_EQ(notices.count("without a reference"), 0);
    // Both the notice of a missing element and that of a refused document begin with these words,
    // so either would be caught.
    EXPECT_EQ(notices.count("The reference"), 0);
    ASSERT_NE(imported->graph(), nullptr);
    EXPECT_EQ(trianglesBelow(imported->graph()), 12);
}

// In "100%box" the two characters behind the percent sign are no hexadecimal number, so it is not
// an escape and has to be taken as it stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialIds,
    testing::Values(SpecialIdCase{"XmlSpecialCharacters", "&quot;&amp;&lt;box&gt;&amp;&quot;"},
                    SpecialIdCase{"BracketsAndBars", "box[1]|{a}^`b\\c"},
                    SpecialIdCase{"NonAsciiLetters", "W\xc3\xbcrfel"},
                    SpecialIdCase{"PercentSign", "100%box"}),
    [](const testing::TestParamInfo<SpecialIdCase>& i) { return std::string(i.param.name); });

} // namespace
