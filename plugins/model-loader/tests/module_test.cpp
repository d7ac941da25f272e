// The collada plug-in loaded the way the host loads it.
#include <gtest/gtest.h>
#include <zucore/ZezCore.h>

#include "collada/ColladaApi.h"
#include "loader_fixture.h"
#include "nuvra/library.h"
#include "nuvra/system.h"

using namespace collada;
using namespace collada::fixtures;

namespace {

// Resolves the plug-in's three exported functions by name and takes them through a whole life: no
// API before initialization, a load of a missing file while it is up, no API again after
// shut-down. The load's outcome is read from the observer after shut-down has returned, so the
// test has no wait of its own.
TEST(ColladaModuleTest, ExportsCreateHandOutAndShutDownTheLoader)
{
    // Declared before the library, so the folder is removed only after the library object is gone.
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
    // Stops here if a name did not resolve, since the next lines call through these pointers.
    ASSERT_TRUE(initialize && getApi && shutDown);

    EXPECT_EQ(getApi(), nullptr);
    shutDown(); // nothing to shut down
    QTemporaryDir install;
    nuvra::System::setInstallDirectory(install.path());
    nuvra::SpinLock hostLock(0);
    FactoryDouble factory;
    initialize(&factory, &hostLock);
    ColladaApi* api = getApi();
    ASSERT_NE(api, nullptr);

    // The engine's plug-in folders are those of the install folder.
    Qel::Core::zuPluginHelper* plugins = Qel::Core::ZezCore::getPluginHelper();
    EXPECT_EQ(plugins->getRepositoryPath("Optimizations"),
              (install.path() + "/morvane/optimizations").toStdString());
    EXPECT_EQ(plugins->getRepositoryPath("Morvane"), (install.path() + "/morvane").toStdString());

    ObserverRecorder observer;
    api->addObserver(&observer);
    auto target = makeTarget();
    const QString url = install.filePath("missing.dae");
    // A missing file does not make load return false; the failure reaches the observer instead.
    EXPECT_TRUE(api->load(url, target, false, QString(), nullptr)) << "the factory was stored";
    shutDown();
    EXPECT_EQ(getApi(), nullptr);
    // Whether the worker took the load or shut-down canceled it, it ends
    // once, with code 2.
    const std::vector<std::string> lines = observer.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "started " + url.toStdString());
    EXPECT_EQ(lines.back(), "failed " + url.toStdString() + " 2");
    nuvra::CSMutex host(hostLock);
    // Drops this reference while host still exists. Left to the end of the scope, target would
    // outlive host, which is declared later and so destroyed first.
    target = nullptr;
}

} // namespace
