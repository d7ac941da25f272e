/*
 * Builds a time switch from child builders: appendChild() files each child under a time in
 * seconds, and createMorvaneGraph() hands the built nodes to the switch with those times.
 */
#include <zuexp/zuImpAnimatedGroupBuilder.h>
#include <zuexp/zuImpId.h>

namespace Qel::Exp {

using Qel::Core::zuAdopt;

void zuImpAnimatedGroupBuilder::appendChild(float seconds, zuImpTreeBuilder* child)
{
    if (!child || !_childrenPool) return;
    auto id = zuAdopt(zuImpFloatId::_instantiateFromPool(nullptr));
    id->setValue(seconds);
    _childrenPool->insert(child, id);
    if (_root) child->setRoot(_root);
}

bool zuImpAnimatedGroupBuilder::createMorvaneGraph()
{
    if (_hasBeenValidated) return true;
    if (getChildCount() == 0) return false;
    zuSmartPointer<Qel::Sg::zuTimeSwitch> timeSwitch =
        zuAdopt(Qel::Sg::zuTimeSwitch::_instantiateFromPool(nullptr));
    placeChildHolder(timeSwitch);
    for (int i = 0; i < getChildCount();) {
        zuImpTreeBuilder* tree = _childrenPool->get(i);
        if (!tree || !tree->createMorvaneGraph()) {
            // A child that fails leaves the pool, and i stays where it is because the next child
            // has moved into its place.
            _childrenPool->remove(i);
            continue;
        }
        // The cast relies on appendChild(), which files children under a zuImpFloatId.
        const auto* time = static_cast<const zuImpFloatId*>(_childrenPool->getIdentifier(i));
        if (tree->getNode()) timeSwitch->appendChild(tree->getNode(), double(time->getValue()));
        ++i;
    }
    return zuImpTreeBuilder::createMorvaneGraph();
}

ZU_CLASS(zuImpAnimatedGroupBuilder, zuImpTreeBuilder, ZU_CONCRETE, ZU_FIELD(childrenPool).created())

} // namespace Qel::Exp
