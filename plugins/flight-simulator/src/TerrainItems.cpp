/*
 * Records which items of a layer tree are on, and later sets a tree to match such a record. Both
 * directions use the same depth-first walk, which knows an item by its path of names rather than
 * by its pointer, so a record can also be applied to a tree whose items were created anew. The
 * subtree under the skipped name is neither recorded nor changed.
 */
#include "volantra/TerrainItems.h"

#include <QCoreApplication>
#include <QHash>

#include <iterator>
#include <set>
#include <functional>
#include <utility>

namespace nuvra::volantra {

namespace {

const char* const LAYER_CONTEXT = "nuvra::volantra::Volantra";
const char* const LAYER_COMMENT = "Name of the layer.";

// Visits every item depth first (an item before its children, children in
// order) with its path, leaving out the skipped subtree; an explicit stack
// instead of recursion, and at most MAX_TERRAIN_ITEMS items.
void forEachTerrainItem(nuvra::layer::ILayerItem* root, const QString& skippedName,
                        const std::function<void(nuvra::layer::ILayerItem*, const TerrainItemPath&)>& visit)
{
    if (!root) return;
    using Entry = std::pair<nuvra::layer::ILayerItem*, TerrainItemPath>;
    std::vector<Entry> stack;
    stack.emplace_back(root, TerrainItemPath{{root->getDescription().name, 0}});
    // The root has used one already. Children count when they are collected, so a skipped child
    // uses up budget too.
    int budget = MAX_TERRAIN_ITEMS - 1; // items that may still be taken in
    while (!stack.empty()) {
        auto [item, path] = std::move(stack.back());
        stack.pop_back();
        // Tested before the visit and before the children are collected, which leaves out the
        // whole subtree.
        if (item->getDescription().name == skippedName) continue;
        visit(item, path);

        std::vector<Entry> children;
        QHash<QString, int> seen;
        for (nuvra::layer::ILayerItem* c = item->getFirstChild(); c && budget > 0; c = c->getNextSibling()) {
            --budget;
            TerrainItemPath childPath = path;
            const QString& name = c->getDescription().name;
            // The number tells siblings of equal name apart: A, B, A become (A, 0), (B, 0), (A,
            // 1).
            childPath.push_back({name, seen[name]++});
            children.emplace_back(c, std::move(childPath));
        }
        // Pushed in reverse, so the first child is on top of the stack and is visited next.
        std::move(children.rbegin(), children.rend(), std::back_inserter(stack));
    }
}

} // namespace

QString terrainLayerName() { return QCoreApplication::translate(LAYER_CONTEXT, "Terrain", LAYER_COMMENT); }
QString imageryLayerName() { return QCoreApplication::translate(LAYER_CONTEXT, "Imagery", LAYER_COMMENT); }
QString buildingsLayerName()
{
    return QCoreApplication::translate(LAYER_CONTEXT, "3D Buildings", LAYER_COMMENT);
}

std::vector<TerrainItemPath> recordTerrainItems(nuvra::layer::ILayerItem* root, const QString& skippedName)
{
    std::vector<TerrainItemPath> on;
    forEachTerrainItem(root, skippedName, [&on](nuvra::layer::ILayerItem* item, const TerrainItemPath& path) {
        if (item->isOn()) on.push_back(path);
    });
    return on;
}

void applyTerrainItems(nuvra::layer::ILayerItem* root, const std::vector<TerrainItemPath>& on,
                       const QString& skippedName)
{
    const std::set<TerrainItemPath> wanted(on.begin(), on.end());
    forEachTerrainItem(root, skippedName,
                       [&wanted](nuvra::layer::ILayerItem* item, const TerrainItemPath& path) {
                           // An item without a recorded path is switched off, including one that
                           // was added after the recording.
                           item->setOn(wanted.count(path) != 0);
                       });
}

} // namespace nuvra::volantra
