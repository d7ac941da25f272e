/*
 * Gives optimization passes their common ways of reaching the scene. One base gathers objects in a
 * directory and calls visitor on the entries of one type. Another walks a node tree depth first
 * and calls dispatch on matching nodes, whose answer steers the walk. The last builds on that walk
 * and swaps nodes for the replacements that replaceNode supplies. Hooks run before and after the
 * work, and the later one is skipped when a stop is noticed.
 */
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuOptPassBases.h>

#include <zucore/zuDirectory.h>

#include <cstring>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Core::zuDirectory;
using Qel::Sg::zuGroup;

// ---- zuOptVisitObject --------------------------------------------------------

void zuOptVisitObject::userConstruct()
{
    zuOptBase::userConstruct();
    _visitedMetaObject = getVisitedObjectMeta();
}

// A null directory counts as empty, so both hooks still run and the result is true. The entry
// count is read once, so entries appended by visitor are not reached.
bool zuOptVisitObject::applyToDirectory(zuDirectory* directory)
{
    if (!_visitedMetaObject) return false;
    preVisit();
    for (int i = 0, n = directory ? directory->getEntryCount() : 0; i < n; ++i) {
        if (isStopped()) return false;
        Qel::Core::zuObjectDirEntry* e = directory->getEntry(i);
        zuObject* o = e ? e->getObject() : nullptr;
        if (o && o->isOfType(_visitedMetaObject)) visitor(o);
    }
    postVisit();
    return true;
}

bool zuOptVisitObject::apply(zuSmartPointer<zuNode>& root)
{
    if (!root) return false;
    zuSmartPointer<zuDirectory> dir = zuAdopt(zuDirectory::_instantiateFromPool(getMemoryPool()));
    dir->addObject(root);
    return applyToDirectory(dir);
}

// An info that is not accepted leaves the directory empty, which still counts as a completed run.
bool zuOptVisitObject::applyInfo(zuInfo* info)
{
    zuSmartPointer<zuDirectory> dir = zuAdopt(zuDirectory::_instantiateFromPool(getMemoryPool()));
    if (info && canOptimize(info)) dir->addObject(info);
    return applyToDirectory(dir);
}

bool zuOptVisitObject::canOptimize(zuInfo* info) { return zuSceneInfo::dynamicCast(info) != nullptr; }

// The enabled infos go into one directory, so preVisit and postVisit run once for the lot, not per
// info.
bool zuOptVisitObject::applyToInfos()
{
    zuSmartPointer<zuDirectory> dir = zuAdopt(zuDirectory::_instantiateFromPool(getMemoryPool()));
    Qel::Core::zuInfoList* infos =
        (_optInterface && _optInterface->getFile()) ? _optInterface->getFile()->getInfoList() : nullptr;
    for (int i = 0; infos && i < infos->getCount(); ++i) {
        zuInfo* info = infos->get(i);
        if (info && !_optInterface->infoIsDisabled(info) && canOptimize(info)) dir->addObject(info);
    }
    return applyToDirectory(dir);
}

// ---- zuOptTraverseGraph ------------------------------------------------------

Qel::Core::zuMetaEnum* zuOptTraverseGraph::getGRAPH_TRAVERSALMetaEnum()
{
    static const char* const names[] = {"STOP_TRAVERSAL", "RECURSE_TREE", "PRUNE_TREE"};
    static const int values[] = {STOP_TRAVERSAL, RECURSE_TREE, PRUNE_TREE};
    static Qel::Core::zuMetaEnum* e =
        Qel::Core::zuMetaEnum::createMetaEnum("GRAPH_TRAVERSAL", names, values, 3);
    return e;
}

void zuOptTraverseGraph::userConstruct()
{
    zuOptBase::userConstruct();
    _nodeType = zuNode::getClassMetaSafe();
}

bool zuOptTraverseGraph::apply(zuSmartPointer<zuNode>& root)
{
    preTraverse();
    // An exact match on the base type would pass over nodes of derived types, so the test is
    // widened for it.
    if (_nodeType == zuNode::getClassMetaSafe()) _exactType = false;
    // STOP_TRAVERSAL from dispatch ends the walk but still leads to postTraverse; only isStopped()
    // skips it.
    recurse(root, _firstNodeName.isEmpty());
    if (isStopped()) return false;
    postTraverse();
    return true;
}

bool zuOptTraverseGraph::recurse(zuSmartPointer<zuNode>& holder, bool started)
{
    // One frame per group being walked: the group (held), its child count
    // read once, the next child index and the started flag of the group.
    struct Frame {
        zuSmartPointer<zuGroup> group;
        int count;
        int next;
        bool started;
    };
    std::vector<Frame> stack;
    // Dispatches the node in `h`; answers the decision, and pushes a frame
    // when the walk goes on into a group.
    auto visit = [&](zuSmartPointer<zuNode>& h, bool s) -> GRAPH_TRAVERSAL {
        zuNode* node = h.get();
        if (!node) return RECURSE_TREE;
        // The flag passes down the subtree, not to siblings. With first name B and a root A
        // holding B and C, B and what lies below it can be dispatched, A and C cannot.
        if (!_firstNodeName.isEmpty() && node->hasName() &&
            std::strcmp(node->getName(), _firstNodeName.c_str()) == 0)
            s = true;
        GRAPH_TRAVERSAL decision = RECURSE_TREE;
        if (s) {
            zuMetaObject* type = node->getType();
            if (!_nodeType || type == _nodeType || (!_exactType && node->isOfType(_nodeType)))
                decision = dispatch(h);
        }
        if (decision == STOP_TRAVERSAL || decision == PRUNE_TREE) return decision;
        // Reads the holder again and not `node`, because dispatch may have put another node in it;
        // the walk then goes into that one.
        if (zuGroup* g = zuGroup::dynamicCast(h.get())) stack.push_back({g, g->getChildCount(), 0, s});
        return RECURSE_TREE;
    };
    if (visit(holder, started) == STOP_TRAVERSAL) return false;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.count) {
            stack.pop_back();
            continue;
        }
        // Held here so the child outlives its removal from the group during dispatch. `top` must
        // not be used after visit, whose push_back can move the frames.
        zuSmartPointer<zuNode> child(top.group->getChild(top.next++));
        bool s = top.started;
        if (!child) continue;
        if (visit(child, s) == STOP_TRAVERSAL) return false;
        if (isStopped()) return false;
    }
    return true;
}

// ---- zuOptReplaceNode --------------------------------------------------------

void zuOptReplaceNode::userConstruct()
{
    zuOptTraverseGraph::userConstruct();
    // Has to follow the base call, which sets zuNode. With the exact match, nodes of types derived
    // from this one are left as they are.
    _nodeType = getNodeMeta();
    _exactType = true;
}

zuOptTraverseGraph::GRAPH_TRAVERSAL zuOptReplaceNode::dispatch(zuSmartPointer<zuNode>& node)
{
    zuSmartPointer<zuNode> replacement;
    replaceNode(node, replacement);
    if (replacement) {
        doReplaceNode(node, replacement);
        // Updates the caller's holder, which is how a root without parents gets replaced, and
        // sends the walk into the replacement.
        node = replacement;
    }
    return RECURSE_TREE;
}

// Taking the nodes by value keeps the old one alive while its parents let go of it.
void zuOptReplaceNode::doReplaceNode(zuSmartPointer<zuNode> oldNode, zuSmartPointer<zuNode> newNode)
{
    if (!oldNode || !newNode || oldNode == newNode) return;
    // The parents as they are now, one entry per place the node holds.
    std::vector<zuSmartPointer<zuNode>> parents;
    for (int i = 0, n = oldNode->getParentCount(); i < n; ++i) parents.emplace_back(oldNode->getParent(i));
    for (zuSmartPointer<zuNode>& p : parents) {
        zuGroup* parent = zuGroup::dynamicCast(p.get());
        const int index = parent ? parent->getChild(oldNode.get()) : -1;
        // Inserted before the old node, which is then removed: the child count
        // comes back to what it was and every child keeps its index (switch
        // masks and level-of-detail ranges belong to the index). A parent that
        // refuses the new node keeps the old one.
        if (index < 0 || !parent->insertChild(index, newNode)) continue;
        // The insert moved the old node up by one: [a, old, c] became [a, new, old, c], and
        // removing index 2 gives [a, new, c].
        parent->removeChild(index + 1);
    }
}

ZU_CLASS(zuOptVisitObject, zuOptBase, ZU_ABSTRACT, ZU_FIELD(visitedMetaObject).setting2())
ZU_CLASS(zuOptTraverseGraph, zuOptBase, ZU_ABSTRACT, ZU_FIELD(nodeType).setting2(), ZU_FIELD(firstNodeName),
         ZU_FIELD(exactType).setDefault(true))
ZU_CLASS(zuOptReplaceNode, zuOptTraverseGraph, ZU_ABSTRACT)

} // namespace Qel::Opt
