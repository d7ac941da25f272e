#include "nuvra/xml.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuvra;

namespace {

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
    for (const auto& child : objects->getChildren())
        if (child->getName() == "window") windows << XmlTree(child.get()).getValue("/window/id");
    EXPECT_EQ(windows, (QStringList{"first", "second"}));
}

TEST(XmlTest, BrokenOrMissingFilesHaveNoRoot)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("broken.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<manifest><name>x</manifest>");
    f.close();
    XmlReader broken(f.fileName());
    EXPECT_EQ(broken.getRoot(), nullptr);
    EXPECT_FALSE(broken.getError().isEmpty());
    XmlReader missing(dir.filePath("missing.xml"));
    EXPECT_EQ(missing.getRoot(), nullptr);
}
