// The compile pass: puts a compiled-graph node (zuCompiledGraph) above a
// graph so that it is drawn through a compiled display structure. The
// compiled graph takes the node's place in every parent (the same index,
// so switch masks and level-of-detail ranges keep applying to the same
// child) and holds the node as its only child.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuCompiledGraph.h>

namespace Qel::Opt {

class zuCompileGraph : public zuOptBase {
    ZU_DECLARE_CLASS(zuCompileGraph)
public:
    using PriorStateUsage = Qel::Sg::zuCompiledGraph::PriorStateUsage;
    static constexpr PriorStateUsage kNotUsed = Qel::Sg::zuCompiledGraph::kNotUsed;
    static constexpr PriorStateUsage kUsed = Qel::Sg::zuCompiledGraph::kUsed;
    static constexpr PriorStateUsage kUsedAndRestored = Qel::Sg::zuCompiledGraph::kUsedAndRestored;

    // A scene info: its graph gets a compiled graph above it (with the
    // pass's prior-state usage), which becomes the info's graph. Any other
    // info: false.
    bool applyInfo(zuInfo* info) override;
    // Puts a compiled graph above the root, which then names it.
    bool apply(zuSmartPointer<zuNode>& root) override;
    // Graphs are only treated through their scene info: false for a node.
    bool canOptimize(zuNode*) override { return false; }
    // True exactly for a scene info.
    bool canOptimize(zuInfo* info) override;
    bool configure(int) override { return true; }

    // A new compiled graph with `usage` takes the node's place (same index)
    // in each of its parents and holds the node as its only child; `node`
    // then names the compiled graph. A parent that refuses the compiled
    // graph keeps the node. False for a null node.
    static bool insertCompiledGraphAboveNode(zuSmartPointer<zuNode>& node, PriorStateUsage usage);

    PriorStateUsage getPriorStateUsage() const { return PriorStateUsage(_priorStateUsage); }
    void setPriorStateUsage(PriorStateUsage usage) { _priorStateUsage = usage; }

    ZU_FIELD_HANDLE(Enum, priorStateUsage);

protected:
    int32_t _priorStateUsage;
};

} // namespace Qel::Opt
