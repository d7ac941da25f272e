/*
 * Builds inverse kinematics joints, handles and solvers as scene graph nodes, and files joints in
 * the scene builder. Each builder makes its pooled object in userResetFields and makes it the node
 * by the time createMorvaneGraph hands over to the base builder. A handle names its two end joints
 * by id and looks them up through the root at build time, so both joints must be filed there
 * first. A solver collects handle builders and passes their handles on as chains when it is built.
 */
#include <zuexp/zuImpIkBuilders.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Sg::zuInverseKinematicsHandle;
using Qel::Sg::zuInverseKinematicsJoint;
using Qel::Sg::zuInverseKinematicsSolver;

// ---- joints -------------------------------------------------------------------------------

void zuImpIkJointBuilder::userResetFields(bool fromCreation)
{
    zuImpJointBuilder::userResetFields(fromCreation);
    // The base call above has already adopted a plain joint. Adopting the IK joint afterwards
    // replaces it as joint, node and transform, so the two steps cannot be swapped.
    _ikJoint = zuAdopt(zuInverseKinematicsJoint::_instantiateFromPool(nullptr));
    adoptJoint(_ikJoint);
}

bool zuImpIkJointBuilder::createMorvaneGraph()
{
    if (_hasBeenValidated) return true;
    // The base build ends by clearing _zuJoint, and reset() clears it too. _ikJoint keeps the
    // object, and this line puts it back so that the base can set the inverse transform on it.
    _zuJoint = _ikJoint;
    return zuImpJointBuilder::createMorvaneGraph();
}

// ---- handles ------------------------------------------------------------------------------

void zuImpIkHandleBuilder::userResetFields(bool fromCreation)
{
    zuImpTreeBuilder::userResetFields(fromCreation);
    _handle = zuAdopt(zuInverseKinematicsHandle::_instantiateFromPool(nullptr));
}

namespace {

// Resolves an id to an IK joint, or to null when the root, the id or a matching joint is absent.
// An IK builder is asked for its own _ikJoint first, because _zuJoint is already null once that
// builder has been built.
zuInverseKinematicsJoint* ikJointOf(zuImpSceneGraphBuilder* root, const zuImpId* id)
{
    zuImpJointBuilder* builder = (root && id) ? root->getJoint(id) : nullptr;
    if (auto* ik = zuImpIkJointBuilder::dynamicCast(builder)) return ik->getIkJoint();
    return builder ? zuInverseKinematicsJoint::dynamicCast(builder->getJoint()) : nullptr;
}

} // namespace

bool zuImpIkHandleBuilder::createMorvaneGraph()
{
    if (_hasBeenValidated) return true;
    _node = _handle;
    _transform = nullptr;
    // The ends are looked up separately, so one unknown id makes that end null and leaves the
    // other in place.
    if (_handle)
        _handle->setInverseKinematicsChain(ikJointOf(_root, _firstJoint), ikJointOf(_root, _endEffector));
    return zuImpTreeBuilder::createMorvaneGraph();
}

// ---- solvers ------------------------------------------------------------------------------

void zuImpIkSolverBuilder::userResetFields(bool fromCreation)
{
    zuImpTreeBuilder::userResetFields(fromCreation);
    _solver = zuAdopt(zuInverseKinematicsSolver::_instantiateFromPool(nullptr));
}

// The list is made on the first real handle, so a solver without handles keeps it null. Duplicates
// are not filtered: a handle appended twice becomes two chains.
void zuImpIkSolverBuilder::appendIkHandle(zuImpIkHandleBuilder* handle)
{
    if (!handle) return;
    if (!_ikChainList) _ikChainList = zuAdopt(zuImpIkHandleBuilderList::_instantiateFromPool(nullptr));
    _ikChainList->append(handle);
}

bool zuImpIkSolverBuilder::createMorvaneGraph()
{
    // Leaving here once validated also keeps the chains below from being appended a second time.
    if (_hasBeenValidated) return true;
    _node = _solver;
    for (int i = 0; _solver && _ikChainList && i < _ikChainList->getCount(); ++i)
        if (zuImpIkHandleBuilder* handle = _ikChainList->get(i); handle && handle->getHandle())
            _solver->appendChain(handle->getHandle());
    return zuImpTreeBuilder::createMorvaneGraph();
}

// ---- joints of the scene builder ----------------------------------------------------------

zuImpJointBuilder* zuImpSceneGraphBuilder::getJoint(const zuImpId* id) const
{
    // Joints share the tree storage used by addJoint, so an id that belongs to another kind of
    // tree gives null here.
    return zuImpJointBuilder::dynamicCast(getTree(id));
}

void zuImpSceneGraphBuilder::addJoint(zuImpJointBuilder* joint, zuImpId* id) { addTree(joint, id); }

ZU_CLASS(zuImpIkJointBuilder, zuImpJointBuilder, ZU_CONCRETE, ZU_FIELD(ikJoint).runTime())
ZU_CLASS(zuImpIkHandleBuilder, zuImpTreeBuilder, ZU_CONCRETE, ZU_FIELD(handle).runTime(),
         ZU_FIELD(firstJoint), ZU_FIELD(endEffector))
ZU_CLASS(zuImpIkHandleBuilderList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpIkSolverBuilder, zuImpTreeBuilder, ZU_CONCRETE, ZU_FIELD(solver).runTime(),
         ZU_FIELD(ikChainList))
ZU_CLASS(impIkSolverPool, zuImpSortedObjectPool, ZU_CONCRETE)

} // namespace Qel::Exp
