// Animated-group builders: child trees by time. The children are kept
// sorted by time in seconds (one child per time, the first one stays); the
// graph is a time switch that shows each child from its time on. A child
// whose graph fails is removed.
//
// Users: the model loader.
#pragma once

#include <zuexp/zuImpSortedObjectPool.h>
#include <zuexp/zuImpTreeBuilder.h>

namespace Qel::Exp {

class zuImpAnimatedGroupBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpAnimatedGroupBuilder)
public:
    // Stores the child at `seconds` unless a child is already stored there
    // and gives it this builder's root; a null child is ignored.
    void appendChild(float seconds, zuImpTreeBuilder* child);
    impTreePool* getChildrenPool() const { return _childrenPool; }
    int getChildCount() const { return _childrenPool ? _childrenPool->getCount() : 0; }

    // False without children (the parent drops the builder). Otherwise the
    // time switch (see placeChildHolder) takes the children's nodes at
    // their times, in time order.
    bool createMorvaneGraph() override;

    ZU_FIELD_HANDLE(ObjectRef, childrenPool);

protected:
    zuSmartPointer<impTreePool> _childrenPool; // created
};

} // namespace Qel::Exp
