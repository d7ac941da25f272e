#include "character_fixture.h"
#include "render_fixture.h"

#include <zusg/zuInverseKinematics.h>

#include <cmath>

namespace sgtest {
namespace {

zuMatrix44f matrixOf(const zuQuaternionf& q)
{
    zuMatrix44f m;
    q.getMatrix(m);
    return m;
}

// Where the solved chain's end lies: the lower bone turned by the middle
// rotation, both bones then turned by the start rotation.
zuVec3f solvedEnd(const zuVec3f& s, const zuVec3f& m, const zuVec3f& e, const zuQuaternionf& qs,
                  const zuQuaternionf& qm)
{
    const zuVec3f lower = matrixOf(qm).transformVector(e - m);
    return s + matrixOf(qs).transformVector(m - s + lower);
}

struct SolveCase {
    const char* name;
    zuVec3f start, middle, end, goal;
    // Where the end must come to lie.
    zuVec3f expected;
};
void PrintTo(const SolveCase& c, std::ostream* os) { *os << c.name; }

struct TwoBoneSolve : ::testing::TestWithParam<SolveCase> {};

TEST_P(TwoBoneSolve, TheEndComesWhereTheRulesSay)
{
    const SolveCase& c = GetParam();
    zuQuaternionf qs, qm;
    zuInverseKinematicsSolver::twoBoneInverseKinematicSolver(c.start, c.middle, c.end, c.goal,
                                                             zuVec3f(0, 0, 1), 0, qs, qm);
    const zuVec3f end = solvedEnd(c.start, c.middle, c.end, qs, qm);
    EXPECT_NEAR(end.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(end.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(end.z, c.expected.z, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    InverseKinematics, TwoBoneSolve,
    ::testing::Values(
        SolveCase{
            "BentChainReachesTheGoal", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5f, 1.2f, 0}, {0.5f, 1.2f, 0}},
        // In line: the pole vector is the bend axis.
        SolveCase{"StraightChainBendsAboutThePole", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 1, 0}},
        SolveCase{"FarGoalStraightensTowardsIt", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 5, 0}, {0, 2, 0}},
        SolveCase{"NearGoalFoldsTheChain", {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0.5f, 0, 0}, {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InverseKinematics, DegenerateGoalsAndPolesStayFinite)
{
    zuQuaternionf qs, qm;
    // A goal on the start: no pole rotation; a pole along the goal direction.
    zuInverseKinematicsSolver::twoBoneInverseKinematicSolver({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0},
                                                             {0, 0, 1}, 0, qs, qm);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(qs[i]) && std::isfinite(qm[i]));
    zuInverseKinematicsSolver::twoBoneInverseKinematicSolver({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1.5f},
                                                             {0, 0, 1}, 0, qs, qm);
    const zuVec3f end = solvedEnd({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, qs, qm);
    EXPECT_NEAR(end.z, 1.5f, 1e-3f);
    // Opposite vectors turn half way round about a perpendicular axis.
    const zuVec3f a(1, 0, 0);
    const zuVec3f turned = matrixOf(zuInverseKinematicsRules::twoVector(a, {-2, 0, 0})).transformVector(a);
    EXPECT_NEAR(turned.x, -1.f, 1e-5f);
    EXPECT_EQ(zuInverseKinematicsRules::axisAngle({0, 0, 0}, 1.f), zuQuaternionf(0, 0, 0, 1));
}

TEST(InverseKinematics, TwistTurnsTheStartAboutTheGoalDirection)
{
    zuQuaternionf plain, twisted, qm;
    const zuVec3f s(0, 0, 0), m(1, 0, 0), e(1, 1, 0), g(0.5f, 1.2f, 0);
    zuInverseKinematicsSolver::twoBoneInverseKinematicSolver(s, m, e, g, {0, 0, 1}, 0, plain, qm);
    zuInverseKinematicsSolver::twoBoneInverseKinematicSolver(s, m, e, g, {0, 0, 1}, 0.7f, twisted, qm);
    // The end stays on the goal; the middle joint moves off the plain solution.
    const zuVec3f end = solvedEnd(s, m, e, twisted, qm);
    EXPECT_NEAR(end.x, g.x, 1e-3f);
    EXPECT_NEAR(end.y, g.y, 1e-3f);
    const zuVec3f a = matrixOf(plain).transformVector(m), b = matrixOf(twisted).transformVector(m);
    EXPECT_GT((a - b).length(), 0.1f);
}

// An actor on root - a - b - c (rest translations (i, 1, 0)) playing an
// IK animation of the chain a, b, c.
struct AnimatedIk : TraversalFixture {
    void SetUp() override
    {
        TraversalFixture::SetUp();
        skeleton = makeSkeleton({{"root", -1}, {"a", 0}, {"b", 1}, {"c", 2}});
        hero = make<zuActor>("hero");
        ASSERT_TRUE(hero->setSkeletonByReference(skeleton));
        ik = make<zuInverseKinematicsAnimation>("Reach");
    }
    zuSmartPointer<zuSkeleton> skeleton;
    zuSmartPointer<zuActor> hero;
    zuSmartPointer<zuInverseKinematicsAnimation> ik;
};

TEST_F(AnimatedIk, ConfiguringBuildsTheChainOrRefusesAShortOne)
{
    EXPECT_FALSE(ik->configure(hero, "b")); // b has no grandchild
    EXPECT_EQ(ik->getTrackCount(), 0);
    EXPECT_FALSE(ik->configure(hero, "nobody"));
    EXPECT_FALSE(ik->configure(nullptr, 1));
    ASSERT_TRUE(ik->configure(hero, "A"));
    ASSERT_EQ(ik->getTrackCount(), 3);
    EXPECT_STREQ(ik->getTrackName(2), "c");
    EXPECT_EQ(ik->getSkeletonBoneIndex(1), 2);
    EXPECT_EQ(ik->getSkeletonParentBoneIndex(0), 0);
    EXPECT_EQ(ik->getInitialMatrix(2)->getTranslation(), zuVec3f(3, 1, 0));
    EXPECT_EQ(ik->getInitialMatrix(3), nullptr);
}

TEST_F(AnimatedIk, FirstRequestsGiveTheRestAndLaterOnesReachTheGoal)
{
    ASSERT_TRUE(ik->configure(hero, "a"));
    auto* source = zuInverseKinematicsSource::dynamicCast(ik->getAnimationTrack(0)->getSource());
    ASSERT_NE(source, nullptr);
    zuMatrix44f m;
    ASSERT_TRUE(source->getMatrix(m, 0));
    EXPECT_EQ(m.getTranslation(), zuVec3f(1, 1, 0));
    EXPECT_TRUE(ik->getSolutionMatrix(0)->isIdentity()); // no solve on a first request
    source->setEvaluated(false);

    // Bones: a at (1, 1), b at (3, 2), c at (6, 3); the goal at (4, 4) is in reach.
    zuMatrix44f goal;
    goal.makeTranslation(4, 4, 0);
    ik->setGoalMatrix(goal);
    ASSERT_TRUE(hero->setAnimation(ik));
    for (int frame = 0; frame < 8; ++frame) {
        t->setTime(frame * kSec);
        step(hero);
    }
    const zuVec3f end = hero->getBoneMatrix(3)->getTranslation();
    EXPECT_NEAR(end.x, 4.f, 1e-2f);
    EXPECT_NEAR(end.y, 4.f, 1e-2f);
}

TEST_F(AnimatedIk, TheActorIsNotHeldAndItsLossStopsTheSolve)
{
    ASSERT_TRUE(ik->configure(hero, "a"));
    EXPECT_EQ(ik->getActor(), hero.get());
    hero = nullptr;
    EXPECT_EQ(ik->getActor(), nullptr);
    EXPECT_FALSE(ik->update());
}

TEST_F(AnimatedIk, GoalTransformsGetAndLoseTheirRecorder)
{
    auto first = make<zuTransform>("first"), second = make<zuTransform>("second");
    auto root = group({first, second});
    EXPECT_EQ(zuInverseKinematicsAnimation::assignGoalTransform(root, "second"), second.get());
    EXPECT_EQ(zuInverseKinematicsAnimation::assignGoalTransform(root, "third"), nullptr);
    ik->removeGoalTransform(); // nothing yet
    ik->assignGoalTransform(first);
    ik->assignGoalTransform(second);
    EXPECT_EQ(first->getChildCount(), 1); // the first recorder stays
    EXPECT_EQ(second->getChild(0), ik->getRecorder());
    ik->removeGoalTransform();
    EXPECT_EQ(second->getChildCount(), 0);
    EXPECT_EQ(ik->getRecorder(), nullptr);
}

// Joints j0 - j1 - j2 (one unit apart along x) under a handle at the goal
// and a solver; the chain walks before the handle and the solver.
TEST_F(TraversalFixture, NodeChainsBendTowardsTheirHandle)
{
    auto j0 = make<zuInverseKinematicsJoint>("j0"), j1 = make<zuInverseKinematicsJoint>("j1"),
         j2 = make<zuInverseKinematicsJoint>("j2");
    zuMatrix44f step;
    step.makeTranslation(1, 0, 0);
    j1->setMatrix(&step);
    j2->setMatrix(&step);
    EXPECT_TRUE(j0->getInitialTransform()->isIdentity());
    EXPECT_TRUE(j0->getExclusiveTransformMatrix()->isIdentity());
    j0->appendChild(j1);
    j1->appendChild(j2);
    auto handle = make<zuInverseKinematicsHandle>("goal");
    zuMatrix44f at;
    at.makeTranslation(1, 1, 0);
    handle->setMatrix(&at);
    handle->setInverseKinematicsChain(j0, j2);
    EXPECT_EQ(handle->getJointCount(), 3);
    auto solver = make<zuInverseKinematicsSolver>("solver");
    solver->appendChain(handle);
    auto root = group({j0, handle, solver});
    for (int frame = 0; frame < 8; ++frame) this->step(root);
    zuMatrix44f world;
    world.multiply(*j2->getMatrix(), *j2->getExclusiveTransformMatrix());
    EXPECT_NEAR(world.getTranslation().x, 1.f, 1e-2f);
    EXPECT_NEAR(world.getTranslation().y, 1.f, 1e-2f);
}

TEST_F(TraversalFixture, OneJointChainsAreRefused)
{
    auto j = make<zuInverseKinematicsJoint>("j");
    auto handle = make<zuInverseKinematicsHandle>("h");
    handle->setInverseKinematicsChain(j, j);
    EXPECT_EQ(handle->getJointCount(), 1);
    auto solver = make<zuInverseKinematicsSolver>("solver");
    solver->appendChain(handle);
    EXPECT_FALSE(solver->solve());
    EXPECT_TRUE(j->getIKSolution()->isIdentity());
    step(group({j, handle, solver}));
}

} // namespace
} // namespace sgtest
