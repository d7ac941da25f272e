// Inverse-kinematics builders: a joint builder whose joint is an
// inverse-kinematics joint, a handle builder whose handle spans the joints
// of two joint builders named by identifier, and a solver builder whose
// solver holds the handles of its chains.
#pragma once

#include <zuexp/zuImpJointBuilder.h>

#include <zusg/zuInverseKinematics.h>

namespace Qel::Exp {

class zuImpIkJointBuilder : public zuImpJointBuilder {
    ZU_DECLARE_CLASS(zuImpIkJointBuilder)
public:
    // The inverse-kinematics joint stands in for the plain joint.
    bool createMorvaneGraph() override;
    Qel::Sg::zuInverseKinematicsJoint* getIkJoint() const { return _ikJoint; }
    // A full reset makes a new inverse-kinematics joint the builder's joint.
    void userResetFields(bool fromCreation) override;

    ZU_FIELD_HANDLE(ObjectRef, ikJoint);

protected:
    zuSmartPointer<Qel::Sg::zuInverseKinematicsJoint> _ikJoint;
};

class zuImpIkHandleBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpIkHandleBuilder)
public:
    // The handle is the node; its chain runs from the joint of the first
    // joint's builder to that of the end effector's (null for a builder
    // that is missing or not an inverse-kinematics joint builder).
    bool createMorvaneGraph() override;
    void setFirstJoint(zuImpId* id) { _firstJoint = id; }
    void setEndEffector(zuImpId* id) { _endEffector = id; }
    zuImpId* getFirstJoint() const { return _firstJoint; }
    zuImpId* getEndEffector() const { return _endEffector; }
    Qel::Sg::zuInverseKinematicsHandle* getHandle() const { return _handle; }

    void userResetFields(bool fromCreation) override;

    ZU_FIELD_HANDLE(ObjectRef, handle);
    ZU_FIELD_HANDLE(ObjectRef, firstJoint);
    ZU_FIELD_HANDLE(ObjectRef, endEffector);

protected:
    zuSmartPointer<Qel::Sg::zuInverseKinematicsHandle> _handle;
    zuSmartPointer<zuImpId> _firstJoint;
    zuSmartPointer<zuImpId> _endEffector;
};

class zuImpIkHandleBuilderList : public Qel::Core::zuTObjectList<zuImpIkHandleBuilder> {
    ZU_DECLARE_CLASS(zuImpIkHandleBuilderList)
};

class zuImpIkSolverBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpIkSolverBuilder)
public:
    // The solver is the node; each chain's handle joins it in order.
    bool createMorvaneGraph() override;
    void appendIkHandle(zuImpIkHandleBuilder* handle);
    Qel::Sg::zuInverseKinematicsSolver* getSolver() const { return _solver; }
    zuImpIkHandleBuilderList* getChainList() const { return _ikChainList; }

    void userResetFields(bool fromCreation) override;

    ZU_FIELD_HANDLE(ObjectRef, solver);
    ZU_FIELD_HANDLE(ObjectRef, ikChainList);

protected:
    zuSmartPointer<Qel::Sg::zuInverseKinematicsSolver> _solver;
    zuSmartPointer<zuImpIkHandleBuilderList> _ikChainList;
};

// Solver builders by identifier.
class impIkSolverPool : public zuImpSortedTObjectPool<zuImpIkSolverBuilder> {
    ZU_DECLARE_CLASS(impIkSolverPool)
};

} // namespace Qel::Exp
