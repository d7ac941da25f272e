/*
 * Opens a shared library with dlopen, looks up its symbols and closes it again. The constructor
 * turns the name into a path once; load, resolve and unload then share the handle, which is
 * non-null exactly while the library is loaded.
 */
#include "nuvra/library.h"
#include "nuvra/system.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <dlfcn.h>

namespace nuvra {

Library::Library(const QString& name) : name(name), path(resolvePath(name)) {}

Library::~Library() { unload(); }

QString Library::resolvePath(const QString& name)
{
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (relative.isEmpty()) return QString();
    if (QDir::isAbsolutePath(relative)) return QDir::cleanPath(relative);

    int slash = relative.lastIndexOf(QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so the folder is empty and the file is the whole name.
    QString folder = relative.left(slash + 1);
    QString file = relative.mid(slash + 1);
    // "plugins/render" becomes "plugins/librender.so" under the install directory; a file name
    // with a dot is kept as written.
    if (!file.contains(QLatin1Char('.'))) {
        if (!file.startsWith(QLatin1String("lib"))) file.prepend(QLatin1String("lib"));
        file.append(QLatin1String(".so"));
    }
    return QDir::cleanPath(System::getInstallDirectory() + QLatin1Char('/') + folder + file);
}

bool Library::load(bool reportErrors)
{
    // A repeated load does not open the library again, so one unload is enough.
    if (handle) return true;
    lastError.clear();
    // A name must resolve to an absolute path: dlopen would otherwise search
    // the library path and could pick up a planted file.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        lastError = QStringLiteral("no library path for \"%1\"").arg(name);
    } else {
        QByteArray file = QFile::encodeName(path);
        // RTLD_NOW makes unresolved functions fail here and not at their first call.
        handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) lastError = QString::fromLocal8Bit(dlerror());
    }
    if (!handle && reportErrors) std::fprintf(stderr, "%s\n", qPrintable(lastError));
    return handle != nullptr;
}

// Pointers from here must not be used after unload.
void* Library::resolve(const char* symbol) const
{
    if (!handle || !symbol) return nullptr;
    return dlsym(handle, symbol);
}

bool Library::unload()
{
    if (!handle) return false;
    bool ok = dlclose(handle) == 0;
    // Cleared even when dlclose fails, so the destructor does not close it a second time.
    handle = nullptr;
    return ok;
}

} // namespace nuvra
