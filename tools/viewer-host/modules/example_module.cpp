// An example module for the host program: says when it starts and stops.
#include "brundle/plugin.h"
#include "nuvra/system.h"
#include "tessarin/module.h"

#include <cstdio>

using namespace nuvra::module;

namespace {

struct ExampleModule : IModule, nuvra::HostAllocated {
    const QString& getId() override;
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

struct Trait {
    using Interface = IModule;
    static const QString& id()
    {
        static const QString text = QStringLiteral(MODULE_ID);
        return text;
    }
    static const char* interfaceName() { return "IModule"; }
    static Interface* create() { return new ExampleModule; }
};

const QString& ExampleModule::getId() { return Trait::id(); }

} // namespace

BRUNDLE_REGISTER_COMPONENT(Trait)
BRUNDLE_LIBRARY_ENTRY_POINTS()
