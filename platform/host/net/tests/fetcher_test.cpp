#include "nuvra/net/fetcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "fetch_wait.h"
#include "nuvra/net/web_table.h"
#include "zip_writer.h"

using namespace nuvra;
using namespace nuvra::net;
using namespace nuvra::net::fixtures;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(FetcherUrlTest, LocalUrls)
{
    struct Case {
        const char* url;
        bool local;
    };
    const Case cases[] = {
        {"/m/house.dae", true},
        {"models/house.dae", true},
        {"file:///m/a%20b.dae", true},
        {"FILE://localhost/m/x.zub", true},
        {"file://server/share/x.zub", true},
        {"http://h/m.dae", false},
        {"HTTPS://h/m.dae", false},
        {"c:/models/x.dae", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Fetcher::IsLocal(c.url), c.local) << c.url;
}

class FetcherFilesTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(name); }
};

TEST_F(FetcherFilesTest, LocalFilesAndTheirFailures)
{
    const QByteArray bytes("ZUB\x1a payload with a \0 inside", 27);
    writeFile(path("model.zub"), bytes);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.dae"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.dae")).constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(path("socket.png"));
    ASSERT_LT(size_t(socketName.size()), sizeof address.sun_path);
    std::copy(socketName.begin(), socketName.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        QString url;
        qint64 maxBytes;
        int error;
    };
    const Case cases[] = {
        {path("model.zub"), 0, Fetcher::kNone},
        {"file://" + path("model.zub"), 0, Fetcher::kNone},
        {"file://localhost" + path("model.zub"), 27, Fetcher::kNone},
        {path("model.zub"), 26, Fetcher::kTooLarge},
        {path("missing.zub"), 0, Fetcher::kNotFound},
        // Something that is no file is said as what it is, never as missing.
        {path("folder.dae"), 0, Fetcher::kIsFolder},
        {path("pipe.dae"), 0, Fetcher::kIsPipe},
        {path("socket.png"), 0, Fetcher::kIsSocket},
        {"/dev/zero", 0, Fetcher::kIsDevice},
        {"file://elsewhere" + path("model.zub"), 0, Fetcher::kBadUrl},
        {"ftp://h/model.zub", 0, Fetcher::kBadUrl},
        {"", 0, Fetcher::kBadUrl},
    };
    for (const Case& c : cases) {
        RefPtr<Fetcher> f = fetchAndWait(c.url, c.maxBytes);
        ASSERT_TRUE(f) << "no callback for " << c.url.toStdString();
        EXPECT_EQ(f->getState(), Fetcher::kFinished) << c.url.toStdString();
        EXPECT_EQ(f->getError(), c.error) << c.url.toStdString();
        const QByteArray expected = c.error == Fetcher::kNone ? bytes : QByteArray();
        EXPECT_EQ(QByteArray(f->getBytes(), f->getSize()), expected) << c.url.toStdString();
    }
    ::close(sock);
}

// A file that tells no size (a kernel file) is read only up to a small
// bound, whatever the fetch's own; a file that tells its size is read to
// the fetch's bound.
TEST_F(FetcherFilesTest, AFileThatTellsNoSizeIsReadOnlyUpToASmallBound)
{
    constexpr qint64 kMiB = qint64(1) << 20;
    const QByteArray large(3 * kMiB, 'x');
    writeFile(path("large.dae"), large);
    struct Case {
        QString url;
        qint64 maxBytes;
        int error;
        const char* holds; // found in the bytes read
    };
    const Case cases[] = {
        {"/proc/self/pagemap", 0, Fetcher::kTooLargeUntold, ""},
        // A fetch's bound below the small one holds.
        {"/proc/self/pagemap", 4096, Fetcher::kTooLarge, ""},
        {"/proc/self/status", 0, Fetcher::kNone, "Name:"},
        {path("large.dae"), 0, Fetcher::kNone, "xxx"},
        {path("large.dae"), 3 * kMiB - 1, Fetcher::kTooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString() + " within " + std::to_string(c.maxBytes));
        RefPtr<Fetcher> f = fetchAndWait(c.url, c.maxBytes);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->getError(), c.error);
        const QByteArray read(f->getBytes(), f->getSize());
        if (c.error != Fetcher::kNone) {
            EXPECT_TRUE(read.isEmpty());
            continue;
        }
        EXPECT_TRUE(read.contains(c.holds));
        if (c.url == path("large.dae")) {
            EXPECT_EQ(read, large);
        }
    }
    EXPECT_EQ(Fetcher::ErrorText(Fetcher::kTooLargeUntold),
              "it is too large: it tells no size and holds more than the 1 MiB such a file may hold");
}

TEST_F(FetcherFilesTest, ArchiveEntriesAreLookedUpNeverTurnedIntoPaths)
{
    const QByteArray dae("<COLLADA/>"), big(4096, 'x');
    ASSERT_TRUE(writeZip(path("Town.kmz"), {{"doc/house.dae", dae}, {"big.bin", big}}));
    writeFile(path("outside.txt"), "secret");
    writeFile(path("damaged.kmz"), "PK\x03\x04 not really an archive");
    struct Case {
        QString url;
        qint64 maxBytes;
        int error;
    };
    const Case cases[] = {
        {path("Town.kmz") + "/doc/house.dae", 0, Fetcher::kNone},
        {path("Town.kmz") + "\\doc\\house.dae", 0, Fetcher::kNone},
        {path("Town.kmz") + "/doc/../outside.txt", 0, Fetcher::kNotFound},
        // A path that names an archive and leaves it, or names no entry, is
        // no location.
        {path("Town.kmz") + "/../outside.txt", 0, Fetcher::kBadUrl},
        {path("Town.kmz") + "/DOC/house.dae", 0, Fetcher::kNotFound},
        {path("Town.kmz") + "/", 0, Fetcher::kBadUrl},
        {path("Town.kmz") + "/big.bin", 4095, Fetcher::kTooLarge},
        {path("Missing.kmz") + "/doc/house.dae", 0, Fetcher::kNotFound},
        {path("damaged.kmz") + "/doc/house.dae", 0, Fetcher::kReadFailed},
    };
    for (const Case& c : cases) {
        RefPtr<Fetcher> f = fetchAndWait(c.url, c.maxBytes);
        ASSERT_TRUE(f) << "no callback for " << c.url.toStdString();
        EXPECT_EQ(f->getError(), c.error) << c.url.toStdString();
        const QByteArray expected = c.error == Fetcher::kNone ? dae : QByteArray();
        EXPECT_EQ(QByteArray(f->getBytes(), f->getSize()), expected) << c.url.toStdString();
    }
}

class FetcherWebTableTest : public testing::Test {
protected:
    void SetUp() override { Fetcher::setWebTable(web); }
    void TearDown() override { Fetcher::setWebTable(nullptr); }
    std::shared_ptr<WebTable> web = std::make_shared<WebTable>();
};

TEST_F(FetcherWebTableTest, RepliesFailuresAndTheCallbackThread)
{
    web->setBytes("http://h/m.dae", "<COLLADA/>");
    web->set("https://h/broken.dae", {QByteArray(), 0, Fetcher::kNetwork, false});
    Started ok = startFetch("http://h/m.dae");
    ASSERT_TRUE(ok.completion->waitMs(kCallbackWaitMs));
    EXPECT_EQ(ok.fetcher->getError(), Fetcher::kNone);
    EXPECT_EQ(QByteArray(ok.fetcher->getBytes(), ok.fetcher->getSize()), "<COLLADA/>");
    EXPECT_TRUE(ok.completion->onOtherThread) << "the callback runs on the fetch's own thread";
    EXPECT_EQ(fetchAndWait("https://h/broken.dae")->getError(), Fetcher::kNetwork);
    EXPECT_EQ(fetchAndWait("http://h/unknown.dae")->getError(), Fetcher::kNotFound);
    EXPECT_EQ(web->requestCount("http://h/m.dae"), 1);
}

TEST_F(FetcherWebTableTest, EntriesOfAWebArchiveAreReadFromTheFetchedArchive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray dae("<COLLADA/>"), png("png bytes"), big(4096, 'x');
    const QString zip = dir.filePath("Town.kmz");
    ASSERT_TRUE(writeZip(zip, {{"doc/house.dae", dae}, {"images/a b.png", png}, {"big.bin", big}}));
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    web->setBytes("http://h/Town.kmz", file.readAll());
    web->setBytes("https://h/damaged.kmz", "PK\x03\x04 not really an archive");
    struct Case {
        QString url;
        qint64 maxBytes;
        int error;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"http://h/Town.kmz/doc/house.dae", 0, Fetcher::kNone, dae},
        {"http://h/Town.kmz\\doc\\house.dae", 0, Fetcher::kNone, dae},
        {"http://h/Town.kmz/images/a%20b.png", 0, Fetcher::kNone, png},
        {"http://h/Town.kmz/DOC/house.dae", 0, Fetcher::kNotFound, {}},
        {"http://h/Town.kmz/doc/../images/a%20b.png", 0, Fetcher::kNone, png},
        {"http://h/Town.kmz/../m.dae", 0, Fetcher::kBadUrl, {}},
        {"http://h/Town.kmz/big.bin", 4095, Fetcher::kTooLarge, {}},
        {"http://h/Missing.kmz/doc/house.dae", 0, Fetcher::kNotFound, {}},
        {"https://h/damaged.kmz/doc/house.dae", 0, Fetcher::kReadFailed, {}},
    };
    for (const Case& c : cases) {
        RefPtr<Fetcher> f = fetchAndWait(c.url, c.maxBytes);
        ASSERT_TRUE(f) << "no callback for " << c.url.toStdString();
        EXPECT_EQ(f->getError(), c.error) << c.url.toStdString();
        EXPECT_EQ(QByteArray(f->getBytes(), f->getSize()), c.bytes) << c.url.toStdString();
    }
    EXPECT_EQ(web->requestCount("http://h/Town.kmz"), 6) << "each entry fetches the archive";
    EXPECT_EQ(web->requestCount("http://h/Town.kmz/doc/house.dae"), 0);
}

TEST_F(FetcherWebTableTest, CancelEndsADelayedReplyAndTheCallbackStillComesOnce)
{
    web->setBytes("http://h/slow.dae", "late", 60000);
    Started s = startFetch("http://h/slow.dae");
    EXPECT_FALSE(s.completion->waitMs(50));
    const auto before = std::chrono::steady_clock::now();
    s.fetcher->cancel();
    ASSERT_TRUE(s.completion->waitMs(kCallbackWaitMs));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(s.fetcher->getState(), Fetcher::kCanceled);
    EXPECT_EQ(s.fetcher->getError(), Fetcher::kStopped);
    EXPECT_EQ(s.fetcher->getBytes(), nullptr);
    EXPECT_FALSE(s.completion->waitMs(50));
    EXPECT_EQ(s.completion->calls, 1);
}

TEST_F(FetcherWebTableTest, SilentReplyNeverCallsBackAndReleasesItsArgumentWithTheFetcher)
{
    WebTable::Reply silent;
    silent.silent = true;
    web->set("http://h/never.dae", silent);
    Started s = startFetch("http://h/never.dae");
    s.fetcher->cancel();
    EXPECT_FALSE(s.completion->waitMs(200));
    EXPECT_EQ(s.fetcher->getState(), Fetcher::kPending);
    // The fetch thread has let go of the fetcher: ours is the last reference
    // besides the completion's own.
    for (int i = 0; i < 100 && s.fetcher->refCount() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(s.fetcher->refCount(), 1);
    EXPECT_EQ(s.completion->refCount(), 2) << "held by the test and by the fetcher";
    s.fetcher.reset();
    EXPECT_EQ(s.completion->refCount(), 1);
}

} // namespace
