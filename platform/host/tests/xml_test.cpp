/*
 * Tests reading XML and looking up values by path, the result of broken or missing files, and the
 * limit on nesting. Documents come from memory through fromText or from temporary files through
 * the path constructor.
 */
#include "nuvra/xml.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuvra;

namespace {

// One window carries its id as an attribute and the other as a child element, so a single path has
// to serve both. The spaces around Sample show that text is trimmed.
const char* kDocument = R"(<?xml version="1.0"?>
<manifest>
  <name> Sample </name>
  <objects>
    <module><id>SampleModule</id></module>
    <window id="first"/>
    <status><id>S</id></status>
    <window><id>second</id></window>
  </objects>
</manifest>)";

} // namespace

TEST(XmlTest, ValuesByPathFromElementsOrAttributes)
{
    auto reader = XmlReader::fromText(kDocument);
    XmlNode* root = reader->getRoot();
    ASSERT_NE(root, nullptr);
    XmlTree tree(root);
    EXPECT_EQ(tree.getValue("/manifest/name"), "Sample");
    EXPECT_EQ(tree.getValue("/manifest/objects/module/id"), "SampleModule");
    EXPECT_EQ(tree.getValue("/manifest/objects/status/id"), "S");
    EXPECT_EQ(tree.getValue("/manifest/fileName"), "");
    EXPECT_EQ(tree.getValue("/other/name"), "");

    XmlNode* objects = XmlPathFinder::find(root, "/manifest/objects");
    ASSERT_NE(objects, nullptr);
    QStringList windows;
    // Each lookup starts at the window node, so the path begins with that node's name and not with
    // the document's root.
    for (const auto& child : objects->getChildren())
        if (child->getName() == "window") windows << XmlTree(child.get()).getValue("/window/id");
    EXPECT_EQ(windows, (QStringList{"first", "second"}));
}

TEST(XmlTest, BrokenOrMissingFilesHaveNoRoot)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("broken.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The closing manifest tag meets a name element that is still open; the error discards the
    // part already built.
    f.write("<manifest><name>x</manifest>");
    // Closing flushes the bytes before the reader opens the file by name.
    f.close();
    XmlReader broken(f.fileName());
    EXPECT_EQ(broken.getRoot(), nullptr);
    EXPECT_FALSE(broken.getError().isEmpty());
    XmlReader missing(dir.filePath("missing.xml"));
    EXPECT_EQ(missing.getRoot(), nullptr);
}

namespace {

// nested(2, true) gives "<a><a></a></a>"; with closed false, the end tags are left out.
QByteArray nested(int depth, bool closed)
{
    QByteArray text = QByteArray("<a>").repeated(depth);
    if (closed) text += QByteArray("</a>").repeated(depth);
    return text;
}

} // namespace

TEST(XmlTest, NestingIsBoundedAtTheMaximumDepth)
{
    auto deepest = XmlReader::fromText(nested(XmlReader::kMaxDepth, true));
    ASSERT_NE(deepest->getRoot(), nullptr) << deepest->getError().toStdString();
    const XmlNode* node = deepest->getRoot();
    // The root counts as level one. Following the first child is enough, as each element here has
    // at most one.
    int depth = 1;
    while (!node->getChildren().empty()) {
        node = node->getChildren().front().get();
        ++depth;
    }
    EXPECT_EQ(depth, XmlReader::kMaxDepth);

    // One level more than the limit: the last start tag arrives with 256 elements open.
    auto tooDeep = XmlReader::fromText(nested(XmlReader::kMaxDepth + 1, true));
    EXPECT_EQ(tooDeep->getRoot(), nullptr);
    EXPECT_TRUE(tooDeep->getError().contains("nested deeper than 256")) << tooDeep->getError().toStdString();
}

// The hostile manifest of 300,000 unclosed <a> elements (900 KB, made here byte for byte):
// it is refused with the depth error instead of overflowing the stack.
TEST(XmlTest, HostileDeepDocumentIsRefused)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("xml_deep_open.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The depth check must fire at the 257th start tag, long before the end of input could reveal
    // the missing end tags.
    f.write(nested(300000, false));
    f.close();
    XmlReader reader(f.fileName());
    EXPECT_EQ(reader.getRoot(), nullptr);
    EXPECT_TRUE(reader.getError().contains("nested deeper than")) << reader.getError().toStdString();
}
