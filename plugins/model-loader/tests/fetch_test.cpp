// The worker's cancellable fetch.
#include <chrono>
#include <future>
#include <thread>

#include "loader_fixture.h"
#include "nuvra/net/web_table.h"

using namespace collada;
using namespace collada::fixtures;
using nuvra::net::Fetcher;
using nuvra::net::WebTable;
using Clock = std::chrono::steady_clock;

namespace {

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
    const QByteArray zub("ZUB\x1a\x01\0\0\0 binary \0 bytes", 23);
    writeFile(modelPath("m.zub"), zub);
    web->setBytes("http://h/m.dae", "<COLLADA/>");
    struct Case {
        QString url;
        bool appendZero;
        QByteArray expected;
    };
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
        QByteArray bytes("left");
        EXPECT_FALSE(loader->fetch(newLoad(), bytes, url, true)) << url.toStdString();
    }
}

TEST_F(FetchTest, AnAbortEndsTheWaitWithinOneSlice)
{
    web->setBytes("http://h/slow.dae", "late", 60000);
    auto target = makeTarget();
    queueLoad("http://h/slow.dae", target);
    loader->makeCurrent(0);
    std::future<bool> fetched = std::async(std::launch::async, [&] {
        QByteArray bytes;
        return loader->fetch(newLoad(), bytes, "http://h/slow.dae", true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Clock::time_point canceled = Clock::now();
    ASSERT_TRUE(loader->cancel(target));
    ASSERT_EQ(fetched.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    const auto waited = Clock::now() - canceled;
    EXPECT_FALSE(fetched.get());
    EXPECT_LT(waited, std::chrono::milliseconds(ModelLoader::kFetchSliceMs + 200));
}

} // namespace
