// Mapped files: nothing is mapped until the program guards its mapped
// files; then a file cut short by another program reads as zeros past its new
// end instead of ending the program with a bus error, and other bus errors
// stay what they were.
#include "shpio/mapped_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using shpio::MappedFile;

namespace {

// The exit code of the handler a test installs before the guard.
constexpr int kBusErrorBefore = 42;

// A file of `pages` pages of 'x'.
QByteArray writePages(const QString& path, int pages)
{
    const QByteArray bytes(pages * int(::sysconf(_SC_PAGESIZE)), 'x');
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return QFile::encodeName(path);
}

MappedFile mapWhole(const QByteArray& path, std::size_t bytes)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    MappedFile m(fd, bytes);
    ::close(fd);
    return m;
}

// The guard is the program's to install: the test program installs it
// where a test needs it, as a program's main would.
TEST(MappedFile, NothingIsMappedUntilTheFilesAreGuardedThenAFileCutShortReadsAsZeros)
{
    QTemporaryDir dir;
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const QByteArray path = writePages(dir.filePath("cut"), 4);
    ASSERT_FALSE(path.isEmpty());
    if (!shpio::MappedFilesGuarded()) {
        EXPECT_FALSE(mapWhole(path, 4 * page));
    }
    shpio::GuardMappedFiles();
    ASSERT_TRUE(shpio::MappedFilesGuarded());
    const MappedFile m = mapWhole(path, 4 * page);
    ASSERT_TRUE(m);
    ASSERT_EQ(m.size(), 4 * page);
    EXPECT_EQ(m.data()[3 * page + 7], 'x');

    ASSERT_EQ(::truncate(path.constData(), off_t(page + 10)), 0);
    const volatile char* bytes = m.data();
    EXPECT_EQ(bytes[3 * page + 7], 0); // the last page, then one between
    EXPECT_EQ(bytes[2 * page], 0);
    EXPECT_EQ(bytes[page + 5], 'x'); // still in the file
    EXPECT_EQ(bytes[12], 'x');
}

// A bus error outside the mapped files goes to the handler that was there
// before the guard (the one a death test's own process installs).
TEST(MappedFileDeathTest, OtherBusErrorsGoToTheHandlerBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const QByteArray guarded = writePages(dir.filePath("guarded"), 1);
    const QByteArray other = writePages(dir.filePath("other"), 2);
    ASSERT_FALSE(guarded.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    EXPECT_EXIT(
        {
            struct sigaction before {};
            before.sa_handler = [](int) { ::_exit(kBusErrorBefore); };
            sigemptyset(&before.sa_mask);
            ::sigaction(SIGBUS, &before, nullptr);
            shpio::GuardMappedFiles(); // the guard comes after it
            const MappedFile m = mapWhole(guarded, page);
            const int fd = ::open(other.constData(), O_RDWR | O_CLOEXEC);
            void* p = ::mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE, fd, 0);
            if (p == MAP_FAILED || ::ftruncate(fd, 0) != 0) ::_exit(1);
            const volatile char* bytes = static_cast<const char*>(p);
            (void)bytes[page + 1];
            ::_exit(2);
        },
        ::testing::ExitedWithCode(kBusErrorBefore), "");
}

} // namespace
