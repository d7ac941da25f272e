/*
 * Compiled graphs are checked against the ordinary walk: the same children are drawn once through
 * a plain group and once through a graph that records them into a flat list and replays it, and
 * the draws must agree. The first walk over a graph compiles it, and later walks patch matrices
 * and inherited state into the recorded list. Further tests cover transform records, failed
 * compilations that fall back to the children, joint chains with a skinned geometry, and bounds.
 * The fixtures build on each other, so a derived SetUp calls its base first.
 */
#include "render_fixture.h"
#include "sequence_fixture.h"

#include <zusg/zuCompileTraversal.h>
#include <zusg/zuCompiledGraph.h>
#include <zusg/zuJoint.h>
#include <zusg/zuShader.h>

#include <random>

namespace sgtest {
namespace {

struct Compiled : TraversalFixture {
    void SetUp() override
    {
        TraversalFixture::SetUp();
        // Registered here, after the base fixture is ready, so that the tests can create both
        // classes.
        zuCompileTraversal::zezRegister();
        zuCompiledGraph::zezRegister();
    }
    zuSmartPointer<zuTransform> translate(float x, std::initializer_list<zuNode*> children)
    {
        // This local hides the fixture's traversal, which is also named t.
        auto t = make<zuTransform>();
        zuMatrix44f m;
        m.makeTranslation(x, 0, 0);
        t->setMatrix(&m);
        for (zuNode* c : children) t->appendChild(c);
        return t;
    }
    // The draws of a display list, each with the state it is drawn with
    // (defaults count as no state; time and clear are left out).
    std::vector<std::string> drawsWithState(const zuDisplayListAttr* list)
    {
        std::vector<const zuAttr*> flat;
        // Nested display lists are flattened with an explicit stack of list and position, so a
        // compiled list inside the output reads the same as attributes written directly.
        std::vector<std::pair<const zuAttrList*, int>> open{{list->getAttrs(), 0}};
        while (!open.empty()) {
            auto& [attrs, i] = open.back();
            if (i >= attrs->getCount()) {
                open.pop_back();
                continue;
            }
            // The position is advanced before a nested list is pushed. The push may move the
            // vector's storage, after which attrs and i refer to freed memory, so neither may be
            // used later in this pass.
            const zuAttr* a = attrs->get(i++);
            if (auto* d = zuDisplayListAttr::dynamicCast(a))
                open.emplace_back(d->getAttrs(), 0);
            else
                flat.push_back(a);
        }
        // A sorted map gives the state of a draw in one fixed order, whatever order it was set in.
        // For red, a, default, b the result is "geo:a { mat:red }" and "geo:b { }", so two lists
        // that differ just in redundant entries compare equal.
        std::map<std::string, std::string> state;
        std::vector<std::string> draws;
        for (const zuAttr* a : flat) {
            const std::string name = nameOf(a);
            if (zuGeometryAttr::dynamicCast(a)) {
                std::string d = name + " {";
                for (const auto& [k, v] : state) d += " " + v;
                draws.push_back(d + " }");
                continue;
            }
            if (zuTimeAttr::dynamicCast(a) || zuClearAttr::dynamicCast(a)) continue;
            // The unit is part of the key, so attributes of one class on different units don't
            // replace each other.
            const std::string key = std::string(a->getType()->getName()) + "/" + std::to_string(a->getUnit());
            if (name.rfind("default:", 0) == 0)
                state.erase(key);
            else
                state[key] = name;
        }
        return draws;
    }
};

// The compiled list may leave out or repeat state that the walk writes differently, so the
// comparison is on the state of each draw and not on the raw lists.
TEST_F(Compiled, ReplaysStaticGraphsAsTheWalkDrawsThem)
{
    for (unsigned seed = 1; seed <= 25; ++seed) {
        // The seeds are fixed and the choice is a plain remainder, so a seed reported in a failure
        // builds the same graph again. The standard distributions may give other numbers with
        // another library.
        std::mt19937 random(seed);
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        int serial = 0;
        // A random subgraph of geometry, materials, groups and translations.
        std::function<zuSmartPointer<zuNode>(int)> build = [&](int depth) -> zuSmartPointer<zuNode> {
            // The serial is taken before the children are built, so names are unique and a parent
            // has a lower number than its children: seed 3 starts with "3.0".
            const std::string id = std::to_string(seed) + "." + std::to_string(serial++);
            // From depth 3 on only geometry is built, which ends the recursion. Above that the
            // four kinds are geometry, group, translation and attribute set, and the last three
            // get one to three children.
            const int kind = depth >= 3 ? 0 : pick(4);
            if (kind == 0) return geometry(id);
            std::vector<zuSmartPointer<zuNode>> children;
            for (int i = 0, n = 1 + pick(3); i < n; ++i) children.push_back(build(depth + 1));
            zuSmartPointer<zuGroup> g;
            if (kind == 1) g = make<zuGroup>();
            if (kind == 2) g = translate(float(1 + pick(5)), {});
            if (kind == 3) {
                auto s = make<zuAttrSet>();
                s->appendAttr(material(id));
                g = s;
            }
            for (auto& c : children) g->appendChild(c);
            return g;
        };
        std::vector<zuSmartPointer<zuNode>> inner;
        for (int i = 0, n = 1 + pick(3); i < n; ++i) inner.push_back(build(0));
        auto plain = make<zuGroup>();
        auto graph = make<zuCompiledGraph>();
        // The same nodes go under both parents, so names and matrices are identical in the two
        // drawings.
        for (auto& c : inner) {
            plain->appendChild(c);
            graph->appendChild(c);
        }
        // The middle part lies under a material and a translation, with a geometry before and one
        // after it. State leaking out of the compiled graph would show up on the last one.
        auto outer = [&](zuGroup* middle) {
            return attrSet({material("outer")},
                           {geometry("before"), translate(7, {middle}), geometry("after")});
        };
        auto walked = outer(plain);
        auto replayed = outer(graph);
        const std::vector<std::string> expected = drawsWithState(step(walked));
        // Frame 0 includes the compilation and frame 1 replays its result, and both must match the
        // walk.
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(drawsWithState(step(replayed)), expected) << "seed " << seed << " frame " << frame;
            EXPECT_EQ(graph->getLastCompileResult(), zuCompiledGraph::kNone);
        }
    }
}

// The sequence moves x by 10 per second, so under the translation of 100 the model-view is 100,
// 105 and 110. The expected text ends with mv(100,0,0), which also checks that the outer matrix
// comes back after the graph.
TEST_F(Compiled, AnimatedTransformMovesWithoutRecompiling)
{
    auto moving = make<zuTransform>("moving");
    moving->setTransformSource(makeSequence({0, 1}));
    moving->appendChild(geometry("g"));
    auto graph = make<zuCompiledGraph>();
    graph->appendChild(moving);
    auto root = translate(100, {graph});
    const zuCompiledTransform* record = nullptr;
    for (double s : {0.0, 0.5, 1.0}) {
        t->setTime(seconds(s));
        const std::string expected = "mv(" + std::to_string(int(100 + 10 * s)) + ",0,0) geo:g mv(100,0,0) ";
        EXPECT_NE(frame(root).find(expected), std::string::npos) << s << ": " << frame(root);
        ASSERT_EQ(graph->getTransformCount(), 2);
        // Remembered in the first round. The same record object in later rounds shows that the
        // motion was patched in and not compiled anew.
        if (!record) record = graph->getTransformRecords()->get(1);
        EXPECT_EQ(graph->getTransformRecords()->get(1), record); // the same compilation
        EXPECT_STREQ(record->getName(), "moving");
        EXPECT_EQ(record->getParentIndex(), 0);
    }
    // Records with a source keep their matrix to the source.
    zuMatrix44f* m = nullptr;
    EXPECT_FALSE(graph->getTransform(1, m));
    zuMatrix44f moved;
    moved.makeTranslation(1, 2, 3);
    EXPECT_FALSE(graph->setTransform(1, &moved));
    // The records are 0 and 1, so index 2 is out of range and is refused.
    EXPECT_FALSE(graph->setTransform(2, &moved));
    zuTransformSource* source = nullptr;
    ASSERT_TRUE(graph->getTransformSource(1, source));
    EXPECT_EQ(source, moving->getTransformSource());
    // Without its source the record takes the matrix set.
    ASSERT_TRUE(graph->setTransformSource(1, nullptr));
    ASSERT_TRUE(graph->setTransform(1, &moved));
    // The stored translation (1, 2, 3) is combined with the outer 100, giving 101 in x.
    EXPECT_NE(frame(root).find("mv(101,2,3) geo:g"), std::string::npos);
    // Entry 0 is stored, but replay takes the current model-view.
    ASSERT_TRUE(graph->setTransform(0, &moved));
    EXPECT_NE(frame(root).find("mv(101,2,3) geo:g"), std::string::npos);
}

TEST_F(Compiled, BothUsesOfAMatrixArePatched)
{
    // The outer transform's matrix is in force for a, again after the
    // inner transform's child, for c.
    auto inner = translate(1, {geometry("b")});
    auto outerT = translate(5, {geometry("a"), inner, geometry("c")});
    auto graph = make<zuCompiledGraph>();
    graph->appendChild(outerT);
    auto root = translate(100, {graph});
    // The translations add up along the path: 100 + 5 for a, another 1 for b, then back to 105 for
    // c.
    EXPECT_NE(frame(root).find("mv(105,0,0) geo:a mv(106,0,0) geo:b mv(105,0,0) geo:c"), std::string::npos)
        << frame(root);
    std::vector<int> sources;
    for (int i = 0; i < graph->getModelViewSlotSources()->getCount(); ++i)
        sources.push_back(graph->getModelViewSlotSources()->get(i));
    // The slots are grouped by record, not by place in the list, where the order would be 1, 2, 1.
    // The two slots of record 1 hold the same attribute, as the last check shows, so a patch must
    // serve both places.
    EXPECT_EQ(sources, (std::vector<int>{1, 1, 2}));
    zuAttrList* list = graph->getCompiledList();
    const zuIntList* slots = graph->getModelViewSlots();
    EXPECT_EQ(list->get(slots->get(0)), list->get(slots->get(1)));
}

// One compiled list is replayed twice in a frame under different matrices. If the second replay
// wrote into the attribute the first had already put out, both draws would show 20. The second
// frame repeats the check on the existing compilation.
TEST_F(Compiled, AGraphUnderTwoParentsKeepsEachDraw)
{
    auto graph = make<zuCompiledGraph>();
    graph->appendChild(geometry("g"));
    auto root = group({translate(10, {graph}), translate(20, {graph})});
    for (int i = 0; i < 2; ++i) {
        const std::string out = frame(root);
        EXPECT_NE(out.find("mv(10,0,0) geo:g"), std::string::npos) << out;
        EXPECT_NE(out.find("mv(20,0,0) geo:g"), std::string::npos) << out;
    }
}

struct PriorCase {
    const char* name;
    int usage;
    const char* replayed; // the compiled list as replayed under mat:outer
    // Counts the places in the compiled list that are filled from the state in force at replay.
    int restoreSlots;
};
// Prints the case's name when a check fails.
void PrintTo(const PriorCase& c, std::ostream* os) { *os << c.name; }

class PriorState : public Compiled, public ::testing::WithParamInterface<PriorCase> {};

// Geometry b follows the red set without a material of its own, so a default material falls
// between them. The usage decides what becomes of it: dropped, or replaced with the outer
// material.
TEST_P(PriorState, DefaultsAreDroppedOrTakeTheStateInForce)
{
    const PriorCase& c = GetParam();
    auto graph = make<zuCompiledGraph>();
    graph->setPriorStateUsage(c.usage);
    graph->appendChild(attrSet({material("red")}, {geometry("a")}));
    graph->appendChild(geometry("b"));
    auto root = attrSet({material("outer")}, {graph});
    step(root);
    ASSERT_EQ(graph->getLastCompileResult(), zuCompiledGraph::kNone);
    EXPECT_EQ(dump(graph->getCompiledList()), c.replayed);
    EXPECT_EQ(graph->getRestoreSlots()->getCount(), c.restoreSlots);
}

// When prior state is not used, the default is gone and b is drawn still under red. When it is
// used, mat:outer fills the one slot. With restoring, the model-view is also put back at the end,
// which makes the second slot.
INSTANTIATE_TEST_SUITE_P(
    Compiled, PriorState,
    ::testing::Values(PriorCase{"not_used", zuCompiledGraph::kNotUsed, "mv(0,0,0) mat:red geo:a geo:b", 0},
                      PriorCase{"used", zuCompiledGraph::kUsed, "mv(0,0,0) mat:red geo:a mat:outer geo:b", 1},
                      PriorCase{"used_and_restored", zuCompiledGraph::kUsedAndRestored,
                                "mv(0,0,0) mat:red geo:a mat:outer geo:b mv(0,0,0)", 2}),
    [](const ::testing::TestParamInfo<PriorCase>& i) { return std::string(i.param.name); });

TEST_F(Compiled, FailedCompilationsDrawTheChildren)
{
    // A shader below: the children are drawn, frame after frame, without
    // a new compilation.
    auto shader = make<zuShader>();
    shader->setPassCount(1);
    shader->appendChild(geometry("shaded"));
    auto graph = make<zuCompiledGraph>();
    graph->appendChild(geometry("plain"));
    graph->appendChild(shader);
    // The second round makes sure that the failure result and the drawing of the children both
    // persist.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(frame(graph).find("geo:plain geo:shaded"), std::string::npos) << frame(graph);
        EXPECT_EQ(graph->getLastCompileResult(), zuCompiledGraph::kShaderEncountered);
        EXPECT_FALSE(graph->compiled());
    }
    // reset forgets the failure; without the shader it compiles.
    graph->removeChild(1);
    graph->reset();
    // Compiling can also be asked for directly, without a walk over the graph.
    EXPECT_EQ(graph->compile(nullptr), zuCompiledGraph::kNone);

    // No children: nothing is drawn.
    auto empty = make<zuCompiledGraph>();
    EXPECT_EQ(frame(translate(1, {empty})).find("geo"), std::string::npos);
    EXPECT_EQ(empty->getLastCompileResult(), zuCompiledGraph::kNothingToCompile);

    // A blend matrix list whose matrices were not recorded: drawn through the children.
    auto list = make<zuVertexBlendMatrixListAttr>();
    // The list has room for two matrices, but no joint in this graph supplies them, so compilation
    // can't tell which transforms they belong to.
    list->setMatrixCount(2);
    auto skinned = make<zuCompiledGraph>();
    skinned->appendChild(attrSet({list}, {geometry("skin")}));
    EXPECT_NE(frame(skinned).find("geo:skin"), std::string::npos);
    EXPECT_EQ(skinned->getLastCompileResult(), zuCompiledGraph::kVertexBlendMatrixListUnknownMatrixObject);
}

// Three joints shoulder - elbow - wrist under a placement, the shoulder
// turning and moving, the wrist moving; a rigid geometry under the elbow
// and a geometry skinned on the three through a vertex-blend matrix list.
struct JointSkin : Compiled {
    // The joints are shared by the graphs that a test builds from this fixture, so a change to
    // one, such as removing its matrix object, shows in all of them.
    std::vector<zuSmartPointer<zuJoint>> joints;
    zuSmartPointer<zuVertexBlendMatrixListAttr> list;
    std::vector<zuSmartPointer<zuNode>> children;
    void SetUp() override
    {
        Compiled::SetUp();
        list = make<zuVertexBlendMatrixListAttr>();
        list->setMatrixCount(3);
        const char* names[] = {"shoulder", "elbow", "wrist"};
        for (int i = 0; i < 3; ++i) {
            auto j = make<zuJoint>(names[i]);
            zuMatrix44f m, inverse;
            m.makeTranslation(i ? 2.f : 0.f, 1, 0);
            j->setMatrix(&m);
            // Undoes the joint's accumulated rest position. The wrist stands at (4, 3, 0), the sum
            // of (0, 1), (2, 1) and (2, 1), and its inverse is (-4, -3, 0), so in the rest pose
            // the skin is not displaced.
            inverse.makeTranslation(-2.f * float(i), -1.f - float(i), 0);
            j->setInverseTransform(&inverse);
            j->setBlendingMatrix(make<Qel::Utils::zuMatrixObject>());
            // The list refers to the same matrix object as the joint. That link is how the joints'
            // motion reaches the skinned geometry.
            list->setMatrix(i, j->getBlendingMatrix());
            // The joint is attached to the previous one before it is added to the vector, so
            // back() is still its parent.
            if (i > 0) joints.back()->appendChild(j);
            joints.push_back(j);
        }
        auto turning =
            makeSequence({0, 1}, zuTransformSequence::TRANSLATION | zuTransformSequence::QUATERNION_ROTATION);
        // The half angle is pi / 8, so this is a turn of 45 degrees about z.
        const zuQuaternionf quarter(0, 0, std::sin(float(M_PI) / 8), std::cos(float(M_PI) / 8));
        turning->setQuaternion(1, &quarter);
        joints[0]->setTransformSource(turning);
        joints[2]->setTransformSource(makeSequence({0, 2}));
        joints[1]->appendChild(geometry("rigid"));
        auto blending = named<zuVertexBlendStateAttr>("vb:on");
        blending->setState(2);
        // The joints come before the skin, so their matrix objects have been met when the matrix
        // list is reached.
        children = {translate(5, {joints[0]}), attrSet({list, blending}, {geometry("skin")})};
    }
    zuSmartPointer<zuNode> placed(zuGroup* g)
    {
        // The children are added to the given group without being copied, so several graphs can
        // share them.
        for (auto& c : children) g->appendChild(c);
        return translate(100, {g});
    }
};

TEST_F(JointSkin, ACompiledJointGraphReplaysAsTheJointWalkDrawsIt)
{
    auto graph = make<zuCompiledGraph>();
    // Both graphs drive the same joints and matrix objects, so the expected states are turned into
    // text before the other graph is walked.
    auto walked = placed(make<zuGroup>()), replayed = placed(graph);
    // At 1.5 s the shoulder is past its last key at 1 s while the wrist still moves until 2 s, so
    // the two sources are tested out of step.
    for (double s : {0.0, 0.5, 1.0, 1.5}) {
        t->setTime(seconds(s));
        const std::vector<std::string> expected = drawnStates(step(walked));
        ASSERT_EQ(expected.size(), 2u);
        // Makes sure that the skinned draw really carries blend matrices; otherwise two equal but
        // empty results would pass.
        EXPECT_NE(expected[1].find("blend/0=["), std::string::npos) << expected[1];
        EXPECT_EQ(drawnStates(step(replayed)), expected) << "at " << s << " s";
        EXPECT_EQ(graph->getLastCompileResult(), zuCompiledGraph::kNone);
    }
    // Records: the placement, the three joints with their matrix objects in
    // order (the shoulder opens the chain), the skinned geometry's identity entry.
    ASSERT_EQ(graph->getTransformCount(), 6);
    EXPECT_EQ(graph->getMatrixObjectCount(), 3);
    EXPECT_FALSE(graph->isSkin());
    for (int j = 0; j < 3; ++j) {
        const zuCompiledTransform* r = graph->getTransformRecords()->get(2 + j);
        EXPECT_EQ(r->getMatrixObjectIndex(), j);
        EXPECT_EQ(r->getInverseJoint(), joints[j]->getInverseTransform());
        EXPECT_EQ(r->isJointChainStart(), j == 0);
        EXPECT_EQ(r->getBoneIndex(), 2 + j);
        EXPECT_TRUE(r->isNode());
    }
    const zuCompiledTransform* skinning = graph->getTransformRecords()->get(5);
    EXPECT_EQ(skinning->getParentIndex(), zuCompiledTransform::kIdentityParent);
    EXPECT_FALSE(skinning->isNode());
}

// Here the traversal also walks the translation of 100, which becomes record 1 and moves the
// others up by one: placement 2, shoulder 3, elbow 4, wrist 5. The transform list has five entries
// because it leaves out the starting entry.
TEST_F(JointSkin, TheCompileTraversalNotesTheJointChain)
{
    auto ct = make<zuCompileTraversal>();
    ct->setVisualContext(nullptr);
    ct->apply(placed(make<zuGroup>()));
    EXPECT_EQ(ct->getJointBaseMvmIndex(), 2); // the placement's record under the root
    EXPECT_EQ(ct->getMatrixObjects()->getCount(), 3);
    EXPECT_EQ(ct->getMatrixObjects()->get(1), joints[1]->getBlendingMatrix());
    EXPECT_EQ(ct->getTransformList()->getCount(), 5);
    EXPECT_FALSE(ct->getIsSkin());
    // A joint without a matrix object is recorded as a plain transform.
    joints[1]->setBlendingMatrix(nullptr);
    // The traversal is used again, so the records and matrix objects of the first walk have to be
    // dropped before the second.
    ct->reset();
    ct->apply(placed(make<zuGroup>()));
    EXPECT_EQ(ct->getMatrixObjects()->getCount(), 2);
    EXPECT_EQ(ct->getXformInfoList()->get(4)->getInverseJoint(), nullptr);
    // With the elbow out of the count, the wrist becomes the second matrix object, so its index is
    // 1 and not 2, while its record stays at 5.
    EXPECT_EQ(ct->getXformInfoList()->get(5)->getMatrixObjectIndex(), 1);
}

TEST_F(Compiled, CompilingAgainAndBounds)
{
    auto graph = make<zuCompiledGraph>();
    // A geometry of one point at (1, 2, 3).
    auto point = make<zuGeometry>("g");
    zuGeometryAttr* attr = named<zuGeometryAttr>("geo:g");
    attr->configureVertexArray(Qel::Gfx::zuVertexFormat::kPosition, 1);
    attr->getVertexArray()->setPosition(0, zuVec3f(1, 2, 3));
    attr->setPrimitive(0, 1);
    point->appendAttr(attr);
    graph->appendChild(translate(10, {point}));
    ASSERT_EQ(graph->compile(nullptr), zuCompiledGraph::kNone);
    // The length is kept to show that a second compilation replaces the list and the records and
    // does not append to them.
    const int length = graph->getCompiledList()->getCount();
    ASSERT_EQ(graph->compile(nullptr), zuCompiledGraph::kNone);
    EXPECT_EQ(graph->getCompiledList()->getCount(), length);
    EXPECT_EQ(graph->getTransformCount(), 2);
    // The gathered bound is taken through the transforms above the geometry.
    auto* box = Qel::Math::zuAABox::dynamicCast(graph->getBound());
    ASSERT_NE(box, nullptr);
    // The point's x of 1 moves by the translation of 10 to 11, and y and z stay as they are.
    EXPECT_EQ(box->getMin(), zuVec3f(11, 2, 3));

    // With "generateCompileGraphBounds" off, new graphs get no bound.
    Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry();
    ASSERT_NE(r, nullptr);
    // The registry is global to the process, so the value has to be put back below or later tests
    // would get graphs without bounds.
    r->setValue(Qel::Core::zuRegistry::kSectionSceneGraph, "generateCompileGraphBounds", 0);
    auto unbounded = make<zuCompiledGraph>();
    unbounded->appendChild(translate(10, {point}));
    EXPECT_EQ(unbounded->compile(nullptr), zuCompiledGraph::kNone);
    EXPECT_EQ(unbounded->getBound(), nullptr);
    r->setValue(Qel::Core::zuRegistry::kSectionSceneGraph, "generateCompileGraphBounds", 1);
    // The registry value is read when a graph is made. This throwaway graph brings the static flag
    // back on, which setting the value alone does not do.
    make<zuCompiledGraph>();
    EXPECT_TRUE(zuCompiledGraph::_generateBound);
}

} // namespace
} // namespace sgtest
