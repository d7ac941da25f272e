// A module plug-in for the tests: MODULE_ID names its component,
// INIT_FAILS makes its init report failure.
#include "brundle/plugin.h"
#include "module_log.h"
#include "tessarin/module.h"

using namespace nuvra::module;

namespace {

ModuleLog* logOf(IModuleHandle* handle)
{
    return handle && handle->getManifest() ? static_cast<ModuleLog*>(handle->getManifest()->getUserPointer())
                                           : nullptr;
}

struct TestModule : IModule, nuvra::HostAllocated {
    const QString& getId() override;
    bool init(IModuleHandle* handle) override
    {
        log = logOf(handle);
        if (log) log->record("init " + getId());
#ifdef INIT_FAILS
        return false;
#else
        return true;
#endif
    }
    bool shutdown(IModuleHandle*) override
    {
        if (log) log->record("shutdown " + getId());
        return true;
    }
    ~TestModule() override
    {
        if (log) log->record("delete " + getId());
    }
    ModuleLog* log = nullptr;
};

struct Trait {
    using Interface = IModule;
    static const QString& id()
    {
        static const QString text = QStringLiteral(MODULE_ID);
        return text;
    }
    static const char* interfaceName() { return "IModule"; }
    static Interface* create() { return new TestModule; }
};

const QString& TestModule::getId() { return Trait::id(); }

} // namespace

BRUNDLE_REGISTER_COMPONENT(Trait)
BRUNDLE_LIBRARY_ENTRY_POINTS()
