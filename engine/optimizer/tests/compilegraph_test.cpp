// The compile pass: the compiled graph takes the node's place (same index)
// in every parent, prior-state usage from the pass's field, scene infos,
// and the picture stays the same.
#include "drawn_scene.h"
#include "opt_fixture.h"

#include <zuopt/zuCompileGraph.h>

namespace optest {
namespace {

using Qel::Math::zuVec3f;
using Qel::Sg::zuCompiledGraph;

// Checks zuCompileGraph by way of small named graphs and sample scenes. Each test starts with a
// fresh manager and a pass made from its class name. The static insertCompiledGraphAboveNode is
// handed the usage as an argument, while apply and applyInfo take it from the pass's field.
// Insertion and apply re-point the smart pointer given to them at the new compiled graph, so a
// test that still needs the original node reaches it through the graph or another pointer.
struct Compile : ::testing::Test {
    zuSmartPointer<zuDefaultManager> manager = newManager();
    zuSmartPointer<zuCompileGraph> pass;
    void SetUp() override
    {
        zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuCompileGraph");
        pass = zuCompileGraph::dynamicCast(created.get());
        ASSERT_TRUE(pass);
    }
};

TEST_F(Compile, TheCompiledGraphTakesTheNodesPlaceInEveryParent)
{
    Graph g("r(p(a n b) q(c d n) s(n))");
    // A separate smart pointer is handed over because the call rewrites it; g["n"] goes on finding
    // the node itself.
    zuSmartPointer<zuNode> node = g["n"];
    ASSERT_TRUE(zuCompileGraph::insertCompiledGraphAboveNode(node, zuCompileGraph::kUsed));
    auto* compiled = zuCompiledGraph::dynamicCast(node.get());
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->getPriorStateUsage(), zuCompileGraph::kUsed);
    ASSERT_EQ(compiled->getChildCount(), 1);
    EXPECT_EQ(compiled->getChild(0), g["n"]);
    // The node had three parents and now has one, so all three links must have moved up to the
    // compiled graph.
    EXPECT_EQ(g["n"]->getParentCount(), 1);
    EXPECT_EQ(g["n"]->getParent(0), compiled);
    for (const char* parent : {"p", "q", "s"}) {
        std::vector<zuNode*> children;
        for (int i = 0; i < g.group(parent)->getChildCount(); ++i)
            children.push_back(g.group(parent)->getChild(i));
        // The compiled graph's slot is blanked to null, which prints as a dash, so the text shows
        // position as well as neighbours: p's children a, compiled, b read "a - b". A graph put at
        // the end of the list would give "a b -" and fail.
        std::replace(children.begin(), children.end(), static_cast<zuNode*>(compiled),
                     static_cast<zuNode*>(nullptr));
        EXPECT_EQ(names(children), std::string(parent) == "p"   ? "a - b"
                                   : std::string(parent) == "q" ? "c d -"
                                                                : "-")
            << parent;
    }
    EXPECT_EQ(compiled->getParentCount(), 3);
}

TEST_F(Compile, ARootWithoutParentsIsNamedByTheReference)
{
    Graph g("r(a)");
    zuSmartPointer<zuNode> root = g.root;
    // With no parent to hold the new graph, the rewritten reference is the caller's one way to
    // reach it.
    EXPECT_TRUE(pass->apply(root));
    auto* compiled = zuCompiledGraph::dynamicCast(root.get());
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->getChild(0), g.root.get());
    EXPECT_EQ(compiled->getParentCount(), 0);
    // An empty pointer is refused with false by both entry points.
    zuSmartPointer<zuNode> none;
    EXPECT_FALSE(pass->apply(none));
    EXPECT_FALSE(zuCompileGraph::insertCompiledGraphAboveNode(none, zuCompileGraph::kNotUsed));
}

struct Usage {
    const char* name;
    zuCompileGraph::PriorStateUsage usage;
};
void PrintTo(const Usage& u, std::ostream* os) { *os << u.name; }
// Compile already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
struct CompileUsage : Compile, ::testing::WithParamInterface<Usage> {};

TEST_P(CompileUsage, TheFieldsUsageGoesToTheCompiledGraphOfNodesAndSceneInfos)
{
    // The field has to be set before apply, since the usage is not an argument there.
    pass->setPriorStateUsage(GetParam().usage);
    Graph g("r(a)");
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_TRUE(pass->apply(root));
    EXPECT_EQ(zuCompiledGraph::dynamicCast(root.get())->getPriorStateUsage(), GetParam().usage);

    auto info = make<zuSceneInfo>("scene");
    // Node a also hangs under r, so two holders must end up at the same compiled graph: the info
    // and r's first slot.
    info->setSceneGraph(g["a"]);
    EXPECT_TRUE(pass->canOptimize(info.get()));
    EXPECT_TRUE(pass->applyInfo(info));
    auto* compiled = zuCompiledGraph::dynamicCast(info->getSceneGraph());
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->getChild(0), g["a"]);
    EXPECT_EQ(compiled->getPriorStateUsage(), GetParam().usage);
    EXPECT_EQ(g.group("r")->getChild(0), compiled) << "the graph's other parents see it too";
}

INSTANTIATE_TEST_SUITE_P(Cases, CompileUsage,
                         ::testing::Values(Usage{"kNotUsed", zuCompileGraph::kNotUsed},
                                           Usage{"kUsed", zuCompileGraph::kUsed},
                                           Usage{"kUsedAndRestored", zuCompileGraph::kUsedAndRestored}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain group and an animation database are both turned down, so being an info is not enough.
// Calling applyInfo without asking canOptimize first still gives false, also for null.
TEST_F(Compile, OnlySceneInfosAreTreated)
{
    EXPECT_EQ(pass->getPriorStateUsage(), zuCompileGraph::kUsedAndRestored) << "the default";
    Graph g("r(a)");
    EXPECT_FALSE(pass->canOptimize(g.root.get()));
    auto database = make<Qel::Sg::zuAnimationDatabase>("db");
    EXPECT_FALSE(pass->canOptimize(database.get()));
    EXPECT_FALSE(pass->applyInfo(database));
    EXPECT_FALSE(pass->applyInfo(nullptr));
}

TEST_F(Compile, AScriptSetsTheUsageByName)
{
    auto info = make<zuSceneInfo>("scene");
    Graph g("r(a)");
    info->setSceneGraph(g.root);
    // The usage is written as the enum's name. kNotUsed differs from the default kUsedAndRestored,
    // so finding it on the compiled graph proves that the script's value arrived.
    auto reg = script("[OPTIMIZE]\noptimizationCount=1\nverbose=false\nhierarchyCheck=false\n"
                      "[OPTIMIZATION1]\nname=zuCompileGraph\npriorStateUsage=kNotUsed\n");
    manager->getOptManager()->setRegistry(reg.get());
    // The manager finds the pass by the name in the script; the fixture's own pass member takes no
    // part.
    captured([&] { EXPECT_TRUE(manager->getOptManager()->apply(info.get(), Qel::Core::zuOutsideLoads)); });
    auto* compiled = zuCompiledGraph::dynamicCast(info->getSceneGraph());
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->getPriorStateUsage(), zuCompileGraph::kNotUsed);
}

TEST_F(Compile, TheSampleSceneDrawsTheSameWithCompiledGraphs)
{
    SceneKit kit;
    zuSmartPointer<zuNode> root = kit.sampleScene();
    const Drawing before = drawScene(root.get());
    // One inside the graph (its switch-like neighbours keep their places)
    // and one above the whole graph.
    zuSmartPointer<zuNode> inner = zuGroup::dynamicCast(root.get())->getChild(2);
    ASSERT_TRUE(zuCompileGraph::insertCompiledGraphAboveNode(inner, zuCompileGraph::kUsedAndRestored));
    // This check has to precede the apply below, after which root names the outer compiled graph
    // and no longer the group whose child 2 is meant.
    EXPECT_EQ(zuGroup::dynamicCast(root.get())->getChild(2), inner.get());
    EXPECT_TRUE(pass->apply(root));
    EXPECT_TRUE(drawsTheSame(before, drawScene(root.get())));
}

TEST_F(Compile, ASwitchKeepsShowingTheSameChildren)
{
    SceneKit kit;
    auto sw = make<Qel::Sg::zuSwitch>("switch");
    zuSmartPointer<zuNode> hidden = kit.triangles("hidden", zuVec3f(0, 0, 0));
    zuSmartPointer<zuNode> shown = kit.triangles("shown", zuVec3f(3, 0, 0));
    sw->appendChild(hidden);
    sw->appendChild(shown);
    // Activity is set by child index, so the compiled graph must land at index 1 to be drawn in
    // place of the node it covers.
    sw->deactivateChild(0);
    sw->activateChild(1);
    const Drawing before = drawScene(sw.get());
    // One entry proves that the hidden child is left out of the reference; otherwise the
    // comparison at the end could pass with both children drawn.
    ASSERT_EQ(before.size(), 1u);
    ASSERT_TRUE(zuCompileGraph::insertCompiledGraphAboveNode(shown, zuCompileGraph::kUsedAndRestored));
    EXPECT_EQ(sw->getChild(1), shown.get());
    EXPECT_TRUE(drawsTheSame(before, drawScene(sw.get())));
}

} // namespace
} // namespace optest
