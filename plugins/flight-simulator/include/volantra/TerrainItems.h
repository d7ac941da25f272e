#pragma once
// The items of the host's Terrain layer that were on before the simulator
// switched them off, and how they are switched back. An item is known by
// its path of names from the root (with, for each name, how many earlier
// siblings carry the same name), so renaming or moving one item while
// flying leaves the others' states intact. The subtree named skippedName
// ("3D Buildings") is neither recorded nor switched.

#include <QString>

#include <vector>

#include "nuvra/layer/ILayerContext.h"

namespace nuvra::volantra {

struct TerrainItemStep {
    QString name;
    int occurrence = 0; // earlier siblings with the same name

    bool operator==(const TerrainItemStep&) const = default;
    bool operator<(const TerrainItemStep& other) const
    {
        return name < other.name || (name == other.name && occurrence < other.occurrence);
    }
};
using TerrainItemPath = std::vector<TerrainItemStep>;

// Most items one walk visits: a host tree that loops ends there.
constexpr int MAX_TERRAIN_ITEMS = 100000;

// The translated layer names: "Terrain", "Imagery", "3D Buildings".
QString terrainLayerName();
QString imageryLayerName();
QString buildingsLayerName();

// The paths of the items that are on, depth first from the root.
std::vector<TerrainItemPath> recordTerrainItems(nuvra::layer::ILayerItem* root, const QString& skippedName);
// Switches on the items whose path is listed and off all others.
void applyTerrainItems(nuvra::layer::ILayerItem* root, const std::vector<TerrainItemPath>& on,
                       const QString& skippedName);

} // namespace nuvra::volantra
