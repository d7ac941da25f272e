/*
 * Tests reading configuration files from disk and the handling of fatal errors. Both groups use a
 * fixture that makes a fresh folder for each test and removes it afterwards. The file tests
 * compare complete error messages, built from the paths of that folder. The fatal error tests
 * change process-wide state, namely the current death object, the standard streams and an
 * environment variable, and put it back before the test ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "cpl/util/death.h"
#include "cpl/util/file.h"
#include "cpl/util/lexer.h"
#include "cpl/util/registry.h"
#include "parse_helpers.h"

using namespace cpl::util;
using cpl_test::error_of;
namespace fs = std::filesystem;

namespace {

// Gives a test its own folder in dir, with helpers to write and read files and to look at their
// permission bits.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // has chosen.
        char tmpl[] = "/tmp/cpl_test_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string slurp(const std::string& path)
    {
        std::ifstream is(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(is), {});
    }
    static unsigned mode_of(const std::string& path)
    {
        // Zeroed first, so a path that cannot be examined reports mode 0 and fails a comparison
        // with 0600.
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
    std::string dir;
};

using ReadFile = TempDir;

TEST_F(ReadFile, ReadsAFileAndNamesItInLocations)
{
    const std::string path = write("a.ini", "% header\ndt = 0.01\nname = 'F16'\n");
    registry reg;
    const syntax syn = bracket_syntax();
    reg.read_from_file(path, syn.lexer_style, syn.parser_style, true);
    EXPECT_EQ(reg.file_name(), path);
    EXPECT_EQ(reg.get_positive("dt"), 0.01);
    EXPECT_EQ(reg.key_description("dt"), "key dt (line 2 in " + path + ")");
    EXPECT_EQ(error_of([&] { reg.get_number("name"); }), "name (line 3 in " + path + "): should be a number");
}

TEST_F(ReadFile, EntriesAccumulateOverFilesAndRedefinitionNamesTheFirstFile)
{
    const std::string a = write("a.ini", "x = 1\n");
    const std::string b = write("b.ini", "y = 2\n\nx = 3\n");
    registry reg;
    const syntax syn = bracket_syntax();
    reg.read_from_file(a, syn.lexer_style, syn.parser_style, true);
    EXPECT_EQ(error_of([&] { reg.read_from_file(b, syn.lexer_style, syn.parser_style, true); }),
              "x redefined (line 1 in " + a + ")");
    EXPECT_EQ(reg.get_number("y"), 2.0);
}

TEST_F(ReadFile, StrayTokenAfterTheStatements)
{
    const std::string path = write("a.ini", "x = 1\n]\n");
    registry reg;
    const syntax syn = bracket_syntax();
    EXPECT_EQ(error_of([&] { reg.read_from_file(path, syn.lexer_style, syn.parser_style, true); }),
              path + ":2: end of file expected");
}

TEST_F(ReadFile, MissingFileMessageListsEachAttempt)
{
    registry reg;
    const syntax syn = bracket_syntax();
    const std::string missing = dir + "/none.ini";
    EXPECT_EQ(error_of([&] { reg.read_from_file(missing, syn.lexer_style, syn.parser_style); }),
              "couldn't open " + missing + " for reading:\n" + missing + ": No such file or directory");
    // With two search folders there are three attempts, the last being the bare name, and the
    // message lists them in that order.
    std::string found;
    EXPECT_EQ(error_of([&] {
                  open_file("none.ini", {dir + "/x", dir}, found);
              }),
              "couldn't open none.ini for reading:\n" + dir + "/x/none.ini: No such file or directory\n" +
                  dir + "/none.ini: No such file or directory\nnone.ini: No such file or directory");
    // The path exists but is a folder, so the reason differs from that of a missing file.
    EXPECT_EQ(error_of([&] { open_file(dir, {}, found); }),
              "couldn't open " + dir + " for reading:\n" + dir + ": Is a directory");
    // A device has no end to read to.
    EXPECT_EQ(error_of([&] { open_file("/dev/zero", {}, found); }),
              "couldn't open /dev/zero for reading:\n/dev/zero: Is a device, not a file");
}

// The missing folder is passed over, and the search stops at the first match although a later
// folder has the same file.
TEST_F(ReadFile, OpenFileTriesSearchFoldersFirst)
{
    fs::create_directory(dir + "/first");
    fs::create_directory(dir + "/second");
    write("second/k.ini", "in second");
    write("first/k.ini", "in first");
    std::string found;
    file::owning_istream is = open_file("k.ini", {dir + "/missing", dir + "/first", dir + "/second"}, found);
    EXPECT_EQ(found, dir + "/first/k.ini");
    std::string text;
    std::getline(is, text);
    EXPECT_EQ(text, "in first");
}

// Puts the standard streams into a failed state for one test.
class FailedStandardStreams {
public:
    // With badbit set, both streams count as unusable for fatal(), which is then left with only
    // the file to write to.
    FailedStandardStreams()
    {
        std::cerr.setstate(std::ios::badbit);
        std::clog.setstate(std::ios::badbit);
    }
    // Runs even if an expectation throws, so later tests get working streams back.
    ~FailedStandardStreams()
    {
        std::cerr.clear();
        std::clog.clear();
    }
};

using Fatal = TempDir;

TEST_F(Fatal, WritesToTheDeathStreamAndThrowsInsteadOfEndingTheProcess)
{
    std::ostringstream out;
    // Its own stream is tried first, so nothing reaches std::cerr.
    death d(&out);
    set_death(&d);
    int status = 0;
    std::string message;
    try {
        fatal("it broke", "", 3);
    } catch (const fatal_error& e) {
        status = e.status();
        message = e.what();
    }
    // Done before the expectations and before d goes out of scope, since the current death pointer
    // does not own the object.
    set_death(nullptr);
    EXPECT_EQ(out.str(), "it broke\n");
    EXPECT_EQ(status, 3);
    EXPECT_EQ(message, "it broke");
}

TEST_F(Fatal, FallsBackToAPrivateFileWhenNoStreamWorks)
{
    const std::string path = dir + "/die.txt";
    {
        // Limited to this block so that the streams work again when the expectations below report.
        FailedStandardStreams failed;
        EXPECT_THROW(fatal("to the named file", path, 2), fatal_error);
    }
    EXPECT_EQ(slurp(path), "to the named file\n");
    EXPECT_EQ(mode_of(path), 0600u);

    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string saved = old ? old : "";
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    // Worked out while the variable points into the test folder; after it is restored the same
    // call could give another path.
    const std::string default_path = default_death_output_path();
    {
        FailedStandardStreams failed;
        EXPECT_THROW(fatal("to the default file"), fatal_error);
    }
    if (old)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(default_path, dir + "/state/CPP_LIB_DIE_OUTPUT");
    EXPECT_EQ(slurp(default_path), "to the default file\n");
    EXPECT_EQ(mode_of(default_path), 0600u);
    // The state folder did not exist, so this checks that the fallback created it with access for
    // the owner only.
    EXPECT_EQ(mode_of(dir + "/state"), 0700u);
}

TEST_F(Fatal, NeverReturnsEvenWhenExitDoes)
{
    // Its exit() records the status and returns, so the exception has to come from fatal() itself,
    // after that call.
    struct lenient : death {
        using death::death;
        void exit(int status) override { seen = status; }
        int seen = -1;
    };
    std::ostringstream out;
    lenient d(&out);
    set_death(&d);
    EXPECT_THROW(check_invariant(false, "x > 0", "src.cpp", 12), fatal_error);
    EXPECT_NO_THROW(check_invariant(true, "x > 0", "src.cpp", 13));
    set_death(nullptr);
    EXPECT_EQ(out.str(), "Assertion failed: x > 0 (src.cpp:12)\n");
    // check_invariant() passes status 1; the starting value of -1 would show that exit() was not
    // called.
    EXPECT_EQ(d.seen, 1);
}

} // namespace
