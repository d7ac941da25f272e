/*
 * Puts a compiled graph above the skinned graph of each skin in an animation database; skins
 * without one are skipped, and other kinds of info are refused.
 */
#include <zuopt/zuCompileActorSkins.h>
#include <zuopt/zuCompileGraph.h>

namespace Qel::Opt {

using Qel::Sg::zuAnimationDatabase;

bool zuCompileActorSkins::canOptimize(zuInfo* info)
{
    return zuAnimationDatabase::dynamicCast(info) != nullptr;
}

bool zuCompileActorSkins::applyInfo(zuInfo* info)
{
    zuAnimationDatabase* database = zuAnimationDatabase::dynamicCast(info);
    if (!database) return false;
    for (int i = 0, n = database->getSkinList()->getCount(); i < n; ++i) {
        Qel::Sg::zuSkin* skin = database->getSkin(i);
        if (!skin || !skin->getSkinnedGraph()) continue;
        // The local pointer is passed to the insertion and then stored back, so the skin takes
        // whatever root it holds afterwards.
        zuSmartPointer<zuNode> graph = skin->getSkinnedGraph();
        zuCompileGraph::insertCompiledGraphAboveNode(graph, zuCompileGraph::kUsedAndRestored);
        skin->setSkinnedGraph(graph);
    }
    return true;
}

ZU_CLASS(zuCompileActorSkins, zuOptBase, ZU_CONCRETE)

} // namespace Qel::Opt
