// The document let go as the walk goes: the branches of a visual scene
// that nothing can refer to leave the document once built, and the model
// written is the same byte for byte as when the document stays whole.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "collada/DomChildren.h"
#include "collada/ImporterSettings.h"
#include "import_fixture.h"

using namespace importtest;
using namespace collada;

namespace {

// Stays at its defaults when the text does not parse, so an empty model marks an import that never
// ran.
struct Written {
    QByteArray model;      // the ZUB file written
    std::string nodesLeft; // ids of the nodes the document still holds ("-" for none)
    int nodeCount = 0;
    int failures = 0;
};

// Goes by the type name, not the element name; a null element is not a node.
bool isNode(daeElement* e) { return e && std::string(e->getTypeName()) == "node"; }

// Imports the text writing the model; with `releasing`, the importer is
// told that the document may go (the test keeps it to look at it).
Written importWritten(const std::string& text, bool releasing)
{
    Written out;
    QTemporaryDir dir;
    // Declared before the importer, which writes its notices into the document's own list; the
    // failures counted at the end are read from there.
    Document doc;
    if (!doc.parse(text)) return out;
    ColladaImporter importer(Qel::Core::zuOutsideLoads, &doc.notices);
    bool released = false;
    // The callback only raises a flag and frees nothing, so the document can still be walked after
    // the run to see which nodes the importer took out of it.
    if (releasing) importer.setDocumentRelease([&released] { released = true; });
    importer.run(doc.root, doc.database(), {.outputFileName = dir.filePath("model.zub")});
    EXPECT_EQ(released, releasing);
    QFile file(dir.filePath("model.zub"));
    // The bytes are taken here because the temporary folder goes with its files when the function
    // returns.
    if (file.open(QIODevice::ReadOnly)) out.model = file.readAll();
    // A walk in depth with its own stack. Each node counted adds its id, or "-", to one line
    // parted by spaces; the expected strings of the cases are compared with that line, so the
    // order of the walk matters.
    std::vector<daeElement*> pending{doc.root};
    while (!pending.empty()) {
        daeElement* e = pending.back();
        pending.pop_back();
        if (isNode(e)) {
            ++out.nodeCount;
            out.nodesLeft += std::string(out.nodesLeft.empty() ? "" : " ") + (e->getID() ? e->getID() : "-");
        }
        const std::vector<daeElement*> children = childElements(e);
        // Pushed in reverse, so that the first child is popped next and a node's whole branch is
        // listed before its next sibling.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    out.failures = int(doc.notices.failures.size());
    return out;
}

// One cube and two materials of different colours, so a node's choice of material shows in the
// model written.
const std::string kLibraries =
    "<library_effects>" + effect("red", "<lambert><diffuse><color>1 0 0 1</color></diffuse></lambert>") +
    effect("green", "<lambert><diffuse><color>0 1 0 1</color></diffuse></lambert>") +
    "</library_effects><library_materials>" + material("redMat", "red") + material("greenMat", "green") +
    "</library_materials><library_geometries>" + cubeWithSymbol() + "</library_geometries>";

// Nodes with neither id nor sid: nothing can refer to them, which makes them the branches expected
// to go.
std::string plainNodes(int count, const std::string& material)
{
    return repeated("<node><translate>1 2 3</translate>" + instance("cube", material) + "</node>", count);
}

// One document and the nodes expected in it after a releasing import; an empty string means that
// no node is left.
struct ReleaseCase {
    const char* name;
    std::string text;
    const char* nodesLeft; // after a walk that may release the document
};

void PrintTo(const ReleaseCase& c, std::ostream* out) { *out << c.name; }

class WalkRelease : public testing::TestWithParam<ReleaseCase> {};

// Imports the same text twice, each time from a document parsed anew, so what the releasing run
// takes out cannot touch the run it is compared with.
TEST_P(WalkRelease, LeavesOnlyWhatCanBeReferredToAndWritesTheSameModel)
{
    DefaultSettings defaults;
    const ReleaseCase& c = GetParam();
    const Written whole = importWritten(c.text, false);
    const Written released = importWritten(c.text, true);
    // Checked first, since two imports that both wrote nothing would compare equal below.
    ASSERT_FALSE(whole.model.isEmpty());
    // Compared as a truth value, so a failure prints the message instead of the bytes of both
    // models.
    EXPECT_TRUE(released.model == whole.model) << "the model written differs";
    EXPECT_EQ(released.failures, whole.failures);
    EXPECT_EQ(released.nodesLeft, c.nodesLeft);
    EXPECT_GE(whole.nodeCount, released.nodeCount);
}

// A visual scene of the nodes, then the libraries, then the scene.
std::string sceneThenLibraries(const std::string& nodes, const std::string& libraries)
{
    const std::string scene = sceneWith(nodes);
    // The text of sceneWith has to contain the scene element: if it were not found, the second
    // substr would start beyond the end and throw.
    const std::size_t end = scene.find("<scene>");
    return scene.substr(0, end) + libraries + scene.substr(end);
}

const std::string kCameras =
    "<library_cameras><camera id=\"cam\"><optics><technique_common><perspective>"
    "<yfov>45</yfov><aspect_ratio>1.5</aspect_ratio><znear>0.1</znear><zfar>100</zfar>"
    "</perspective></technique_common></optics></camera></library_cameras>";

// In the second case "a" has an id, the next node stays because it holds "deep", and the last one
// has the sid "spin"; the plain nodes beside them go, which gives "a - deep -". In the third,
// "early" loses its two plain children, while "late", which lies after the scene in the text and
// is reached through it, keeps both: "early late - -". In the first and the last case nothing is
// referred to, and no node stays.
INSTANTIATE_TEST_SUITE_P(
    Documents, WalkRelease,
    testing::Values(
        ReleaseCase{"PlainNodesGo", colladaText(kLibraries + sceneWith(plainNodes(40, "redMat"))), ""},
        ReleaseCase{"NamedNodesAndWhatHoldsThemStay",
                    colladaText(kLibraries +
                                sceneWith("<node id=\"a\">" + plainNodes(3, "redMat") +
                                          "<node><node id=\"deep\"/></node>" + plainNodes(2, "greenMat") +
                                          "</node><node><rotate sid=\"spin\">0 0 1 30</rotate>" +
                                          instance("cube", "greenMat") + "</node>")),
                    "a - deep -"},
        ReleaseCase{
            "LibraryNodesBuiltBeforeAndThroughTheSceneStay",
            colladaText(kLibraries + "<library_nodes><node id=\"early\">" + plainNodes(2, "redMat") +
                        "</node></library_nodes>" +
                        sceneThenLibraries("<node><instance_node url=\"#early\"/>"
                                           "<instance_node url=\"#late\"/></node>" +
                                               plainNodes(2, "greenMat"),
                                           "<library_nodes><node id=\"late\">" + plainNodes(2, "greenMat") +
                                               "</node></library_nodes>")),
            "early late - -"},
        ReleaseCase{
            "AxisUnitAndCamerasReadAfterTheScene",
            colladaText(kLibraries + sceneThenLibraries(plainNodes(2, "greenMat") +
                                                            "<node><instance_camera url=\"#cam\"/></node>",
                                                        kCameras),
                        "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis>"),
            ""}),
    [](const testing::TestParamInfo<ReleaseCase>& i) { return std::string(i.param.name); });

// The counterpart of the cases above: the same kind of plain nodes, imported without a callback,
// are all five still in the document.
TEST(WalkRelease, NothingGoesWithoutAReleaseCallback)
{
    DefaultSettings defaults;
    const Written whole = importWritten(colladaText(kLibraries + sceneWith(plainNodes(5, "redMat"))), false);
    EXPECT_EQ(whole.nodeCount, 5);
}

TEST(ChildPlaces, ADroppedChildLeavesTheOthersInOrder)
{
    Document doc;
    ASSERT_NE(
        doc.parse(colladaText(sceneWith("<node id=\"a\"/><node id=\"b\"><translate>1 2 3</translate>"
                                        "<node id=\"c\"/><scale>1 1 1</scale><node id=\"d\"/></node>"))),
        nullptr);
    daeElement* b = doc.database()->idLookup("b")[0];
    daeElement* c = doc.database()->idLookup("c")[0];
    // The four are translate, c, scale and d, in the order of the text.
    ASSERT_EQ(childElements(b).size(), 4u);
    // Holds c beyond its removal, so that the pointer may be used for the second drop below.
    daeElementRef keep(c);
    ChildPlaces places(b);
    EXPECT_TRUE(places.drop(c));
    EXPECT_FALSE(places.drop(c)) << "a child goes once";
    EXPECT_FALSE(places.drop(doc.database()->idLookup("a")[0])) << "a child of another element";
    std::vector<std::string> left;
    for (daeElement* e : childElements(b)) left.push_back(e->getElementName());
    EXPECT_EQ(left, (std::vector<std::string>{"translate", "scale", "node"}));
    // With c gone, d has moved from place 3 to place 2.
    EXPECT_STREQ(childElements(b)[2]->getID(), "d");
    // Of a, b, c and d three are left: the dropped node has left the database too, not just its
    // parent.
    EXPECT_EQ(doc.database()->getElementCount(nullptr, "node"), 3u);
}

TEST(ChildPlaces, LayoutsSharedByElementsOfOneTypeFindEachElementsChildren)
{
    Document doc;
    ASSERT_NE(doc.parse(colladaText(sceneWith("<node id=\"b\"><translate>1 2 3</translate><node id=\"c\"/>"
                                              "<node id=\"d\"/></node><node id=\"e\"><node id=\"f\"/>"
                                              "<scale>2 2 2</scale></node>"))),
              nullptr);
    // Looks the element up by id at each call; the id must be in the document, as the first match
    // is taken unchecked.
    const auto byId = [&doc](const char* id) { return doc.database()->idLookup(id)[0]; };
    const auto childNames = [](daeElement* parent) {
        std::vector<std::string> names;
        for (daeElement* e : childElements(parent))
            names.push_back(std::string(e->getElementName()) +
                            (e->getID() ? std::string(":") + e->getID() : ""));
        return names;
    };
    // Both nodes are dropped below; the references keep them alive until the test ends.
    daeElementRef keepC(byId("c")), keepF(byId("f"));
    PlaceLayouts layouts;
    ChildPlaces placesOfB(byId("b"), &layouts);
    // Built from the layouts that b's places have used already. The two nodes hold their children
    // in different orders (translate, c, d against f, scale), so places remembered for one would
    // be wrong for the other.
    ChildPlaces placesOfE(byId("e"), &layouts);
    // Tried while c is still a child of b, so the refusal comes from the parent and not from an
    // earlier removal.
    EXPECT_FALSE(placesOfE.drop(byId("c"))) << "a child of the other element of the type";
    EXPECT_TRUE(placesOfB.drop(byId("c")));
    EXPECT_TRUE(placesOfE.drop(byId("f")));
    EXPECT_EQ(childNames(byId("b")), (std::vector<std::string>{"translate", "node:d"}));
    EXPECT_EQ(childNames(byId("e")), (std::vector<std::string>{"scale"}));
    // Five nodes less c and f.
    EXPECT_EQ(doc.database()->getElementCount(nullptr, "node"), 3u);
}

} // namespace
