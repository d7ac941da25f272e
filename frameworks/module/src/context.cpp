/*
 * Holds the one context of the process, which owns the module manager, the module factory and the
 * back-end loader. The factory turns a manifest path into an unmanaged handle: it reads the XML,
 * checks the library name, loads the plug-in and asks the registered creator for the module. The
 * caller then gives the handle to the manager. Teardown runs the other way, because a module's
 * code must stay loaded until the module is deleted.
 */
#include "tessarin/context.h"

#include "brundle/context.h"
#include "fenwary/fenwary.h"
#include "nuvra/xml.h"

#include <QDir>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace nuvra::module {

using nuvra::component::ComponentContext;

ModuleContext* ModuleContext::sSingleton = nullptr;

ModuleContext* ModuleContext::GetSingleton()
{
    if (!sSingleton) new ModuleContext; // the constructor sets sSingleton
    return sSingleton;
}

ModuleContext* ModuleContext::CheckSingleton() { return sSingleton; }

void ModuleContext::DeleteSingleton()
{
    if (sSingleton) delete sSingleton; // the destructor clears sSingleton
}

// Reads sSingleton directly, so a lookup neither creates the context nor opens the back end. A
// handle that is not managed yet is not found.
IModule* ModuleContext::GetModule(const QString& id)
{
    if (!sSingleton) return nullptr;
    IModuleManager* m = sSingleton->getManager();
    if (!m) return nullptr;
    IModuleHandle* h = m->findHandle(id);
    return h ? h->getModule() : nullptr;
}

// The parts stay in local smart pointers until the back end is open. If a step throws, they are
// freed here, since no destructor runs for a half-built object, and sSingleton is still null.
ModuleContext::ModuleContext()
{
    auto newManager = std::make_unique<ModuleManager>();
    auto newFactory = std::make_unique<ModuleFactory>();
    auto newLoader = std::make_unique<nuvra::vorn::Fenwary>();
    newLoader->open(); // throws the loader's message; nothing is kept then
    nuvra::vorn::API* api = nullptr;
    newLoader->loadAPI(api); // the loader keeps the interface (getApi)
    manager = newManager.release();
    factory = newFactory.release();
    loader = newLoader.release();
    sSingleton = this;
}

ModuleContext::~ModuleContext()
{
    delete manager; // modules shut down and deleted, with their manifests
    manager = nullptr;
    delete factory; // then their plug-ins are unloaded
    factory = nullptr;
    sSingleton = nullptr;
    loader->releaseAPI();
    loader->close();
    delete loader;
}

void ModuleContext::unmanageAll()
{
    IModuleManager* m = getManager();
    if (!m) return;
    m->notifyUnmanageAll();
    // The count is read again each round because unmanage shortens the list. Taking the last entry
    // stops modules in reverse order, and a refused unmanage must end the loop, or it would spin
    // on the same handle.
    while (int count = m->getCount()) {
        IModuleHandle* last = m->getHandle(count - 1);
        if (!m->unmanage(last)) break;
    }
}

IModuleManager* ModuleContext::getManager() { return manager; }
IModuleFactory* ModuleContext::getFactory() { return factory; }

ModuleFactory::~ModuleFactory() { ComponentContext::DeleteSingleton(); }

// Judges the text alone, without looking at the disk; an empty result means accepted.
// "plugins\libalpha.so" splits into "plugins" and "libalpha.so" and passes.
QString ModuleFactory::libraryNameProblem(const QString& fileName)
{
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty()) return QStringLiteral("no library is named");
    // The colon test catches drive names such as "C:/x.so", which Qt takes for relative paths
    // outside Windows.
    if (QDir::isAbsolutePath(name) || name.contains(QLatin1Char(':')))
        return QStringLiteral("the library \"%1\" is named by an absolute path").arg(fileName);
    const QStringList steps = name.split(QLatin1Char('/'));
    for (const QString& step : steps)
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return QStringLiteral("the library \"%1\" has an empty, \".\" or \"..\" step").arg(fileName);
    if (steps.size() < 2 || steps.front() != QLatin1String(kPluginFolder))
        return QStringLiteral("the library \"%1\" is not in the plug-in folder \"%2\"")
            .arg(fileName, QLatin1String(kPluginFolder));
    return QString();
}

// Gives null at the first step that fails; of these steps, only a refused library name fills
// lastError.
IModuleHandle* ModuleFactory::createHandle(const QString& manifestPath)
{
    lastError.clear();
    std::unique_ptr<IModuleManifest> manifest(readManifest(manifestPath));
    if (!manifest) return nullptr;
    // Libraries load only from the plug-in folders.
    if (const QString problem = libraryNameProblem(manifest->getFileName()); !problem.isEmpty()) {
        lastError = QStringLiteral("module manifest \"%1\" refused: %2").arg(manifestPath, problem);
        std::fprintf(stderr, "%s\n", qPrintable(lastError));
        return nullptr;
    }

    ComponentContext* components = ComponentContext::GetSingleton();
    nuvra::component::ILibraryHandle* library = components->getFactory()->create(manifest->getFileName());
    if (!library) return nullptr;
    // The manager keeps the library handle, also when the plug-in fails to load.
    if (!components->getManager()->load(library)) {
        // A handle the manager did not take still belongs to this method; deleting a listed one
        // would leave the manager a dangling pointer.
        if (!components->getManager()->isManaged(library)) delete library;
        return nullptr;
    }
    IModule* module = createModule(manifest.get());
    if (!module) return nullptr;
    return new ModuleHandle(module, manifest.release(), library);
}

IModule* ModuleFactory::createModule(IModuleManifest* manifest)
{
    if (!manifest) return nullptr;
    nuvra::component::IComponentCreator* creator =
        ComponentContext::GetSingleton()->getRegistry()->findCreator(manifest->getModuleId());
    if (!creator) return nullptr;
    // The type asked for and the type cast to must stay the same, as static_cast checks nothing at
    // run time.
    return static_cast<IModule*>(creator->create(typeid(IModule)));
}

IModuleManifest* ModuleFactory::readManifest(const QString& path)
{
    nuvra::XmlReader reader(path);
    nuvra::XmlNode* root = reader.getRoot();
    if (!root) return nullptr;

    nuvra::XmlTree tree(root);
    QString name = tree.getValue(QStringLiteral("/manifest/name"));
    QString fileName = tree.getValue(QStringLiteral("/manifest/fileName"));
    QString moduleId = tree.getValue(QStringLiteral("/manifest/objects/module/id"));
    QString statusId = tree.getValue(QStringLiteral("/manifest/objects/status/id"));

    auto* manifest = new ModuleManifest;
    if (!fileName.isEmpty()) manifest->setFileName(fileName);
    if (!name.isEmpty()) manifest->setName(name);
    if (!moduleId.isEmpty()) manifest->setModuleId(moduleId);
    if (!statusId.isEmpty()) manifest->setStatusId(statusId);

    if (nuvra::XmlNode* objects = nuvra::XmlPathFinder::find(root, QStringLiteral("/manifest/objects"))) {
        // Counts window elements only: window, status, window fills indexes 0 and 1. A window
        // without an id still takes its index, with an empty entry.
        int index = 0;
        for (const auto& child : objects->getChildren()) {
            if (child->getName() != QLatin1String("window")) continue;
            manifest->setWindowId(index++,
                                  nuvra::XmlTree(child.get()).getValue(QStringLiteral("/window/id")));
        }
    }
    return manifest;
}

} // namespace nuvra::module
