/*
 * Loads plug-in libraries and keeps a process-wide registry of the infos and creators they offer.
 * A handle made by the factory goes to the manager, which takes ownership and loads it; loading
 * calls the plug-in's OpenLibrary and copies its entries into the registry. Unloading runs the
 * other way: entries leave the registry before the plug-in's file is closed, because the registry
 * holds plain pointers to objects that belong to the plug-in. The same rule fixes the order in
 * which the context destroys its parts.
 */
#include "brundle/context.h"

#include <algorithm>

namespace nuvra::component {

ComponentContext* ComponentContext::sSingleton = nullptr;

ComponentContext* ComponentContext::GetSingleton()
{
    if (!sSingleton) sSingleton = new ComponentContext;
    return sSingleton;
}

ComponentContext* ComponentContext::CheckSingleton() { return sSingleton; }

void ComponentContext::DeleteSingleton()
{
    if (!sSingleton) return;
    // sSingleton stays set until the destructor is done: unloading a
    // library reaches the registry through GetSingleton.
    delete sSingleton;
    sSingleton = nullptr;
}

ComponentContext::ComponentContext()
    : manager(new LibraryManager), factory(new LibraryFactory), registry(new Registry)
{}

ComponentContext::~ComponentContext()
{
    // The manager has to go first: its destructor unloads the handles, and each loaded one takes
    // its entries out of the registry, which must still exist then.
    delete manager;
    manager = nullptr;
    delete registry;
    registry = nullptr;
    delete factory;
    factory = nullptr;
}

ILibraryFactory* ComponentContext::getFactory() { return factory; }
ILibraryManager* ComponentContext::getManager() { return manager; }
IRegistry* ComponentContext::getRegistry() { return registry; }

// The caller owns the new handle until a manager takes it.
ILibraryHandle* LibraryFactory::create(const QString& path) { return new LibraryHandle(path); }

LibraryHandle::LibraryHandle(const QString& path) : file(path) {}

// Does nothing for a handle that was unloaded before or never loaded, as library is null then.
LibraryHandle::~LibraryHandle() { unload(); }

namespace {

IRegistry* currentRegistry()
{
    // Uses CheckSingleton so that a handle unloaded after the context is gone does not create a
    // new one. The caller gets null and skips the registry.
    ComponentContext* context = ComponentContext::CheckSingleton();
    return context ? context->getRegistry() : nullptr;
}

} // namespace

bool LibraryHandle::load()
{
    if (library) return true;
    if (!open()) return false;
    // Creates the context if there is none yet, unlike the lookup used for unloading.
    IRegistry* registry = ComponentContext::GetSingleton()->getRegistry();
    int infoCount = library->getInfoCount();
    // The registry refuses null and entries it already has; the results are ignored, so a refusal
    // does not make the load fail.
    for (int i = 0; i < infoCount; ++i) registry->addInfo(library->getInfo(i));
    int creatorCount = library->getCreatorCount();
    for (int i = 0; i < creatorCount; ++i) registry->addCreator(library->getCreator(i));
    return true;
}

bool LibraryHandle::unload()
{
    if (library) {
        // Without a registry there is nothing to take out, but the file is still closed below.
        if (IRegistry* registry = currentRegistry()) {
            int infoCount = library->getInfoCount();
            for (int i = 0; i < infoCount; ++i) registry->removeInfo(library->getInfo(i));
            int creatorCount = library->getCreatorCount();
            for (int i = 0; i < creatorCount; ++i) registry->removeCreator(library->getCreator(i));
        }
        close();
    }
    return true;
}

QString LibraryHandle::getLibraryName() { return file.getLibraryName(); }
QString LibraryHandle::getFilePath() { return file.getFilePath(); }

bool LibraryHandle::open()
{
    if (!file.load(false)) return false;
    auto entry = reinterpret_cast<OpenLibraryFunction>(file.resolve("OpenLibrary"));
    library = entry ? entry() : nullptr;
    if (!library) file.unload(); // not a plug-in, or one that offers nothing
    return library != nullptr;
}

bool LibraryHandle::close()
{
    // Must run while the file is still open, since CloseLibrary is code inside it.
    auto entry = reinterpret_cast<CloseLibraryFunction>(file.resolve("CloseLibrary"));
    if (entry) entry();
    // CloseLibrary may have deleted the library object by releasing its last reference, so the
    // pointer must not be used any more.
    library = nullptr;
    file.unload();
    return entry != nullptr;
}

LibraryManager::~LibraryManager()
{
    // Deletion waits until every handle is unloaded. With A, B and C added in that order, C, B and
    // A are unloaded, then C, B and A are deleted.
    std::vector<ILibraryHandle*> unloaded;
    while (!handles.empty()) {
        ILibraryHandle* last = handles.back();
        // Taken off the list before unloading, so isManaged already gives false for it during the
        // unload.
        handles.pop_back();
        last->unload();
        unloaded.push_back(last);
    }
    for (ILibraryHandle* h : unloaded) delete h;
}

bool LibraryManager::load(ILibraryHandle* handle)
{
    // A false result covers both a refused handle and one that was taken but did not load. The
    // latter is owned by the manager, so the caller must not delete it.
    if (!add(handle)) return false;
    return handle->load();
}

bool LibraryManager::unload(ILibraryHandle* handle)
{
    if (!isManaged(handle)) return false;
    // Once off the list the handle is no longer deleted by the manager; that duty passes to the
    // caller.
    remove(handle);
    handle->unload();
    return true;
}

bool LibraryManager::isManaged(ILibraryHandle* handle)
{
    return handle && std::find(handles.begin(), handles.end(), handle) != handles.end();
}

bool LibraryManager::add(ILibraryHandle* handle)
{
    // A handle on the list twice would be unloaded and deleted twice.
    if (!handle || isManaged(handle)) return false;
    handles.push_back(handle);
    return true;
}

bool LibraryManager::remove(ILibraryHandle* handle)
{
    // Neither unloads nor deletes the handle, and gives true even when it was not on the list.
    handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
    return true;
}

namespace {

template <class T> bool addUnique(std::vector<T*>& list, T* entry)
{
    // Compares pointers, not ids: two plug-ins offering the same id both get an entry.
    if (!entry || std::find(list.begin(), list.end(), entry) != list.end()) return false;
    list.push_back(entry);
    return true;
}

template <class T> bool removeAll(std::vector<T*>& list, T* entry)
{
    // Keeps the order of the remaining entries, on which findById depends.
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    return true;
}

template <class T> T* findById(const std::vector<T*>& list, const QString& id)
{
    // With two entries of the same id the earlier one wins; once it is removed, the later one is
    // found.
    for (T* entry : list)
        if (entry->getId() == id) return entry;
    return nullptr;
}

} // namespace

bool Registry::addInfo(IComponentInfo* info) { return addUnique(infos, info); }
bool Registry::removeInfo(IComponentInfo* info) { return removeAll(infos, info); }
bool Registry::hasInfo(IComponentInfo* info)
{
    return std::find(infos.begin(), infos.end(), info) != infos.end();
}
bool Registry::addCreator(IComponentCreator* creator) { return addUnique(creators, creator); }
bool Registry::removeCreator(IComponentCreator* creator) { return removeAll(creators, creator); }
bool Registry::hasCreator(IComponentCreator* creator)
{
    return std::find(creators.begin(), creators.end(), creator) != creators.end();
}
// The result belongs to a plug-in and is valid only as long as that plug-in stays loaded.
IComponentInfo* Registry::findInfo(const QString& id) { return findById(infos, id); }
IComponentCreator* Registry::findCreator(const QString& id) { return findById(creators, id); }

} // namespace nuvra::component
