// The entry points the host resolves by name in the collada plug-in.
#include "collada/ColladaApi.h"
#include "collada/ModelLoader.h"
#include "nuvra/morvaneext/texture_resource.h"

extern "C" {

// Creates the loader with the host's lock and stores the host's texture-
// resource factory in it (nothing when a loader exists already).
__attribute__((visibility("default"))) void
gInitializeCollada(nuvra::morvaneext::TextureResourceFactory* factory, nuvra::SpinLock* hostLock)
{
    if (collada::ModelLoader::instance()) return;
    auto* loader = new collada::ModelLoader(hostLock);
    loader->setTextureResourceFactory(factory);
}

// The loader; null before gInitializeCollada and after gShutDownCollada.
__attribute__((visibility("default"))) collada::ColladaApi* gGetColladaApi()
{
    return collada::ModelLoader::instance();
}

__attribute__((visibility("default"))) void gShutDownCollada() { delete collada::ModelLoader::instance(); }
}
