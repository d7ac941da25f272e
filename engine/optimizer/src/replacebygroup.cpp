#include <zuopt/zuLocks.h>
#include <zuopt/zuReplaceByGroup.h>

#include <zusg/zuGroup.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Sg::zuGroup;

void zuReplaceByGroup::replaceNode(zuSmartPointer<zuNode> node, zuSmartPointer<zuNode>& replacement)
{
    if (!node || (_lockInterface && _lockInterface->isLocked(node))) return;
    zuSmartPointer<zuGroup> group = zuAdopt(zuGroup::_instantiate());
    if (node->hasName()) group->setName(node->getName());
    if (auto* old = zuGroup::dynamicCast(node.get())) {
        // Each child moves once, in order; a child the new group refused
        // would stay with the node (none does: the group is new).
        for (int i = 0, n = old->getChildCount(), at = 0; i < n; ++i) {
            zuSmartPointer<zuNode> child(old->getChild(at));
            if (group->appendChild(child) >= 0)
                old->removeChild(at);
            else
                ++at;
        }
    }
    replacement = group;
}

ZU_CLASS(zuReplaceByGroup, zuOptReplaceNode, ZU_CONCRETE)

} // namespace Qel::Opt
