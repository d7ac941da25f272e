// Web fetches through libcurl against a small HTTP server on the loopback interface.
#include <chrono>
#include <functional>
#include <mutex>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "fetch_wait.h"
#include "loopback_server.h"
#include "zip_writer.h"

using namespace nuvra;
using namespace nuvra::net;
using namespace nuvra::net::fixtures;

namespace {

LoopbackReply route(const std::string& requestLine)
{
    if (requestLine.find(" /model.dae ") != std::string::npos) return okReply("<COLLADA>\n</COLLADA>");
    if (requestLine.find(" /big.zub ") != std::string::npos) return okReply(std::string(100000, 'z'));
    if (requestLine.find(" /a%20b.dae ") != std::string::npos) return okReply("spaced");
    if (requestLine.find(" /stall ") != std::string::npos) return std::string();
    return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

// The bytes of an archive written at `zip` ("" when it could not be written
// or read back).
std::string writtenZip(const QString& zip, const std::vector<ZipEntry>& entries)
{
    if (!fixtures::writeZip(zip, entries)) return {};
    QFile file(zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Answers a request for `path` with `archive`, any other as route() does.
LoopbackServer::Handler servingArchive(const std::string& archive, const std::string& path)
{
    return [&archive, asked = " " + path + " "](const std::string& requestLine) {
        return requestLine.find(asked) != std::string::npos ? okReply(archive) : route(requestLine);
    };
}

TEST(FetcherWebTest, ServerRepliesAndFailures)
{
    LoopbackServer server(&route);
    ASSERT_NE(server.port, 0);
    struct Case {
        const char* path;
        qint64 maxBytes;
        int error;
        std::string body;
    };
    const Case cases[] = {
        {"/model.dae", 0, Fetcher::kNone, "<COLLADA>\n</COLLADA>"},
        {"/a b.dae", 0, Fetcher::kNone, "spaced"},
        {"/big.zub", 99999, Fetcher::kTooLarge, ""},
        {"/missing.dae", 0, Fetcher::kNotFound, ""},
    };
    for (const Case& c : cases) {
        RefPtr<Fetcher> f = fetchAndWait(server.url(c.path), c.maxBytes);
        ASSERT_TRUE(f) << c.path;
        EXPECT_EQ(f->getError(), c.error) << c.path;
        EXPECT_EQ(std::string(f->getBytes() ? f->getBytes() : "", f->getSize()), c.body) << c.path;
    }
}

TEST(FetcherWebTest, EntryOfAnArchiveOnTheServer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string archive = writtenZip(
        dir.filePath("town.kmz"), {{"doc.dae", "<COLLADA>\n</COLLADA>"}, {"textures.txt", "wall.png"}});
    ASSERT_FALSE(archive.empty());
    LoopbackServer server(servingArchive(archive, "/town.kmz"));
    ASSERT_NE(server.port, 0);
    struct Case {
        const char* path;
        int error;
        std::string body;
    };
    const Case cases[] = {
        {"/town.kmz/doc.dae", Fetcher::kNone, "<COLLADA>\n</COLLADA>"},
        {"/town.kmz/textures.txt", Fetcher::kNone, "wall.png"},
        {"/town.kmz/missing.dae", Fetcher::kNotFound, ""},
        {"/other.kmz/doc.dae", Fetcher::kNotFound, ""},
    };
    for (const Case& c : cases) {
        RefPtr<Fetcher> f = fetchAndWait(server.url(c.path));
        ASSERT_TRUE(f) << c.path;
        EXPECT_EQ(f->getError(), c.error) << c.path;
        EXPECT_EQ(std::string(f->getBytes() ? f->getBytes() : "", f->getSize()), c.body) << c.path;
    }
}

std::string redirectTo(const std::string& location)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + location +
           "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved";
}

bool anyHeard(const std::vector<std::string>& requests, const std::string& text)
{
    for (const std::string& r : requests)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

// Two servers on two ports: the first sends some paths to the second.
class TwoServers : public ::testing::Test {
protected:
    TwoServers()
        : other(&route), first([this](const std::string& line) -> LoopbackReply {
              if (line.find(" /away ") != std::string::npos)
                  return redirectTo(other.url("/model.dae").toStdString());
              if (line.find(" /moved ") != std::string::npos) return redirectTo("/model.dae");
              if (line.find(" /loop ") != std::string::npos) return redirectTo("/loop");
              if (line.find(" /ftp ") != std::string::npos) return redirectTo("ftp://127.0.0.1/model.dae");
              return route(line);
          })
    {}
    FetchParams params(const char* path, bool stayOnServer) const
    {
        FetchParams p;
        p.url = first.url(path);
        p.user = "user";
        p.password = "secret";
        p.stayOnServer = stayOnServer;
        return p;
    }
    static constexpr const char* kAuthorization = "Authorization: Basic dXNlcjpzZWNyZXQ="; // user:secret
    LoopbackServer other;
    LoopbackServer first;
};

TEST_F(TwoServers, AFetchToldToStayOnItsServerSendsNothingElsewhere)
{
    ASSERT_NE(first.port, 0);
    ASSERT_NE(other.port, 0);
    RefPtr<Fetcher> f = fetchAndWait(params("/away", true));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getError(), Fetcher::kOtherServer);
    EXPECT_EQ(f->getSize(), 0);
    EXPECT_TRUE(other.requests().empty()) << "no request reached the other server";
    EXPECT_FALSE(Fetcher::ErrorText(Fetcher::kOtherServer).isEmpty());

    // A redirect on the same server is followed, the credentials with it.
    RefPtr<Fetcher> moved = fetchAndWait(params("/moved", true));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->getError(), Fetcher::kNone);
    EXPECT_EQ(std::string(moved->getBytes(), moved->getSize()), "<COLLADA>\n</COLLADA>");
    const std::vector<std::string> heard = first.requests();
    ASSERT_GE(heard.size(), 3u);
    for (const std::string& r : heard) EXPECT_NE(r.find(kAuthorization), std::string::npos) << r;
}

TEST_F(TwoServers, CredentialsGoToTheirOwnServerOnly)
{
    ASSERT_NE(first.port, 0);
    RefPtr<Fetcher> f = fetchAndWait(params("/away", false));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getError(), Fetcher::kNone);
    EXPECT_EQ(std::string(f->getBytes(), f->getSize()), "<COLLADA>\n</COLLADA>");
    EXPECT_TRUE(anyHeard(first.requests(), kAuthorization));
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(anyHeard(other.requests(), "Authorization")) << other.requests()[0];
}

TEST_F(TwoServers, AUrlsOwnUserInformationGoesToItsServerOnly)
{
    ASSERT_NE(first.port, 0);
    FetchParams p;
    p.url = QString("http://user:secret@127.0.0.1:%1/away").arg(first.port);
    RefPtr<Fetcher> f = fetchAndWait(p);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getError(), Fetcher::kNone);
    EXPECT_TRUE(anyHeard(first.requests(), kAuthorization));
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(anyHeard(other.requests(), "Authorization")) << other.requests()[0];
    EXPECT_FALSE(anyHeard(other.requests(), "secret")) << other.requests()[0];
}

TEST_F(TwoServers, RedirectsEndAndStayOnTheWeb)
{
    ASSERT_NE(first.port, 0);
    RefPtr<Fetcher> loop = fetchAndWait(params("/loop", true));
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->getError(), Fetcher::kRedirectLoop);
    EXPECT_LE(first.requests().size(), 6u) << "five redirects at most";
    RefPtr<Fetcher> ftp = fetchAndWait(params("/ftp", false));
    ASSERT_TRUE(ftp);
    EXPECT_EQ(ftp->getError(), Fetcher::kRedirectScheme);
    // Each says its own why, not another failure's.
    EXPECT_NE(Fetcher::ErrorText(Fetcher::kRedirectLoop), Fetcher::ErrorText(Fetcher::kNetwork));
    EXPECT_NE(Fetcher::ErrorText(Fetcher::kRedirectScheme), Fetcher::ErrorText(Fetcher::kBadUrl));
}

TEST(FetcherWebTest, TheSourceTheCallerGivesIsReadAsGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zip = dir.filePath("town #1.kmz");
    const std::string archive = writtenZip(zip, {{"doc/a b.dae", "<COLLADA/>"}});
    ASSERT_FALSE(archive.empty());
    LoopbackServer server(servingArchive(archive, "/town%20%231.kmz"));
    ASSERT_NE(server.port, 0);
    // A web source names its server as the caller's parser read it.
    const auto web = [&server](const char* path, QString member, const char* host = "127.0.0.1",
                               int port = 0) {
        return FetchSource{FetchSource::kWeb,         server.url(path), std::move(member), "http", host,
                           port ? port : server.port, QString()};
    };
    struct Case {
        const char* name;
        FetchSource source;
        int error;
    };
    const Case cases[] = {
        {"local member", {FetchSource::kLocalFile, zip, "doc/a b.dae"}, Fetcher::kNone},
        {"local file", {FetchSource::kLocalFile, zip, QString()}, Fetcher::kNone},
        {"web member", web("/town%20%231.kmz", "doc/a b.dae"), Fetcher::kNone},
        {"web file", web("/model.dae", QString()), Fetcher::kNone},
        {"web member missing", web("/town%20%231.kmz", "doc/c.dae"), Fetcher::kNotFound},
        {"no location", {FetchSource::kLocalFile, QString(), QString()}, Fetcher::kBadUrl},
        // The web library would reach another server than the one the
        // caller checked: nothing is sent.
        {"another host", web("/model.dae", QString(), "localhost"), Fetcher::kBadUrl},
        {"another port", web("/model.dae", QString(), "127.0.0.1", server.port + 1), Fetcher::kBadUrl},
    };
    for (const Case& c : cases) {
        FetchParams p;
        // The URL's text names the source in messages only.
        p.url = "ftp://nowhere/town.kmz/other.dae";
        p.source = c.source;
        RefPtr<Fetcher> f = fetchAndWait(p);
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->getError(), c.error) << c.name;
        if (c.error == Fetcher::kNone) {
            EXPECT_GT(f->getSize(), 0) << c.name;
        }
    }
    EXPECT_EQ(server.requests().size(), 3u) << "one request for each web source that names its server";
}

TEST(FetcherWebTest, ServerThatNeverAnswersTimesOutOrIsCanceled)
{
    LoopbackServer server(&route);
    ASSERT_NE(server.port, 0);
    RefPtr<Fetcher> timedOut = fetchAndWait(server.url("/stall"), 0, 300);
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(timedOut->getError(), Fetcher::kTimeout);

    Started s = startFetch(server.url("/stall"));
    EXPECT_FALSE(s.completion->waitMs(200));
    const auto before = std::chrono::steady_clock::now();
    s.fetcher->cancel();
    ASSERT_TRUE(s.completion->waitMs(kCallbackWaitMs));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2500));
    EXPECT_EQ(s.fetcher->getState(), Fetcher::kCanceled);
}

} // namespace
