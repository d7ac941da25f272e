// The joint removal pass: a joint whose blending matrix no skinned vertex
// references (through the vertex-blend matrix list in force above its
// geometry) drives nothing, so it becomes a plain transform with the same
// name, transform source, matrix, flags and children. Locked joints and
// nodes of classes derived from zuJoint stay.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zusg/zuJoint.h>

#include <vector>

namespace Qel::Opt {

class zuIterateAttr;

class zuRemoveJoints : public zuOptBase {
    ZU_DECLARE_CLASS(zuRemoveJoints)
public:
    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // Replaces every unused, unlocked joint of exactly zuJoint by a
    // transform; true.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // The matrix objects that the skinned vertices under `root` reference,
    // sorted by address. Blend indices beyond their matrix list are left
    // out with a warning naming the geometry.
    static std::vector<const Qel::Utils::zuMatrixObject*> collectUsedMatrices(zuNode* root);
    // A transform standing for the joint: its name, transform source,
    // matrix and flags; the joint's children move to it, in order.
    static zuSmartPointer<Qel::Sg::zuTransform> makeTransformFor(Qel::Sg::zuJoint* joint, zuMemoryPool* pool);
};

} // namespace Qel::Opt
