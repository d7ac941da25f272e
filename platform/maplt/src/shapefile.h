#pragma once

#include "layerdata.h"

#include <memory>

namespace maplt {

// The layer name of a file: its base name without a .shp/.shx/.dbf extension.
QString layerBaseName(const QString& file);
// Reads the set named by `file` (its .shp, .shx, .dbf or base path).
// Returns null and sets `error` when a file is missing or damaged. A set
// that is loaded already (and unchanged on disk) is shared, not read again.
std::shared_ptr<const LayerData> loadShapefileSet(const QString& file, QString& error);

} // namespace maplt
