// The one write of a whole file: a draft beside the target, renamed when
// whole; a link written through; the mode kept or the umask's; the draft and
// its folder on the disk unless the file need not outlive its step; a
// failure with its system reason and nothing left behind.
#include "synced_files.h"

#include <zufiles/DraftWrite.h>
#include <zufiles/FileMove.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Each test gets an empty folder named after the process id, so test programs running side by side
// do not meet. SetUp also clears what a crashed run with the same id left behind.
struct DraftFolder : testing::Test {
    fs::path path = fs::temp_directory_path() / ("zufiles_draft_test-" + std::to_string(::getpid()));
    void SetUp() override
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    void TearDown() override { fs::remove_all(path); }
    std::string at(const char* name) const { return (path / name).string(); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted to compare equal to the literal
        // lists in the tests. Those lists also prove that no draft stays behind.
        std::sort(out.begin(), out.end());
        return out;
    }
};

namespace {

std::string draftContentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    // Keeps the permission, set-id and sticky bits and drops the file type. A missing file gives
    // 0, which matches none of the expected modes.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST_F(DraftFolder, ANewFileTakesItsNameWhenWholeWithTheUmasksMode)
{
    // The umask belongs to the whole process, so it is put back before the first assertion can
    // leave the test.
    const mode_t mask = ::umask(027);
    const zufiles::Failure failure = zufiles::writeWholeFile(at("out.txt"), std::string("bytes"));
    ::umask(mask);
    ASSERT_FALSE(failure.failed()) << failure.text;
    EXPECT_EQ(draftContentsOf(at("out.txt")), "bytes");
    // A new file's usual 0666 without the bits of 027 is 0640.
    EXPECT_EQ(modeOf(at("out.txt")), 0640u);
    EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
}

TEST_F(DraftFolder, AReplacedFileKeepsItsModeAndALinkIsWrittenThrough)
{
    std::ofstream(at("real.txt")) << "old";
    ::chmod(at("real.txt").c_str(), 0604);
    fs::create_symlink(at("real.txt"), path / "link.txt");
    ASSERT_FALSE(zufiles::writeWholeFile(at("link.txt"), std::string("new")).failed());
    // Had the draft been renamed over the link itself, link.txt would now be a regular file and
    // real.txt would still hold "old".
    EXPECT_TRUE(fs::is_symlink(path / "link.txt"));
    EXPECT_EQ(draftContentsOf(at("real.txt")), "new");
    // 0604 is not what a common umask such as 022 would give (0644), so finding it shows that the
    // mode was carried over from the old file.
    EXPECT_EQ(modeOf(at("real.txt")), 0604u);
    EXPECT_EQ(names(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

TEST_F(DraftFolder, TheDraftIsToldBeforeItIsMadeAndItsNameIsTheCallers)
{
    std::vector<std::string> told;
    zufiles::DraftOptions options;
    // Offers a single name: attempt 0 gives "record.novo" beside the target, and a later attempt
    // gets an empty string.
    options.draftName = [](const std::string& name, int attempt) {
        return attempt == 0 ? name + ".novo" : std::string();
    };
    options.onDraftNamed = [&](const std::string& draft) {
        // Notes whether the draft exists at the moment of the call, which pins the order: the hook
        // runs first, the file is made after. A caller can thus record the name before there is
        // anything to clean up.
        told.push_back(draft + (fs::exists(draft) ? " made" : " not made"));
        return zufiles::Failure{};
    };
    zufiles::DraftFile file(at("record"), options);
    ASSERT_TRUE(file.create());
    EXPECT_EQ(told, std::vector<std::string>{at("record.novo") + " not made"});
    EXPECT_TRUE(fs::exists(at("record.novo")));
    ASSERT_TRUE(file.write(std::string("r")) && file.place());
    EXPECT_EQ(names(), std::vector<std::string>{"record"});

    // A hook that cannot record the draft ends the write before any file.
    options.onDraftNamed = [](const std::string&) { return zufiles::systemFailure(EROFS); };
    zufiles::DraftFile refused(at("other"), options);
    EXPECT_FALSE(refused.create());
    // The hook's own error must come through unchanged, not be replaced by a general one.
    EXPECT_EQ(refused.failure().error, EROFS);
    EXPECT_EQ(names(), std::vector<std::string>{"record"});
}

TEST_F(DraftFolder, AWriteThatCannotBeMadeOrIsRefusedSaysWhyAndLeavesTheTargetAsItWas)
{
    fs::create_directory(path / "folder.txt");
    std::ofstream(at("kept.txt")) << "old";
    struct Case {
        std::string target;
        int error;
        std::string text;
    };
    // The three targets fail for different reasons: a folder has the name, the parent folder is
    // missing, or a parent is a plain file. None of these errors gets advice from systemText(), so
    // the texts are the system's alone.
    const Case cases[] = {
        {at("folder.txt"), EISDIR, "Is a directory"},
        {at("none/out.txt"), ENOENT, "No such file or directory"},
        {at("kept.txt/out.txt"), ENOTDIR, "Not a directory"},
    };
    for (const Case& c : cases) {
        const zufiles::Failure failure = zufiles::writeWholeFile(c.target, std::string("x"));
        EXPECT_EQ(failure.error, c.error) << c.target;
        EXPECT_EQ(failure.text, c.text) << c.target;
    }
    zufiles::DraftFile checked(at("kept.txt"));
    ASSERT_TRUE(checked.create() && checked.write(std::string("new")));
    // The refusal has error 0 and only a text, so place() must fail without a system error number.
    // The check runs after the bytes are written but before the rename, which is why kept.txt
    // still holds "old".
    EXPECT_FALSE(checked.place([](const std::string&) { return zufiles::Failure{0, "refused"}; }));
    EXPECT_EQ(checked.failure().text, "refused");
    EXPECT_EQ(draftContentsOf(at("kept.txt")), "old");
    // `checked` is still alive here, so the draft has to be gone after the refused place() and not
    // merely after the destructor.
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.txt", "kept.txt"}));
}

// A trial write finds why a write of so many bytes fails where another
// writer's did, and leaves the file and its folder as they were.
TEST_F(DraftFolder, ATrialWriteTellsWhyAWriteThereFailsAndLeavesNothing)
{
    fs::create_directory(path / "folder.ini");
    std::ofstream(at("user.ini")) << "old";
    struct Case {
        std::string target;
        std::size_t bytes;
        rlim_t fileSizeLimit; // 0: the process's own
        std::string text;
    };
    const Case cases[] = {
        {at("user.ini"), 3 * 64 * 1024 + 5, 0, ""},
        {at("folder.ini"), 10, 0, "Is a directory"},
        {at("none/user.ini"), 10, 0, "No such file or directory"},
        // The file size limit stands for a full disk: beyond it a write fails.
        {at("user.ini"), 8192, 4096,
         "File too large (the file is larger than the system lets this program write)"},
    };
    for (const Case& c : cases) {
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        struct rlimit limited = before;
        // Only the soft limit is lowered; the hard one stays, so the process may raise the soft
        // limit again afterwards.
        if (c.fileSizeLimit > 0) limited.rlim_cur = c.fileSizeLimit;
        // Going beyond the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with EFBIG, the error this case expects.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // Limit and signal handler are restored before the checks, so that the test's own output
        // is not held to 4096 bytes.
        const zufiles::Failure failure = zufiles::trialWrite(c.target, c.bytes);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(failure.text, c.text) << c.target;
        EXPECT_EQ(draftContentsOf(at("user.ini")), "old");
        EXPECT_EQ(names(), (std::vector<std::string>{"folder.ini", "user.ini"}));
    }
}

TEST_F(DraftFolder, ADraftAnotherWriterFilledByItsNameIsPlacedOnlyWhenAPlainFile)
{
    // Whether or not the file must reach the disk.
    for (const bool durable : {true, false}) {
        SCOPED_TRACE(durable ? "durable" : "not durable");
        zufiles::DraftOptions options;
        options.durable = durable;
        zufiles::DraftFile reserved(at("table.dbf"), options);
        ASSERT_TRUE(reserved.name());
        // name() only picks the draft's name; the file is left for the other writer to make, here
        // the stream on the next line.
        EXPECT_FALSE(fs::exists(reserved.draftPath()));
        std::ofstream(reserved.draftPath()) << "filled";
        ASSERT_TRUE(reserved.place()) << reserved.failure().text;
        EXPECT_EQ(draftContentsOf(at("table.dbf")), "filled");

        zufiles::DraftFile linked(at("other.dbf"), options);
        ASSERT_TRUE(linked.name());
        // The link leads to a good regular file, so a check that followed links would accept it.
        // The draft itself has to be a plain file.
        fs::create_symlink(at("table.dbf"), linked.draftPath());
        EXPECT_FALSE(linked.place());
        // The refused link is gone, while table.dbf, the file it led to, remains.
        EXPECT_EQ(names(), std::vector<std::string>{"table.dbf"});
    }
}

// A file must outlive the step that writes it (durable) or need not: the
// draft and, after the rename, its folder are synced only for the first; a
// draft written here and one another writer filled by its name alike.
struct SyncCase {
    const char* label;
    bool durable;
    bool byAnotherWriter;
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.label; }

class DraftSync : public DraftFolder, public testing::WithParamInterface<SyncCase> {};

TEST_P(DraftSync, OnlyAFileThatMustOutliveItsStepReachesTheDisk)
{
    const SyncCase& c = GetParam();
    // The synced paths are read from /proc/self/fd, where links are already resolved. Without
    // canonical() a temporary folder reached through a link would not compare equal.
    const std::string folder = fs::canonical(path).string();
    const std::string target = folder + "/copy.shp";
    std::string draft;
    // The step runs in a forked child, so an assertion in it would not reach this test's result.
    // It answers with true or false instead, and the files it leaves on the disk are checked by
    // the parent.
    const zufilestest::SyncedFiles synced = zufilestest::syncedWhile([&] {
        zufiles::DraftOptions options;
        options.durable = c.durable;
        zufiles::DraftFile file(target, options);
        if (c.byAnotherWriter) {
            if (!file.name()) return false;
            std::ofstream(file.draftPath()) << "shapes";
        } else if (!file.create() || !file.write(std::string("shapes"))) {
            return false;
        }
        return file.place();
    });
    if (!synced.caught) GTEST_SKIP() << "this system cannot catch a process's syncs";
    ASSERT_TRUE(synced.stepDone);
    EXPECT_EQ(draftContentsOf(target), "shapes");
    EXPECT_EQ(names(), std::vector<std::string>{"copy.shp"});
    if (c.durable) {
        // The draft under its own name, then the folder that holds the rename.
        ASSERT_EQ(synced.paths.size(), 2u);
        EXPECT_EQ(fs::path(synced.paths[0]).parent_path().string(), folder);
        // The bytes have to reach the disk while the file still has its draft name; synced after
        // the rename, a crash in between could leave the target name on incomplete contents.
        EXPECT_NE(synced.paths[0], target);
        EXPECT_EQ(synced.paths[1], folder);
    } else {
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(synced.paths.empty()) << synced.paths.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, DraftSync,
                         testing::Values(SyncCase{"Durable", true, false},
                                         SyncCase{"NotDurable", false, false},
                                         SyncCase{"DurableByAnotherWriter", true, true},
                                         SyncCase{"NotDurableByAnotherWriter", false, true}),
                         [](const testing::TestParamInfo<SyncCase>& i) {
                             // The label becomes part of the test's name, so it has to be unique
                             // and made of letters, digits or underscores.
                             return std::string(i.param.label);
                         });

TEST_F(DraftFolder, AMoveThatKeepsWhatIsThereRefusesATakenName)
{
    std::ofstream(at("a")) << "a";
    std::ofstream(at("b")) << "b";
    // The refused move must also leave "a" in place, since the next move starts from it.
    EXPECT_EQ(zufiles::moveFile(at("a"), at("b"), zufiles::AtTarget::Keep).error, EEXIST);
    EXPECT_EQ(draftContentsOf(at("b")), "b");
    ASSERT_FALSE(zufiles::moveFile(at("a"), at("c"), zufiles::AtTarget::Keep).failed());
    // Without a third argument the move replaces what is there, so "b" ends up with the bytes that
    // went from "a" through "c".
    ASSERT_FALSE(zufiles::moveFile(at("c"), at("b")).failed());
    EXPECT_EQ(draftContentsOf(at("b")), "a");
    EXPECT_EQ(names(), std::vector<std::string>{"b"});
}

// A move to another file system copies the bytes (more than one piece of
// the copy) through a draft, then removes the original.
TEST_F(DraftFolder, AMoveToAnotherFileSystemCopiesEveryByteAndRemovesTheOriginal)
{
    const fs::path other = fs::path("/dev/shm") / ("zufiles_move_test-" + std::to_string(::getpid()));
    struct stat here {
    }, there{};
    // On one and the same device a plain rename would succeed and the copy would never run, so the
    // test is skipped there.
    if (::stat("/dev/shm", &there) != 0 || ::stat(path.c_str(), &here) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // 2621440 bytes, or 2.5 MiB: with pieces of 1 MiB the copy takes two full pieces and a half
    // one.
    std::string bytes(std::size_t(5) << 19, '\0');
    // i * 7 alone repeats every 256 bytes; adding i / 4096 makes neighbouring blocks differ. Byte
    // 0 is 0 and byte 4096 is 1.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 4096);
    std::ofstream(other, std::ios::binary) << bytes;
    const zufiles::Failure moved = zufiles::moveFile(other.string(), at("moved.bin"));
    std::error_code ec;
    // Looked up and removed before the first assertion, so a failed move leaves nothing behind in
    // /dev/shm.
    const bool originalLeft = fs::exists(other, ec);
    fs::remove(other, ec);
    ASSERT_FALSE(moved.failed()) << moved.text;
    EXPECT_FALSE(originalLeft);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(draftContentsOf(at("moved.bin")) == bytes);
    EXPECT_EQ(names(), std::vector<std::string>{"moved.bin"});
}

TEST(DraftNames, AStoppedWritersDraftIsKnownByItsName)
{
    const std::string draft = zufiles::defaultDraftName("out.zub", 0);
    // The target is read back from the draft's name alone, so a draft left by a stopped writer can
    // be matched to its file without any other record.
    EXPECT_EQ(zufiles::unfinishedDraftTarget(draft), "out.zub");
    // The ending alone does not make a name a draft's; a file a user happened to call this must
    // not be taken for one.
    EXPECT_EQ(zufiles::unfinishedDraftTarget(".out.zub.part"), "");
    EXPECT_EQ(zufiles::unfinishedDraftTarget("out.zub"), "");
    EXPECT_EQ(zufiles::unfinishedDraftTarget(zufiles::defaultDraftName(std::string(250, 'n'), 0)), "zu");
}
