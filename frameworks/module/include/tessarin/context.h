#pragma once
// The module framework: the process singleton that owns the manager, the
// factory and the back-end loader; manifests, handles and the manager.
#include "brundle/interfaces.h"
#include "nuvra/memory.h"
#include "tessarin/emitter.h"
#include "tessarin/module.h"

#include <vector>

namespace nuvra::vorn {
class Fenwary;
}

namespace nuvra::module {

using ManageEmitter = nuvra::Emitter<IManageObserver, ManageEvent>;

class ModuleManager;
class ModuleFactory;

class ModuleContext : public IModuleContext, public nuvra::HostAllocated {
public:
    // Creates the context on first use: this loads the rendering back end
    // and the low-level engine library, and throws the loader's message
    // (a QString) when either is missing; no context exists then.
    static ModuleContext* GetSingleton();
    static ModuleContext* CheckSingleton();
    // Deletes modules and manifests, then unloads the plug-ins, then gives
    // back the low-level interface and closes the loader.
    static void DeleteSingleton();
    // The managed module with that id, or null; never creates the context.
    static IModule* GetModule(const QString& id);

    ModuleContext(const ModuleContext&) = delete;
    ModuleContext& operator=(const ModuleContext&) = delete;

    // Tells observers, then unmanages every module, last managed first.
    void unmanageAll();

    IModuleManager* getManager() override;
    IModuleFactory* getFactory() override;
    nuvra::vorn::Fenwary* getLoader() const { return loader; }

private:
    ModuleContext();
    ~ModuleContext() override;

    ModuleManager* manager = nullptr;
    ModuleFactory* factory = nullptr;
    nuvra::vorn::Fenwary* loader = nullptr;
    static ModuleContext* sSingleton;
};

class ModuleFactory : public IModuleFactory, public nuvra::HostAllocated {
public:
    ModuleFactory() = default;
    // Unloads every plug-in library (the component framework goes with it).
    ~ModuleFactory() override;
    ModuleFactory(const ModuleFactory&) = delete;
    ModuleFactory& operator=(const ModuleFactory&) = delete;

    // Reads the manifest, loads its plug-in, creates the module registered
    // under the manifest's module id and wraps both in a new handle. Null
    // when any step fails; a plug-in that was loaded stays loaded. A library
    // outside the plug-in folders is refused (getLastError says why).
    IModuleHandle* createHandle(const QString& manifestPath) override;
    virtual IModule* createModule(IModuleManifest* manifest);
    // A new manifest the caller owns, or null when the file cannot be read.
    virtual IModuleManifest* readManifest(const QString& path);

    // The folder of the install directory that holds the plug-ins; a
    // manifest's library is named relative to the install directory and must
    // lie in this folder or below it.
    static constexpr const char* kPluginFolder = "plugins";
    // Why a manifest's library name is refused (absolute, with a drive, a
    // ".." or "." step, or outside the plug-in folder); empty when it is
    // accepted.
    static QString libraryNameProblem(const QString& fileName);
    // Why the last createHandle refused a manifest's library; empty when none.
    const QString& getLastError() const { return lastError; }

private:
    QString lastError;
};

class ModuleManifest : public IModuleManifest, public nuvra::HostAllocated {
public:
    bool setFileName(const QString& value) override
    {
        fileName = value;
        return true;
    }
    const QString& getFileName() override { return fileName; }
    bool setName(const QString& value) override
    {
        name = value;
        return true;
    }
    const QString& getName() override { return name; }
    bool setUserPointer(void* pointer) override
    {
        userPointer = pointer;
        return true;
    }
    void* getUserPointer() override { return userPointer; }
    bool setModuleId(const QString& value) override
    {
        moduleId = value;
        return true;
    }
    const QString& getModuleId() override { return moduleId; }
    bool setWindowId(int index, const QString& id) override;
    const QString& getWindowId(int index) override { return windowIds.at(std::size_t(index)); }
    int getWindowCount() override { return int(windowIds.size()); }
    bool setStatusId(const QString& value) override
    {
        statusId = value;
        return true;
    }
    const QString& getStatusId() override { return statusId; }

private:
    QString fileName;
    QString name;
    void* userPointer = nullptr; // not owned
    QString moduleId;
    std::vector<QString> windowIds;
    QString statusId;
};

class ModuleHandle : public IModuleHandle, public nuvra::HostAllocated {
public:
    // Takes the module and the manifest; the library handle stays with the
    // component framework.
    ModuleHandle(IModule* module, IModuleManifest* manifest, nuvra::component::ILibraryHandle* library);
    ~ModuleHandle() override;
    ModuleHandle(const ModuleHandle&) = delete;
    ModuleHandle& operator=(const ModuleHandle&) = delete;

    bool addObserver(IManageObserver* observer) override { return observers.add(observer); }
    bool removeObserver(IManageObserver* observer) override { return observers.remove(observer); }
    bool hasObserver(IManageObserver* observer) override { return observers.has(observer); }
    IModule* getModule() override { return module; }
    IModuleManifest* getManifest() override { return manifest; }
    nuvra::component::ILibraryHandle* getLibraryHandle() const { return libraryHandle; }
    // Runs the module's init, then tells this handle's observers (onManage,
    // or onManageFailed). Returns the module's result.
    bool init() override;
    // Runs the module's shutdown, then tells this handle's observers.
    bool shutdown() override;

private:
    IModule* module;
    IModuleManifest* manifest;
    nuvra::component::ILibraryHandle* libraryHandle;
    ManageEmitter observers;
};

class ModuleManager : public IModuleManager, public nuvra::HostAllocated {
public:
    ModuleManager() = default;
    // Unmanages the handles still managed (first managed first), then
    // deletes every handle it unmanaged.
    ~ModuleManager() override;
    ModuleManager(const ModuleManager&) = delete;
    ModuleManager& operator=(const ModuleManager&) = delete;

    // Starts the module. False for null, for a handle already managed and
    // for a module whose init fails; a failed handle is not kept as managed
    // and observers get onManageFailed. An exception from init passes on
    // after the same clean-up.
    bool manage(IModuleHandle* handle) override;
    // Tells observers, then shuts the module down; the manager keeps the
    // handle and deletes it with itself.
    bool unmanage(IModuleHandle* handle) override;
    void notifyManagerEvent() override;
    void notifyUnmanageAll() override;
    bool isManaged(IModuleHandle* handle) override;
    IModuleHandle* getHandle(int index) override;
    IModuleHandle* findHandle(const QString& moduleId) override;
    int getCount() override { return int(managed.size()); }
    bool addObserver(IManageObserver* observer) override { return observers.add(observer); }
    bool removeObserver(IManageObserver* observer) override { return observers.remove(observer); }
    bool hasObserver(IManageObserver* observer) override { return observers.has(observer); }

private:
    std::vector<IModuleHandle*> managed;   // in the order managed
    std::vector<IModuleHandle*> unmanaged; // owned
    ManageEmitter observers;
};

} // namespace nuvra::module
