#pragma once
// A loadable library. Names are resolved against the host's install folder
// and always opened by absolute path, never through the library search path:
// "morvane\ogl\libZUSg" -> <install>/morvane/ogl/libZUSg.so,
// "vorn" -> <install>/libvorn.so, "d3d9.dll" -> <install>/d3d9.dll,
// an absolute path is used as it is.
#include <QString>

namespace nuvra {

class Library {
public:
    explicit Library(const QString& name);
    ~Library(); // unloads what is still loaded
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Opens the file with local symbols; reportErrors also writes the
    // loader's message to standard error. True when loaded.
    bool load(bool reportErrors = false);
    bool isLoaded() const { return handle != nullptr; }
    void* resolve(const char* symbol) const;
    bool unload();

    const QString& getLibraryName() const { return name; }
    const QString& getFilePath() const { return path; }
    const QString& getLastError() const { return lastError; }

    static QString resolvePath(const QString& name);

private:
    QString name;
    QString path;
    QString lastError;
    void* handle = nullptr;
};

} // namespace nuvra
