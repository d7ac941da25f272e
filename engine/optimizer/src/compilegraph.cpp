/*
 * Puts a compiled-graph node between a node and its parents, with the old subtree as its child.
 * The pass gets there from a root given to apply or from the scene graph of a scene object, and
 * either way the owner ends up pointing to the new node.
 */
#include <zuopt/zuCompileGraph.h>
#include <zuopt/zuOptPassBases.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Sg::zuCompiledGraph;
using Qel::Sg::zuGroup;

bool zuCompileGraph::insertCompiledGraphAboveNode(zuSmartPointer<zuNode>& node, PriorStateUsage usage)
{
    if (!node) return false;
    zuSmartPointer<zuCompiledGraph> compiled = zuAdopt(zuCompiledGraph::_instantiate());
    compiled->setPriorStateUsage(usage);
    // A reference of its own keeps the subtree alive while its parents let go of it.
    zuSmartPointer<zuNode> held = node;
    // Takes the node's index in every parent; a parent that refuses the
    // compiled graph keeps the node.
    zuOptReplaceNode::doReplaceNode(held, compiled);
    // This has to follow the replacement: done earlier, the compiled graph would be one of the
    // node's parents and take part in replacing its own child.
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
    // The insertion changed only the local pointer, so the scene must be given the new root.
    scene->setSceneGraph(graph);
    return true;
}

ZU_CLASS(zuCompileGraph, zuOptBase, ZU_CONCRETE,
         ZU_FIELD(priorStateUsage)
             .setDefault(int(zuCompiledGraph::kUsedAndRestored))
             .setEnum(&zuCompiledGraph::getPriorStateUsageMetaEnum))

} // namespace Qel::Opt
