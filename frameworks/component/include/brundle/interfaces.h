#pragma once
// Interfaces of the component framework: plug-in libraries list component
// infos (id, offered interfaces, cast) and creators (id, creation), which
// the process-wide registry finds by id.
#include <QString>
#include <typeinfo>

namespace nuvra::component {

class ILibrary;

class IComponentInfo {
public:
    virtual ~IComponentInfo() = default;
    // The object itself when `wanted` is the offered interface, else null.
    virtual void* cast(const std::type_info& wanted, void* object) = 0;
    virtual const QString& getId() = 0;
    virtual int getInfoNumber() = 0;
    virtual int getInterfaceCount() = 0;
    virtual const QString& getInterfaceName(int index) = 0; // index below the count
    virtual ILibrary* getLibrary() = 0;
};

class IComponentCreator {
public:
    virtual ~IComponentCreator() = default;
    // A new object offering `wanted`, or null when the component offers another type.
    virtual void* create(const std::type_info& wanted) = 0;
    virtual const QString& getId() = 0;
};

// What a plug-in's OpenLibrary hands out.
class ILibrary {
public:
    virtual ~ILibrary() = default;
    virtual int getInfoCount() = 0;
    virtual IComponentInfo* getInfo(int index) = 0; // null out of range
    virtual int getCreatorCount() = 0;
    virtual IComponentCreator* getCreator(int index) = 0; // null out of range
    virtual void addRef() = 0;
    virtual void release() = 0;
};

class ILibraryHandle {
public:
    virtual ~ILibraryHandle() = default;
    virtual bool load() = 0;
    virtual bool unload() = 0;
    virtual QString getLibraryName() = 0;
    virtual QString getFilePath() = 0;
};

class ILibraryFactory {
public:
    virtual ~ILibraryFactory() = default;
    virtual ILibraryHandle* create(const QString& path) = 0;
};

class ILibraryManager {
public:
    virtual ~ILibraryManager() = default;
    virtual bool load(ILibraryHandle* handle) = 0;
    virtual bool unload(ILibraryHandle* handle) = 0;
    virtual bool isManaged(ILibraryHandle* handle) = 0;
};

class IRegistry {
public:
    virtual ~IRegistry() = default;
    virtual bool addInfo(IComponentInfo* info) = 0;
    virtual bool removeInfo(IComponentInfo* info) = 0;
    virtual bool hasInfo(IComponentInfo* info) = 0;
    virtual bool addCreator(IComponentCreator* creator) = 0;
    virtual bool removeCreator(IComponentCreator* creator) = 0;
    virtual bool hasCreator(IComponentCreator* creator) = 0;
    virtual IComponentInfo* findInfo(const QString& id) = 0;
    virtual IComponentCreator* findCreator(const QString& id) = 0;
};

class IComponentContext {
public:
    virtual ~IComponentContext() = default;
    virtual ILibraryFactory* getFactory() = 0;
    virtual ILibraryManager* getManager() = 0;
    virtual IRegistry* getRegistry() = 0;
};

// Plug-in entry points, exported by name with C linkage.
using OpenLibraryFunction = ILibrary* (*)();
using CloseLibraryFunction = void (*)();

} // namespace nuvra::component
