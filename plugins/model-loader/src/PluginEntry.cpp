/*
 * Starts, exposes and shuts down the loader of the process. initializeCollada registers the
 * engine's types and plugins and reads the options before it builds the loader; colladaApi and
 * shutDownCollada then reach it through ModelLoader::instance.
 */
#include "collada/PluginEntry.h"

#include <zucore/ZezCore.h>
#include <zucore/zuFiles.h>
#include <zuopt/zuOpt.h>

#include "collada/ImporterSettings.h"
#include "collada/ModelLoader.h"
#include "nuvra/morvaneext/texture_attr.h"
#include "nuvra/system.h"

namespace collada {

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuFolder;
using Qel::Core::zuPluginHelper;

constexpr const char* kOptimizationsRepository = "Optimizations";
constexpr const char* kMorvaneRepository = "Morvane";

// The engine folder of the host's install folder, absolute: a relative
// folder would be looked up from wherever the host was started.
zuSmartPointer<zuFolder> engineFolder()
{
    auto folder = zuAdopt(zuFolder::_instantiate());
    folder->setFolderName(
        (nuvra::System::getInstallDirectory() + QStringLiteral("/morvane")).toUtf8().constData());
    return folder;
}

void loadEnginePlugins()
{
    zuPluginHelper* helper = Qel::Core::ZezCore::getPluginHelper();
    // Repositories of the same names are dropped first, so a start after a shutdown does not
    // append them twice.
    helper->removeRepository(kMorvaneRepository);
    helper->removeRepository(kOptimizationsRepository);
    // appendRelativePath changes the folder itself, so each repository gets its own from
    // engineFolder.
    zuSmartPointer<zuFolder> optimizations = engineFolder();
    optimizations->appendRelativePath("optimizations");
    helper->appendRepository(kOptimizationsRepository, optimizations, zuPluginHelper::LOCATION_APPLICATION);
    helper->appendRepository(kMorvaneRepository, engineFolder(), zuPluginHelper::LOCATION_APPLICATION);
    helper->loadAllPlugins(kOptimizationsRepository);
    helper->loadAllPlugins(kMorvaneRepository);
}

} // namespace

void initializeCollada(nuvra::morvaneext::TextureResourceFactory* factory, nuvra::SpinLock* hostLock)
{
    // With a loader in place, a further call does nothing and its arguments are ignored.
    if (ModelLoader::instance()) return;
    Qel::libZUOpt_zezRegister();
    loadEnginePlugins();
    nuvra::tnmorvaneext_zezRegister();
    loadUiOptions(settingsFolder());
    // Must precede the constructor, which starts the worker thread only if an entry is set. The
    // factory can follow, since load returns false until there is one.
    ModelLoader::setWorkerEntry(&ModelLoader::workerMain);
    auto* loader = new ModelLoader(hostLock);
    loader->setTextureResourceFactory(factory);
}

ColladaApi* colladaApi() { return ModelLoader::instance(); }

// Without a loader this deletes null, which does nothing.
void shutDownCollada() { delete ModelLoader::instance(); }

} // namespace collada
