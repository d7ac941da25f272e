/*
 * Builds a level of detail node from children filed by distance. appendChild stores each child in
 * a pool keyed by its distance, and createMorvaneGraph builds the children in pool order, filling
 * the node's levels, ranges and hysteresis values side by side.
 */
#include <zuexp/zuImpId.h>
#include <zuexp/zuImpLodBuilder.h>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Core::zuFloatList;

void zuImpLodChildren::setTree(zuImpTreeBuilder* tree) { _tree = tree; }

void zuImpLodBuilder::appendChild(float distance, float hysteresis, zuImpTreeBuilder* child)
{
    if (!child || !_childrenPool) return;
    if (_root) child->setRoot(_root);
    auto id = zuAdopt(zuImpFloatId::_instantiateFromPool(nullptr));
    id->setValue(distance);
    // The distance is the key, so the first child at a given distance wins. After a child at 10,
    // another at 10 is dropped without notice, though its root has been set by then.
    if (_childrenPool->contains(id)) return;
    auto entry = zuAdopt(zuImpLodChildren::_instantiateFromPool(nullptr));
    entry->setDistance(distance);
    entry->setHysteresis(hysteresis);
    entry->setTree(child);
    _childrenPool->insert(entry, id);
}

bool zuImpLodBuilder::createMorvaneGraph()
{
    if (_hasBeenValidated) return true;
    // A node without children reports failure, and an enclosing level of detail builder then
    // removes it from its own pool.
    if (getChildCount() == 0) return false;
    zuSmartPointer<Qel::Sg::zuLod> lod = zuAdopt(Qel::Sg::zuLod::_instantiateFromPool(nullptr));
    placeChildHolder(lod);
    zuSmartPointer<zuFloatList> ranges = zuAdopt(zuFloatList::_instantiateFromPool(nullptr));
    zuSmartPointer<zuFloatList> hysteresis = zuAdopt(zuFloatList::_instantiateFromPool(nullptr));
    // The index moves on only past entries that stay. If entry 1 of three fails, it is removed,
    // the former entry 2 slides to index 1 and is visited next.
    for (int i = 0; i < getChildCount();) {
        zuImpLodChildren* child = _childrenPool->get(i);
        zuImpTreeBuilder* tree = child ? child->getTree() : nullptr;
        if (!tree || !tree->createMorvaneGraph()) {
            _childrenPool->remove(i);
            continue;
        }
        // A child that builds without a node takes no level, so that every
        // range stays with its child.
        if (tree->getNode()) {
            lod->appendChild(tree->getNode());
            // The range is stored as the square of the distance, so 10 becomes 100; the hysteresis
            // is passed on unsquared.
            ranges->append(child->getDistance() * child->getDistance());
            hysteresis->append(child->getHysteresis());
        }
        ++i;
    }
    lod->setRangeList(ranges);
    if (_useHysteresisRanges) lod->setHysteresisList(hysteresis);
    return zuImpTreeBuilder::createMorvaneGraph();
}

ZU_CLASS(zuImpLodChildren, zuObject, ZU_CONCRETE, ZU_FIELD(distance), ZU_FIELD(hysteresis), ZU_FIELD(tree))
ZU_CLASS(impLodChildrenPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(zuImpLodBuilder, zuImpTreeBuilder, ZU_CONCRETE, ZU_FIELD(childrenPool).created(),
         ZU_FIELD(useHysteresisRanges))

} // namespace Qel::Exp
