/*
 * Flattens groups and attribute sets by running the collapse pass with other per-node items
 * registered. apply obtains one collapse object and runs it once per enabled node class; around
 * each run a FlattenPhase swaps the registered item and publishes the root, then undoes both. The
 * order of the two phases is fixed, groups first.
 */
#include <zuopt/zuCollapseHierarchy.h>
#include <zuopt/zuFlattenHierarchy.h>
#include <zuopt/zuFlattenNode.h>
#include <zuopt/zuOptInterface.h>

#include <zusg/zuAttrSet.h>

namespace Qel::Opt {

using namespace Qel::Core;

namespace {

// For its lifetime: the flatten item registered under "zuCollapseNode" for
// one node class in place of the class's own item, and the flatten root set.
class FlattenPhase {
public:
    FlattenPhase(zuItemInterface* items, zuMetaObject* nodeClass, zuMetaObject* flattenItem, zuNode* root)
        : _items(items), _nodeClass(nodeClass)
    {
        zuFlattenNode::setFlattenRoot(root);
        if (!_items) return;
        // The former item must be read before it is overwritten, as the destructor registers it
        // again.
        _previous = _items->getRegisteredItemBase(kInterface, _nodeClass);
        _items->setRegisteredItemBase(kInterface, _nodeClass, flattenItem);
    }
    ~FlattenPhase()
    {
        if (_items) _items->setRegisteredItemBase(kInterface, _nodeClass, _previous);
        zuFlattenNode::setFlattenRoot(nullptr);
    }
    // A copy would restore the item and clear the root a second time, possibly in the middle of
    // another phase.
    FlattenPhase(const FlattenPhase&) = delete;
    FlattenPhase& operator=(const FlattenPhase&) = delete;

private:
    static constexpr const char* kInterface = "zuCollapseNode";
    zuItemInterface* _items;
    zuMetaObject* _nodeClass;
    zuMetaObject* _previous = nullptr;
};

} // namespace

bool zuFlattenHierarchy::apply(zuSmartPointer<zuNode>& root)
{
    zuSmartPointer<zuOptBase> made;
    if (_optInterface) made = _optInterface->createOptBase(zuStringRef("zuCollapseHierarchy"));
    // An object built here has not been given any interfaces yet, so it is wired from this one.
    if (!made) {
        made = zuAdopt(zuCollapseHierarchy::_instantiate());
        setupInterfaced(made);
    }
    auto* collapse = zuCollapseHierarchy::dynamicCast(made.get());
    if (!collapse) return false;
    collapse->setTraversalName(_traversalName.c_str());
    bool ok = true;
    if (_flattenGroup) {
        // The block ends the phase right after its run, so the class's own item is back before the
        // next phase registers another.
        FlattenPhase phase(_itemInterface, Qel::Sg::zuGroup::getClassMetaSafe(),
                           zuFlattenNodeForGroup::getClassMetaSafe(), root);
        collapse->setNodeMeta(Qel::Sg::zuGroup::getClassMetaSafe());
        ok = collapse->run(root, runLoad());
    }
    if (_flattenAttrSet) {
        FlattenPhase phase(_itemInterface, Qel::Sg::zuAttrSet::getClassMetaSafe(),
                           zuFlattenNodeForAttrSet::getClassMetaSafe(), root);
        collapse->setNodeMeta(Qel::Sg::zuAttrSet::getClassMetaSafe());
        // run stands before ok in the expression, so this phase is carried out even when the group
        // phase failed.
        ok = collapse->run(root, runLoad()) && ok;
    }
    return ok;
}

ZU_CLASS(zuFlattenHierarchy, zuOptBase, ZU_CONCRETE, ZU_FIELD(flattenGroup).setDefault(true),
         ZU_FIELD(flattenAttrSet).setDefault(true), ZU_FIELD(traversalName).setDefault("zuNodeTraversal"))

} // namespace Qel::Opt
