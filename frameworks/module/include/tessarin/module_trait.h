#pragma once
// The plug-in side of a module component, compiled into each module
// plug-in: a module class M names its component id in M::componentId,
// derives from ModuleWithId<M> for its getId, and is registered with
// TESSARIN_REGISTER_MODULE(M).
#include "brundle/plugin.h"
#include "tessarin/module.h"

namespace nuvra::module {

// The component trait of the module class M (see brundle/plugin.h).
template <class M> struct ModuleTrait {
    using Interface = IModule;
    static const QString& id()
    {
        static const QString text = QString::fromUtf8(M::componentId);
        return text;
    }
    static const char* interfaceName() { return "IModule"; }
    static Interface* create() { return new M; }
};

// A module whose id is its component id.
template <class M> struct ModuleWithId : IModule {
    const QString& getId() override { return ModuleTrait<M>::id(); }
};

} // namespace nuvra::module

#define TESSARIN_REGISTER_MODULE(M) BRUNDLE_REGISTER_COMPONENT(::nuvra::module::ModuleTrait<M>)
