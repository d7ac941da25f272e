// The file structure: sub-file names, the master file and its sub-files
// read back by the engine core's reader, external image entries, full ZUB
// files, and names that must not become paths.
#include "exp_fixture.h"

#include <zucore/zuImage.h>
#include <zucore/zuTextureAttrs.h>

#include <cstring>
#include <map>

namespace exptest {
namespace {

namespace fs = std::filesystem;
using Qel::Core::zuZUBFile;
using Qel::Core::zuZUBResource;
using Qel::Gfx::zuImage;
using Qel::Sg::zuSceneInfo;

TEST(SubfileNames, FromAFolderAndAName)
{
    auto entry = make<zuImpSubfileStructure>();
    // With two arguments the folder is taken as given, while the name loses its own directories
    // and its extension: "some/where/walk.dat" becomes "walk.zub" in "out".
    entry->setFileName("out", "some/where/walk.dat");
    EXPECT_STREQ(entry->getFileName(), "walk.zub");
    EXPECT_STREQ(entry->getFilePath(), "out");
    // With one argument the folder is cut from the name itself and keeps its trailing slash, so it
    // reads "out/sub/" where the two-argument form above gave "out".
    entry->setFileName("out/sub/file");
    EXPECT_STREQ(entry->getFileName(), "file.zub");
    EXPECT_STREQ(entry->getFilePath(), "out/sub/");
    EXPECT_TRUE(entry->getWriteFile()); // default
    EXPECT_FALSE(entry->getExternalFile());
}

TEST(SubfileNames, FullFileNames)
{
    EXPECT_STREQ(zuImpSubfileStructure::createFullFileName("", "n.zub").c_str(), "n.zub");
    EXPECT_STREQ(zuImpSubfileStructure::createFullFileName(nullptr, "n.zub").c_str(), "n.zub");
    EXPECT_STREQ(zuImpSubfileStructure::createFullFileName("dir", "n.zub").c_str(), "dir/n.zub");
    // The join puts in a slash without looking at the end of the folder, so "dir/" gives
    // "dir//n.zub". An empty or null folder adds no slash at all.
    EXPECT_STREQ(zuImpSubfileStructure::createFullFileName("dir/", "n.zub").c_str(), "dir//n.zub");
}

TEST(SubfileNames, PlainFileNames)
{
    // Dots are refused only when they are the whole name, so "..x" passes while "." and ".." fail.
    // Both kinds of slash are refused wherever they stand, and so are empty and null names.
    for (const char* ok : {"obj", "a.b", "..x"}) EXPECT_TRUE(zuImpFileStructure::isPlainFileName(ok)) << ok;
    for (const char* bad : {"", ".", "..", "../evil", "a/b", "a\\b", "/abs"})
        EXPECT_FALSE(zuImpFileStructure::isPlainFileName(bad)) << bad;
    EXPECT_FALSE(zuImpFileStructure::isPlainFileName(nullptr));
}

TEST(SceneInfos, AppendInfoAndExternalEntries)
{
    auto root = make<zuImpSceneGraphBuilder>("scene");
    auto info = make<zuSceneInfo>("walk.dat");
    // The first flag marks the entry as external and the second says whether its file is to be
    // written, as the two checks on them below show.
    zuImpSubfileStructure* entry = root->appendInfo(info, true, false, "out");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->getFileName(), "walk.zub");
    EXPECT_STREQ(entry->getFilePath(), "out");
    EXPECT_TRUE(entry->getExternalFile());
    EXPECT_FALSE(entry->getWriteFile());
    EXPECT_EQ(root->getInfoList()->getCount(), 1);
    // Pointer equality: appendInfo returns the very entry that the file structure lists, so
    // settings made through the returned pointer reach the file structure.
    EXPECT_EQ(root->getFileStructure()->getModules()->get(0), entry);

    auto first = make<zuImpGroupBuilder>("first");
    root->addExternalEntry(first, "obj");
    // "obj" is already taken, so this call leaves the pool as it was: one entry, still pointing to
    // the first builder.
    root->addExternalEntry(make<zuImpGroupBuilder>("second"), "obj");
    impTreePool* pool = root->getFileStructure()->getExternalSubtrees();
    ASSERT_EQ(pool->getCount(), 1);
    EXPECT_EQ(pool->get(0), first.get());
}

TEST(FileStructure, MasterNameAndObjectPath)
{
    auto fsx = make<zuImpFileStructure>();
    // No master file name is set yet, and that alone makes the information incoherent. The refused
    // write at the end of this file fails for the same reason.
    EXPECT_EQ(fsx->checkInformation(), Qel::Core::kFailure);
    fsx->setMasterFileName("scene");
    EXPECT_STREQ(fsx->getMasterFileName(), "scene.zub");
    EXPECT_EQ(fsx->checkInformation(), Qel::Core::kSuccess);
    EXPECT_STREQ(fsx->getObjectPath(), "");
    auto other = make<zuImpFileStructure>();
    other->setMasterFileName("out/dir/scene");
    // The object path is read after this call, as for the first structure. It is the folder part
    // of the master name with its slash: "out/dir/scene" gives "out/dir/", and plain "scene" gives
    // an empty path.
    other->checkInformation();
    EXPECT_STREQ(other->getObjectPath(), "out/dir/");
    // Optimization is on by default and goes off once objects are extracted into files of their
    // own.
    EXPECT_TRUE(other->enableOptimization());
    other->setExtractObject(true);
    EXPECT_FALSE(other->enableOptimization());
}

// A 2 x 2 RGBA image named `fileName`, with the pixels given.
zuSmartPointer<zuImage> smallImage(const char* fileName, uint8_t seed)
{
    auto image = make<zuImage>();
    uint8_t pixels[16];
    // Steps of 7 from the seed give each image its own bytes, so a mix-up between images shows in
    // samePixels. The cast wraps large sums: seed 170 at byte 13 is 261, stored as 5.
    for (int i = 0; i < 16; ++i) pixels[i] = uint8_t(seed + i * 7);
    for (int i = 3; i < 16; i += 4) pixels[i] = 255;
    image->loadBuffer(7, 2, 2, pixels);
    image->setFileName(fileName);
    return image;
}

bool samePixels(const zuImage* a, const zuImage* b)
{
    // The order matters: null pointers, sizes and formats are settled before memcmp runs, so the
    // byte count taken from a also fits b. The count assumes four bytes per pixel, as smallImage
    // supplies them.
    return a && b && a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight() &&
           a->getFormat() == b->getFormat() &&
           std::memcmp(a->getPixels(), b->getPixels(), size_t(a->getWidth() * a->getHeight() * 4)) == 0;
}

// A described scene: children "a" and "obj" (extracted as an object), an
// inline info and an external info sub-file, and three textures on the
// root node (png, tga, jpg).
class WriteScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = rootWithGroups({"a"});
        // "obj" is both a child of the root and an external entry, so the master can refer to a
        // node that is stored in obj.zub. "a" gets no entry and stays in the master.
        auto obj = make<zuImpGroupBuilder>("obj");
        obj->appendChild(make<zuImpGroupBuilder>("inner"));
        root->appendChild(obj);
        root->addExternalEntry(obj, "obj");
        auto extra = make<zuSceneInfo>("extra");
        extra->setSceneGraph(make<zuGroup>("extraRoot"));
        // External and to be written, so this info goes to extra.zub in the temporary folder. The
        // next info is appended without flags and ends up inside the master.
        root->appendInfo(extra, true, true, folder.path().c_str());
        root->appendInfo(make<zuSceneInfo>("inline"));
        // Validation comes before the textures because they are appended directly to the root's
        // node, which has to be in place by then.
        root->validate();
        for (auto& image : images) {
            auto texture = make<Qel::Attrs::zuTextureAttr>();
            texture->setImage(image);
            static_cast<Qel::Sg::zuAttrSet*>(root->getNode())->appendAttr(texture);
        }
        fs::create_directories(folder.path() / "images");
        // The test saves these two files itself, under the base names of the images. The entries
        // in the master are expected to name this "images" folder, not the folders in the images'
        // own file names.
        ASSERT_TRUE(images[0]->saveAsPNG(folder.file("images/wood.png").c_str()));
        ASSERT_TRUE(images[1]->saveAsTGA(folder.file("images/bark.tga").c_str()));
        files = root->getFileStructure();
        // Png and tga have their extract flags set below, jpg has none. That is why the third
        // texture must stay inside the master.
        files->setWriteMaster(true);
        files->setWriteObject(true);
        files->setExtractObject(true);
        files->setExtractPng(true);
        files->setExtractTga(true);
    }
    // Files loaded into the global resource outlive the fixture's members, so they are unloaded
    // here; otherwise "obj" and "extra" of one test could still be found by the next.
    void TearDown() override { zuZUBResource::getGlobal()->unloadAll(); }

    TempFolder folder;
    zuSmartPointer<zuImpSceneGraphBuilder> root;
    // Points into the structure that root hands out, so it is good only while root lives.
    zuImpFileStructure* files = nullptr;
    // One name uses backslashes on purpose: its entry must still come out as "bark.tga", without
    // the drive and folder.
    zuSmartPointer<zuImage> images[3] = {smallImage("textures/wood.png", 10),
                                         smallImage("c:\\maps\\bark.tga", 90),
                                         smallImage("textures/leaf.jpg", 170)};
};

TEST_F(WriteScene, MasterSubFilesAndImagesReadBackByTheCore)
{
    ASSERT_TRUE(root->writeToDisk(folder.file("scene").c_str()));
    ASSERT_TRUE(fs::exists(folder.file("scene.zub")));
    ASSERT_TRUE(fs::exists(folder.file("obj.zub")));
    ASSERT_TRUE(fs::exists(folder.file("extra.zub")));

    // The sub-files first, so that the master's references into them resolve.
    ASSERT_NE(zuZUBResource::getGlobal()->load(folder.file("obj.zub").c_str()), nullptr);
    ASSERT_NE(zuZUBResource::getGlobal()->load(folder.file("extra.zub").c_str()), nullptr);
    auto master = make<zuZUBFile>();
    ASSERT_EQ(master->read(folder.file("scene.zub").c_str()), 1) << master->getLastError();

    // Infos: the inline sub-file's info, then the scene info last.
    Qel::Core::zuInfoList* infos = master->getInfoList();
    ASSERT_EQ(infos->getCount(), 2);
    EXPECT_STREQ(infos->get(0)->getName(), "inline");
    EXPECT_STREQ(infos->get(1)->getName(), "Scene Graph");
    auto* scene = zuSceneInfo::dynamicCast(infos->get(1));
    ASSERT_NE(scene, nullptr);
    zuNode* top = scene->getSceneGraph();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(childNames(top), "a obj");
    // The object's node is the one of the object file.
    auto* objectInfo = zuSceneInfo::dynamicCast(zuZUBResource::getGlobal()->findInfo("obj"));
    ASSERT_NE(objectInfo, nullptr);
    EXPECT_EQ(zuGroup::dynamicCast(top)->getChild(1), objectInfo->getSceneGraph());
    EXPECT_EQ(childNames(objectInfo->getSceneGraph()), "inner");

    // Two images outside the file, equal pixels; the jpg stays inside.
    ASSERT_EQ(master->getImageEntryCount(), 2);
    std::map<std::string, Qel::Gfx::zuExternalImageEntry*> entries;
    // Keyed by name because the order of the image entries is not part of what is checked.
    for (int i = 0; i < 2; ++i) entries[master->getImageEntry(i)->getEntryName()] = master->getImageEntry(i);
    ASSERT_EQ(entries.count("wood.png"), 1u);
    ASSERT_EQ(entries.count("bark.tga"), 1u);
    EXPECT_STREQ(entries["wood.png"]->getDirectoryName(), "images");
    auto* attrs = static_cast<Qel::Sg::zuAttrSet*>(top);
    ASSERT_EQ(attrs->getAttrCount(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* texture = static_cast<Qel::Attrs::zuTextureAttr*>(attrs->getAttr(i));
        // Attributes keep the order in which SetUp appended the textures, so attribute i must
        // carry the pixels of images[i].
        EXPECT_TRUE(samePixels(texture->getImage(), images[i])) << i;
    }
    // Pointer equality again: the entry and the texture must share one image, not hold two equal
    // ones.
    EXPECT_EQ(entries["wood.png"]->getObject(),
              static_cast<Qel::Attrs::zuTextureAttr*>(attrs->getAttr(0))->getImage());
}

TEST_F(WriteScene, ForceFullZUBPutsEverythingInTheMaster)
{
    // Overrides the extract flags that SetUp turned on, so the external info, the object and the
    // images all have to land in full.zub.
    files->setForceFullZUB(true);
    ASSERT_TRUE(root->writeToDisk(folder.file("full").c_str()));
    EXPECT_FALSE(fs::exists(folder.file("obj.zub")));
    EXPECT_FALSE(fs::exists(folder.file("extra.zub")));
    auto master = make<zuZUBFile>();
    ASSERT_EQ(master->read(folder.file("full.zub").c_str()), 1) << master->getLastError();
    EXPECT_EQ(master->getImageEntryCount(), 0);
    Qel::Core::zuInfoList* infos = master->getInfoList();
    ASSERT_EQ(infos->getCount(), 3);
    EXPECT_STREQ(infos->get(0)->getName(), "extra");
    EXPECT_STREQ(infos->get(1)->getName(), "inline");
    EXPECT_STREQ(infos->get(2)->getName(), "Scene Graph");
    auto* attrs = static_cast<Qel::Sg::zuAttrSet*>(zuSceneInfo::dynamicCast(infos->get(2))->getSceneGraph());
    EXPECT_TRUE(
        samePixels(static_cast<Qel::Attrs::zuTextureAttr*>(attrs->getAttr(0))->getImage(), images[0]));
}

TEST_F(WriteScene, NoMasterWrittenButObjectFilesAre)
{
    files->setWriteMaster(false);
    EXPECT_TRUE(root->writeToDisk(folder.file("scene").c_str()));
    EXPECT_FALSE(fs::exists(folder.file("scene.zub")));
    EXPECT_TRUE(fs::exists(folder.file("obj.zub")));
}

TEST_F(WriteScene, UnsafeObjectNamesAreRefused)
{
    // The entries are accepted here and judged at writing. They come on top of the good "obj"
    // entry from SetUp, which shows that a refused name makes the result false without stopping
    // the other files.
    for (const char* name : {"../evil", "sub/evil", ".."}) root->addExternalEntry(root->getChild(0), name);
    ReportRecorder reports;
    EXPECT_FALSE(root->writeToDisk(folder.file("scene").c_str()));
    EXPECT_TRUE(reports.saw("is not a plain file name"));
    EXPECT_TRUE(fs::exists(folder.file("scene.zub"))); // the master is still written
    EXPECT_TRUE(fs::exists(folder.file("obj.zub")));
    // This is where "../evil" would land if it were joined to the object folder: one level above
    // the temporary folder.
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "evil.zub"));
    EXPECT_FALSE(fs::exists(folder.path() / "sub"));
}

TEST_F(WriteScene, FailedSubFileWriteIsReported)
{
    // This folder is never created, so the object file cannot be opened there. The master goes to
    // the temporary folder itself and must still be written.
    files->setObjectPath(folder.file("missing/folder").c_str());
    ReportRecorder reports;
    EXPECT_FALSE(root->writeToDisk(folder.file("scene").c_str()));
    EXPECT_TRUE(reports.saw("could not be written"));
    EXPECT_TRUE(fs::exists(folder.file("scene.zub")));
}

TEST_F(WriteScene, RefusedWithoutNameOrWhenTheRootWasReplaced)
{
    ReportRecorder reports;
    EXPECT_FALSE(root->writeToDisk());
    EXPECT_TRUE(reports.saw("The file won't be saved: the file information is not coherent."));
    // The scene info now holds a group that is not the root builder's node. Even with a proper
    // file name the write is refused, and no master appears.
    root->getSceneInfo()->setSceneGraph(make<zuGroup>("elsewhere"));
    EXPECT_FALSE(root->writeToDisk(folder.file("scene").c_str()));
    EXPECT_FALSE(fs::exists(folder.file("scene.zub")));
}

} // namespace
} // namespace exptest
