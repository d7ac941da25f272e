#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuRepairHierarchy.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;

namespace {
bool listsParent(const zuNode* child, const zuNode* parent)
{
    const zuNonRefCountedNodeList* parents = child ? child->getParentList() : nullptr;
    return parents && parents->find(parent) >= 0;
}
} // namespace

zuGroup* zuRepairHierarchy::checkParentList(const zuNode* node)
{
    for (int i = 0, n = node ? node->getParentCount() : 0; i < n; ++i) {
        zuNode* p = node->getParent(i);
        zuGroup* g = zuGroup::dynamicCast(p);
        if (g && g->getChild(node) == -1) return g;
    }
    return nullptr;
}

zuNode* zuRepairHierarchy::checkChildList(const zuNode* node)
{
    const zuGroup* g = zuGroup::dynamicCast(node);
    for (int i = 0, n = g ? g->getChildCount() : 0; i < n; ++i) {
        zuNode* c = g->getChild(i);
        if (c && !listsParent(c, node)) return c;
    }
    return nullptr;
}

void zuRepairHierarchy::collectNodes(zuNode* node)
{
    // Looked at again from the start after each mended child link; every
    // round mends one link, so the rounds are bounded by the links.
    for (bool again = true; again;) {
        again = false;
        // Parents whose child list does not hold the node.
        while (zuGroup* p = checkParentList(node)) {
            printf("The node %s is not present in the the list of children of its parent %s\n",
                   node->getName(), p->getName());
            if (_disableRepair) break;
            node->getParentList()->removeByValue(p);
            printf("\terror recovered.\n");
        }
        // Children that do not list the node as a parent.
        zuGroup* g = zuGroup::dynamicCast(node);
        for (int i = 0, n = g ? g->getChildCount() : 0; i < n && !again; ++i) {
            zuNode* c = g->getChild(i);
            if (!c || listsParent(c, node)) continue;
            zuNonRefCountedNodeList* parents = c->getParentList();
            if (!parents && _createParentList) {
                zuSmartPointer<zuNonRefCountedNodeList> made =
                    zuAdopt(zuNonRefCountedNodeList::_instantiateFromPool(c->getMemoryPool()));
                zuNode::k_parentList->setObject(c, made);
                parents = c->getParentList();
            }
            if (!parents) continue;
            printf("The node %s has the child %s which doesn't reference it as a parent\n", node->getName(),
                   c->getName());
            if (_disableRepair) continue;
            parents->append(node);
            printf("\terror recovered.\n");
            again = true;
        }
    }
}

bool zuRepairHierarchy::inGraph(const zuNode* node) const
{
    zuNode* const* begin = _nodeList->getData();
    zuNode* const* end = begin + _nodeList->getCount();
    auto it = std::lower_bound(begin, end, node, std::less<const zuNode*>());
    return it != end && *it == node;
}

void zuRepairHierarchy::detectLeakedNodes(zuNode* node)
{
    zuSmartPointer<zuNode> hold(node);
    // Every round that does not advance takes one parent entry away; the
    // guard keeps a parent that does not let go from holding the walk.
    int guard = node->getParentCount();
    for (int i = 0; i < node->getParentCount() && guard >= 0;) {
        zuNode* p = node->getParent(i);
        if (!p || inGraph(p)) {
            ++i;
            continue;
        }
        printf("The parent %s of %s isn't in the graph.\n", p->getName(), node->getName());
        if (_disableRepair) {
            ++i;
            continue;
        }
        zuGroup* g = zuGroup::dynamicCast(p);
        if (!g || g->removeChild(node) < 0) {
            printf("(the node %s was not in the list of children of %s\n", node->getName(), p->getName());
            node->getParentList()->removeByValue(p);
        }
        printf("\terror recovered.\n");
        --guard;
        // The parent that moved into this place is looked at next.
    }
}

bool zuRepairHierarchy::apply(zuSmartPointer<zuNode>& root)
{
    _nodeList->removeAll();
    if (!root) return true;
    zuSmartPointer<zuIterateGraph> it = zuAdopt(zuIterateGraph::_instantiateFromPool(getMemoryPool()));
    std::vector<zuNode*> nodes;
    for (zuNode* n = it->begin(root); n; n = it->getNext()) {
        collectNodes(n);
        nodes.push_back(n);
    }
    // Sorted once, each node once.
    std::sort(nodes.begin(), nodes.end(), std::less<zuNode*>());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    _nodeList->setCount(int(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) _nodeList->set(int(i), nodes[i]);
    for (zuNode* n = it->begin(root); n; n = it->getNext()) detectLeakedNodes(n);
    return true;
}

ZU_CLASS(zuRepairHierarchy, zuOptBase, ZU_CONCRETE, ZU_FIELD(nodeList).created(), ZU_FIELD(disableRepair),
         ZU_FIELD(createParentList))

} // namespace Qel::Opt
