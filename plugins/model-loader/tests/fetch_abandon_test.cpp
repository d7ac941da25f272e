// A canceled fetch whose callback never comes is given up after a bounded wait.
#include <chrono>

#include "loader_fixture.h"
#include "nuvra/net/web_table.h"

using namespace collada;
using namespace collada::fixtures;
using nuvra::net::Fetcher;
using nuvra::net::WebTable;
using Clock = std::chrono::steady_clock;

namespace {

using FetchAbandonTest = LoaderTest;

TEST_F(FetchAbandonTest, ACallbackThatNeverComesEndsTheWaitInFiveSeconds)
{
    auto web = std::make_shared<WebTable>();
    WebTable::Reply silent;
    silent.silent = true;
    web->set("http://h/never.dae", silent);
    Fetcher::setWebTable(web);
    auto target = makeTarget();
    queueLoad("http://h/never.dae", target);
    loader->makeCurrent(0);
    loader->cancel(target); // aborted before the fetch starts: canceled at once
    const Clock::time_point start = Clock::now();
    QByteArray bytes;
    EXPECT_FALSE(loader->fetch(newLoad(), bytes, "http://h/never.dae", true));
    const auto waited = Clock::now() - start;
    Fetcher::setWebTable(nullptr);
    EXPECT_GE(waited, std::chrono::milliseconds(ModelLoader::kCanceledFetchWaitMs));
    EXPECT_LT(waited, std::chrono::milliseconds(ModelLoader::kCanceledFetchWaitMs + 1000));
}

} // namespace
