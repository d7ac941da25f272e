// The walk of the split and strip passes: every node of exactly class
// zuGeometry at or below a root, in depth-first pre-order, through a graph
// iterator from the given pool.
#pragma once

#include <zuopt/zuIterateGraph.h>
#include <zusg/zuAttrSet.h>

namespace Qel::Opt {

// Calls `visit(geometry)` for each such node; stops early (answering false)
// when `visit` answers false, else answers true.
template <class Visit> bool forEachExactGeometry(zuNode* root, zuMemoryPool* pool, Visit visit)
{
    const zuMetaObject* type = Qel::Sg::zuGeometry::getClassMeta();
    zuSmartPointer<zuIterateGraph> iterator = Qel::Core::zuAdopt(zuIterateGraph::_instantiateFromPool(pool));
    iterator->begin(root);
    if (root && root->getType() != type) iterator->getNextOfExactType(type);
    while (iterator->isNotLast()) {
        zuNode* node = iterator->getCurrent();
        if (node && !visit(static_cast<Qel::Sg::zuGeometry*>(node))) return false;
        iterator->getNextOfExactType(type);
    }
    return true;
}

} // namespace Qel::Opt
