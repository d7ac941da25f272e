#pragma once
// The loader side of the component framework: the process singleton, the
// library handles and their manager, and the registry.
#include "brundle/interfaces.h"
#include "nuvra/library.h"
#include "nuvra/memory.h"

#include <vector>

namespace nuvra::component {

class LibraryManager;
class LibraryFactory;
class Registry;

class ComponentContext : public IComponentContext, public nuvra::HostAllocated {
public:
    // Creates the context on first use.
    static ComponentContext* GetSingleton();
    // The context, or null; never creates one.
    static ComponentContext* CheckSingleton();
    // Unloads every plug-in library (last loaded first) and deletes the
    // context. While it runs, GetSingleton still returns the context.
    static void DeleteSingleton();

    ComponentContext(const ComponentContext&) = delete;
    ComponentContext& operator=(const ComponentContext&) = delete;

    ILibraryFactory* getFactory() override;
    ILibraryManager* getManager() override;
    IRegistry* getRegistry() override;

private:
    ComponentContext();
    ~ComponentContext() override;

    LibraryManager* manager = nullptr;
    LibraryFactory* factory = nullptr;
    Registry* registry = nullptr;
    static ComponentContext* sSingleton;
};

class LibraryFactory : public ILibraryFactory, public nuvra::HostAllocated {
public:
    // A new, unloaded handle for the plug-in at `path` (see nuvra::Library for names).
    ILibraryHandle* create(const QString& path) override;
};

class LibraryHandle : public ILibraryHandle, public nuvra::HostAllocated {
public:
    explicit LibraryHandle(const QString& path);
    ~LibraryHandle() override;
    LibraryHandle(const LibraryHandle&) = delete;
    LibraryHandle& operator=(const LibraryHandle&) = delete;

    // Opens the file, calls its OpenLibrary and offers every info, then
    // every creator, to the registry. False when the file does not open,
    // lacks OpenLibrary or OpenLibrary gives nothing (the file is closed
    // again). A handle already loaded stays as it is and gives true.
    bool load() override;
    // Takes its entries out of the registry, calls CloseLibrary and closes the file.
    bool unload() override;
    QString getLibraryName() override;
    QString getFilePath() override;

    bool isLoaded() const { return library != nullptr; }

private:
    bool open();
    bool close();

    ILibrary* library = nullptr;
    nuvra::Library file;
};

class LibraryManager : public ILibraryManager, public nuvra::HostAllocated {
public:
    LibraryManager() = default;
    // Unloads the handles last added first, then deletes them in that order.
    ~LibraryManager() override;
    LibraryManager(const LibraryManager&) = delete;
    LibraryManager& operator=(const LibraryManager&) = delete;

    // Takes the handle (refused: null or already on the list) and loads it.
    // A handle that was taken stays with the manager even when it fails to load.
    bool load(ILibraryHandle* handle) override;
    // Gives the handle back to the caller, unloaded.
    bool unload(ILibraryHandle* handle) override;
    bool isManaged(ILibraryHandle* handle) override;

    virtual bool add(ILibraryHandle* handle);
    virtual bool remove(ILibraryHandle* handle);

    int getCount() const { return int(handles.size()); }

private:
    std::vector<ILibraryHandle*> handles; // in the order added; owned
};

class Registry : public IRegistry, public nuvra::HostAllocated {
public:
    bool addInfo(IComponentInfo* info) override;
    bool removeInfo(IComponentInfo* info) override;
    bool hasInfo(IComponentInfo* info) override;
    bool addCreator(IComponentCreator* creator) override;
    bool removeCreator(IComponentCreator* creator) override;
    bool hasCreator(IComponentCreator* creator) override;
    // The first entry added with that id, or null.
    IComponentInfo* findInfo(const QString& id) override;
    IComponentCreator* findCreator(const QString& id) override;

    int getInfoCount() const { return int(infos.size()); }
    int getCreatorCount() const { return int(creators.size()); }

private:
    std::vector<IComponentInfo*> infos;       // not owned: they belong to the plug-ins
    std::vector<IComponentCreator*> creators; // not owned
};

} // namespace nuvra::component
