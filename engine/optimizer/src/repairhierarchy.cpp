#include <zuopt/zuRepairHierarchy.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <zucore/zuAddressSet.h>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;

namespace {
// The nodes below the root, each once, in the order a depth-first pre-order
// walk first reaches them; null children are passed over. No recursion.
std::vector<zuNode*> nodesInWalkOrder(zuNode* root)
{
    std::vector<zuNode*> order;
    Qel::Core::zuAddressSet seen;
    std::vector<zuNode*> pending{root};
    while (!pending.empty()) {
        zuNode* node = pending.back();
        pending.pop_back();
        if (!node || !seen.insert(node)) continue;
        order.push_back(node);
        if (const zuGroup* g = zuGroup::dynamicCast(node))
            for (int i = g->getChildCount(); i-- > 0;) pending.push_back(g->getChild(i));
    }
    return order;
}

bool listsParent(const zuNode* child, const zuNode* parent)
{
    const zuNonRefCountedNodeList* parents = child ? child->getParentList() : nullptr;
    return parents && parents->find(parent) >= 0;
}

// A set of the list's entries, for asking many times whether it holds one.
template <class List> Qel::Core::zuAddressSet entriesOf(const List* list)
{
    Qel::Core::zuAddressSet entries;
    const int n = list ? list->getCount() : 0;
    entries.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) entries.insert(list->get(i));
    return entries;
}
} // namespace

// Whether a group's child list holds a node and whether a node's parent
// list holds a parent, answered from a set for long lists (a group of many
// children, a node shared by many parents), so that looking at every link
// of a graph takes time in proportion to the links. A mended list is
// forgotten and read again when next asked.
struct zuRepairHierarchy::LinkIndex {
    static constexpr int kSearchedEntries = 16;

    bool holdsChild(const zuGroup* group, const zuNode* child)
    {
        const Sg::zuNodeList* list = group->getChildList();
        if (!list || list->getCount() <= kSearchedEntries) return group->getChild(child) >= 0;
        auto found = children.find(group);
        if (found == children.end()) found = children.emplace(group, entriesOf(list)).first;
        return found->second.contains(child);
    }
    bool listsParent(const zuNode* child, const zuNode* parent)
    {
        const zuNonRefCountedNodeList* list = child->getParentList();
        if (!list || list->getCount() <= kSearchedEntries) return Opt::listsParent(child, parent);
        auto found = parents.find(child);
        if (found == parents.end()) found = parents.emplace(child, entriesOf(list)).first;
        return found->second.contains(parent);
    }
    void forgetParents(const zuNode* node) { parents.erase(node); }

    std::unordered_map<const zuNode*, Qel::Core::zuAddressSet> children, parents;
};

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

zuGroup* zuRepairHierarchy::firstParentNotHolding(const zuNode* node, LinkIndex& links)
{
    for (int i = 0, n = node->getParentCount(); i < n; ++i) {
        zuGroup* g = zuGroup::dynamicCast(node->getParent(i));
        if (g && !links.holdsChild(g, node)) return g;
    }
    return nullptr;
}

void zuRepairHierarchy::collectNodes(zuNode* node, LinkIndex& links)
{
    // Looked at again from the start after each mended child link; every
    // round mends one link, so the rounds are bounded by the links.
    for (bool again = true; again;) {
        again = false;
        // Parents whose child list does not hold the node.
        while (zuGroup* p = firstParentNotHolding(node, links)) {
            printf("The node %s is not present in the the list of children of its parent %s\n",
                   node->getName(), p->getName());
            if (_disableRepair) break;
            node->getParentList()->removeByValue(p);
            links.forgetParents(node);
            printf("\terror recovered.\n");
        }
        // Children that do not list the node as a parent.
        zuGroup* g = zuGroup::dynamicCast(node);
        for (int i = 0, n = g ? g->getChildCount() : 0; i < n && !again; ++i) {
            zuNode* c = g->getChild(i);
            if (!c || links.listsParent(c, node)) continue;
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
            links.forgetParents(c);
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
    // A node shared by many parents is looked at once, not once per path:
    // its links are the same on every path.
    const std::vector<zuNode*> walked = nodesInWalkOrder(root);
    LinkIndex links;
    for (zuNode* n : walked) collectNodes(n, links);
    std::vector<zuNode*> nodes = walked;
    std::sort(nodes.begin(), nodes.end(), std::less<zuNode*>());
    if (!_nodeList->setCount(int(nodes.size()))) return false;
    for (size_t i = 0; i < nodes.size(); ++i) _nodeList->set(int(i), nodes[i]);
    for (zuNode* n : walked) detectLeakedNodes(n);
    return true;
}

ZU_CLASS(zuRepairHierarchy, zuOptBase, ZU_CONCRETE, ZU_FIELD(nodeList).created(), ZU_FIELD(disableRepair),
         ZU_FIELD(createParentList))

} // namespace Qel::Opt
