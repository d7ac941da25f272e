/*
 * Walks a node graph depth first, parents before children, in either direction, without recursion.
 * The state is the path from the start node to the current one plus the child index taken at each
 * step down, so a node with several parents is visited once per route. On top of this, the
 * attribute iterator gathers the attributes set above the path's last node, grouped by type. Its
 * queries read what validateAttrStack last built, so that must run again after the walk moves.
 */
#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuOptPassBases.h>

#include <zusg/zuAttrSet.h>
#include <zusg/zuTransform.h>

#include <functional>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Sg::zuGroup;

// ---- zuIterateGraph ----------------------------------------------------------

void zuIterateGraph::push(zuNode* node, int index)
{
    // Both lists grow together: the start node has no index, so the path stays one entry longer
    // than the indices.
    _currentPath->append(node);
    _currentIndices->append(index);
}

zuNode* zuIterateGraph::begin(zuNode* start)
{
    _currentPath->removeAll();
    _currentIndices->removeAll();
    if (start) _currentPath->append(start);
    return start;
}

zuNode* zuIterateGraph::getCurrent() const { return _currentPath->getLast(); }

zuNode* zuIterateGraph::getNext()
{
    bool descend = true;
    int k = 0;
    // For a group with leaves A and B, standing on A: A has no children, so it is popped with k =
    // 0 and child 1, B, is pushed. From B, k is 1 and there is no child 2, so the group is popped
    // too and the walk ends with an empty path.
    while (_currentPath->getCount() > 0) {
        zuNode* node = _currentPath->getLast();
        if (descend) {
            zuGroup* g = zuGroup::dynamicCast(node);
            if (g && g->getChildCount() > 0) {
                push(g->getChild(0), 0);
                return g->getChild(0);
            }
        } else {
            zuGroup* g = zuGroup::dynamicCast(node);
            if (g && k + 1 < g->getChildCount()) {
                push(g->getChild(k + 1), k + 1);
                return g->getChild(k + 1);
            }
        }
        // Up one level: the index of the node left behind is k.
        _currentPath->pop();
        // The start node has no index to pop, so the walk must end before the next line.
        if (_currentPath->getCount() == 0) return nullptr;
        k = _currentIndices->pop();
        descend = false;
    }
    return nullptr;
}

zuNode* zuIterateGraph::getPrevious()
{
    if (_currentPath->getCount() == 0) return nullptr;
    _currentPath->pop();
    if (_currentPath->getCount() == 0) return nullptr;
    int k = _currentIndices->pop();
    // A first child is preceded by its parent. For k = 2 the previous node is instead the last one
    // in the subtree of child 1, reached by following last children down.
    if (k == 0) return _currentPath->getLast();
    zuGroup* parent = zuGroup::dynamicCast(_currentPath->getLast());
    // The parent may have lost children since the step down: with k = 3 and only 2 left, child 2
    // does not exist and the walk settles on the parent.
    if (!parent || k - 1 >= parent->getChildCount()) return _currentPath->getLast();
    push(parent->getChild(k - 1), k - 1);
    for (;;) {
        zuGroup* g = zuGroup::dynamicCast(_currentPath->getLast());
        if (!g || g->getChildCount() == 0) break;
        int last = g->getChildCount() - 1;
        push(g->getChild(last), last);
    }
    return _currentPath->getLast();
}

zuNode* zuIterateGraph::getNextOfType(const zuMetaObject* type)
{
    for (zuNode* n = getNext(); n; n = getNext())
        if (n->isOfType(type)) return n;
    return nullptr;
}

zuNode* zuIterateGraph::getNextOfExactType(const zuMetaObject* type)
{
    for (zuNode* n = getNext(); n; n = getNext())
        if (n->getType() == type) return n;
    return nullptr;
}

zuNode* zuIterateGraph::getPreviousOfType(const zuMetaObject* type)
{
    while (_currentPath->getCount() > 1) {
        zuNode* n = getPrevious();
        if (!n || _currentPath->getCount() <= 1) return nullptr;
        if (n->getType() == type) return n;
    }
    return nullptr;
}

zuNode* zuIterateGraph::getPreviousOfExactType(const zuMetaObject* type) { return getPreviousOfType(type); }

zuNode* zuIterateGraph::beginOfType(zuNode* start, const zuMetaObject* type)
{
    zuNode* n = begin(start);
    // The start node is tested here, since getNextOfType looks only at the nodes after it.
    return (n && n->isOfType(type)) ? n : (n ? getNextOfType(type) : nullptr);
}

zuNode* zuIterateGraph::beginOfExactType(zuNode* start, const zuMetaObject* type)
{
    zuNode* n = begin(start);
    return (n && n->getType() == type) ? n : (n ? getNextOfExactType(type) : nullptr);
}

bool zuIterateGraph::replaceCurrentNode(zuSmartPointer<zuNode> node)
{
    if (_currentPath->getCount() == 0 || !node) return false;
    zuNode* current = _currentPath->getLast();
    zuOptReplaceNode::doReplaceNode(current, node);
    // The path entry must follow the replacement, or the next step would go on from the old node's
    // children.
    _currentPath->set(_currentPath->getCount() - 1, node.get());
    return true;
}

bool zuIterateGraph::validateHierarchy(const zuNonRefCountedNodeList* path)
{
    if (!path) return false;
    for (int i = 0; i + 2 < path->getCount(); ++i) {
        const zuGroup* g = zuGroup::dynamicCast(path->get(i));
        if (!g || g->getChild(path->get(i + 1)) == -1) return false;
    }
    return true;
}

bool zuIterateGraph::hasInstanciatedNode() const
{
    // The whole path is checked, because a shared group makes everything below it reachable by
    // several routes.
    for (int i = 0; i < _currentPath->getCount(); ++i)
        if (_currentPath->get(i) && _currentPath->get(i)->getParentCount() > 1) return true;
    return false;
}

bool zuIterateGraph::hasAnimatedTransform() const
{
    for (int i = 0; i < _currentPath->getCount(); ++i) {
        const auto* t = Qel::Sg::zuTransform::dynamicCast(_currentPath->get(i));
        // A transform driven by a transform source whose target is the model-view.
        if (t && t->getTransformSource() && t->getTarget() == 0) return true;
    }
    return false;
}

zuMatrix44f zuIterateGraph::evaluateModelViewMatrix() const
{
    zuMatrix44f result;
    result.makeIdentity();
    for (int i = 0; i < _currentPath->getCount(); ++i) {
        const auto* t = Qel::Sg::zuTransform::dynamicCast(_currentPath->get(i));
        if (!t) continue;
        zuMatrix44f product;
        // Each deeper matrix goes in as the left operand: for transforms T and then U on the path,
        // the result goes from identity to T to U times T. The separate product keeps the operand
        // from being overwritten while it is read.
        product.multiply(*t->getMatrix(), result);
        result = product;
    }
    return result;
}

// ---- zuIterateAttr -----------------------------------------------------------

int zuIterateAttr::findType(const zuMetaObject* type) const
{
    int lo = 0, hi = _types->getCount();
    std::less<const zuMetaObject*> less;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        const zuMetaObject* t = _types->get(mid);
        if (t == type) return mid;
        if (less(t, type))
            lo = mid + 1;
        else
            hi = mid;
    }
    // A miss encodes the insertion point as a negative number that cannot be confused with index
    // 0: position 0 gives -1 and position 2 gives -3, which validateAttrStack turns back into 2.
    return -(lo + 1);
}

bool zuIterateAttr::validateAttrStack()
{
    // Cleared before the path is checked, so a failed call leaves no attributes from an earlier
    // path.
    _types->removeAll();
    _attributes->removeAll();
    if (!validateHierarchy(_currentPath)) return false;
    zuMetaObject* attrSetType = Qel::Sg::zuAttrSet::getClassMetaSafe();
    // Stops before the last node, so only the nodes above it contribute.
    for (int i = 0; i + 1 < _currentPath->getCount(); ++i) {
        zuNode* node = _currentPath->get(i);
        if (!node || node->getType() != attrSetType) continue;
        auto* set = static_cast<Qel::Sg::zuAttrSet*>(node);
        for (int a = 0; a < set->getAttrCount(); ++a) {
            Qel::Attrs::zuAttr* attr = set->getAttr(a);
            if (!attr) continue;
            int at = findType(attr->getType());
            if (at < 0) {
                at = -at - 1;
                _types->insert(at, attr->getType());
                _attributes->insert(
                    at, zuAdopt(Qel::Attrs::zuDisplayListAttr::_instantiateFromPool(getMemoryPool())));
            }
            // Appending in path order puts the attribute nearest the end of the path last, which
            // getTopAttr relies on.
            static_cast<Qel::Attrs::zuDisplayListAttr*>(_attributes->get(at))->append(attr);
        }
    }
    return true;
}

bool zuIterateAttr::validateAttrStack(const zuNonRefCountedNodeList* path)
{
    // The given list must not be the walk's own path, which is emptied first. A null path counts
    // as empty, and the call then returns true with no attributes.
    _currentPath->removeAll();
    for (int i = 0; path && i < path->getCount(); ++i) _currentPath->append(path->get(i));
    return validateAttrStack();
}

Qel::Attrs::zuDisplayListAttr* zuIterateAttr::getAttrs(const zuMetaObject* type, int) const
{
    int at = findType(type);
    return at >= 0 ? static_cast<Qel::Attrs::zuDisplayListAttr*>(_attributes->get(at)) : nullptr;
}

Qel::Attrs::zuAttr* zuIterateAttr::getTopAttr(const zuMetaObject* type, int) const
{
    Qel::Attrs::zuDisplayListAttr* list = getAttrs(type);
    return (list && list->getCount() > 0) ? list->get(list->getCount() - 1) : nullptr;
}

ZU_CLASS(zuIterator, zuObject, ZU_ABSTRACT)
ZU_CLASS(zuIterateGraph, zuIterator, ZU_CONCRETE, ZU_FIELD(currentPath).created(),
         ZU_FIELD(currentIndices).created())
ZU_CLASS(zuIterateAttr, zuIterateGraph, ZU_CONCRETE, ZU_FIELD(types).created(),
         ZU_FIELD(attributes).created())

} // namespace Qel::Opt
