#pragma once
// Interfaces of the module framework: modules, their manifests and
// handles, the manager that runs them and its observers.
#include <QString>

namespace nuvra::module {

class IModuleHandle;
class IModuleManager;

// Implemented by every module component.
class IModule {
public:
    virtual ~IModule() = default;
    // The module's component id.
    virtual const QString& getId() = 0;
    // False when the module could not start.
    virtual bool init(IModuleHandle* handle) = 0;
    virtual bool shutdown(IModuleHandle* handle) = 0;
};

class IModuleManifest {
public:
    virtual ~IModuleManifest() = default;
    virtual bool setFileName(const QString& fileName) = 0;
    virtual const QString& getFileName() = 0;
    virtual bool setName(const QString& name) = 0;
    virtual const QString& getName() = 0;
    virtual bool setUserPointer(void* pointer) = 0;
    virtual void* getUserPointer() = 0;
    virtual bool setModuleId(const QString& id) = 0;
    virtual const QString& getModuleId() = 0;
    // Grows the list (with empty entries) when the index is past its end.
    virtual bool setWindowId(int index, const QString& id) = 0;
    virtual const QString& getWindowId(int index) = 0; // index below the count
    virtual int getWindowCount() = 0;
    virtual bool setStatusId(const QString& id) = 0;
    virtual const QString& getStatusId() = 0;
};

class ManageEvent {
public:
    ManageEvent(IModuleHandle* handle = nullptr, IModuleManager* manager = nullptr)
        : handle(handle), manager(manager)
    {}
    virtual ~ManageEvent() = default;
    IModuleHandle* handle;
    IModuleManager* manager;
};

class IManageObserver {
public:
    virtual ~IManageObserver() = default;
    virtual void onManage(ManageEvent& event) = 0;
    virtual void onUnmanage(ManageEvent& event) = 0;
    virtual void onManagerEvent(ManageEvent& event) = 0;
    virtual void onUnmanageAll(ManageEvent& event) = 0;
    // A module did not start: its init reported failure or threw.
    virtual void onManageFailed(ManageEvent&) {}
};

class IModuleHandle {
public:
    virtual ~IModuleHandle() = default;
    virtual bool addObserver(IManageObserver* observer) = 0;
    virtual bool removeObserver(IManageObserver* observer) = 0;
    virtual bool hasObserver(IManageObserver* observer) = 0;
    virtual IModule* getModule() = 0;
    virtual IModuleManifest* getManifest() = 0;
    virtual bool init() = 0;
    virtual bool shutdown() = 0;
};

class IModuleManager {
public:
    virtual ~IModuleManager() = default;
    virtual bool manage(IModuleHandle* handle) = 0;
    virtual bool unmanage(IModuleHandle* handle) = 0;
    virtual void notifyManagerEvent() = 0;
    virtual void notifyUnmanageAll() = 0;
    virtual bool isManaged(IModuleHandle* handle) = 0;
    virtual IModuleHandle* getHandle(int index) = 0;
    virtual IModuleHandle* findHandle(const QString& moduleId) = 0;
    virtual int getCount() = 0;
    virtual bool addObserver(IManageObserver* observer) = 0;
    virtual bool removeObserver(IManageObserver* observer) = 0;
    virtual bool hasObserver(IManageObserver* observer) = 0;
};

class IModuleFactory {
public:
    virtual ~IModuleFactory() = default;
    // A new, unmanaged handle for the manifest's module, or null.
    virtual IModuleHandle* createHandle(const QString& manifestPath) = 0;
};

class IModuleContext {
public:
    virtual ~IModuleContext() = default;
    virtual IModuleManager* getManager() = 0;
    virtual IModuleFactory* getFactory() = 0;
};

} // namespace nuvra::module
