// An example module for the host program: says when it starts and stops.
#include "nuvra/system.h"
#include "tessarin/module_trait.h"

#include <cstdio>

using namespace nuvra::module;

namespace {

struct ExampleModule : ModuleWithId<ExampleModule>, nuvra::HostAllocated {
    static constexpr const char* componentId = MODULE_ID;
    bool init(IModuleHandle*) override
    {
        std::printf("%s: init at frame %u\n", qPrintable(getId()), nuvra::System::getCurrentFrame());
        return true;
    }
    bool shutdown(IModuleHandle*) override
    {
        std::printf("%s: shutdown at frame %u\n", qPrintable(getId()), nuvra::System::getCurrentFrame());
        return true;
    }
};

} // namespace

TESSARIN_REGISTER_MODULE(ExampleModule)
BRUNDLE_LIBRARY_ENTRY_POINTS()
