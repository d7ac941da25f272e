// The collada plug-in loaded the way the host loads it.
#include <gtest/gtest.h>

#include "collada/ColladaApi.h"
#include "loader_fixture.h"
#include "nuvra/library.h"
#include "nuvra/system.h"

using namespace collada;
using namespace collada::fixtures;

namespace {

TEST(ColladaModuleTest, ExportsCreateHandOutAndShutDownTheLoader)
{
    QTemporaryDir cache;
    nuvra::System::setCacheDirectory(cache.path());
    nuvra::Library library(COLLADA_MODULE_PATH);
    ASSERT_TRUE(library.load(false)) << COLLADA_MODULE_PATH;
    using Initialize = void (*)(nuvra::morvaneext::TextureResourceFactory*, nuvra::SpinLock*);
    using GetApi = ColladaApi* (*)();
    using ShutDown = void (*)();
    auto initialize = reinterpret_cast<Initialize>(library.resolve("gInitializeCollada"));
    auto getApi = reinterpret_cast<GetApi>(library.resolve("gGetColladaApi"));
    auto shutDown = reinterpret_cast<ShutDown>(library.resolve("gShutDownCollada"));
    ASSERT_TRUE(initialize && getApi && shutDown);

    EXPECT_EQ(getApi(), nullptr);
    shutDown(); // nothing to shut down
    nuvra::SpinLock hostLock(0);
    FactoryDouble factory;
    initialize(&factory, &hostLock);
    ColladaApi* api = getApi();
    ASSERT_NE(api, nullptr);
    ObserverRecorder observer;
    api->addObserver(&observer);
    auto target = makeTarget();
    EXPECT_TRUE(api->load("http://h/m.dae", target, false, QString(), nullptr)) << "the factory was stored";
    shutDown();
    EXPECT_EQ(getApi(), nullptr);
    EXPECT_EQ(observer.lines(),
              (std::vector<std::string>{"started http://h/m.dae", "failed http://h/m.dae 2"}));
}

} // namespace
