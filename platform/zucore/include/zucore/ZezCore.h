// The core's process-wide services: paths, the global settings registry,
// pools and the plug-in helper.
#pragma once

#include <zucore/zuPlugin.h>
#include <zucore/zuRegistry.h>

#include <string>

namespace Qel::Core {

class ZezCore {
public:
    // The engine's folder (settings, plug-ins); default: the application folder.
    static const char* getMorvanePath();
    static void setMorvanePath(const char* path);
    // The folder of the running program.
    static const char* getApplicationPath();
    static void setApplicationPath(const char* path);
    // The global registry; starts with the predefined sections.
    static zuRegistry* getGlobalRegistry();
    // Loads "Morvane.ini" from the engine folder into the global registry
    // (when it exists); answers whether a file was read.
    static bool loadSettings(const char* fileName = "Morvane.ini");
    static zuPluginHelper* getPluginHelper();
    static zuMemoryPool* getMetaPool() { return zuMemoryPool::getMetaPool(); }
    static zuMemoryPool* getDefaultPool() { return zuMemoryPool::getDefaultPool(); }
    // Registers the core's own classes (lists, named objects, infos,
    // directories, files, libraries); the ZUB reader does it before reading.
    static void registerCoreClasses();
    // Runs the class destructors handed to the core (once).
    static void shutdown();
};

} // namespace Qel::Core
