// Loads of models on the web, against a server on the loopback interface:
// the time one load may spend on the web, and why a document was not read.
#include <QFile>
#include <chrono>
#include <string>

#include "import_fixture.h"
#include "loader_fixture.h"
#include "loopback_server.h"
#include "worker_fixture.h"

using namespace collada;
using namespace collada::fixtures;
using nuvra::net::fixtures::LoopbackReply;
using nuvra::net::fixtures::LoopbackServer;
using nuvra::net::fixtures::okReply;

namespace {

constexpr int kTrickleEveryMs = 50;
// A body that would take the server the whole test to send.
const std::string kTrickleHead = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n";

bool asks(const std::string& requestLine, const char* path)
{
    return requestLine.find(std::string(" ") + path + " ") != std::string::npos;
}

class WebLoads : public WorkerTest {
protected:
    // Loads the URL on a new target and waits for its end; the seconds it took.
    double secondsToLoad(const QString& url)
    {
        target = makeTarget();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(queueLoad(url, target, true));
        EXPECT_TRUE(waitForEnds(1));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void TearDown() override
    {
        dropUnderHostLock(target);
        WorkerTest::TearDown();
    }
    int linesWith(const std::string& part) const
    {
        int n = 0;
        for (const std::string& line : failures()) n += line.find(part) != std::string::npos;
        return n;
    }
    importtest::DefaultSettings defaults;
    zuSmartPointer<zuSceneInfo> target;
};

// Everything a load fetches shares one time bound: three textures that
// trickle end together within it, not one after another, each at the
// fetcher's own limit.
TEST_F(WebLoads, TricklingTexturesEndWithinTheLoadsBoundOnTheWeb)
{
    importtest::GlobalSettingsFile bound("maxWebSeconds = 1\n");
    const std::string document = importtest::documentWithTextures(3);
    LoopbackServer server([&document](const std::string& line) -> LoopbackReply {
        if (asks(line, "/model.dae")) return okReply(document);
        return LoopbackReply::trickling(kTrickleHead, kTrickleEveryMs);
    });
    ASSERT_NE(server.port, 0);
    const double seconds = secondsToLoad(server.url("/model.dae"));
    EXPECT_LT(seconds, 4.0) << "one second on the web, and the rest of the load";
    EXPECT_EQ(observer.count("finished"), 1) << "the model is drawn without its textures";
    EXPECT_EQ(linesWith("the importer setting maxWebSeconds"), 3) << ::testing::PrintToString(failures());
    EXPECT_EQ(diskCacheFiles(loader->cacheFolder()), 0) << "a model missing what may come is not kept";
}

// A document that could not be fetched says why, in the words a texture's
// failure says it.
struct DocumentCase {
    const char* name;
    LoopbackReply reply;
    std::string why;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class UnreadDocuments : public WebLoads, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(UnreadDocuments, SayWhy)
{
    importtest::GlobalSettingsFile bound("maxWebSeconds = 1\n");
    const DocumentCase& c = GetParam();
    LoopbackServer server([&c](const std::string& line) -> LoopbackReply {
        if (asks(line, "/loop"))
            return std::string("HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
        return c.reply;
    });
    ASSERT_NE(server.port, 0);
    const QString url = server.url("/model.dae");
    secondsToLoad(url);
    const std::string said =
        "0 Could not read file: \"" + url.toStdString() + "\" cannot be read: " + c.why + ".";
    EXPECT_EQ(linesWith(said), 1) << ::testing::PrintToString(failures());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadDocuments,
    ::testing::Values(
        DocumentCase{
            "trickling", LoopbackReply::trickling(kTrickleHead, kTrickleEveryMs),
            "the load's fetches from the web took more than 1 seconds, the most one load may take (the "
            "importer setting maxWebSeconds)"},
        DocumentCase{"not_there", std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"),
                     "it is not there"},
        DocumentCase{"two_gigabytes", std::string("HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\nabc"),
                     "it is too large"},
        DocumentCase{"redirect_chain",
                     std::string("HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n"),
                     "the server redirects more than 5 times, or without saying where"},
        DocumentCase{
            "redirect_to_ftp",
            std::string("HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/model.dae\r\nContent-Length: "
                        "0\r\n\r\n"),
            "the server redirects to another protocol than http or https, or from https to http"}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });

} // namespace
