// The import passes: shared nodes, node transforms, primitives and their
// inputs, the scene's axis and unit, trimming and writing.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpGeometryModule.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include "collada/GeometryExport.h"
#include "collada/GeometryInstanceExport.h"
#include "collada/HierarchyPasses.h"
#include "collada/ImporterSettings.h"
#include "collada/ScenePasses.h"
#include "grid_geometry.h"
#include "import_fixture.h"

using namespace importtest;
using namespace collada;
using Qel::Exp::zuImpGeometryBuilder2;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;

namespace {

// The builder registered for the first element with the tag.
Qel::Exp::zuImpTreeBuilder* builderOf(Imported& imported, const char* tag)
{
    // Returns the builder that the import run left registered for the element, so the lookup only
    // makes sense after importText has finished.
    return GroupExport::registered(imported.importer.get(), imported.document.root->getDescendant(tag));
}

// Looks a primitive up by its own element, through GeometryInstanceExport instead of GroupExport.
// The result is null when the primitive was not converted, which UnconvertedPrimitives relies on,
// so callers that expect a builder assert it first.
zuImpGeometryBuilder2* primitiveBuilder(Imported& imported, const char* tag)
{
    return GeometryInstanceExport::primitiveBuilder(imported.importer.get(),
                                                    imported.document.root->getDescendant(tag));
}

// Counts the builder's modules of one type by walking the whole module list.
int modulesOf(zuImpGeometryBuilder2* builder, Qel::Core::zuMetaObject* type)
{
    int n = 0;
    // The builder is tested in the loop condition, so a null builder gives a count of 0 instead of
    // a crash.
    for (int i = 0; builder && i < builder->getModules()->getCount(); ++i)
        if (builder->getModule(i)->isOfType(type)) ++n;
    return n;
}

// Gives the matrix NodeExport computes for a node with these transform elements. No import is run:
// the text is parsed and the static nodeMatrix reads the node element directly. The matrix is
// returned by value, so it outlives the local document.
zuMatrix44f nodeMatrixOf(const std::string& transforms)
{
    Document doc;
    doc.parse(colladaText("<library_nodes><node id=\"n\">" + transforms + "</node></library_nodes>"));
    return NodeExport::nodeMatrix(doc.root->getDescendant("node"));
}

// Compares each component with a small tolerance, since rotations by 90 degrees leave rounding
// errors where exact zeros are expected.
void expectNear(const zuVec3f& a, const zuVec3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A geometry "g" holding the primitive text, and a scene instancing it.
std::string documentWithPrimitive(const std::string& sources, const std::string& primitive)
{
    // The vertices element "v" refers to "#pos", so the sources passed in must include one with
    // the id "pos", and the primitive must name "#v" as its VERTEX input.
    return colladaText("<library_geometries><geometry id=\"g\"><mesh>" + sources +
                       "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" +
                       primitive + "</mesh></geometry></library_geometries>" +
                       sceneWith("<node id=\"n\"><instance_geometry url=\"#g\"/></node>"));
}

// Builds a float source. The count is the number of floats, not of tuples: nine values with a
// stride of 3 are three positions. It must match the values written in the text, as nothing here
// checks it.
std::string source(const std::string& id, const std::string& values, int count, int stride)
{
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" + std::to_string(count) +
           "\">" + values + "</float_array><technique_common><accessor source=\"#" + id + "-a\" stride=\"" +
           std::to_string(stride) + "\"/></technique_common></source>";
}

// Three positions, (0,0,0), (1,0,0) and (0,1,0), with indices 0 to 2. Tests that need more inputs
// append their own sources to this one.
const std::string kTriangle = source("pos", "0 0 0 1 0 0 0 1 0", 9, 3);

TEST(NodeExport, SharedNodeIsBuiltOnceAndHeldByBothParents)
{
    DefaultSettings defaults;
    auto imported = importText(colladaText(
        "<library_geometries>" + cubeGeometry() +
        "</library_geometries>"
        "<library_nodes><node id=\"shared\"><instance_geometry url=\"#cube\"/></node></library_nodes>" +
        sceneWith("<node id=\"a\"><instance_node url=\"#shared\"/></node>"
                  "<node id=\"b\"><translate>5 0 0</translate><instance_node url=\"#shared\"/></node>")));
    ASSERT_NE(imported->graph(), nullptr);
    auto geometries = geometriesBelow(imported->graph());
    ASSERT_EQ(geometries.size(), 2u); // reached through both parents
    // Equal pointers show that both parents hold the same geometry object, not two equal copies.
    EXPECT_EQ(geometries[0], geometries[1]);
    // The count follows paths, not objects: the cube's 12 triangles are met once below each
    // parent, giving 24.
    EXPECT_EQ(trianglesBelow(imported->graph()), 24);
}

TEST(NodeExport, NodeContainingItselfIsLeftOutThere)
{
    DefaultSettings defaults;
    // The node "loop" instances itself, and the scene enters it through "a". The import has to
    // end, still give a graph, and report the inner instance.
    auto imported = importText(
        colladaText("<library_nodes><node id=\"loop\"><instance_node url=\"#loop\"/></node></library_nodes>" +
                    sceneWith("<node id=\"a\"><instance_node url=\"#loop\"/></node>")));
    ASSERT_NE(imported->graph(), nullptr);
    // The node is reached both from the library and from the scene, yet the notice is expected
    // once in total.
    EXPECT_EQ(imported->document.notices.count("contains it"), 1);
}

// A library node declared before the node it instances: the walk reaches the
// used node first through the instance, then again in the library, where it
// is shared, not built a second time and not taken for a loop.
TEST(NodeExport, LibraryNodeUsedBeforeItsDeclarationIsSharedWithoutWarnings)
{
    DefaultSettings defaults;
    auto imported = importText(colladaText(
        "<library_geometries>" + cubeGeometry() +
        "</library_geometries>"
        "<library_nodes><node id=\"n0\"><instance_node url=\"#n1\"/><instance_node url=\"#n1\"/></node>"
        "<node id=\"n1\"><instance_node url=\"#n2\"/></node>"
        "<node id=\"n2\"><instance_geometry url=\"#cube\"/></node></library_nodes>" +
        sceneWith("<node id=\"top\"><instance_node url=\"#n0\"/></node>")));
    ASSERT_NE(imported->graph(), nullptr);
    const RecordedNotices& notices = imported->document.notices;
    // The streamed message is evaluated only when the check fails, which means the list is not
    // empty, so front() is never called on an empty list.
    EXPECT_TRUE(notices.failures.empty()) << notices.failures.front().message;
    const auto geometries = geometriesBelow(imported->graph());
    ASSERT_EQ(geometries.size(), 2u) << "the scene reaches the cube twice, through n0's two instances";
    EXPECT_EQ(geometries[0], geometries[1]) << "and converts it once";
    // Two paths of 12 triangles each: the doubling happens at n0, while n1 and n2 each pass on a
    // single instance.
    EXPECT_EQ(trianglesBelow(imported->graph()), 24);
}

TEST(NodeExport, TranslateThenRotateRotatesFirst)
{
    const zuMatrix44f m = nodeMatrixOf("<translate>1 2 3</translate><rotate>0 0 1 90</rotate>");
    // Rotating (1,0,0) by 90 degrees about Z gives (0,1,0), and adding (1,2,3) gives (1,3,3). The
    // opposite order would give (-2,2,3), so the check tells the two apart.
    expectNear(m.transformPoint(zuVec3f(1, 0, 0)), zuVec3f(1, 3, 3));
}

TEST(NodeExport, MatrixIsTransposedIntoRowVectors)
{
    // COLLADA writes the matrix row by row for column vectors, with the translation 5, 6, 7 in the
    // last column. With row vectors it belongs in the last row, m[3].
    const zuMatrix44f m = nodeMatrixOf("<matrix>1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1</matrix>");
    EXPECT_FLOAT_EQ(m[3][0], 5.f);
    EXPECT_FLOAT_EQ(m[3][1], 6.f);
    EXPECT_FLOAT_EQ(m[3][2], 7.f);
    // The old place of the translation must be empty after the transposition; a matrix copied
    // unchanged would have 5 here.
    EXPECT_FLOAT_EQ(m[0][3], 0.f);
    expectNear(m.transformPoint(zuVec3f(1, 1, 1)), zuVec3f(6, 7, 8));
}

TEST(NodeExport, SkewAndLookatChangeNothing)
{
    const zuMatrix44f plain = nodeMatrixOf("<scale>2 2 2</scale>");
    // The ignored elements stand on both sides of the scale, so neither a leading nor a trailing
    // one may alter the result. All sixteen entries are compared with those of the plain scale.
    const zuMatrix44f skewed = nodeMatrixOf("<skew>45 1 0 0 0 1 0</skew><scale>2 2 2</scale>"
                                            "<lookat>0 0 5 0 0 0 0 1 0</lookat>");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(plain[r][c], skewed[r][c]);
}

TEST(GeometryExport, PolylistIsWarnedOncePerRun)
{
    DefaultSettings defaults;
    const std::string polylist =
        "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
        "<vcount>3</vcount><p>0 1 2</p></polylist>";
    // The same unsupported primitive stands twice in one mesh, and one notice is expected for
    // both.
    auto imported = importText(documentWithPrimitive(kTriangle, polylist + polylist));
    EXPECT_EQ(imported->document.notices.count("COLLADA Primitive type <polylist> is not supported"), 1);
    // A second import must warn again. This fails if the record of tags already warned about
    // outlives a run, for example in a static variable.
    auto again = importText(documentWithPrimitive(kTriangle, polylist));
    EXPECT_EQ(again->document.notices.count("COLLADA Primitive type <polylist> is not supported"), 1);
}

// One parameter of the suite below: a primitive tag the importer does not convert, and the child
// elements that tag needs.
struct UnconvertedPrimitive {
    const char* tag;
    const char* extra; // what the primitive holds besides its input and "p"
};

// Googletest finds this by argument lookup and prints the tag in its messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const UnconvertedPrimitive& c, std::ostream* os) { *os << c.tag; }

class UnconvertedPrimitives : public ::testing::TestWithParam<UnconvertedPrimitive> {};

// A primitive that is not converted is named in one warning and draws
// nothing; the triangles beside it in the same mesh still draw.
TEST_P(UnconvertedPrimitives, AreNamedInAWarningAndTheRestDraws)
{
    DefaultSettings defaults;
    const UnconvertedPrimitive& c = GetParam();
    const std::string tag = c.tag;
    // The skipped primitive comes before the triangles in the mesh, so the test also shows that
    // the pass carries on after it.
    const std::string skipped = "<" + tag +
                                " count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>" +
                                c.extra + "<p>0 1 2</p></" + tag + ">";
    const std::string drawn = "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" "
                              "offset=\"0\"/><p>0 1 2</p></triangles>";
    auto imported = importText(documentWithPrimitive(kTriangle, skipped + drawn));
    ASSERT_NE(imported->graph(), nullptr);
    EXPECT_EQ(imported->document.notices.count("COLLADA Primitive type <" + tag +
                                               "> is not supported, and will not be drawn."),
              1);
    // The warning must be the only recorded failure, so skipping the primitive may not cause any
    // follow-up notice.
    EXPECT_EQ(imported->document.notices.failures.size(), 1u);
    EXPECT_EQ(primitiveBuilder(*imported, c.tag), nullptr);
    EXPECT_EQ(trianglesBelow(imported->graph()), 1);
}

// The tag doubles as the test name. Googletest accepts only letters, digits and underscores there
// and wants each name unique, which a new entry must respect.
INSTANTIATE_TEST_SUITE_P(Tags, UnconvertedPrimitives,
                         ::testing::Values(UnconvertedPrimitive{"polylist", "<vcount>3</vcount>"},
                                           UnconvertedPrimitive{"polygons", ""},
                                           UnconvertedPrimitive{"tristrips", ""},
                                           UnconvertedPrimitive{"trifans", ""},
                                           UnconvertedPrimitive{"linestrips", ""}),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST(GeometryExport, LinesWithoutNormalsAreUnlit)
{
    DefaultSettings defaults;
    auto imported = importText(documentWithPrimitive(
        kTriangle,
        "<lines count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 1 2</p></lines>"));
    zuImpGeometryBuilder2* lines = primitiveBuilder(*imported, "lines");
    ASSERT_NE(lines, nullptr);
    // The four indices 0 1 1 2 are read as two lines of two corners each.
    EXPECT_EQ(lines->getEntitySize(), 2);
    EXPECT_EQ(lines->getEntityCount(), 2);
    // There is no NORMAL input, so lighting is off; IndicesAreTakenAtTheirOffsetAmongAllInputs
    // covers the case with normals, where it is on.
    EXPECT_EQ(lines->getLightingState(), Qel::Exp::zuImpTreeBuilder::DisableLighting);
    EXPECT_STREQ(lines->getName(), "lines:2");
}

TEST(GeometryExport, NineTextureCoordinateInputsGiveEightModules)
{
    DefaultSettings defaults;
    std::string sources = kTriangle, inputs;
    // Nine sets, one more than are kept. Each source has three pairs, and every input uses offset
    // 0, so all share the position index and "p" still holds one value per corner.
    for (int i = 0; i < 9; ++i) {
        sources += source("uv" + std::to_string(i), "0 0 1 0 0 1", 6, 2);
        inputs += "<input semantic=\"TEXCOORD\" source=\"#uv" + std::to_string(i) + "\" offset=\"0\" set=\"" +
                  std::to_string(i) + "\"/>";
    }
    auto imported = importText(documentWithPrimitive(
        sources, "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>" + inputs +
                     "<p>0 1 2</p></triangles>"));
    zuImpGeometryBuilder2* builder = primitiveBuilder(*imported, "triangles");
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(modulesOf(builder, Qel::Exp::zuImpGeometryTextureCoordinates::getClassMeta()), 8);
    // Takes the index of the first texture coordinate module and steps 7 further, which relies on
    // the eight modules standing next to each other in the builder.
    auto* last = Qel::Exp::zuImpGeometryTextureCoordinates::dynamicCast(builder->getModule(
        builder->getModuleIndex(Qel::Exp::zuImpGeometryTextureCoordinates::getClassMeta(), 0) + 7));
    ASSERT_NE(last, nullptr);
    // The set indices run from 0 to 7, so the input that was dropped is the ninth, set 8.
    EXPECT_EQ(last->getUVSetIndex(), 7);
}

TEST(GeometryExport, StrideFourUsesTheFirstThreeComponents)
{
    DefaultSettings defaults;
    // Each position is followed by a filler value of 9. Reading the array in steps of three would
    // make the second position (9,1,0) instead of (1,0,0).
    auto imported = importText(documentWithPrimitive(source("pos", "0 0 0 9 1 0 0 9 0 1 0 9", 12, 4),
                                                     "<triangles count=\"1\"><input semantic=\"VERTEX\" "
                                                     "source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>"));
    zuImpGeometryBuilder2* builder = primitiveBuilder(*imported, "triangles");
    ASSERT_NE(builder, nullptr);
    auto* positions = Qel::Exp::zuImpGeometryPositions::dynamicCast(
        builder->getModule(builder->getModuleIndex(Qel::Exp::zuImpGeometryPositions::getClassMeta(), 0)));
    ASSERT_NE(positions, nullptr);
    // Twelve floats at a stride of 4 are three positions; a stride of 3 would give four.
    ASSERT_EQ(positions->getPositionCount(), 3);
    expectNear(positions->getPositions()->get(1), zuVec3f(1, 0, 0));
    expectNear(positions->getPositions()->get(2), zuVec3f(0, 1, 0));
    EXPECT_EQ(trianglesBelow(imported->graph()), 1);
}

// A primitive's build looks at the cancel as it reads its corners: a load
// canceled after its first look builds nothing of the primitive, which is
// built whole otherwise.
TEST(GeometryExport, APrimitiveStopsBuildingAtTheCancel)
{
    DefaultSettings defaults;
    // The size is tied to the builder's own check interval, so the build is long enough to look at
    // the cancel more than once even if that constant changes.
    constexpr int kTriangles = 3 * Qel::Exp::zuImpSceneGraphBuilder::kStepsPerStopCheck;
    // 0 means no cancel, and 2 cancels at the second look. Both runs use the same mesh, so the
    // null result can only come from the cancel.
    for (const int abortAt : {0, 2}) {
        SCOPED_TRACE(abortAt ? "canceled at the second look" : "not canceled");
        Document document;
        daeElement* root = document.parse(
            colladaText("<library_geometries>" + gridGeometry("g", 4, kTriangles) + "</library_geometries>"));
        ASSERT_NE(root, nullptr);
        daeElement* triangles = root->getDescendant("triangles");
        ASSERT_NE(triangles, nullptr);
        ColladaImporter importer(Qel::Core::zuOutsideLoads, &document.notices);
        GeometryExport pass;
        // The pass is attached to an importer and then called directly, without a full run, so the
        // looks counted are not mixed with those of other passes.
        pass.attach(importer);
        document.notices.abortAtCheck = abortAt;
        const auto built = pass.buildPrimitive(triangles);
        if (abortAt) {
            // A canceled build returns null, not a builder with the triangles read so far.
            EXPECT_EQ(built, nullptr);
        } else {
            ASSERT_NE(built, nullptr);
            EXPECT_EQ(built->getEntityCount(), kTriangles);
        }
    }
}

TEST(GeometryExport, IndicesAreTakenAtTheirOffsetAmongAllInputs)
{
    DefaultSettings defaults;
    // Three values per corner (an unread COLOR input at offset 2); normals at offset 1.
    auto imported = importText(documentWithPrimitive(
        kTriangle + source("nrm", "0 0 1 0 0 -1", 6, 3) + source("col", "1 1 1", 3, 3),
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
        "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><input semantic=\"COLOR\" source=\"#col\" "
        "offset=\"2\"/><p>2 1 0 1 0 0 0 1 0</p></triangles>"));
    zuImpGeometryBuilder2* builder = primitiveBuilder(*imported, "triangles");
    ASSERT_NE(builder, nullptr);
    auto* positions =
        builder->getModule(builder->getModuleIndex(Qel::Exp::zuImpGeometryPositions::getClassMeta(), 0));
    auto* normals =
        builder->getModule(builder->getModuleIndex(Qel::Exp::zuImpGeometryNormals::getClassMeta(), 0));
    ASSERT_NE(normals, nullptr);
    // The "p" list splits into the corners (2,1,0), (1,0,0) and (0,1,0). The first value of each
    // is the position index, giving 2, 1, 0.
    EXPECT_EQ(std::vector<int>({positions->getIndex(0), positions->getIndex(1), positions->getIndex(2)}),
              std::vector<int>({2, 1, 0}));
    // The second value of each corner gives 1, 0, 1. The step must be three although COLOR is not
    // read: a step of two would pair the values as (2,1), (0,1), (0,0) and give other indices.
    EXPECT_EQ(std::vector<int>({normals->getIndex(0), normals->getIndex(1), normals->getIndex(2)}),
              std::vector<int>({1, 0, 1}));
    EXPECT_EQ(builder->getLightingState(), Qel::Exp::zuImpTreeBuilder::EnableLighting);
}

// One parameter of the suite: the text placed in the document's asset element, and the axis and
// unit the importer must read from it.
struct AxisCase {
    const char* name;
    const char* asset;
    int axis;
    float unit;
};

void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class SceneAxis : public testing::TestWithParam<AxisCase> {};

TEST_P(SceneAxis, SceneGroupCarriesTheAxisRotationAndUnitScale)
{
    DefaultSettings defaults;
    const AxisCase& c = GetParam();
    // The scene is empty, so the matrix checked below comes from the asset alone.
    auto imported = importText(colladaText(sceneWith(""), c.asset));
    EXPECT_EQ(SceneExport::upAxis(imported->document.root), c.axis);
    EXPECT_FLOAT_EQ(SceneExport::unitScale(imported->document.root), c.unit);
    auto* scene = builderOf(*imported, "scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(scene->getName(), "scene");
    // The axis and unit are not applied to the vertices; they are a transform on the scene's own
    // group, read here from its first key.
    const zuMatrix44f m = scene->getTransformBuilder()->getKeyMatrix(0);
    zuMatrix44f expected = zuMatrix44f::identity();
    if (c.axis == kYUp) {
        zuMatrix44f x, z;
        x.makeRotation(90.f, 0.f, 0.f);
        z.makeRotation(0.f, 0.f, 180.f);
        // With row vectors the left factor acts first: the turn about X takes (0,1,0) to (0,0,1),
        // and the half turn about Z leaves that point in place.
        expected = x * z;
        // Y up becomes Z up.
        expectNear(m.transformPoint(zuVec3f(0, 1, 0)), zuVec3f(0, 0, c.unit));
    }
    if (c.axis == kXUp) expected.makeRotation(0.f, 90.f, 0.f);
    // The scale is the same on all three axes, so it commutes with the rotation. For the
    // Centimetres case, which has no rotation, the expected matrix has 0.01 on its first three
    // diagonal entries.
    expected.preScale(c.unit, c.unit, c.unit);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[r][k], expected[r][k], 1e-6f) << r << "," << k;
}

// Besides the three axes, the cases fix the fallbacks: no up_axis means Y up, and a missing unit
// means 1. A unit of 0 is also taken as 1, since scaling by it would collapse the scene to a
// point.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneAxis,
    testing::Values(AxisCase{"NoAxis", "", kYUp, 1.f}, AxisCase{"YUp", "<up_axis>Y_UP</up_axis>", kYUp, 1.f},
                    AxisCase{"ZUpNoRotation", "<up_axis>Z_UP</up_axis>", kZUp, 1.f},
                    AxisCase{"XUp", "<up_axis>X_UP</up_axis>", kXUp, 1.f},
                    AxisCase{"Centimetres",
                             "<unit meter=\"0.01\" name=\"centimeter\"/><up_axis>Z_UP</up_axis>", kZUp,
                             0.01f},
                    AxisCase{"ZeroUnitIsOne", "<unit meter=\"0\"/><up_axis>Z_UP</up_axis>", kZUp, 1.f}),
    [](const testing::TestParamInfo<AxisCase>& i) { return std::string(i.param.name); });

TEST(SceneWrite, OnlyTheSceneBranchStays)
{
    DefaultSettings defaults;
    auto imported = importText(colladaText(
        "<library_geometries>" + cubeGeometry() +
        "</library_geometries>"
        "<library_nodes><node id=\"unused\"><instance_geometry url=\"#cube\"/></node></library_nodes>" +
        sceneWith("<node id=\"n\"><instance_geometry url=\"#cube\"/></node>")));
    auto* root = imported->importer->sceneGraphBuilder();
    EXPECT_GT(root->getChildCount(), 1); // asset, libraries and scene were built
    // The builder root has several children, but the graph made from it keeps only the scene.
    EXPECT_EQ(childNames(imported->graph()), std::vector<std::string>{"scene"});
    EXPECT_EQ(trianglesBelow(imported->graph()), 12); // the unused library node is gone
    EXPECT_EQ(root->getUpVector().z, 1.f);
}

TEST(SceneWrite, NothingIsWrittenWithoutAnOutputName)
{
    DefaultSettings defaults;
    // The reference file is switched on, so the missing output name is the only reason left for
    // nothing to be written.
    setUiOption(kSaveUnoptimizedReference, QStringLiteral("1"));
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // The process moves into an empty directory, so a file written under a relative or empty name
    // would land there and be found.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    auto imported = importText(colladaText(sceneWith("")));
    // The old directory is restored before the next assertion, because a failing ASSERT leaves the
    // test at once and the temporary directory is removed with it.
    QDir::setCurrent(before);
    ASSERT_NE(imported->graph(), nullptr);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(SceneWrite, AnOutputNameWritesTheModelAndTheUnoptimizedReference)
{
    DefaultSettings defaults;
    setUiOption(kSaveUnoptimizedReference, QStringLiteral("1"));
    QTemporaryDir dir;
    // Declared before the importer, which gets a pointer to its notices; locals are destroyed in
    // reverse order, so the document outlives the importer.
    Document doc;
    ASSERT_NE(doc.parse(colladaText("<library_geometries>" + cubeGeometry() + "</library_geometries>" +
                                    sceneWith("<node id=\"n\"><instance_geometry url=\"#cube\"/></node>"))),
              nullptr);
    ColladaImporter importer(Qel::Core::zuOutsideLoads, &doc.notices);
    ASSERT_TRUE(importer.run(doc.root, doc.database(), {.outputFileName = dir.filePath("model.zub")}));
    // On failure the message lists what the directory does contain, which shows a file written
    // under another name.
    EXPECT_TRUE(QFile::exists(dir.filePath("model.zub")))
        << QDir(dir.path()).entryList().join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("model_unoptimized.zub")));
    // The suffix goes before the last extension only: in "out.v1.zub" the part ".v1" stays in the
    // base name.
    EXPECT_EQ(unoptimizedFileName(QStringLiteral("/a/b/out.v1.zub")), "/a/b/out.v1_unoptimized.zub");
}

} // namespace
