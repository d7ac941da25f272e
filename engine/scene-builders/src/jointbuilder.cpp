/*
 * Builds a skeleton joint together with the matrix object used for its blending. adoptJoint wires
 * a joint in as node and transform at once; the reset of the fields calls it with a plain joint,
 * and a derived builder can call it again with its own.
 */
#include <zuexp/zuImpJointBuilder.h>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Sg::zuJoint;
using Qel::Utils::zuMatrixObject;

void zuImpJointBuilder::adoptJoint(zuJoint* joint)
{
    _zuJoint = joint;
    _node = joint;
    _transform = joint;
    // A null joint has cleared the three pointers by now, but _zuMatrixObject keeps its former
    // value.
    if (!joint) return;
    joint->setTarget(0);
    // Each adopted joint gets a fresh matrix object, so a replaced joint does not share its matrix
    // with the new one.
    _zuMatrixObject = zuAdopt(zuMatrixObject::_instantiateFromPool(nullptr));
    joint->setBlendingMatrix(_zuMatrixObject);
}

void zuImpJointBuilder::userResetFields(bool fromCreation)
{
    zuImpGroupBuilder::userResetFields(fromCreation);
    adoptJoint(zuAdopt(zuJoint::_instantiateFromPool(nullptr)));
}

void zuImpJointBuilder::reset()
{
    _node = nullptr;
    _transform = nullptr;
    _zuJoint = nullptr;
    _zuMatrixObject = nullptr;
}

bool zuImpJointBuilder::createMorvaneGraph()
{
    if (_hasBeenValidated) return true;
    // Must come before the base build, since _zuJoint is dropped right after it.
    if (_zuJoint) _zuJoint->setInverseTransform(&_inverseTransformMatrix);
    // The joint is the transform: the group builder finds it as its node.
    _transform = nullptr;
    const bool built = zuImpGroupBuilder::createMorvaneGraph();
    _zuJoint = nullptr;
    return built;
}

// The sixteen default elements form the identity matrix, so a joint given no inverse transform
// hands over a neutral one.
ZU_CLASS(zuImpJointBuilder, zuImpGroupBuilder, ZU_CONCRETE, ZU_FIELD(index).setDefault(-1),
         ZU_FIELD(zuJoint).runTime(),
         ZU_FIELD(inverseTransformMatrix)
             .setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
         ZU_FIELD(zuMatrixObject).runTime())
ZU_CLASS(zuImpJointBuilderList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(impJointPool, zuImpSortedObjectPool, ZU_CONCRETE)

} // namespace Qel::Exp
