/*
 * Checks frustum culling at three points: the box classifier called directly, the traversal that
 * skips subgraphs during a scene walk, and the cached composite matrix. The parameterized cases
 * hand literal corners to testBox and compare its result code. The fixture tests build small
 * graphs, run them through frame(), and compare the dumped output with an expected string, so a
 * culled node shows up as a missing draw. Both groups use the same projection, which keeps the
 * arithmetic simple: at depth 10 the frustum reaches 10 to each side.
 */
#include "render_fixture.h"

#include <zusg/zuFrustCullTraversal.h>

namespace sgtest {
namespace {

using Qel::Math::zuAABox;

// Eye at the origin looking down -z; at depth d the frustum spans
// -d < x, y < d (near 1, far 100).
zuMatrix44f projection()
{
    zuMatrix44f p;
    p.makePerspectiveProjection(-1, 1, -1, 1, 1, 100);
    return p;
}

// The cases use four result codes: 1 for a box wholly inside, 2 for one wholly outside, 3 for one
// that crosses the frustum, and 5 for one that crosses it but still fits in the frustum widened by
// cullScale.
struct BoxCase {
    const char* name;
    zuVec3f min, max;
    float cullScale;
    int expected;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class TestBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(TestBox, ClassifiesAgainstTheFrustum)
{
    const BoxCase& c = GetParam();
    // testBox takes the inverse of the scale, the same form getOuterFactor() returns: a scale of 2
    // is passed as 0.5.
    EXPECT_EQ(zuFrustCullTraversal::testBox(c.min, c.max, projection(), 1.0f / c.cullScale), c.expected);
}

// The crossing boxes are decided at their near face, depth 9.5, where the frustum is narrowest.
// Scale 1.5 reaches 14.25 there, so a corner at x = -11 fits (5) while one at -18 does not (3);
// scale 2 reaches 19 and takes in -18 as well. The box around the eye stays at 3 even with scale
// 2, since some of its corners lie behind the eye.
INSTANTIATE_TEST_SUITE_P(
    FrustCull, TestBox,
    ::testing::Values(BoxCase{"inside", {-0.5f, -0.5f, -10}, {0.5f, 0.5f, -5}, 1.0f, 1},
                      BoxCase{"outside_right", {20, -1, -10}, {21, 1, -5}, 1.0f, 2},
                      BoxCase{"beyond_far", {-1, -1, -300}, {1, 1, -200}, 1.0f, 2},
                      // Corners behind the eye: x and y alone would pass.
                      BoxCase{"behind_eye", {-0.1f, -0.1f, 5}, {0.1f, 0.1f, 10}, 1.0f, 2},
                      BoxCase{"crossing_left", {-11, -1, -10}, {-9, 1, -9.5f}, 1.0f, 3},
                      BoxCase{"crossing_scale_1_5", {-11, -1, -10}, {-9, 1, -9.5f}, 1.5f, 5},
                      BoxCase{"crossing_scale_2_0", {-11, -1, -10}, {-9, 1, -9.5f}, 2.0f, 5},
                      BoxCase{"beyond_scale_1_5", {-18, -1, -10}, {-9, 1, -9.5f}, 1.5f, 3},
                      BoxCase{"within_scale_2_0", {-18, -1, -10}, {-9, 1, -9.5f}, 2.0f, 5},
                      BoxCase{"around_eye", {-1, -1, -1}, {1, 1, 1}, 2.0f, 3}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

// A frame that draws the geometry named: the root's state, the draws, the defaults.
std::string drawn(const std::string& geometry) { return "mv(0,0,0) time " + geometry + " " + kFrameEnd; }

struct FrustCullFixture : RenderFixture {
    zuSmartPointer<zuFrustCullTraversal> t;
    void SetUp() override
    {
        registerRenderClasses();
        zuFrustCullTraversal::zezRegister();
        // The classes must be registered before this point, because the traversal is the first
        // object created from them.
        t = make<zuFrustCullTraversal>();
        t->setVisualContext(nullptr);
        manager = t->getAttrStackManager();
        static_cast<zuStateAttr*>(t->getDefaultManager()->getDefaultAttr(zuBlendStateAttr::getClassMeta()))
            ->setState(false);
        // The projection goes in as the default attribute, so the test graphs need no node that
        // carries one.
        static_cast<zuMatrixAttr*>(manager->getDefaultAttr(zuProjectionMatrixAttr::getClassMeta()))
            ->setMatrix(projection());
        // A fixed user time keeps the dumped frames independent of the clock, so they can be
        // compared as strings.
        t->setUserTimeState(true);
        t->setTime(0);
    }
    // TearDown runs before the fixture's members are destroyed, so the manager is let go while the
    // traversal still exists.
    void TearDown() override { manager.reset(); }
    std::string frame(zuCommonTraversal* traversal, zuNode* root)
    {
        // The reset starts a new frame on a traversal that may already have run; the expected
        // strings hold the draws of the current frame alone.
        traversal->reset();
        traversal->apply(root);
        return dump(traversal->getOutput());
    }
    std::string frame(zuNode* root) { return frame(t, root); }
    zuSmartPointer<zuGroup> group(std::initializer_list<zuNode*> children)
    {
        zuSmartPointer<zuGroup> g = make<zuGroup>();
        for (zuNode* c : children) g->appendChild(c);
        return g;
    }
    zuSmartPointer<zuAABox> box(zuVec3f min, zuVec3f max)
    {
        zuSmartPointer<zuAABox> b = make<zuAABox>();
        b->set(min, max);
        return b;
    }
};

TEST_F(FrustCullFixture, ScaleSettersFollowTheirOrder)
{
    EXPECT_FLOAT_EQ(t->getOuterFrustCullScale(), 1.0f);
    EXPECT_FLOAT_EQ(t->getOuterScissorWindowScale(), 2.0f);
    EXPECT_FALSE(t->getClippingStateAttr()->getState());
    EXPECT_TRUE(t->getMode(zuFrustCullTraversal::FRUST_CULL));
    struct Step {
        bool cull;
        float value;
        bool accepted;
    };
    // The accepted values keep 1 <= culling scale < scissor scale, and the steps depend on each
    // other. A culling scale of 2 is refused while the scissor scale is 2, then accepted once the
    // scissor scale has been raised to 3.
    const Step steps[] = {
        {true, 2.0f, false},  // not below the scissor scale
        {true, 0.5f, false},  // below 1
        {false, 0.9f, false}, // below 1
        {false, 1.0f, false}, // not above the culling scale
        {false, 3.0f, true},  //
        {true, 2.0f, true},   //
        {false, 2.0f, false}, // equal to the culling scale
        {true, 1.0f, true},   //
    };
    for (const Step& s : steps) {
        const float before = s.cull ? t->getOuterFrustCullScale() : t->getOuterScissorWindowScale();
        const bool ok = s.cull ? t->setOuterFrustCullScale(s.value) : t->setOuterScissorWindowScale(s.value);
        EXPECT_EQ(ok, s.accepted) << (s.cull ? "cull " : "scissor ") << s.value;
        const float after = s.cull ? t->getOuterFrustCullScale() : t->getOuterScissorWindowScale();
        // A refused value must leave the old one in place, not a clamped one.
        EXPECT_FLOAT_EQ(after, ok ? s.value : before);
    }
    // The inverse scale belongs to the traversal that was given it.
    ASSERT_TRUE(t->setOuterFrustCullScale(2.0f));
    EXPECT_FLOAT_EQ(t->getOuterFactor(), 0.5f);
    zuSmartPointer<zuFrustCullTraversal> other = make<zuFrustCullTraversal>();
    EXPECT_FLOAT_EQ(other->getOuterFactor(), 1.0f);
}

TEST_F(FrustCullFixture, SkipsOutsideAndKeepsUnboundedNodes)
{
    auto in = geometry("in", zuVec3f(0, 0, -10));
    auto out = geometry("out", zuVec3f(50, 0, -10));
    auto behind = geometry("behind", zuVec3f(0, 0, 10));
    auto unbounded = geometry("free", zuVec3f(50, 0, -10));
    // Same position as "out", so the missing bound is the one thing that keeps this node in the
    // frame.
    unbounded->setBound(nullptr);
    auto root = group({in, out, behind, unbounded});
    EXPECT_EQ(frame(root), drawn("geo:in geo:free"));

    // Without FRUST_CULL the frame is the render traversal's.
    zuSmartPointer<zuCommonTraversal> plain = make<zuCommonTraversal>();
    plain->setVisualContext(nullptr);
    plain->setUserTimeState(true);
    plain->setTime(0);
    t->clearMode(zuFrustCullTraversal::FRUST_CULL);
    std::string unculled = frame(root);
    EXPECT_EQ(unculled, drawn("geo:in geo:out geo:behind geo:free"));
    manager = plain->getAttrStackManager();
    EXPECT_EQ(frame(plain, root), unculled);
}

TEST_F(FrustCullFixture, InsideSubgraphsAreNotTestedAgain)
{
    // The child's own bound lies outside; only a test at the child culls it.
    auto child = geometry("child", zuVec3f(50, 0, -10));
    auto sibling = geometry("sibling", zuVec3f(0, 0, -10));
    auto parent = group({child, sibling});
    parent->setBound(box({-1, -1, -11}, {1, 1, -9}));
    EXPECT_EQ(frame(parent), drawn("geo:child geo:sibling"));

    // Crossing: the children are tested.
    parent->setBound(box({-11, -1, -11}, {-9, 1, -9}));
    EXPECT_EQ(frame(parent), drawn("geo:sibling"));

    // Within the outer frustum of scale 2: untested again.
    ASSERT_TRUE(t->setOuterFrustCullScale(1.5f));
    EXPECT_EQ(frame(parent), drawn("geo:child geo:sibling"));

    // A non-box bound is tested through the scratch box.
    auto unrelated = make<zuAABox>();
    unrelated->set({40, 40, -11}, {41, 41, -9});
    parent->setBound(unrelated);
    // The root itself is culled here, since even the outer frustum reaches just 16.5 at depth 11.
    // No model-view, time or draw entry is left, only the default clear.
    EXPECT_EQ(frame(parent), "default:zuClearAttr");
}

TEST_F(FrustCullFixture, MovedCameraWithReusedPoolsGivesAFreshComposite)
{
    auto target = geometry("target", zuVec3f(0, 0, -10));
    auto root = group({target});
    zuMatrix44f aside;
    aside.makeTranslation(40, 0, 0);
    // Each frame the pool hands out the same model-view attribute again,
    // holding the new view matrix.
    const struct {
        const zuMatrix44f view;
        bool seen;
    } frames[] = {{zuMatrix44f::identity(), true}, {aside, false}, {zuMatrix44f::identity(), true}};
    // The pointer check proves the premise of the test. If the pool handed out another attribute,
    // a composite cached by address alone would pass unnoticed; with the same address, the third
    // frame would still cull the target if the shifted matrix were kept.
    const zuModelViewMatrixAttr* first = nullptr;
    for (const auto& f : frames) {
        t->setViewMatrix(f.view);
        std::string out = frame(root);
        EXPECT_EQ(out.find("geo:target") != std::string::npos, f.seen) << out;
        const zuModelViewMatrixAttr* used = t->getModelViewMatrixAttrPool()->get(0);
        if (!first) first = used;
        EXPECT_EQ(used, first);
    }
}

TEST_F(FrustCullFixture, CompositeFollowsAttributeIdentityAndValue)
{
    zuMatrix44f mv = zuMatrix44f::identity();
    zuMatrix44f p = projection();
    t->computeCompositeMatrix(&mv, &p);
    EXPECT_TRUE(t->isCompositeMatrixCurrent(&mv, &p));
    // The model-view matrix is the identity, so the product is the projection itself.
    EXPECT_EQ(t->getCompositeMatrix(), p);
    // Same address, new value.
    mv.makeTranslation(1, 2, 3);
    EXPECT_FALSE(t->isCompositeMatrixCurrent(&mv, &p));
    // Same value, other address.
    zuMatrix44f copy = mv;
    // Recomputing first makes the pair (mv, p) current again, so the next check can fail on the
    // address of the copy alone.
    t->computeCompositeMatrix(&mv, &p);
    EXPECT_FALSE(t->isCompositeMatrixCurrent(&copy, &p));
    // Address and value both still match here; the explicit invalidation must be enough to force a
    // new computation.
    t->invalidateCompositeMatrix();
    EXPECT_FALSE(t->isCompositeMatrixCurrent(&mv, &p));
}

} // namespace
} // namespace sgtest
