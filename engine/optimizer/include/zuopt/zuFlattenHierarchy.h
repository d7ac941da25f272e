// The flatten pass: runs the collapse-hierarchy pass over the graph with the
// flatten items (zuFlattenNode.h) standing in for the "zuCollapseNode" items
// of zuGroup (every group below the root is spliced into its parents) and
// then of zuAttrSet (every attribute set with several children is pushed
// down to them). The swapped item registrations are restored and the
// flatten root cleared after each phase, whatever its result; one flatten
// run at a time.
#pragma once

#include <zuopt/zuOptBase.h>

namespace Qel::Opt {

class zuFlattenHierarchy : public zuOptBase {
    ZU_DECLARE_CLASS(zuFlattenHierarchy)
public:
    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // The group phase (with `_flattenGroup`), then the attribute-set phase
    // (with `_flattenAttrSet`); true when every phase run was. `root` may
    // come back replaced.
    bool apply(zuSmartPointer<zuNode>& root) override;

    bool getFlattenGroup() const { return _flattenGroup; }
    void setFlattenGroup(bool on) { _flattenGroup = on; }
    bool getFlattenAttrSet() const { return _flattenAttrSet; }
    void setFlattenAttrSet(bool on) { _flattenAttrSet = on; }
    const char* getTraversalName() const { return _traversalName.c_str(); }
    void setTraversalName(const char* name) { _traversalName = name ? zuStringRef(name) : zuStringRef(); }

    ZU_FIELD_HANDLE(Bool, flattenGroup);
    ZU_FIELD_HANDLE(Bool, flattenAttrSet);
    ZU_FIELD_HANDLE(String, traversalName);

protected:
    bool _flattenGroup;
    bool _flattenAttrSet;
    zuStringRef _traversalName;
};

} // namespace Qel::Opt
