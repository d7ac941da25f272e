// Hostile documents: each gives its notices and no graph (or, for a bad
// reference, the rest of the model), and nothing reads or allocates
// beyond what the document holds. Run under AddressSanitizer too.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "import_fixture.h"

using namespace importtest;

namespace {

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

struct HostileCase {
    const char* name;
    std::string text;
    const char* notice; // a notice that must be given
    int triangles;      // triangles of the graph (-1: no graph)
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileDocument : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileDocument, GivesItsNoticeAndNoMoreThanTheDocumentHolds)
{
    DefaultSettings defaults;
    const HostileCase& c = GetParam();
    auto imported = importText(c.text);
    const RecordedNotices& notices = imported->document.notices;
    if (*c.notice) {
        EXPECT_GE(notices.count(c.notice), 1) << c.notice;
    }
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
    std::string open, close;
    for (int i = 0; i < 2000; ++i) {
        open += "<node>";
        close += "</node>";
    }
    return colladaText("<library_nodes>" + open + close + "</library_nodes>");
}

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
        HostileCase{"MissingReferences",
                    colladaText("<library_geometries>" + cubeGeometry() + "</library_geometries>" +
                                sceneWith("<node id=\"a\"><instance_geometry url=\"#cube\"/></node>"
                                          "<node id=\"b\"><instance_geometry url=\"#nothing\"/>"
                                          "<instance_node url=\"#nowhere\"/></node>"
                                          "<node id=\"c\"><instance_geometry url=\"#nothing\"/></node>")),
                    "The reference #nothing names no element", 12}),
    [](const testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

TEST(HostileReferences, MissingReferenceIsWarnedOncePerRun)
{
    DefaultSettings defaults;
    auto imported =
        importText(colladaText(sceneWith("<node id=\"b\"><instance_geometry url=\"#nothing\"/></node>"
                                         "<node id=\"c\"><instance_geometry url=\"#nothing\"/></node>")));
    EXPECT_EQ(imported->document.notices.count("The reference #nothing names no element"), 1);
}

class ExternalDocuments : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("model"));
        const std::string other =
            colladaText("<library_geometries>" + cubeGeometry("g") + "</library_geometries>");
        for (const char* path : {"outside.dae", "model/beside.dae"}) {
            QFile f(dir.filePath(path));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(other.c_str());
        }
    }
    std::unique_ptr<Imported> importReferring(const std::string& url)
    {
        auto out = std::make_unique<Imported>();
        out->document.parse(
            colladaText(sceneWith("<node id=\"n\"><instance_geometry url=\"" + url + "\"/></node>")),
            dir.filePath("model/main.dae").toStdString());
        out->importer = std::make_unique<collada::ColladaImporter>(&out->document.notices);
        out->ran = out->importer->run(QString(), out->document.root, out->document.database(), true, 0);
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(ExternalDocuments, DocumentBesideTheModelIsRead)
{
    DefaultSettings defaults;
    auto imported = importReferring("beside.dae#g");
    ASSERT_NE(imported->graph(), nullptr);
    EXPECT_TRUE(imported->document.notices.failures.empty());
    EXPECT_EQ(trianglesBelow(imported->graph()), 12);
}

TEST_F(ExternalDocuments, DocumentOutsideTheModelsFolderIsRefused)
{
    DefaultSettings defaults;
    auto imported = importReferring("../outside.dae#g");
    ASSERT_NE(imported->graph(), nullptr);
    EXPECT_EQ(trianglesBelow(imported->graph()), 0);
    EXPECT_EQ(imported->document.notices.count("daeLIBXMLResolver::resolveElement() - failed to resolve"), 1);
    EXPECT_EQ(imported->document.database()->getDocumentCount(), 1u);
}

TEST_F(ExternalDocuments, AbsolutePathsAndOtherProtocolsAreRefused)
{
    DefaultSettings defaults;
    for (const std::string& url : {dir.filePath("outside.dae").toStdString() + "#g",
                                   std::string("ftp://host/a.dae#g"), std::string("beside.txt#g")}) {
        auto imported = importReferring(url);
        ASSERT_NE(imported->graph(), nullptr) << url;
        EXPECT_EQ(trianglesBelow(imported->graph()), 0) << url;
        EXPECT_EQ(imported->document.database()->getDocumentCount(), 1u) << url;
    }
}

} // namespace
