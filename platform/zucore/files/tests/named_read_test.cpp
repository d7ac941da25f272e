// The one read of a file a user names: what stands at the name is looked
// at before any byte is read, and a bound ends every read.
#include <zufiles/NamedRead.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Made inside the test body, so each case starts with an empty folder and the destructor removes
// it even when an assertion returns early.
struct ReadFolder {
    fs::path path = fs::temp_directory_path() / ("zufiles_read_test-" + std::to_string(::getpid()));
    ReadFolder()
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ReadFolder() { fs::remove_all(path); }
    std::string at(const char* name) const { return (path / name).string(); }
};

namespace {

std::string plainFile(const ReadFolder& f)
{
    // Exactly the 10 bytes the bound allows, so this case also shows that the bound itself is
    // still accepted.
    std::ofstream(f.at("a.ini")) << "0123456789";
    return f.at("a.ini");
}
std::string aFolder(const ReadFolder& f)
{
    fs::create_directory(f.path / "d.ini");
    return f.at("d.ini");
}
// Reading it would never come to an end, so it has to be refused by its kind.
std::string aDevice(const ReadFolder&) { return "/dev/zero"; }
// Nobody writes to this pipe, so an open that waits for a writer would hang the test.
std::string aPipe(const ReadFolder& f)
{
    ::mkfifo(f.at("p.ini").c_str(), 0600);
    return f.at("p.ini");
}
std::string aSocket(const ReadFolder& f)
{
    // bind() makes the name in the folder, and closing the descriptor does not remove it, so a
    // socket without a listener stands there.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = f.at("s.ini");
    // The address starts zeroed and the last byte is left alone, so the name stays terminated.
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    (void)::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
    return name;
}
std::string missing(const ReadFolder& f) { return f.at("none.ini"); }
std::string tooLarge(const ReadFolder& f)
{
    // One byte beyond the bound of 10, the smallest size that must be refused.
    std::ofstream(f.at("big.ini")) << "01234567890";
    return f.at("big.ini");
}
// Tells size 0 but yields far more than the small bound, so only counting the bytes as they arrive
// can stop the read.
std::string endlessKernelFile(const ReadFolder&) { return "/proc/self/pagemap"; }

} // namespace

struct ReadCase {
    const char* name;
    std::string (*make)(const ReadFolder&);
    const char* text; // empty: read
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class NamedReads : public testing::TestWithParam<ReadCase> {};

TEST_P(NamedReads, ReadOnlyARegularFileWithinItsBoundAndSayWhatStandsThereOtherwise)
{
    const ReadCase& c = GetParam();
    ReadFolder folder;
    const std::string name = c.make(folder);
    // Filled beforehand to show that a read replaces old contents and that a failed one empties
    // them.
    std::string bytes = "left over";
    const zufiles::Failure failure = zufiles::readNamedFile(name, {"test file", 10, {}}, bytes);
    EXPECT_EQ(failure.text, c.text);
    if (*c.text == '\0') {
        EXPECT_EQ(bytes, "0123456789");
    } else {
        EXPECT_TRUE(bytes.empty());
        // about() puts the name before the text, as in "<name>: Is a directory".
        EXPECT_EQ(failure.about(name), name + ": " + c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WhatStandsAtTheName, NamedReads,
    testing::Values(ReadCase{"regular_file", plainFile, ""}, ReadCase{"folder", aFolder, "Is a directory"},
                    ReadCase{"device", aDevice, "Is a device, not a file"},
                    ReadCase{"named_pipe", aPipe, "Is a named pipe, not a file"},
                    ReadCase{"socket", aSocket, "Is a socket, not a file"},
                    ReadCase{"missing", missing, "No such file or directory"},
                    ReadCase{
                        "beyond_the_bound", tooLarge,
                        "File too large: it holds more than the 10 bytes a test file may hold (11 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamedReadsOfTheKernel, AFileThatTellsNoSizeIsReadOnlyUpToTheSmallBound)
{
    std::string text;
    const zufiles::ReadBound large{"model file", std::uint64_t(1) << 30, {}};
    // A status file also tells size 0, yet it is short, so it is read in full under the small
    // bound.
    ASSERT_FALSE(zufiles::readNamedFile("/proc/self/status", large, text).failed());
    EXPECT_NE(text.find("Name:"), std::string::npos);
    const zufiles::Failure endless = zufiles::readNamedFile(endlessKernelFile(ReadFolder()), large, text);
    EXPECT_EQ(endless.error, EFBIG);
    // The kind allows 1 GiB, but the text names the 1 MiB that ended the read. No size in brackets
    // follows, since the file told none.
    EXPECT_EQ(endless.text,
              "File too large: it holds more than the 1 MiB a model file that tells no size may hold");
    // Both the status text of the first read and the pieces taken before the bound was met are
    // gone.
    EXPECT_TRUE(text.empty());
}
