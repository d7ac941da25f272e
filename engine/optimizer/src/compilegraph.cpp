#include <zuopt/zuCompileGraph.h>

#include <vector>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Sg::zuCompiledGraph;
using Qel::Sg::zuGroup;

bool zuCompileGraph::insertCompiledGraphAboveNode(zuSmartPointer<zuNode>& node, PriorStateUsage usage)
{
    if (!node) return false;
    zuSmartPointer<zuCompiledGraph> compiled = zuAdopt(zuCompiledGraph::_instantiate());
    compiled->setPriorStateUsage(usage);
    zuSmartPointer<zuNode> held = node;
    // The parents as they are now, one entry per place the node holds.
    std::vector<zuSmartPointer<zuNode>> parents;
    for (int i = 0, n = held->getParentCount(); i < n; ++i) parents.emplace_back(held->getParent(i));
    for (zuSmartPointer<zuNode>& p : parents) {
        zuGroup* parent = zuGroup::dynamicCast(p.get());
        const int index = parent ? parent->getChild(held.get()) : -1;
        // Inserted before the node, which is then removed: the child count
        // comes back to what it was and every child keeps its index (switch
        // masks and level-of-detail ranges belong to the index). A parent
        // that refuses the compiled graph keeps the node.
        if (index < 0 || !parent->insertChild(index, compiled)) continue;
        parent->removeChild(index + 1);
    }
    compiled->appendChild(held);
    node = compiled;
    return true;
}

bool zuCompileGraph::apply(zuSmartPointer<zuNode>& root)
{
    return insertCompiledGraphAboveNode(root, getPriorStateUsage());
}

bool zuCompileGraph::canOptimize(zuInfo* info) { return zuSceneInfo::dynamicCast(info) != nullptr; }

bool zuCompileGraph::applyInfo(zuInfo* info)
{
    zuSceneInfo* scene = zuSceneInfo::dynamicCast(info);
    if (!scene) return false;
    zuSmartPointer<zuNode> graph = scene->getSceneGraph();
    if (!insertCompiledGraphAboveNode(graph, getPriorStateUsage())) return false;
    scene->setSceneGraph(graph);
    return true;
}

ZU_CLASS(zuCompileGraph, zuOptBase, ZU_CONCRETE,
         ZU_FIELD(priorStateUsage)
             .setDefault(int(zuCompiledGraph::kUsedAndRestored))
             .setEnum(&zuCompiledGraph::getPriorStateUsageMetaEnum))

} // namespace Qel::Opt
