// The entry points the host resolves by name in the collada plug-in. The
// library keeps the process's allocator: its objects that the host may
// delete come from the host's allocator class by class (HostAllocated).
#include "collada/PluginEntry.h"

extern "C" {

__attribute__((visibility("default"))) void
gInitializeCollada(nuvra::morvaneext::TextureResourceFactory* factory, nuvra::SpinLock* hostLock)
{
    collada::initializeCollada(factory, hostLock);
}

// The loader; null before gInitializeCollada and after gShutDownCollada.
__attribute__((visibility("default"))) collada::ColladaApi* gGetColladaApi() { return collada::colladaApi(); }

__attribute__((visibility("default"))) void gShutDownCollada() { collada::shutDownCollada(); }
}
