// Files, memory files, folders and plug-in repositories.
#include "temp_dir.h"
#include "test_classes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Qel::Core;
namespace fs = std::filesystem;

using zucore_test::TempDir;

// Runs one format over several texts, checking both the number of fields filled and the values
// left in them. The blanks in the format also match no blank at all, so "count=-3" gives -3.
// Reading ends at the first mismatch: "count = 4 size 1" stops at "size" where "scale" is wanted
// and returns 1, while the unclosed quote in the last row spoils only the third field and returns
// 2.
TEST(Files, ScanReadsFieldsUntilTheFirstMismatch)
{
    struct Row {
        const char* text;
        int fields;
        int i;
        float f;
        const char* s;
    };
    const Row rows[] = {
        {"count = 12 scale 0.5 name \"Big Tree\"", 3, 12, 0.5f, "Big Tree"},
        {"count=-3   scale\t2 name bare", 3, -3, 2.f, "bare"},
        {"count = x", 0, 0, 0.f, ""},
        {"count = 4 size 1", 1, 4, 0.f, ""},
        {"count = 4 scale 1e2 name \"unclosed", 2, 4, 100.f, ""},
    };
    for (const Row& r : rows) {
        zuMemoryFile::setMemoryFile("scan.txt", std::string(r.text));
        zuSmartPointer<zuMemoryFile> f = zuMemoryFile::_instantiateRef();
        ASSERT_TRUE(f->open("scan.txt", "r"));
        // Fresh zero and empty values for each row, since the table expects the fields after a
        // mismatch to stay untouched.
        int i = 0;
        float x = 0;
        zuStringObj s;
        EXPECT_EQ(f->scanf("count = %d scale %f name %s", &i, &x, &s), r.fields) << r.text;
        EXPECT_EQ(i, r.i) << r.text;
        EXPECT_FLOAT_EQ(x, r.f) << r.text;
        EXPECT_STREQ(s.c_str(), r.s) << r.text;
    }
    zuMemoryFile::removeMemoryFile("scan.txt");
}

TEST(Files, WholeFileReadsLargeFilesAndFilesWithoutALength)
{
    TempDir dir("zucore_whole_file_test");
    const std::string large = (dir.path / "large.bin").string();
    std::string bytes(200003, '\0');
    // The i / 251 term shifts the pattern, which would otherwise repeat after 256 bytes: byte 0 is
    // 0 but byte 256 is 1. A block read twice or put in the wrong place therefore shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 251);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(large, std::ios::binary) << bytes;
    // Text already in the string must be replaced by the read, not added to.
    std::string text = "left over";
    ASSERT_TRUE(zuReadWholeFile(large.c_str(), text));
    // Compared inside EXPECT_TRUE so that a failure prints the size instead of 200003 binary
    // bytes.
    EXPECT_TRUE(text == bytes) << text.size();
    // A kernel file tells a length of 0 but holds text.
    ASSERT_TRUE(zuReadWholeFile("/proc/self/status", text));
    EXPECT_NE(text.find("Name:"), std::string::npos);
}

TEST(Files, FileClassRedirectedToMemoryFiles)
{
    TempDir dir("zucore_files_test");
    std::string onDisk = (dir.path / "a.txt").string();
    std::ofstream(onDisk) << "disk";
    zuMemoryFile::setMemoryFile("mem:a", std::string("memory"));
    std::string text;
    EXPECT_TRUE(zuReadWholeFile(onDisk.c_str(), text));
    EXPECT_EQ(text, "disk");
    EXPECT_FALSE(zuReadWholeFile("mem:a", text));

    // From here zuFile::_instantiateRef creates a zuMemoryFile, so zuReadWholeFile finds "mem:a"
    // and no longer finds the file on disk. The setting belongs to the class, not to one object.
    zuFile::getClassMetaSafe()->setConcreteType(zuMemoryFile::getClassMetaSafe());
    EXPECT_TRUE(zuReadWholeFile("mem:a", text));
    EXPECT_EQ(text, "memory");
    EXPECT_FALSE(zuReadWholeFile(onDisk.c_str(), text));
    zuSmartPointer<zuFile> w = zuFile::_instantiateRef();
    ASSERT_TRUE(w->open("mem:b", "wb"));
    w->printf("%d-%s", 5, "five");
    zuMemoryFile::removeMemoryFile("mem:b"); // open readers and writers keep their bytes
    // "5-five" is 6 characters, still held by the open writer after its name was removed.
    EXPECT_EQ(w->getLength(), 6);
    w->close();
    // Takes back the redirection, which would otherwise reach the later tests of this process.
    zuFile::getClassMeta()->setConcreteType(nullptr);
    zuMemoryFile::removeAllMemoryFiles();
}

TEST(Files, FoldersListAndRefuseClimbingOut)
{
    TempDir dir("zucore_folder_test");
    fs::create_directories(dir.path / "plugins" / "optimizations");
    fs::create_directories(dir.path / "plugins" / "other");
    // Created before a.so and with an upper-case ending, so that the listing below shows both its
    // sorted order and that the ending is matched without regard to case.
    std::ofstream(dir.path / "plugins" / "optimizations" / "b.SO") << "";
    std::ofstream(dir.path / "plugins" / "optimizations" / "a.so") << "";
    std::ofstream(dir.path / "plugins" / "optimizations" / "c.txt") << "";
    zuSmartPointer<zuFolder> folder = zuFolder::_instantiateRef();
    folder->setFolderName("plugins");
    // A refused part leaves the folder name as it was: after two refusals and one success the name
    // is just "plugins/optimizations".
    EXPECT_FALSE(folder->appendRelativePath("../etc"));
    EXPECT_FALSE(folder->appendRelativePath("/etc"));
    EXPECT_TRUE(folder->appendRelativePath("optimizations"));
    EXPECT_STREQ(folder->getFolderName(), "plugins/optimizations");
    EXPECT_TRUE(folder->exists(dir.path.c_str()));
    zuSmartPointer<zuStringRefList> names = zuStringRefList::_instantiateRef();
    EXPECT_EQ(folder->listFiles(names, "so", dir.path.c_str()), 2);
    EXPECT_STREQ(names->get(0).c_str(), "a.so");
    EXPECT_STREQ(names->get(1).c_str(), "b.SO");
    zuSmartPointer<zuFolder> parent = zuFolder::_instantiateRef();
    parent->setFolderName("plugins");
    // The list that held the .so names is used again; its second entry is now "other", so a
    // listing replaces the old entries.
    EXPECT_EQ(parent->listSubFolders(names, dir.path.c_str()), 2);
    EXPECT_STREQ(names->get(1).c_str(), "other");
}

// Puts one good library beside three entries that end in .so but cannot be loaded, and checks that
// the bad ones are reported without stopping the good one.
TEST(Plugins, RepositoryLoadsLibrariesAndRegistersTheirClasses)
{
    TempDir dir("zucore_plugin_test");
    fs::copy_file(fs::path(ZUCORE_TEST_PLUGINS) / "testplugin.so", dir.path / "testplugin.so");
    fs::copy_file(fs::path(ZUCORE_TEST_PLUGINS) / "noentry.so", dir.path / "noentry.so");
    std::ofstream(dir.path / "fake.so") << "not an ELF file";
    fs::create_directories(dir.path / "folder.so");

    tc::ReportCatcher reports;
    zuPluginHelper* helper = ZezCore::getPluginHelper();
    EXPECT_FALSE(helper->loadAllPlugins("NoSuchRepository"));
    EXPECT_EQ(reports.count, 1);
    // The repository is given by its last path part alone, and its location is resolved against
    // this parent folder, which together give dir.path again.
    ZezCore::setMorvanePath(dir.path.parent_path().c_str());
    helper->appendRepository("Tests", dir.path.filename().c_str(), zuPluginHelper::LOCATION_MORVANE);
    EXPECT_EQ(helper->getRepositoryPath("Tests"), dir.path.string());
    // The class must be unknown before the load, or finding it afterwards would prove nothing.
    EXPECT_EQ(zuMetaObject::findType("tpPluginNode"), nullptr);

    testing::internal::CaptureStdout();
    zuSmartPointer<zuLibraryList> libs = helper->loadAllPlugins("Tests");
    std::fflush(stdout);
    // Each library loaded is reported.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loaded plug-in library " + (dir.path / "testplugin.so").string() + "\n");
    ASSERT_TRUE(libs);
    ASSERT_EQ(libs->getCount(), 1);
    EXPECT_STREQ(libs->get(0)->getName(), "testplugin");
    EXPECT_TRUE(libs->get(0)->isRegistered());
    EXPECT_EQ(reports.count, 1 + 3); // no entry point, not an ELF file, a folder

    // The test knows the plug-in's class by name only, so it creates the object and reads its
    // field through the meta object.
    zuMetaObject* m = zuMetaObject::findType("tpPluginNode");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->getParent() == zuNamedObject::getClassMeta());
    zuSmartPointer<zuObject> o = m->createInstanceRef();
    ASSERT_TRUE(o);
    EXPECT_EQ(m->getMetaField("_answer")->getAsText(o), "42");
    EXPECT_TRUE(zuNamedObject::dynamicCast(o.get()));

    // A second load finds nothing new.
    zuSmartPointer<zuLibraryList> again = helper->loadAllPlugins("Tests");
    // With nothing new to load the result is still a list, an empty one, not null.
    EXPECT_EQ(again->getCount(), 0);
    EXPECT_TRUE(helper->removeRepository("Tests"));
    EXPECT_FALSE(helper->removeRepository("Tests"));
}

// A library or repository folder that someone other than the user could
// change is refused with a warning, and nothing of it is loaded.
TEST(Plugins, WritableByOthersIsRefused)
{
    struct Case {
        const char* name;
        fs::perms folderPerms;
        fs::perms filePerms;
        bool throughRepository;
    };
    // Mode 0755. Adding group_write gives 0775 and others_write 0757, so each case differs from
    // the accepted mode by a single bit.
    const fs::perms safeFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;
    const fs::perms safeFile = safeFolder;
    const Case cases[] = {
        {"group-writable repository folder", safeFolder | fs::perms::group_write, safeFile, true},
        {"world-writable repository folder", safeFolder | fs::perms::others_write, safeFile, true},
        {"group-writable library in the repository", safeFolder, safeFile | fs::perms::group_write, true},
        {"world-writable library loaded alone", safeFolder, safeFile | fs::perms::others_write, false},
        {"library alone in a group-writable folder", safeFolder | fs::perms::group_write, safeFile, false},
    };
    zuPluginHelper* helper = ZezCore::getPluginHelper();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("zucore_plugin_refused");
        fs::path library = dir.path / "refused.so";
        // The same library that loads in the test above, so the refusal comes from the permissions
        // and not from the contents.
        fs::copy_file(fs::path(ZUCORE_TEST_PLUGINS) / "testplugin.so", library);
        // Both modes are set explicitly, so they do not depend on the umask of the process.
        fs::permissions(library, c.filePerms);
        fs::permissions(dir.path, c.folderPerms);
        // Compared with the count before, not with zero, because an earlier test may have left a
        // library loaded.
        const int loadedBefore = helper->getLoadedPluginCount();
        // A new catcher for each case, so that exactly one report is expected every time.
        tc::ReportCatcher reports;
        testing::internal::CaptureStdout();
        if (c.throughRepository) {
            helper->appendRepository("Refused", dir.path.c_str(), zuPluginHelper::LOCATION_ABSOLUTE);
            zuSmartPointer<zuLibraryList> libs = helper->loadAllPlugins("Refused");
            ASSERT_TRUE(libs);
            EXPECT_EQ(libs->getCount(), 0);
            helper->removeRepository("Refused");
        } else {
            EXPECT_FALSE(helper->loadPlugin(library.c_str()));
        }
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(reports.count, 1);
        EXPECT_NE(reports.last.find("refused"), std::string::npos) << reports.last;
        EXPECT_EQ(helper->getLoadedPluginCount(), loadedBefore);
        fs::permissions(dir.path, safeFolder);
    }
}
