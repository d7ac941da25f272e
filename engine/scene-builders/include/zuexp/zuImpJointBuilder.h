// Joint builders: group builders whose node is a scene-graph joint. A joint
// builder keeps the joint's number in its skeleton, its inverse bind matrix
// and the matrix object that skinned geometry blends with; the joint is
// both the builder's node and its transform.
#pragma once

#include <zuexp/zuImpTreeBuilder.h>

#include <zusg/zuJoint.h>

namespace Qel::Exp {

class zuImpJointBuilder : public zuImpGroupBuilder {
    ZU_DECLARE_CLASS(zuImpJointBuilder)
public:
    // Copies the inverse bind matrix into the joint, drops the transform
    // (the joint is the transform), builds the group and lets the joint go.
    bool createMorvaneGraph() override;

    void setIndex(int i) { _index = i; }
    int getIndex() const { return _index; }
    void setInverseTransformMatrix(const zuMatrix44f& m) { _inverseTransformMatrix = m; }
    const zuMatrix44f& getInverseTransformMatrix() const { return _inverseTransformMatrix; }
    Qel::Sg::zuJoint* getJoint() const { return _zuJoint; }
    Qel::Utils::zuMatrixObject* getMatrixObject() const { return _zuMatrixObject; }
    // Releases the node, the transform, the joint and the matrix object.
    void reset();

    // The node and the transform become the joint, whose target is 0 and
    // whose blending matrix is a new matrix object.
    void userResetFields(bool fromCreation) override;

    ZU_FIELD_HANDLE(Int, index);
    ZU_FIELD_HANDLE(ObjectRef, zuJoint);
    ZU_FIELD_HANDLE(Matrix44f, inverseTransformMatrix);
    ZU_FIELD_HANDLE(ObjectRef, zuMatrixObject);

protected:
    // Gives `joint` the builder's node, transform and blending matrix.
    void adoptJoint(Qel::Sg::zuJoint* joint);

    int32_t _index;
    zuSmartPointer<Qel::Sg::zuJoint> _zuJoint; // not persistent
    zuMatrix44f _inverseTransformMatrix;
    zuSmartPointer<Qel::Utils::zuMatrixObject> _zuMatrixObject; // not persistent
};

class zuImpJointBuilderList : public Qel::Core::zuTObjectList<zuImpJointBuilder> {
    ZU_DECLARE_CLASS(zuImpJointBuilderList)
};

// Joint builders by identifier.
class impJointPool : public zuImpSortedTObjectPool<zuImpJointBuilder> {
    ZU_DECLARE_CLASS(impJointPool)
};

} // namespace Qel::Exp
