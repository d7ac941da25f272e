#pragma once
// Module ids of the host modules that plug-ins reach through the module
// framework (each module's component id is the same text).
#include <QString>

namespace nuvra::modules {

inline QString applicationModuleId() { return QStringLiteral("AppModule"); }
inline QString navigationModuleId() { return QStringLiteral("NavigateModule"); }
inline QString layerModuleId() { return QStringLiteral("LayerModule"); }
inline QString inputModuleId() { return QStringLiteral("InputPlugin"); }

} // namespace nuvra::modules
