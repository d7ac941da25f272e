// Library objects and plug-in repositories.
//
// A plug-in is a shared library ("*.so", a regular ELF file) in a
// repository folder that exports the C function
//     void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out);
// which stores a zuLibrary whose register function registers the library's
// classes. (A smart pointer is one pointer wide, so the older form
// `createLibraryObject(zuLibrary** out)` receives the same slot; it must
// leave one reference in it and release what was there.) Files that are not
// such libraries are skipped with a warning. A library file, its folder or a
// repository folder that someone other than the user could change (writable
// by group or others, or owned by neither the user nor root) is refused with
// a warning. Each library loaded is reported on standard output ("Loaded
// plug-in library PATH"). Libraries stay loaded for the rest of the run:
// their classes stay registered.
#pragma once

#include <zucore/zuNamedObject.h>

#include <string>

namespace Qel::Core {

class zuLibrary : public zuNamedObject {
    ZU_DECLARE_CLASS(zuLibrary)
public:
    void setRegisterFunction(zuVoidFn f) { _registerFunction = reinterpret_cast<void*>(f); }
    zuVoidFn getRegisterFunction() const { return reinterpret_cast<zuVoidFn>(_registerFunction); }
    // Runs the register function once.
    void registerLibrary();
    bool isRegistered() const { return _registered; }
    const char* getFileName() const { return _fileName.c_str(); }

    ZU_FIELD_HANDLE(RawRef, registerFunction);

protected:
    friend class zuPluginHelper;
    void* _registerFunction;
    zuStringRef _fileName;
    bool _registered;
};

class zuLibraryList : public zuTObjectList<zuLibrary> {
    ZU_DECLARE_CLASS(zuLibraryList)
};

typedef void (*zuCreateLibraryObjectFn)(zuSmartPointer<zuLibrary>&);

class zuPluginHelper {
public:
    // Where a repository folder is: absolute folders are taken as they are;
    // relative ones under the engine folder, the application folder or the
    // working folder.
    enum LOCATION_TYPE {
        LOCATION_ABSOLUTE = 0,
        LOCATION_MORVANE = 1,
        LOCATION_APPLICATION = 2,
        LOCATION_WORKING = 3
    };

    // Adds or replaces the repository `name`.
    void appendRepository(const char* name, const char* folder, int locationType);
    void appendRepository(const char* name, class zuFolder* folder, int locationType);
    bool removeRepository(const char* name);
    int getRepositoryCount() const;
    std::string getRepositoryPath(const char* name) const;
    // Loads every plug-in of the repository not loaded yet (by file name
    // order), registers each library, and answers the libraries loaded by
    // this call (null when the repository is unknown).
    zuSmartPointer<zuLibraryList> loadAllPlugins(const char* name);
    // Loads one library file; null (and a warning) when it is not a plug-in.
    zuSmartPointer<zuLibrary> loadPlugin(const char* path);
    int getLoadedPluginCount() const;
};

} // namespace Qel::Core
