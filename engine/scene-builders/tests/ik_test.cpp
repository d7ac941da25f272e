// Inverse-kinematics builders: joints, a handle over two joint builders
// found by identifier, and a solver over its handles.
#include "exp_fixture.h"

#include <zusg/zuInverseKinematics.h>

namespace exptest {
namespace {

using Qel::Sg::zuInverseKinematicsJoint;

// Makes a new object on each call. The lookups below therefore succeed only because identifiers
// are compared by their text, not by address.
zuSmartPointer<zuImpStringId> id(const char* text)
{
    auto i = make<zuImpStringId>();
    i->setString(text);
    return i;
}

TEST(IkBuilders, AHandleSpansItsJointsAndTheSolverHoldsItsHandles)
{
    ReportRecorder reports;
    auto root = make<zuImpSceneGraphBuilder>("scene");
    // The scene builder is its own root.
    root->setRoot(root);
    auto hip = make<zuImpIkJointBuilder>("hip");
    auto knee = make<zuImpIkJointBuilder>("knee");
    auto ankle = make<zuImpIkJointBuilder>("ankle");
    root->appendChild(hip);
    hip->appendChild(knee);
    knee->appendChild(ankle);
    // Registers the joints under their identifiers. Being a child in the tree is separate from
    // this; the handles find their joints through the identifiers.
    root->addJoint(hip, id("hip"));
    root->addJoint(knee, id("knee"));
    root->addJoint(ankle, id("ankle"));
    EXPECT_EQ(root->getJoint(id("knee")), knee.get());
    EXPECT_EQ(root->getJoint(id("toe")), nullptr);

    auto leg = make<zuImpIkHandleBuilder>("leg");
    // The handle is given identifiers, not builders, so the joints must be registered by the time
    // the root validates.
    leg->setFirstJoint(id("hip"));
    leg->setEndEffector(id("ankle"));
    auto broken = make<zuImpIkHandleBuilder>("broken");
    broken->setFirstJoint(id("hip"));
    // No joint is registered as toe. The handle is still made, with a null end joint and without
    // any report.
    broken->setEndEffector(id("toe"));
    auto solver = make<zuImpIkSolverBuilder>("solver");
    solver->appendIkHandle(leg);
    solver->appendIkHandle(broken);
    root->appendChild(leg);
    root->appendChild(broken);
    root->appendChild(solver);
    root->validate();

    // The joints are inverse-kinematics joints; the root's joint check has
    // made the joint builders let their own references go.
    ASSERT_NE(hip->getIkJoint(), nullptr);
    // Only the node reference is gone; the joint itself is still reached through getIkJoint, which
    // the handle checks below rely on.
    EXPECT_EQ(hip->getNode(), nullptr);
    ASSERT_EQ(leg->getNode(), leg->getHandle());
    EXPECT_EQ(leg->getHandle()->getFirstJoint(), hip->getIkJoint());
    EXPECT_EQ(leg->getHandle()->getEndJoint(), ankle->getIkJoint());
    EXPECT_EQ(broken->getHandle()->getFirstJoint(), hip->getIkJoint());
    EXPECT_EQ(broken->getHandle()->getEndJoint(), nullptr);
    EXPECT_TRUE(reports.reports().empty());
    ASSERT_EQ(solver->getNode(), solver->getSolver());
    // The broken handle counts too: a missing end joint does not keep it out of the solver.
    ASSERT_EQ(solver->getSolver()->getIKChainCount(), 2);
    EXPECT_EQ(solver->getSolver()->getHandles()->get(0), leg->getHandle());
}

TEST(JointBuilder, TheJointIsNodeAndTransformAndGetsTheInverseBindMatrix)
{
    auto joint = make<zuImpJointBuilder>("elbow");
    ASSERT_NE(joint->getJoint(), nullptr);
    EXPECT_EQ(joint->getNode(), joint->getJoint());
    EXPECT_EQ(joint->getTransformNode(), joint->getJoint());
    // Joint and builder share one matrix object, so a change to the builder's matrix reaches the
    // joint.
    EXPECT_EQ(joint->getJoint()->getBlendingMatrix(), joint->getMatrixObject());
    EXPECT_EQ(joint->getIndex(), -1);
    joint->setInverseTransformMatrix(translation(0, -3, 0));
    // Taken before the graph is made, because getJoint returns null afterwards and the joint is
    // then reached only as the node.
    Qel::Sg::zuJoint* built = joint->getJoint();
    ASSERT_TRUE(joint->createMorvaneGraph());
    EXPECT_EQ(joint->getNode(), built);
    // The translation sits in the fourth row of the matrix, so the y shift of -3 is at row 3,
    // column 1.
    EXPECT_EQ((*built->getInverseTransform())[3][1], -3.f);
    EXPECT_EQ(joint->getJoint(), nullptr);
    // Drops the node and the matrix. The raw pointer kept above is not used after this point.
    joint->reset();
    EXPECT_EQ(joint->getNode(), nullptr);
    EXPECT_EQ(joint->getMatrixObject(), nullptr);
}

} // namespace
} // namespace exptest
