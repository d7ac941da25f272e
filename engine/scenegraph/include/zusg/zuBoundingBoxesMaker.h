// Axis-aligned bounding boxes for the nodes of a graph: computed and stored
// as bounds where they stay valid (nothing below moves), extents computed
// without storing, bounds removed, or bounds pruned where they bring
// nothing. Dynamic nodes, animated transforms, joints and skinned geometry,
// and every node above them, get no stored bound. An actor's extent is its
// skin graph's, placed by its matrix when the matrix' last element is 1:
// such an actor gets a stored bound; one whose last element lies between 0
// and 1 does not, nor does one without extent. Transforms apply at one
// time, or over every key of their key-framed sources.
#pragma once

#include <zucore/zuVolume.h>
#include <zusg/zuNode.h>

#include <vector>

namespace Qel::Sg {

class zuBoundingBoxesMaker : public zuObject {
    ZU_DECLARE_CLASS(zuBoundingBoxesMaker)
public:
    void setUseWholeAnimation() { _useWholeAnimation = true; }
    bool getUseWholeAnimation() const { return _useWholeAnimation; }
    // Transforms are evaluated at `nanoseconds` (and not over their keys).
    void setTime(int64_t nanoseconds)
    {
        _useWholeAnimation = false;
        _time = nanoseconds;
    }
    int64_t getTime() const { return _time; }

    // Stores the bounds that stay valid below `node`; false for null.
    bool apply(zuSmartPointer<zuNode> node);
    // The extent of the whole subgraph into `box` (emptied first); stores
    // nothing.
    void getBoundingBox(zuNode* node, Qel::Math::zuAABox* box);
    zuSmartPointer<Qel::Math::zuAABox> getBoundingBox(zuNode* node);
    // Drops the bound of every group with exactly one parent and at most
    // one child that is not a geometry node.
    void optimize(zuNode* node);
    // Drops every bound below `node`, in actors' skin graphs too (joints
    // and light sets keep theirs); false for null.
    bool removeAll(zuNode* node);
    // The extent of the skinned geometry met by the last walk.
    Qel::Math::zuAABox* getSkinnedBox() const { return _skinnedBox; }

    ZU_FIELD_HANDLE(Long, time);
    ZU_FIELD_HANDLE(Bool, useWholeAnimation);
    ZU_FIELD_HANDLE(Bool, setBoundingBoxes);
    ZU_FIELD_HANDLE(ObjectRef, skinnedBox);

protected:
    // The walk below `root` extending `out`; its answer (whether root's
    // box may be stored). `openActors`: the actors whose skin graphs are
    // being walked.
    bool walk(zuNode* root, Qel::Math::zuAABox* out);
    bool walk(zuNode* root, Qel::Math::zuAABox* out, std::vector<const zuNode*>& openActors);
    // Extends `box` by the actor's skin graph and places it by the actor's
    // matrix; false when the actor's box may not be stored.
    bool extendByActor(zuNode* actor, Qel::Math::zuAABox* box, std::vector<const zuNode*>& openActors);

    int64_t _time;
    bool _useWholeAnimation;
    bool _setBoundingBoxes;
    zuSmartPointer<Qel::Math::zuAABox> _skinnedBox;
};

} // namespace Qel::Sg
