/*
 * Finds interfaces of host modules by going from a module id to the module, then to its component
 * info, whose cast yields the wanted interface. The four functions at the end each ask for one
 * fixed id and type.
 */
#include "volantra/HostModules.h"

#include "brundle/context.h"
#include "nuvra/modules/HostModuleIds.h"
#include "tessarin/context.h"

namespace nuvra::volantra {

void* findHostInterface(const QString& moduleId, const std::type_info& wanted)
{
    nuvra::module::IModule* module = nuvra::module::ModuleContext::GetModule(moduleId);
    if (!module) return nullptr;
    nuvra::component::IRegistry* registry = nuvra::component::ComponentContext::GetSingleton()->getRegistry();
    nuvra::component::IComponentInfo* info = registry ? registry->findInfo(module->getId()) : nullptr;
    if (!info) return nullptr;
    // The cast goes through the component info because only an IModule pointer is at hand. Callers
    // must expect null, as when the module, registry or info is missing.
    return info->cast(wanted, module);
}

nuvra::client::IApplicationContext* findApplicationModule()
{
    return findHostInterface<nuvra::client::IApplicationContext>(nuvra::modules::applicationModuleId());
}

nuvra::navigate::INavigateContext* findNavigationModule()
{
    return findHostInterface<nuvra::navigate::INavigateContext>(nuvra::modules::navigationModuleId());
}

nuvra::layer::ILayerContext* findLayerModule()
{
    return findHostInterface<nuvra::layer::ILayerContext>(nuvra::modules::layerModuleId());
}

nuvra::input::IController* findInputModule()
{
    return findHostInterface<nuvra::input::IController>(nuvra::modules::inputModuleId());
}

} // namespace nuvra::volantra
