// Walks over every node of a graph once.
#pragma once

#include <zusg/zuGroup.h>

#include <zucore/zuAddressSet.h>
#include <vector>

namespace Qel::Sg {

// Calls visit(node) for `root` and each node below it through group
// children, depth first in child order, each node once even when several
// groups hold it. An explicit stack, so deep graphs cannot exhaust the
// call stack. Nothing happens for a null root.
template <class Visit> void zuVisitNodesOnce(zuNode* root, Visit visit)
{
    if (!root) return;
    std::vector<zuNode*> pending{root};
    Qel::Core::zuAddressSet seen;
    while (!pending.empty()) {
        zuNode* n = pending.back();
        pending.pop_back();
        if (!seen.insert(n)) continue;
        visit(n);
        if (auto* group = zuGroup::dynamicCast(n))
            for (int i = group->getChildCount() - 1; i >= 0; --i)
                if (zuNode* child = group->getChild(i)) pending.push_back(child);
    }
}

} // namespace Qel::Sg
