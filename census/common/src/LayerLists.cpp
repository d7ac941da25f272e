/*
 * Keeps the parallel layer lists in step when one layer is taken out, and gives a reversed copy of
 * a path list.
 */
#include "common/LayerLists.h"

#include <algorithm>

namespace census {

namespace {

void removeAt(QStringList& list, int i)
{
    if (i >= 0 && i < list.size()) list.removeAt(i);
}

} // namespace

QStringList MapOrder(const QStringList& paths)
{
    QStringList order = paths;
    std::reverse(order.begin(), order.end());
    return order;
}

bool RemoveInsertedLayer(LayerLists& lists, int k, const QString& identifiedPath)
{
    // Without this exit, k = -1 would remove identify entry 0, because the identify lists are
    // offset by one.
    if (k < 0) return false;
    for (QStringList* list : {&lists.paths, &lists.names, &lists.shownNames}) removeAt(*list, k);
    const int identifyEntry = k + 1;
    const bool wasIdentified =
        identifyEntry < lists.identifyPaths.size() && lists.identifyPaths.at(identifyEntry) == identifiedPath;
    removeAt(lists.identifyPaths, identifyEntry);
    removeAt(lists.identifyShown, identifyEntry);
    return wasIdentified;
}

} // namespace census
