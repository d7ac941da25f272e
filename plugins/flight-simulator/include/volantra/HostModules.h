#pragma once
// The host modules the simulator works with, reached by module id through
// the module and component frameworks afresh at every use (nothing is
// kept). Each is optional: null when the host has no such module.

#include <QString>

#include <typeinfo>

#include "nuvra/client/IApplicationContext.h"
#include "nuvra/input/IController.h"
#include "nuvra/layer/ILayerContext.h"
#include "nuvra/navigate/INavigateContext.h"

namespace nuvra::volantra {

// The managed module with that id, cast by its component info to the
// wanted interface; null when there is no module, no info or no such
// interface.
void* findHostInterface(const QString& moduleId, const std::type_info& wanted);

template <class Interface> Interface* findHostInterface(const QString& moduleId)
{
    return static_cast<Interface*>(findHostInterface(moduleId, typeid(Interface)));
}

nuvra::client::IApplicationContext* findApplicationModule();
nuvra::navigate::INavigateContext* findNavigationModule();
nuvra::layer::ILayerContext* findLayerModule();
nuvra::input::IController* findInputModule();

} // namespace nuvra::volantra
