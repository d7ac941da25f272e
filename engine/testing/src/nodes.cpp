/*
 * Turns nodes into text and lists that tests can compare.
 */
#include "zutest/nodes.h"

#include <zusg/zuGroup.h>

namespace zutest {

using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

std::string names(const std::vector<zuNode*>& nodes)
{
    std::string out;
    for (zuNode* n : nodes) out += (out.empty() ? "" : " ") + std::string(n ? n->getName() : "-");
    return out;
}

std::string childNames(zuNode* node)
{
    std::vector<zuNode*> children;
    // A node that is no group leaves the list empty, which gives "".
    if (zuGroup* group = zuGroup::dynamicCast(node))
        for (int i = 0; i < group->getChildCount(); ++i) children.push_back(group->getChild(i));
    return names(children);
}

std::vector<zuGeometry*> geometriesBelow(zuNode* node)
{
    std::vector<zuGeometry*> out;
    std::vector<zuNode*> pending{node};
    while (!pending.empty()) {
        zuNode* n = pending.back();
        pending.pop_back();
        if (!n) continue;
        if (zuGeometry* g = zuGeometry::dynamicCast(n)) out.push_back(g);
        // Children are pushed last to first, so the stack gives them back in order: for A and B, B
        // is pushed first and A is visited first, with its subtree before B.
        if (zuGroup* group = zuGroup::dynamicCast(n))
            for (int i = group->getChildCount(); i-- > 0;) pending.push_back(group->getChild(i));
    }
    return out;
}

} // namespace zutest
