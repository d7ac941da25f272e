// A module plug-in for the tests: MODULE_ID names its component,
// INIT_FAILS makes its init report failure.
#include "module_log.h"
#include "tessarin/module_trait.h"

using namespace nuvra::module;

namespace {

ModuleLog* logOf(IModuleHandle* handle)
{
    // The cast checks nothing at run time, so the host must have stored a ModuleLog pointer there.
    // Without a handle or manifest the module simply keeps no log.
    return handle && handle->getManifest() ? static_cast<ModuleLog*>(handle->getManifest()->getUserPointer())
                                           : nullptr;
}

struct TestModule : ModuleWithId<TestModule>, nuvra::HostAllocated {
    static constexpr const char* componentId = MODULE_ID;
    bool init(IModuleHandle* handle) override
    {
        // Kept because the destructor gets no handle to ask; the log must therefore outlive the
        // module, which writes its last entry while being deleted.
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

} // namespace

TESSARIN_REGISTER_MODULE(TestModule)
BRUNDLE_LIBRARY_ENTRY_POINTS()
