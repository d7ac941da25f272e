#pragma once
// The flight simulator as a module of the viewer: the module framework
// creates it from the "VolantraModule" manifest; init loads the engine's
// low-level interface through the module's own back-end loader, creates
// the simulator and registers it and its head-up display with the engine;
// shutdown undoes this in reverse.

#include <memory>

#include "fenwary/fenwary.h"
#include "nuvra/memory.h"
#include "tessarin/module_trait.h"
#include "volantra/HUDRenderer.h"

namespace nuvra::vorn {
class API;
}

namespace nuvra::volantra {

class Volantra;

class Module : public nuvra::module::ModuleWithId<Module>, public nuvra::HostAllocated {
public:
    static constexpr const char* componentId = "VolantraModule";

    // Sets up the head-up display and creates the back-end loader (nothing
    // is loaded yet).
    Module();
    // Deletes the loader (closing the low-level library when still open),
    // then the head-up display.
    ~Module() override;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // False, with a message box, when the back end or the engine interface
    // cannot be loaded; nothing stays registered then.
    bool init(nuvra::module::IModuleHandle* handle) override;
    // Clears the simulator from the engine, removes the head-up display,
    // saves the display switches, deletes the simulator and closes the
    // low-level library; the result of closing it.
    bool shutdown(nuvra::module::IModuleHandle* handle) override;

private:
    void failInit(const QString& cause);

    nuvra::vorn::API* api = nullptr;
    HUDRenderer hud;
    std::unique_ptr<nuvra::vorn::Fenwary> loader;
    std::unique_ptr<Volantra> simulator;
};

} // namespace nuvra::volantra
