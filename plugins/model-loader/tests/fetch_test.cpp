// The worker's cancellable fetch.
#include <chrono>
#include <future>
#include <thread>

#include <QFile>

#include "loader_fixture.h"
#include "nuvra/net/web_table.h"
#include "zip_writer.h"

using namespace collada;
using namespace collada::fixtures;
using nuvra::net::Fetcher;
using nuvra::net::WebTable;
using Clock = std::chrono::steady_clock;

namespace {

// Serves web addresses from a table in memory. The table is set on the fetcher as a whole, not on
// one loader, so it is taken out again after each test to keep it from reaching the next.
class FetchTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        Fetcher::setWebTable(web);
    }
    void TearDown() override
    {
        Fetcher::setWebTable(nullptr);
        LoaderTest::TearDown();
    }
    std::shared_ptr<WebTable> web = std::make_shared<WebTable>();
};

TEST_F(FetchTest, DocumentsGetAZeroByteZubFilesStayExact)
{
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    const QByteArray zub("ZUB\x1a\x01\0\0\0 binary \0 bytes", 23);
    writeFile(modelPath("m.zub"), zub);
    web->setBytes("http://h/m.dae", "<COLLADA/>");
    struct Case {
        QString url;
        bool appendZero;
        QByteArray expected;
    };
    // The flag decides about the extra byte, not the file type: the same 23-byte file comes back
    // as 23 or 24 bytes. In the last case the text has 10 characters, and a length of 11 takes in
    // the literal's own terminating zero.
    const Case cases[] = {
        {modelPath("m.zub"), false, zub},
        {modelPath("m.zub"), true, zub + QByteArray(1, '\0')},
        {"http://h/m.dae", true, QByteArray("<COLLADA/>", 11)},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        ASSERT_TRUE(loader->fetch(newLoad(), bytes, c.url, c.appendZero)) << c.url.toStdString();
        EXPECT_EQ(bytes, c.expected) << c.url.toStdString();
    }
}

TEST_F(FetchTest, FailuresGiveFalse)
{
    writeFile(modelPath("empty.dae"), QByteArray());
    web->set("http://h/broken.dae", {QByteArray(), 0, Fetcher::kNetwork, false});
    for (const QString& url : {QString(), modelPath("missing.dae"), modelPath("empty.dae"),
                               QString("http://h/broken.dae"), QString("ftp://h/m.dae")}) {
        // The buffer starts with content, so the result cannot depend on it being empty
        // beforehand.
        QByteArray bytes("left");
        EXPECT_FALSE(loader->fetch(newLoad(), bytes, url, true)) << url.toStdString();
    }
}

TEST_F(FetchTest, AnAbortEndsTheWaitWithinOneSlice)
{
    // The reply is delayed far beyond the length of the test, so only the cancel can end the fetch
    // in time.
    web->setBytes("http://h/slow.dae", "late", 60000);
    auto target = makeTarget();
    queueLoad("http://h/slow.dae", target);
    // The request must be current before the fetch begins, so that canceling its target reaches
    // the running fetch.
    loader->makeCurrent(0);
    // The async policy forces a real thread; a deferred call would not start until its result was
    // asked for, and there would be no wait to cancel.
    std::future<bool> fetched = std::async(std::launch::async, [&] {
        QByteArray bytes;
        return loader->fetch(newLoad(), bytes, "http://h/slow.dae", true);
    });
    // Gives the fetch time to get into its wait before the cancel arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Clock::time_point canceled = Clock::now();
    ASSERT_TRUE(loader->cancel(target));
    ASSERT_EQ(fetched.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    const auto waited = Clock::now() - canceled;
    EXPECT_FALSE(fetched.get());
    // The abort is noticed at the latest when the current slice ends; the extra 200 ms allow for
    // thread scheduling.
    EXPECT_LT(waited, std::chrono::milliseconds(ModelLoader::kFetchSliceMs + 200));
}

TEST_F(FetchTest, AnArchiveOnTheWebIsFetchedOncePerLoadForAllItsEntries)
{
    const QString kmz = modelPath("town.kmz");
    ASSERT_TRUE(nuvra::net::fixtures::writeZip(kmz, {{"doc.dae", "<COLLADA/>"}, {"a b.png", "png"}}));
    QFile file(kmz);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    web->setBytes("http://h/m/town.kmz", file.readAll());
    // One context is shared by all the fetches below, since what has been downloaded is remembered
    // per load.
    Qel::Core::zuLoadContext& load = newLoad();
    // The document, a texture (escaped as a reference writes it) and two
    // hundred textures that are not there, each asked for twice.
    QByteArray bytes;
    ASSERT_TRUE(loader->fetch(load, bytes, "http://h/m/town.kmz/doc.dae", true));
    EXPECT_EQ(bytes, QByteArray("<COLLADA/>", 11));
    ASSERT_TRUE(loader->fetch(load, bytes, "http://h/m/town.kmz/a%20b.png", false));
    EXPECT_EQ(bytes, "png");
    // Two rounds of 200 make 400 misses, and none of them may download the archive again.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 200; ++i)
            EXPECT_FALSE(
                loader->fetch(load, bytes, QString("http://h/m/town.kmz/missing%1.png").arg(i), false));
    EXPECT_EQ(web->requestCount("http://h/m/town.kmz"), 1) << "one download for every entry the load reads";

    // A missing page is asked for once per load; a new load asks again.
    EXPECT_FALSE(loader->fetch(load, bytes, "http://h/m/gone.png", false));
    // A failure is remembered as well, so the second call gives false without another request.
    EXPECT_FALSE(loader->fetch(load, bytes, "http://h/m/gone.png", false));
    EXPECT_EQ(web->requestCount("http://h/m/gone.png"), 1);
    EXPECT_FALSE(loader->fetch(newLoad(), bytes, "http://h/m/gone.png", false));
    EXPECT_EQ(web->requestCount("http://h/m/gone.png"), 2);
}

} // namespace
