#pragma once
// What the collada plug-in's three exports do: engine set-up and loader
// creation, the loader, and shut-down.
//
// The engine's plug-in repositories "Optimizations" and "Morvane" point at
// "<install>/morvane/optimizations" and "<install>/morvane" of the host's
// install folder, never at the working folder.
#include "collada/ColladaApi.h"

namespace nuvra {
class SpinLock;
namespace morvaneext {
class TextureResourceFactory;
}
} // namespace nuvra

namespace collada {

// Registers the optimizer's and the host's texture classes, sets the
// repositories and loads their plug-ins, reads the importer settings and
// creates the loader with its worker (nothing when a loader exists).
void initializeCollada(nuvra::morvaneext::TextureResourceFactory* factory, nuvra::SpinLock* hostLock);
// The loader; null before initializeCollada and after shutDownCollada.
ColladaApi* colladaApi();
void shutDownCollada();

} // namespace collada
