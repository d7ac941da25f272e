// The one reader of a file a user names and the one writer of a file made
// whole: what stands at a name decides, a bound ends every read, a write
// that fails or is made for a canceled load leaves the file as it was, and
// writes held for some work take their names only when it succeeded.
#include "temp_dir.h"

#include <zucore/zuFiles.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuRegistry.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qel::Core;
namespace fs = std::filesystem;

using zucore_test::TempDir;

namespace {

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small kind, so that a bound is reached by a few bytes.
constexpr zuFileKind kTenBytes{"test file", 10};

} // namespace

struct NamedRead {
    const char* name;
    // Makes what stands at the name in the folder; the name read.
    std::string (*make)(const TempDir&);
    const char* reason; // empty: read
};
// The case's name where a listing or a failure shows the case.
void PrintTo(const NamedRead& c, std::ostream* os) { *os << c.name; }

namespace {

std::string regularFile(const TempDir& f)
{
    std::ofstream(f.at("a.ini"), std::ios::binary) << "[A]\nk = 1\n";
    return f.at("a.ini");
}
std::string folderNamedLikeAFile(const TempDir& f)
{
    fs::create_directory(f.path / "settings.ini");
    return f.at("settings.ini");
}
std::string linkToAFolder(const TempDir& f)
{
    fs::create_directory(f.path / "real");
    fs::create_directory_symlink(f.path / "real", f.path / "link.ini");
    return f.at("link.ini");
}
std::string deviceOfZeros(const TempDir&) { return "/dev/zero"; }
std::string linkToADevice(const TempDir& f)
{
    fs::create_symlink("/dev/zero", f.path / "zero.ini");
    return f.at("zero.ini");
}
std::string namedPipe(const TempDir& f)
{
    ::mkfifo(f.at("pipe.ini").c_str(), 0600);
    return f.at("pipe.ini");
}
std::string missingFile(const TempDir& f) { return f.at("none.ini"); }
std::string linkToItself(const TempDir& f)
{
    fs::create_symlink(f.path / "loop.ini", f.path / "loop.ini");
    return f.at("loop.ini");
}
std::string fileUnderAFile(const TempDir& f) { return regularFile(f) + "/b.ini"; }
std::string beyondTheBound(const TempDir& f)
{
    std::ofstream(f.at("big.ini"), std::ios::binary) << std::string(11, 'x');
    return f.at("big.ini");
}
std::string emptyName(const TempDir&) { return std::string(); }

} // namespace

class NamedFiles : public testing::TestWithParam<NamedRead> {};

TEST_P(NamedFiles, AreReadOnlyWhenARegularFileWithinTheBoundStandsThere)
{
    const NamedRead& c = GetParam();
    TempDir folder("zucore_named_read_test");
    const std::string name = c.make(folder);
    std::string bytes = "left over", reason;
    const bool read = zuReadNamedFile(name.c_str(), kTenBytes, bytes, &reason);
    if (*c.reason == '\0') {
        // (The regular file holds 10 bytes: exactly the bound.)
        EXPECT_TRUE(read) << reason;
        EXPECT_EQ(bytes, "[A]\nk = 1\n");
        return;
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(reason, c.reason);
    // A file opened to read says the same (it reads as it goes: no bound).
    if (std::string(c.reason).rfind("File too large", 0) == 0) return;
    zuSmartPointer<zuFile> file = zuFile::_instantiateRef();
    EXPECT_FALSE(file->open(name.c_str(), "r"));
    EXPECT_STREQ(file->getError(), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    WhatStandsAtTheName, NamedFiles,
    testing::Values(NamedRead{"regular_file", regularFile, ""},
                    NamedRead{"folder", folderNamedLikeAFile, "Is a directory"},
                    NamedRead{"link_to_a_folder", linkToAFolder, "Is a directory"},
                    NamedRead{"device", deviceOfZeros, "Is a device, not a file"},
                    NamedRead{"link_to_a_device", linkToADevice, "Is a device, not a file"},
                    NamedRead{"named_pipe", namedPipe, "Is a named pipe, not a file"},
                    NamedRead{"missing", missingFile, "No such file or directory"},
                    NamedRead{"link_to_itself", linkToItself, "Too many levels of symbolic links"},
                    NamedRead{"under_a_file", fileUnderAFile, "Not a directory"},
                    NamedRead{
                        "beyond_the_bound", beyondTheBound,
                        "File too large: it holds more than the 10 bytes a test file may hold (11 bytes)"},
                    NamedRead{"no_name", emptyName, "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamedFilesOfTheKernel, ThatTellNoLengthAreReadWithinTheBound)
{
    // A kernel file tells a length of 0 but holds text.
    std::string text, reason;
    ASSERT_TRUE(zuReadNamedFile("/proc/self/status", kSettingsFileKind, text, &reason)) << reason;
    EXPECT_NE(text.find("Name:"), std::string::npos);
    EXPECT_FALSE(zuReadNamedFile("/proc/self/status", kTenBytes, text, &reason));
    EXPECT_EQ(reason, "File too large: it holds more than the 10 bytes a test file may hold");
    EXPECT_TRUE(text.empty());
}

TEST(NamedFilesOfSettings, AFolderOrDeviceAsSettingsIsRefusedWithItsReason)
{
    TempDir folder("zucore_named_settings_test");
    fs::create_directory(folder.path / "ImporterGlobalSettings.ini");
    zuRegistry registry;
    EXPECT_FALSE(registry.load(folder.at("ImporterGlobalSettings.ini").c_str()));
    EXPECT_EQ(registry.getLoadError(), "Is a directory");
    EXPECT_FALSE(registry.load("/dev/zero"));
    EXPECT_EQ(registry.getLoadError(), "Is a device, not a file");
    std::ofstream(folder.at("s.ini")) << "[OPTIMIZE]\noptimizationCount = 1\n";
    EXPECT_TRUE(registry.load(folder.at("s.ini").c_str()));
    EXPECT_EQ(registry.getLoadError(), "");
}

TEST(WholeFiles, AreWrittenWholeInPlaceOfTheOldFileWithItsPermissions)
{
    TempDir folder("zucore_whole_write_test");
    const std::string name = folder.at("out.zub");
    std::ofstream(name, std::ios::binary) << "old";
    ::chmod(name.c_str(), 0640);
    std::string reason;
    ASSERT_TRUE(zuWriteWholeFile(name.c_str(), std::string("new bytes"), &reason)) << reason;
    EXPECT_EQ(contentsOf(name), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.zub"});

    // Through a link: the file it leads to takes the bytes, the link stays.
    fs::create_symlink(name, folder.path / "link.zub");
    ASSERT_TRUE(zuWriteWholeFile(folder.at("link.zub").c_str(), std::string("through"), &reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(folder.path / "link.zub"));
    EXPECT_EQ(contentsOf(name), "through");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"link.zub", "out.zub"}));
}

TEST(WholeFiles, AFileOpenedToWriteAndReadReadsWhatItWroteAndAppendsGoToTheFile)
{
    TempDir folder("zucore_whole_update_test");
    const std::string name = folder.at("notes.txt");
    zuSmartPointer<zuFile> file = zuFile::_instantiateRef();
    ASSERT_TRUE(file->open(name.c_str(), "w+b")) << file->getError();
    file->printf("first");
    ASSERT_TRUE(file->seek(0));
    char back[6] = {};
    EXPECT_EQ(file->read(back, 5), 5u);
    EXPECT_STREQ(back, "first");
    EXPECT_FALSE(fs::exists(name)) << "the file takes its name when it is whole";
    ASSERT_TRUE(file->close()) << file->getError();
    ASSERT_TRUE(file->open(name.c_str(), "a")) << file->getError();
    file->printf(" second");
    ASSERT_TRUE(file->close()) << file->getError();
    EXPECT_EQ(contentsOf(name), "first second");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"notes.txt"});
}

TEST(WholeFiles, ThatCannotBeWrittenSayWhyAndLeaveNothing)
{
    TempDir folder("zucore_whole_refused_test");
    fs::create_directory(folder.path / "folder.png");
    struct Case {
        std::string name, reason;
    };
    const Case cases[] = {
        {folder.at("folder.png"), "cannot be written: Is a directory"},
        {folder.at("none/out.png"), "cannot be written: its folder " + folder.at("none") + " does not exist"},
        {"/dev/full",
         "cannot be written: No space left on device (make room on that disk, or write the file elsewhere)"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(zuWriteWholeFile(c.name.c_str(), std::string(100000, 'x'), &reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    // The device is written as it is, never replaced.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    std::string reason;
    EXPECT_TRUE(zuWriteWholeFile("/dev/null", std::string("gone"), &reason)) << reason;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"folder.png"});
}

TEST(WholeFiles, AWriteCutShortLeavesTheOldFileAsItWas)
{
    // The file size limit stands for a full disk: a write beyond it fails.
    TempDir folder("zucore_whole_cut_test");
    const std::string name = folder.at("hud.png");
    std::ofstream(name, std::ios::binary) << "the old picture";
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    const bool written = zuWriteWholeFile(name.c_str(), std::string(1 << 20, 'p'), &reason);
    zuSmartPointer<zuFile> stream = zuFile::_instantiateRef();
    const bool opened = stream->open(folder.at("dump.xml").c_str(), "wb");
    for (int i = 0; opened && i < 10000; ++i) stream->printf("<group name=\"%d\"/>\n", i);
    const bool closed = stream->close();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(reason,
              "cannot be written: File too large (the file is larger than the system lets this program "
              "write)");
    EXPECT_EQ(contentsOf(name), "the old picture");
    EXPECT_TRUE(opened);
    EXPECT_FALSE(closed);
    EXPECT_EQ(std::string(stream->getError()).rfind("cannot be written: File too large", 0), 0u)
        << stream->getError();
    EXPECT_EQ(folder.names(), std::vector<std::string>{"hud.png"});
}

// ---- files written whole that wait for the work that wrote them ---------------------------------

// Held as drafts while the files keep what they held, placed together when
// the work succeeded, gone when it did not; and a write made for a load that
// was canceled, which leaves the file as it was.
namespace {

bool writeBytes(const std::string& path, const std::string& bytes, std::string& reason)
{
    return zuWriteWholeFile(path.c_str(), bytes, &reason);
}

bool writeThroughAFile(const std::string& path, const std::string& bytes, std::string& reason)
{
    zuSmartPointer<zuFile> file = zuFile::_instantiateRef();
    if (!file->open(path.c_str(), "wb")) {
        reason = file->getError();
        return false;
    }
    file->write(bytes.data(), bytes.size());
    const bool closed = file->close();
    if (!closed) reason = file->getError();
    return closed;
}

} // namespace

// The two doors of a whole write: the writer of bytes, and a file opened to
// write whose close places it.
struct WriteDoor {
    const char* name;
    bool (*write)(const std::string& path, const std::string& bytes, std::string& reason);
};

void PrintTo(const WriteDoor& door, std::ostream* os) { *os << door.name; }

class WritesOfWork : public testing::TestWithParam<WriteDoor> {
protected:
    TempDir folder{"zucore_held_writes_test"};
    TempDir elsewhere{"zucore_held_writes_elsewhere_test"};
    bool write(const std::string& path, const std::string& bytes)
    {
        std::string reason;
        const bool written = GetParam().write(path, bytes, reason);
        EXPECT_TRUE(written) << path << ": " << reason;
        return written;
    }
};

TEST_P(WritesOfWork, WaitWhileTheFilesKeepWhatTheyHeldAndArePlacedTogether)
{
    const std::string old = folder.at("gen.png"), fresh = folder.at("out.zub");
    std::ofstream(old, std::ios::binary) << "there";
    {
        zuHeldWrites held(folder.path.string());
        write(old, "first macro texture");
        write(old, "second macro texture");
        write(fresh, "the output");
        EXPECT_EQ(held.held(), 2u) << "a second write of one file replaces its draft";
        EXPECT_EQ(contentsOf(old), "there");
        EXPECT_FALSE(fs::exists(fresh));
        // A working file elsewhere, which another program reads at once, is
        // written at once.
        write(elsewhere.at("work.png"), "for the editor");
        EXPECT_EQ(contentsOf(elsewhere.at("work.png")), "for the editor");
        std::string reason;
        ASSERT_TRUE(held.place(&reason)) << reason;
        // Placed, the holder holds no more: a later write takes its name at once.
        write(folder.at("later.txt"), "at once");
        EXPECT_EQ(contentsOf(folder.at("later.txt")), "at once");
    }
    EXPECT_EQ(contentsOf(old), "second macro texture");
    EXPECT_EQ(contentsOf(fresh), "the output");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"gen.png", "later.txt", "out.zub"}));
}

TEST_P(WritesOfWork, ThatAreNotPlacedLeaveEveryFileAsItWas)
{
    const std::string old = folder.at("gen.png");
    std::ofstream(old, std::ios::binary) << "there";
    {
        zuHeldWrites held(folder.path.string());
        write(old, "the run's macro texture");
        write(folder.at("geometry.zub"), "a new file");
    }
    EXPECT_EQ(contentsOf(old), "there");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"gen.png"});
}

TEST_P(WritesOfWork, OneThatCannotTakeItsPlaceIsNamedAndTheRestGo)
{
    const std::string first = folder.at("a.png"), blocked = folder.at("b.png"), last = folder.at("c.zub");
    // Held below the folder, through a link to it.
    fs::create_directory_symlink(folder.path, elsewhere.path / "linked");
    zuHeldWrites held(elsewhere.at("linked"));
    write(first, "a");
    write(blocked, "b");
    write(last, "c");
    // A folder stands at the second name by the time the drafts are placed.
    fs::create_directory(blocked);
    std::string reason;
    EXPECT_FALSE(held.place(&reason));
    EXPECT_EQ(reason.rfind(blocked + " cannot take the place of the file: ", 0), 0u) << reason;
    EXPECT_EQ(contentsOf(first), "a");
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_FALSE(fs::exists(last));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.png", "b.png"}));
}

// A write made for a load that was canceled (a cache file of a model whose
// load the user canceled) is not made: the file stays as it was, and no
// draft is left.
TEST_P(WritesOfWork, AreNotMadeForALoadThatWasCanceled)
{
    const std::string old = folder.at("cache.zub");
    std::ofstream(old, std::ios::binary) << "there";
    std::atomic<bool> cancel{true};
    zuLoadContext load(zuLoadContext::kUnbounded);
    load.setCancelFlag(&cancel);
    std::string reason;
    {
        const zuLoadContext::Use loading(&load);
        EXPECT_FALSE(GetParam().write(old, std::string(3 << 20, 'm'), reason));
        EXPECT_FALSE(GetParam().write(folder.at("new.zub"), "m", reason));
    }
    EXPECT_NE(reason.find("the load was canceled"), std::string::npos) << reason;
    EXPECT_TRUE(contentsOf(old) == "there") << "the file keeps what it held";
    EXPECT_EQ(folder.names(), std::vector<std::string>{"cache.zub"});
    // Not canceled, the load's writes are made.
    cancel = false;
    const zuLoadContext::Use loading(&load);
    EXPECT_TRUE(GetParam().write(old, "new", reason)) << reason;
    EXPECT_EQ(contentsOf(old), "new");
}

INSTANTIATE_TEST_SUITE_P(Doors, WritesOfWork,
                         testing::Values(WriteDoor{"whole_bytes", writeBytes},
                                         WriteDoor{"file_opened_to_write", writeThroughAFile}),
                         [](const auto& info) { return std::string(info.param.name); });
