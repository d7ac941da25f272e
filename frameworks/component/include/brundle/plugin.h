#pragma once
// The plug-in side of the component framework, compiled into each plug-in.
//
// A component is described by a trait class:
//   struct Trait {
//       using Interface = SomeInterface;          // the type the component offers
//       static const QString& id();               // the component id
//       static const char* interfaceName();       // listed name, e.g. "IModule"
//       static Interface* create();               // a new object
//   };
// A plug-in registers its components while it is being loaded
// (BRUNDLE_REGISTER_COMPONENT) and exports the entry points once
// (BRUNDLE_LIBRARY_ENTRY_POINTS).
//
// Everything here has hidden visibility: each plug-in keeps its own Library
// and its own component singletons, even when several plug-ins are loaded
// at once, so unloading one never touches another's entries.
#include "brundle/interfaces.h"
#include "nuvra/memory.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#define BRUNDLE_PLUGIN_LOCAL __attribute__((visibility("hidden")))

namespace nuvra::component {

class BRUNDLE_PLUGIN_LOCAL Library : public ILibrary, public nuvra::HostAllocated {
public:
    // The plug-in's library object, made on first use. After CloseLibrary
    // released the last reference, a later call makes a new one holding
    // the components registered so far, so a plug-in that the system kept
    // in memory can be opened again.
    static Library* GetSingleton()
    {
        if (!sLibrary) {
            sLibrary = new Library;
            sLibrary->infos = roster().infos;
            sLibrary->creators = roster().creators;
        }
        return sLibrary;
    }

    bool addInfo(IComponentInfo* info)
    {
        infos.push_back(info);
        remember(roster().infos, info);
        return true;
    }
    bool addCreator(IComponentCreator* creator)
    {
        creators.push_back(creator);
        remember(roster().creators, creator);
        return true;
    }

    int getInfoCount() override { return int(infos.size()); }
    IComponentInfo* getInfo(int index) override { return at(infos, index); }
    int getCreatorCount() override { return int(creators.size()); }
    IComponentCreator* getCreator(int index) override { return at(creators, index); }

    void addRef() override { ++refCount; }
    // Deletes the object when the last reference goes.
    void release() override
    {
        if (refCount <= 0) return;
        if (--refCount == 0) delete this;
    }
    int getRefCount() const { return refCount; }

    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    inline static Library* sLibrary = nullptr;

private:
    Library() = default;
    ~Library() override
    {
        if (sLibrary == this) sLibrary = nullptr;
    }

    struct Roster {
        std::vector<IComponentInfo*> infos;
        std::vector<IComponentCreator*> creators;
        // A library object never released (no OpenLibrary call) goes with the plug-in.
        ~Roster() { delete sLibrary; }
    };
    static Roster& roster()
    {
        static Roster r;
        return r;
    }

    template <class T> static void remember(std::vector<T*>& list, T* entry)
    {
        if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
    }
    template <class T> static T* at(const std::vector<T*>& list, int index)
    {
        return index < 0 || index >= int(list.size()) ? nullptr : list[std::size_t(index)];
    }

    std::vector<IComponentInfo*> infos;       // not owned
    std::vector<IComponentCreator*> creators; // not owned
    int refCount = 0;
};

class BRUNDLE_PLUGIN_LOCAL ComponentInfoBase {
public:
    virtual ~ComponentInfoBase() = default;
    // Appends the name unless it is listed already.
    bool addInterface(const QString& name)
    {
        if (std::find(interfaces.begin(), interfaces.end(), name) == interfaces.end())
            interfaces.push_back(name);
        return true;
    }

protected:
    std::vector<QString> interfaces;
};

namespace detail {
inline bool sameType(const std::type_info& a, const std::type_info& b)
{
    // Compared by name: the two sides may come from different libraries.
    return std::strcmp(a.name(), b.name()) == 0;
}
} // namespace detail

template <class Trait>
class BRUNDLE_PLUGIN_LOCAL ComponentInfo : public IComponentInfo,
                                           public ComponentInfoBase,
                                           public nuvra::HostAllocated {
public:
    // The one info object of the component; made on first request and
    // deleted when the plug-in is unloaded.
    static ComponentInfo* GetSingleton()
    {
        static std::unique_ptr<ComponentInfo> instance(new ComponentInfo);
        instance->addInterface(QString::fromLatin1(Trait::interfaceName()));
        return instance.get();
    }

    void* cast(const std::type_info& wanted, void* object) override
    {
        return detail::sameType(wanted, typeid(typename Trait::Interface)) ? object : nullptr;
    }
    const QString& getId() override { return Trait::id(); }
    int getInfoNumber() override { return 1; }
    int getInterfaceCount() override { return int(interfaces.size()); }
    const QString& getInterfaceName(int index) override { return interfaces.at(std::size_t(index)); }
    ILibrary* getLibrary() override { return Library::GetSingleton(); }

private:
    ComponentInfo() = default;
    friend struct std::default_delete<ComponentInfo>;
};

template <class Trait>
class BRUNDLE_PLUGIN_LOCAL ComponentCreator : public IComponentCreator, public nuvra::HostAllocated {
public:
    static ComponentCreator* GetSingleton()
    {
        static std::unique_ptr<ComponentCreator> instance(new ComponentCreator);
        return instance.get();
    }

    void* create(const std::type_info& wanted) override
    {
        typename Trait::Interface* object = Trait::create();
        if (detail::sameType(wanted, typeid(typename Trait::Interface))) return object;
        delete object;
        return nullptr;
    }
    const QString& getId() override { return Trait::id(); }

private:
    ComponentCreator() = default;
    friend struct std::default_delete<ComponentCreator>;
};

// Lists the component's info and creator with the plug-in's Library.
template <class Trait> struct BRUNDLE_PLUGIN_LOCAL ComponentRegistration {
    ComponentRegistration()
    {
        Library* library = Library::GetSingleton();
        library->addInfo(ComponentInfo<Trait>::GetSingleton());
        library->addCreator(ComponentCreator<Trait>::GetSingleton());
    }
};

} // namespace nuvra::component

#define BRUNDLE_CONCAT_INNER(a, b) a##b
#define BRUNDLE_CONCAT(a, b) BRUNDLE_CONCAT_INNER(a, b)

// Registers a component while the plug-in is being loaded.
#define BRUNDLE_REGISTER_COMPONENT(Trait)                                                                    \
    namespace {                                                                                              \
    const ::nuvra::component::ComponentRegistration<Trait> BRUNDLE_CONCAT(brundleComponent_, __LINE__);      \
    }

// The two entry points every plug-in exports.
#define BRUNDLE_LIBRARY_ENTRY_POINTS()                                                                       \
    extern "C" __attribute__((visibility("default"))) ::nuvra::component::ILibrary* OpenLibrary()            \
    {                                                                                                        \
        ::nuvra::component::Library* library = ::nuvra::component::Library::GetSingleton();                  \
        library->addRef();                                                                                   \
        return library;                                                                                      \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) void CloseLibrary()                                    \
    {                                                                                                        \
        if (::nuvra::component::Library* library = ::nuvra::component::Library::sLibrary)                    \
            library->release();                                                                              \
    }
