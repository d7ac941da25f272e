/*
 * Runs module handles and owns those it has managed. A handle moves from the managed list to the
 * unmanaged one when it stops, and is deleted from there in the manager's destructor, so it must
 * never be on both. Starting and stopping go through the handle, which tells its own observers;
 * the manager then tells its observers separately.
 */
#include "tessarin/context.h"

#include <algorithm>

namespace nuvra::module {

namespace {

bool contains(const std::vector<IModuleHandle*>& list, IModuleHandle* h)
{
    return std::find(list.begin(), list.end(), h) != list.end();
}

void erase(std::vector<IModuleHandle*>& list, IModuleHandle* h)
{
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

} // namespace

bool ModuleManifest::setWindowId(int index, const QString& id)
{
    if (index < 0) return false;
    if (index >= int(windowIds.size())) windowIds.resize(std::size_t(index) + 1);
    windowIds[std::size_t(index)] = id;
    return true;
}

ModuleHandle::ModuleHandle(IModule* module, IModuleManifest* manifest,
                           nuvra::component::ILibraryHandle* library)
    : module(module), manifest(manifest), libraryHandle(library)
{}

// The library handle is left alone, as the component manager keeps it. The plug-in must still be
// loaded here, because the module's destructor runs.
ModuleHandle::~ModuleHandle()
{
    delete module;
    delete manifest;
}

// A missing module counts as a failed start. An exception is reported to the observers first and
// then passed on, so the caller still sees it.
bool ModuleHandle::init()
{
    bool ok = false;
    try {
        ok = module && module->init(this);
    } catch (...) {
        observers.send(&IManageObserver::onManageFailed, ManageEvent(this, nullptr));
        throw;
    }
    observers.send(ok ? &IManageObserver::onManage : &IManageObserver::onManageFailed,
                   ManageEvent(this, nullptr));
    return ok;
}

bool ModuleHandle::shutdown()
{
    if (module) module->shutdown(this);
    observers.send(&IManageObserver::onUnmanage, ManageEvent(this, nullptr));
    return true;
}

ModuleManager::~ModuleManager()
{
    while (!managed.empty()) {
        IModuleHandle* first = managed.front();
        try {
            unmanage(first);
        } catch (...) {
            // A module that throws while shutting down still goes away with the manager.
            erase(managed, first);
            // When shutdown threw, unmanage has already moved the handle; when an observer threw
            // before that, it has not. A second entry would be deleted twice.
            if (!contains(unmanaged, first)) unmanaged.push_back(first);
        }
    }
    for (IModuleHandle* h : unmanaged) delete h;
}

bool ModuleManager::manage(IModuleHandle* h)
{
    if (!h || isManaged(h)) return false;
    // Managed again after an unmanage: on one list only, so it is deleted once.
    bool wasUnmanaged = contains(unmanaged, h);
    erase(unmanaged, h);
    // Listed before init runs, so the module can already be found by id while it starts; a failure
    // takes it off again.
    managed.push_back(h);

    // A new handle that fails ends on neither list and stays the caller's. One that was unmanaged
    // before returns to that list and stays the manager's.
    auto fail = [&] {
        erase(managed, h);
        if (wasUnmanaged) unmanaged.push_back(h);
        observers.send(&IManageObserver::onManageFailed, ManageEvent(h, this));
    };
    bool ok;
    try {
        ok = h->init();
    } catch (...) {
        fail();
        throw;
    }
    if (!ok) {
        fail();
        return false;
    }
    observers.send(&IManageObserver::onManage, ManageEvent(h, this));
    return true;
}

bool ModuleManager::unmanage(IModuleHandle* h)
{
    if (!h || !isManaged(h)) return false;
    observers.send(&IManageObserver::onUnmanage, ManageEvent(h, this));
    // The destructor does the move, so it also happens when shutdown throws. Observers were told
    // earlier, while the handle was still managed.
    struct MoveToUnmanaged {
        ModuleManager* m;
        IModuleHandle* h;
        ~MoveToUnmanaged()
        {
            erase(m->managed, h);
            m->unmanaged.push_back(h);
        }
    } move{this, h};
    h->shutdown();
    return true;
}

void ModuleManager::notifyManagerEvent()
{
    observers.send(&IManageObserver::onManagerEvent, ManageEvent(nullptr, this));
}

void ModuleManager::notifyUnmanageAll()
{
    observers.send(&IManageObserver::onUnmanageAll, ManageEvent(nullptr, this));
}

bool ModuleManager::isManaged(IModuleHandle* h) { return h && contains(managed, h); }

IModuleHandle* ModuleManager::getHandle(int index)
{
    if (index < 0 || index >= getCount()) return nullptr;
    return managed[std::size_t(index)];
}

// With duplicate ids, the module managed earliest wins.
IModuleHandle* ModuleManager::findHandle(const QString& moduleId)
{
    for (IModuleHandle* h : managed) {
        IModuleManifest* manifest = h->getManifest();
        if (manifest && manifest->getModuleId() == moduleId) return h;
    }
    return nullptr;
}

} // namespace nuvra::module
