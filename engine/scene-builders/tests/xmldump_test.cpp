// The builders' XML dump: scenes written into a temporary folder and read
// back into new builders, the writer's exact texts, and damaged or hostile
// dumps that must fail without changing the reading builder.
#include "shading_fixture.h"

#include <zusg/zuTransform.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace exptest {
namespace {

using Qel::Math::zuVec4f;
using Qel::Sg::zuTransform;

// Binary mode keeps the bytes as written, so dumps can be compared exactly. A file that cannot be
// opened gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAll(const std::string& path, const std::string& text)
{
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before anyone opens it to read.
    std::ofstream(path, std::ios::binary) << text;
}

// Writes the root's dump into `path` and answers its text.
std::string dumpOf(zuImpSceneGraphBuilder* root, const std::string& path)
{
    // The root keeps this target, so a later writeXMLFile without a new setFileXML would write to
    // the same path.
    root->setFileXML(path.c_str());
    root->writeXMLFile();
    return readAll(path);
}

// A fresh root that has read the dump at `path` (with `folder`).
zuSmartPointer<zuImpSceneGraphBuilder> readBack(const std::string& path, bool& ok, const char* folder = "")
{
    // The root is handed back even when reading failed, with the result in `ok`, so that the
    // caller can still print getXMLReadError.
    auto root = rootWithGroups({});
    root->setFileXML(path.c_str());
    ok = root->readXMLFile(folder);
    return root;
}

// Geometries (name and used positions) and transforms (name and matrix) of
// a validated graph, in walk order, one per line.
std::string describe(zuNode* top)
{
    std::ostringstream out;
    // The walk uses a stack of its own instead of recursion. The type tests below do not exclude
    // each other: a transform prints its line and then, being a group as well, has its children
    // pushed.
    std::vector<zuNode*> pending{top};
    while (!pending.empty()) {
        zuNode* n = pending.back();
        pending.pop_back();
        if (!n) continue;
        if (zuGeometry* g = zuGeometry::dynamicCast(n)) {
            out << "geometry " << g->getName();
            // The positions themselves are listed, not the indices, so two graphs compare equal
            // when they use the same points in the same order.
            for (const zuVec3f& p : usedPositions(geometryAttr(g)))
                out << " " << p.x << "," << p.y << "," << p.z;
            out << "\n";
        }
        if (zuTransform* t = zuTransform::dynamicCast(n)) {
            // An animated transform is marked as such but described by its static matrix only; its
            // keys are covered by the comparison of the two dumps.
            out << "transform " << t->getName() << (t->getTransformSource() ? " animated" : "");
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) out << " " << t->getMatrix()->m[r][c];
            out << "\n";
        }
        // Children are pushed from last to first, so the first child is popped next and the text
        // follows the order of the graph.
        if (zuGroup* group = zuGroup::dynamicCast(n))
            for (int i = group->getChildCount(); i-- > 0;) pending.push_back(group->getChild(i));
    }
    return out.str();
}

zuSmartPointer<zuImpMultiTextureShaderBuilder> layered(zuImpSceneGraphBuilder* root, const char* name,
                                                       const std::vector<const char*>& textures)
{
    auto s = make<zuImpMultiTextureShaderBuilder>(name);
    s->setRoot(root);
    s->getMaterial()->setDiffuse(zuVec4f(1.f, 1.f, 1.f, 1.f));
    // Each name serves as the name of its channel and as its texture identifier, and the channels
    // keep the order of the list.
    for (const char* t : textures)
        s->appendChannel(channel<zuImpDiffuseShaderChannel>(t, 0, zuImpMakeStringId(t)));
    return s;
}

// A mesh without normals: four positions, colours, two UV sets and two
// triangles on shader indices 1 and 2.
zuSmartPointer<zuImpGeometryBuilder> colouredQuad(const char* name)
{
    auto b = make<zuImpGeometryBuilder>(name);
    b->setVerticesCount(4);
    b->setVertexColorCount(4);
    for (int i = 0; i < 4; ++i) {
        // i % 2 and i / 2 run through the corners of a unit square: (0,0), (1,0), (0,1) and (1,1).
        b->setVertex(i, zuVec3f(float(i % 2), float(i / 2), 0.25f));
        b->setVertexColor(i, zuVec4f(0.1f * float(i), 0.5f, 1.f, 1.f));
    }
    b->setUVSetCount(2);
    for (int s = 0; s < 2; ++s) {
        b->setTextureCoordCount(s, 4);
        // The second set is shifted by 1 in v, so swapping the two sets would change the dump.
        for (int i = 0; i < 4; ++i)
            b->setTextureCoord(s, i, zuVec3f(float(i % 2), float(i / 2) + float(s), 1.f));
    }
    for (int t = 0; t < 2; ++t) {
        // Triangle 0 takes corners 0, 1, 2 with shader 1, and triangle 1 takes corners 0, 2, 3
        // with shader 2. Shader 0 stays unused.
        auto tri = triangle(0, 1 + t, 2 + t, 1 + t);
        tri->setColorIndices(0, 1 + t, 2 + t);
        tri->appendUVIndices(0, 0, 1 + t, 2 + t);
        b->addTriangle(tri);
    }
    return b;
}

// The scene of nested groups, meshes with and without normals, null,
// multi-texture and cube-map shaders, and animated transforms.
zuSmartPointer<zuImpSceneGraphBuilder> richScene()
{
    // Group names and quotes in mesh names are not part of the dump.
    auto root = rootWithGroups({""});
    auto outer = zuImpGroupBuilder::dynamicCast(root->getChild(0));
    outer->getTransformBuilder()->addKeyFrame(0.f, translation(1, 0, 0));
    // The second key makes this transform an animated one, while the inner group below has a
    // single key and stays static.
    outer->getTransformBuilder()->addKeyFrame(2.5f, translation(1, 4, 0));
    auto inner = make<zuImpGroupBuilder>("");
    inner->getTransformBuilder()->addKeyFrame(0.f, translation(0, 0, -3));
    outer->appendChild(inner);

    auto lit = gridBuilder("lit", 2, 1);
    lit->setShaderCount(1);
    lit->setShader(0, layered(root, "two layers", {"a.png", "b.png"}));
    inner->appendChild(lit);

    auto quad = colouredQuad("quad");
    // Slot 0 is left without a shader on purpose: the dump must keep the gap, or shaders 1 and 2
    // would move to other indices.
    quad->setShaderCount(3);
    quad->setShader(1, layered(root, "one layer", {"c.png"}));
    auto cube = make<zuImpCubicEnvironmentMapShaderBuilder>("cube");
    auto reflection = make<zuImpReflectionShaderChannel>("reflection");
    // The six faces get textures of their own, face0.png to face5.png, which come back from the
    // dump as separate layers.
    for (int f = 0; f < zuImpEnvironmentChannel::kFaceCount; ++f) {
        const std::string face = "face" + std::to_string(f) + ".png";
        reflection->setCubeFaceTexture(zuImpEnvironmentChannel::CubeFace(f), zuImpMakeStringId(face.c_str()),
                                       0.f);
    }
    cube->appendChannel(reflection);
    quad->setShader(2, cube);
    quad->getTransformBuilder()->addKeyFrame(1.f, translation(0, 2, 0));
    quad->getTransformBuilder()->addKeyFrame(3.f, translation(0, 2, 5));
    outer->appendChild(quad);

    root->appendChild(gridBuilder("plain", 1, 1));
    // The casts give the list one element type, since the meshes are held by different pointer
    // types. Each mesh needs the root before it is validated.
    for (zuImpTreeBuilder* mesh : {static_cast<zuImpTreeBuilder*>(lit.get()), root->getChild(1),
                                   static_cast<zuImpTreeBuilder*>(quad.get())}) {
        mesh->setRoot(root);
        mesh->validate();
    }
    // Transforms are validated in a step of their own, so that the scene's transform nodes and
    // interval exist before its graph is compared with the one read back.
    for (zuImpTreeBuilder* tree : {root->getChild(0), static_cast<zuImpTreeBuilder*>(inner.get()),
                                   static_cast<zuImpTreeBuilder*>(quad.get())})
        tree->validateTransform();
    return root;
}

TEST(XMLDump, SceneReadsBackToTheSameGraphAndASecondDumpIsTheSame)
{
    ReportRecorder reports;
    TempFolder folder;
    auto scene = richScene();
    const std::string first = dumpOf(scene, folder.file("first.xml"));
    ASSERT_FALSE(first.empty());

    bool ok = false;
    auto read = readBack(folder.file("first.xml"), ok);
    ASSERT_TRUE(ok) << read->getXMLReadError() << first;
    // This is checked before either root is validated, so it compares the plain builders: what was
    // read must be written again byte for byte.
    EXPECT_EQ(dumpOf(read, folder.file("second.xml")), first);

    // The builders: names, nesting, tables and shaders.
    ASSERT_EQ(read->getChildCount(), 2);
    auto* outer = zuImpGroupBuilder::dynamicCast(read->getChild(0));
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->getChildCount(), 2);
    auto* quad = zuImpGeometryBuilder::dynamicCast(outer->getChild(1));
    ASSERT_NE(quad, nullptr);
    EXPECT_STREQ(quad->getName(), "quad");
    EXPECT_EQ(quad->getUVSetCount(), 2);
    EXPECT_EQ(quad->getTextureCoordCount(1), 4);
    EXPECT_TRUE(quad->hasVertexColor());
    // The empty slot 0 comes back as a null shader, and the cube shader is still found at index 2.
    EXPECT_EQ(quad->getShader(0), nullptr);
    auto* cube = zuImpMultiTextureShaderBuilder::dynamicCast(quad->getShader(2));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getDiffuseLayers()->getCount(), 6);
    // Nested builders must point to the new root too, not only the root's direct children.
    EXPECT_EQ(quad->getSceneGraphBuilder(), read.get());
    // The three meshes lit, quad and plain wait in the root's delayed list until validate is
    // called.
    EXPECT_EQ(read->getDelayedTreeList()->getCount(), 3);

    // The graphs: every geometry and transform alike (the cube-map shader
    // reads back as six diffuse layers, which the geometry does not see).
    scene->validate();
    read->validate();
    const std::string expected = describe(scene->getNode());
    // These two searches guard the comparison that follows: two empty descriptions would also be
    // equal.
    EXPECT_NE(expected.find("geometry lit"), std::string::npos);
    EXPECT_NE(expected.find("animated"), std::string::npos);
    EXPECT_EQ(describe(read->getNode()), expected);
    EXPECT_DOUBLE_EQ(read->getAnimationBegin(), scene->getAnimationBegin());
    EXPECT_DOUBLE_EQ(read->getAnimationEnd(), scene->getAnimationEnd());
}

// A dump whose writes fail is said, and leaves no file of its name.
TEST(XMLDump, ADumpThatCannotBeWrittenIsSaid)
{
    TempFolder folder;
    auto root = rootWithGroups({"a", "b"});
    ReportRecorder reports;
    // On Linux /dev/full can be opened, but writing to it fails for lack of space. The failure
    // therefore shows only when data is written out, not when the file is opened.
    root->setFileXML("/dev/full");
    root->writeXMLFile();
    EXPECT_TRUE(reports.saw("The XML dump /dev/full cannot be written: No space left on device"))
        << reports.all();
    // Cleared so that the next check cannot be met by the first report.
    reports.clear();
    // The folder "none" is not created, so this is the other way to fail: the report names the
    // missing folder instead of a write error.
    root->setFileXML(folder.file("none/dump.xml").c_str());
    root->writeXMLFile();
    EXPECT_TRUE(reports.saw("The XML dump " + folder.file("none/dump.xml") +
                            " cannot be written: its folder " + folder.file("none") + " does not exist."))
        << reports.all();
}

TEST(XMLDump, WriterTextsAreExact)
{
    TempFolder folder;
    auto root = rootWithGroups({});
    // Even an empty root writes its matrices section, with a count of 0. The reader expects the
    // section to be there.
    EXPECT_EQ(dumpOf(root, folder.file("empty.xml")),
              "<group number=0>\n<matrices number=0>\n</matrices>\n</group>\n");

    auto mesh = make<zuImpGeometryBuilder>("a\"b");
    mesh->setVerticesCount(3);
    // Numbers are written with six decimals, so 0.0000004 becomes 0.000000 and is lost in the
    // dump.
    mesh->setVertex(0, zuVec3f(0.0000004f, -1.5f, 2.f));
    mesh->setVertex(1, zuVec3f(1.f, 0.f, 0.f));
    mesh->setVertex(2, zuVec3f(0.f, 1.f, 0.f));
    mesh->addTriangle(triangle(0, 1, 2));
    // One slot without a shader is written as type 0, which keeps the shader index of the triangle
    // valid.
    mesh->setShaderCount(1);
    // A single key is written with its time and four rows. The translation stands in the last row,
    // as it does in memory.
    mesh->getTransformBuilder()->addKeyFrame(0.5f, translation(1, 2, 3));
    root->appendChild(mesh);
    EXPECT_EQ(dumpOf(root, folder.file("mesh.xml")),
              "<group number=1>\n<mesh name=\"a_b\">\n<vertices number=3>\n"
              "<vtx Id=0 x=0.000000 y=-1.500000 z=2.000000>\n<vtx Id=1 x=1.000000 y=0.000000 z=0.000000>\n"
              "<vtx Id=2 x=0.000000 y=1.000000 z=0.000000>\n</vertices>\n<normals number=0>\n</normals>\n"
              "<colors number=0>\n</colors>\n<uvSets number=0>\n</uvSets>\n<triangles number=1>\n"
              "<tri Id=0 shId=0><pt vtxId=0><pt vtxId=1><pt vtxId=2></tri>\n</triangles>\n"
              "<shaders number=1>\n<shader type=0>\n</shaders>\n<matrices number=1>\n<matrix time=0.500000>\n"
              "1.000000 0.000000 0.000000 0.000000\n0.000000 1.000000 0.000000 0.000000\n"
              "0.000000 0.000000 1.000000 0.000000\n1.000000 2.000000 3.000000 1.000000\n</matrix>\n"
              "</matrices>\n</mesh>\n<matrices number=0>\n</matrices>\n</group>\n");

    // Read back: no normals expected at the corners, a value below the
    // sixth decimal is 0, and the normals section sets the flag.
    bool ok = false;
    auto read = readBack(folder.file("mesh.xml"), ok);
    ASSERT_TRUE(ok) << read->getXMLReadError();
    auto* back = zuImpGeometryBuilder::dynamicCast(read->getChild(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getVertexCache()->get(0).x, 0.f);
    EXPECT_TRUE(back->hasNormal());
    // The flag and the count are separate: hasNormal is true although no normal was stored, so
    // code must not take the flag as proof that there are any.
    EXPECT_EQ(back->getNormalCache()->getCount(), 0);
    EXPECT_EQ(back->getTransformBuilder()->getKeyCount(), 1);
}

TEST(XMLDump, MeshNamesAreWrittenAsTheReaderTakesThem)
{
    TempFolder folder;
    // A quote inside a name would end it early for the reader, so it is written as an underscore.
    // An empty name is written as NoName.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"plain", "plain"}, {"a \"quoted\" name", "a _quoted_ name"}, {"", "NoName"}};
    for (const auto& [name, written] : cases) {
        auto root = rootWithGroups({});
        root->appendChild(gridBuilder(name, 1, 1));
        const std::string text = dumpOf(root, folder.file("d.xml"));
        EXPECT_NE(text.find("<mesh name=\"" + std::string(written) + "\">\n"), std::string::npos) << text;
        bool ok = false;
        auto read = readBack(folder.file("d.xml"), ok);
        ASSERT_TRUE(ok) << name;
        // The comparison is with the written text, not the first name: the replacement is not
        // undone when reading.
        EXPECT_STREQ(read->getChild(0)->getName(), written);
    }
}

TEST(XMLDump, ChildrenThatTheDumpCannotHoldAreLeftOut)
{
    TempFolder folder;
    auto root = rootWithGroups({"g"});
    // A module-based builder and an empty one are neither groups nor meshes of the kind the dump
    // knows, so both are skipped.
    root->appendChild(moduleStrip("modules", 2, 3, 3));
    root->appendChild(make<zuImpEmptyObjectBuilder>("empty"));
    const std::string text = dumpOf(root, folder.file("d.xml"));
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The count says 1 although the root has three children: it counts what is written, or
    // the reader would look for children that are not there.
    EXPECT_EQ(text.rfind("<group number=1>\n<group number=0>\n", 0), 0u) << text;
    bool ok = false;
    auto read = readBack(folder.file("d.xml"), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read->getChildCount(), 1);
}

TEST(XMLDump, TheDumpIsTheNamedFileAndDumpXMLOtherwise)
{
    TempFolder folder;
    const auto here = std::filesystem::current_path();
    // The default name dumpXML is relative, so the test moves into the temporary folder. The
    // working directory belongs to the whole process, which is why it is put back right after the
    // write and before any check.
    std::filesystem::current_path(folder.path());
    auto root = rootWithGroups({});
    root->writeXMLFile();
    std::filesystem::current_path(here);
    EXPECT_TRUE(std::filesystem::exists(folder.file("dumpXML")));

    // An open file object is written where it stands and stays open.
    auto file = make<Qel::Core::zuFile>();
    ASSERT_TRUE(file->open(folder.file("open.xml").c_str(), "wb"));
    // This line shows that the dump starts at the file's current position and does not cut off
    // what is already there.
    file->printf("head\n");
    root->setFileXML(file);
    root->writeXMLFile();
    EXPECT_TRUE(file->isOpen());
    // Closing is left to the caller here. It also brings the buffered text to disk before the file
    // is read again.
    file->close();
    EXPECT_EQ(readAll(folder.file("open.xml")), "head\n" + readAll(folder.file("dumpXML")));
}

TEST(XMLDump, TextureNamesTakeTheFolderAndJoinTheScenePool)
{
    ReportRecorder reports;
    TempFolder folder;
    // The image really exists in the folder, so the reader's texture pool has something to load.
    testImage(4, 4, 7, 1)->saveAsPNG(folder.file("a.png").c_str());
    auto scene = rootWithGroups({});
    auto mesh = gridBuilder("m", 1, 1);
    mesh->setShaderCount(1);
    mesh->setShader(0, layered(scene, "s", {"a.png"}));
    scene->appendChild(mesh);
    dumpOf(scene, folder.file("d.xml"));

    bool ok = false;
    // The folder is put in front of the texture name as plain text, so it needs its slash at the
    // end.
    const std::string prefix = folder.path().string() + "/";
    auto read = readBack(folder.file("d.xml"), ok, prefix.c_str());
    ASSERT_TRUE(ok) << read->getXMLReadError();
    auto* back = zuImpGeometryBuilder::dynamicCast(read->getChild(0));
    auto* shader = zuImpMultiTextureShaderBuilder::dynamicCast(back->getShader(0));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(std::string(shader->getChannel(0)->getTextureIdentifierText()), prefix + "a.png");
    // The lookup uses the full identifier including the folder, because that is the name under
    // which the reading root's pool holds the texture.
    EXPECT_TRUE(read->getTextureMapPool()->getTextureMap(shader->getChannel(0)->getTextureIdentifier()));
    EXPECT_EQ(shader->getRoot(), read.get());
}

// ---- damaged and hostile dumps ----------------------------------------------------------------

// A valid one-mesh dump whose parts the cases below replace.
const std::string kMesh =
    "<mesh name=\"m\">\n<vertices number=3>\n<vtx Id=0 x=0 y=0 z=0>\n"
    "<vtx Id=1 x=1 y=0 z=0>\n<vtx Id=2 x=0 y=1 z=0>\n</vertices>\n"
    "<normals number=0>\n</normals>\n<colors number=0>\n</colors>\n"
    "<uvSets number=1>\n<textureUVW number=1>\n<uvw Id=0 u=0 v=0 w=1>\n</texturesUVW>\n"
    "</uvSets>\n<triangles number=1>\n"
    "<tri Id=0 shId=0><pt vtxId=0 uvwId=0><pt vtxId=1 uvwId=0><pt vtxId=2 uvwId=0></tri>\n"
    "</triangles>\n<shaders number=1>\n<shader type=1>\n<textures number=1>\n"
    "<texture Id=0 filename=\"t.png\">\n</textures>\n</shaders>\n"
    "<matrices number=0>\n</matrices>\n</mesh>\n";
const std::string kTail = "<matrices number=0>\n</matrices>\n</group>\n";

// Replaces the first match only. A text that is not found is reported, because the case would
// otherwise carry the undamaged dump.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The reason is a part of the message, not all of it. It ties each case to the check that should
// stop it, so a dump that fails for some other cause does not pass.
struct BadDump {
    const char* name;
    std::string text;
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const BadDump& d) { return out << d.name; }

class HostileDump : public ::testing::TestWithParam<BadDump> {};

TEST_P(HostileDump, FailsWithItsReasonAndChangesNothing)
{
    ReportRecorder reports;
    TempFolder folder;
    writeAll(folder.file("d.xml"), GetParam().text);
    // The root already has a child, so the checks below can tell "unchanged" from "emptied".
    auto root = rootWithGroups({"kept"});
    root->setFileXML(folder.file("d.xml").c_str());
    EXPECT_FALSE(root->readXMLFile(""));
    EXPECT_NE(std::string(root->getXMLReadError()).find(GetParam().reason), std::string::npos)
        << root->getXMLReadError();
    // The reason must reach both the root's own error text and the report sent out.
    EXPECT_TRUE(reports.saw(GetParam().reason));
    ASSERT_EQ(root->getChildCount(), 1);
    EXPECT_STREQ(root->getChild(0)->getName(), "kept");
    // Textures and delayed builders are checked as well as children: a read that fails halfway
    // must not leave any of them in the root.
    EXPECT_EQ(root->getTextureMapPool()->getTextureCount(), 0);
    EXPECT_EQ(root->getDelayedTreeList()->getCount(), 0);
}

// The groups are opened but not closed. With 300 of them the depth limit has to stop the reader
// before it reaches the missing ends.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<group number=1>\n";
    return text;
}

// Each case damages one thing. The counts of 2000000000 still fit a signed 32-bit integer, so they
// have to be refused by comparing them with the file size, before memory is taken for them. In
// "Truncated", 17 is the length of the opening group line and 26 covers the 20 characters of the
// matrices line plus 6 more, so the text stops after "</matr". "NoGroup" is a good mesh without
// the group around it.
INSTANTIATE_TEST_SUITE_P(
    XMLDump, HostileDump,
    ::testing::Values(
        BadDump{"HugeVertexCount",
                replaced("<group number=1>\n" + kMesh + kTail, "<vertices number=3>",
                         "<vertices number=2000000000>"),
                "larger than the file can hold"},
        BadDump{"HugeChildCount", "<group number=2000000000>\n" + kMesh + kTail,
                "larger than the file can hold"},
        BadDump{
            "NegativeCount",
            replaced("<group number=1>\n" + kMesh + kTail, "<triangles number=1>", "<triangles number=-1>"),
            "negative"},
        BadDump{"UnterminatedName", "<group number=1>\n<mesh name=\"m>\n<vertices number=0>\n",
                "name is not terminated"},
        BadDump{"OverlongName", "<group number=1>\n<mesh name=\"" + std::string(5000, 'x') + "\">\n",
                "longer than 4096"},
        BadDump{"TextureLeavingTheFolder",
                replaced("<group number=1>\n" + kMesh + kTail, "\"t.png\"", "\"../t.png\""),
                "leaves its folder"},
        BadDump{"AbsoluteTexture",
                replaced("<group number=1>\n" + kMesh + kTail, "\"t.png\"", "\"/etc/t.png\""),
                "leaves its folder"},
        BadDump{"Truncated", ("<group number=1>\n" + kMesh + kTail).substr(0, kMesh.size() + 17 + 26),
                "expected \"</matrices>\""},
        BadDump{"IdOutOfPlace",
                replaced("<group number=1>\n" + kMesh + kTail, "<vtx Id=1 x=1", "<vtx Id=2 x=1"),
                "Id is not its position"},
        BadDump{"UVSetClosedWithItsOpeningName",
                replaced("<group number=1>\n" + kMesh + kTail, "</texturesUVW>", "</textureUVW>"),
                "expected \"</texturesUVW>\""},
        BadDump{"ChildNeitherGroupNorMesh", "<group number=1>\n<group number=1>\n<light>\n" + kTail + kTail,
                "neither a group nor a mesh"},
        BadDump{"NestedTooDeep", nested(300), "nested too deep"},
        BadDump{"NoGroup", kMesh, "no group element"}),
    [](const ::testing::TestParamInfo<BadDump>& info) { return std::string(info.param.name); });

TEST(XMLDump, AFailedChildReadLeavesTheDumpAtTheOutermostGroup)
{
    ReportRecorder reports;
    TempFolder folder;
    // The outer and the inner group open correctly and the fault is the inner group's child, so
    // the reader fails two levels down.
    const std::string text = "<group number=1>\n<group number=1>\n<light>\n" + kTail + kTail;
    writeAll(folder.file("d.xml"), text);
    auto root = rootWithGroups({});
    auto file = make<Qel::Core::zuFile>();
    ASSERT_TRUE(file->open(folder.file("d.xml").c_str(), "rb"));
    root->setFileXML(file);
    EXPECT_FALSE(root->readXMLFile(""));
    // The file stood at 0 before the read and must stand there again, not at the inner group, so
    // that the caller can go on with it.
    EXPECT_EQ(file->tell(), 0);
    // The whole valid dump then reads from the same open file.
    writeAll(folder.file("d.xml"), "<group number=1>\n" + kMesh + kTail);
    ASSERT_TRUE(file->open(folder.file("d.xml").c_str(), "rb"));
    // The root still holds the same file object, so opening that object again is enough and
    // setFileXML need not be repeated.
    EXPECT_TRUE(root->readXMLFile(""));
    // One child, not more: the failed read before left nothing behind in the root.
    EXPECT_EQ(root->getChildCount(), 1);
}

} // namespace
} // namespace exptest
