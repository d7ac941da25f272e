#pragma once
// The passes of one import run, in the driver's order: the write pass
// SceneWrite, then the element passes NodeExport, GeometryInstanceExport,
// InstanceExport, GeometryExport, SceneExport and GroupExport.
#include <memory>
#include <vector>

#include "collada/ExportPass.h"

namespace collada {

std::vector<std::unique_ptr<ExportPass>> makeExportPasses();

} // namespace collada
