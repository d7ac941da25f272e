// Level-of-detail builders: child trees by switching distance. The children
// are kept sorted by distance (one child per distance, the first one
// stays); the graph is a level-of-detail node whose ranges are the squared
// distances, in ascending order, with the hysteresis values when
// `_useHysteresisRanges` is set. A child whose graph fails is removed.
//
// Users: the model loader.
#pragma once

#include <zuexp/zuImpSortedObjectPool.h>
#include <zuexp/zuImpTreeBuilder.h>

namespace Qel::Exp {

// One child of a level-of-detail builder.
class zuImpLodChildren : public zuObject {
    ZU_DECLARE_CLASS(zuImpLodChildren)
public:
    void setDistance(float d) { _distance = d; }
    float getDistance() const { return _distance; }
    void setHysteresis(float h) { _hysteresis = h; }
    float getHysteresis() const { return _hysteresis; }
    void setTree(zuImpTreeBuilder* tree);
    zuImpTreeBuilder* getTree() const { return _tree; }

    ZU_FIELD_HANDLE(Float, distance);
    ZU_FIELD_HANDLE(Float, hysteresis);
    ZU_FIELD_HANDLE(ObjectRef, tree);

protected:
    float _distance;
    float _hysteresis;
    zuSmartPointer<zuImpTreeBuilder> _tree;
};

// Level-of-detail children by distance (zuImpFloatId keys).
class impLodChildrenPool : public zuImpSortedTObjectPool<zuImpLodChildren> {
    ZU_DECLARE_CLASS(impLodChildrenPool)
};

class zuImpLodBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpLodBuilder)
public:
    void useHysteresis(bool on) { _useHysteresisRanges = on; }
    bool getUseHysteresis() const { return _useHysteresisRanges; }
    // Gives the child this builder's root and stores it at `distance`
    // unless a child is already stored there; a null child is ignored.
    void appendChild(float distance, float hysteresis, zuImpTreeBuilder* child);
    void appendChild(float distance, zuImpTreeBuilder* child) { appendChild(distance, 0.f, child); }
    impLodChildrenPool* getChildrenPool() const { return _childrenPool; }
    int getChildCount() const { return _childrenPool ? _childrenPool->getCount() : 0; }

    // False without children (the parent drops the builder). Otherwise the
    // level-of-detail node (see placeChildHolder) takes the children's
    // nodes by ascending distance with the squared distances as ranges.
    bool createMorvaneGraph() override;

    ZU_FIELD_HANDLE(ObjectRef, childrenPool);
    ZU_FIELD_HANDLE(Bool, useHysteresisRanges);

protected:
    zuSmartPointer<impLodChildrenPool> _childrenPool; // created
    bool _useHysteresisRanges;
};

} // namespace Qel::Exp
