// Shader nodes: the multipass zuShader (pass lists in step, pass loop with
// child modes and inheritance), simple shaders (configure, pass mask, pass
// loop with STOP, processors, render packages) and their shader data.
#include "render_fixture.h"

namespace sgtest {
namespace {

// Renders small graphs whose shaders push attributes and draw their children pass by pass, and
// compares the trace that frame returns with the expected order of events. ShaderRender supplies
// two materials and builders for shaders and lists; SimpleShaderRender adds a simple shader whose
// processor counts its calls, and the tests give it passes through addPass. The tests without a
// fixture call zuZezRegisterForZUBFiles first and then check pass lists, masks and shader data
// directly. translation supplies the pass and view matrices, which the trace shows by their
// offsets.
zuMatrix44f translation(float x, float y, float z)
{
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(x, y, z);
    return m;
}

// gtest builds a new fixture for each test, so red and blue are made afresh every time and are
// null until SetUp has run.
struct ShaderRender : TraversalFixture {
    zuMaterialAttr* red = nullptr;
    zuMaterialAttr* blue = nullptr;
    void SetUp() override
    {
        TraversalFixture::SetUp();
        red = material("red");
        blue = material("blue");
    }
    // The order of the children matters: in ONE_PER_PASS mode it decides which pass draws which
    // child.
    template <class S> zuSmartPointer<S> shaderOf(std::initializer_list<zuNode*> children)
    {
        zuSmartPointer<S> s = make<S>();
        for (zuNode* c : children) s->appendChild(c);
        return s;
    }
    // An empty initializer gives an empty list, not null, so a pass can have lists that change
    // nothing.
    zuSmartPointer<zuAttrList> listOf(std::initializer_list<zuAttr*> attrs)
    {
        zuSmartPointer<zuAttrList> l = make<zuAttrList>();
        for (zuAttr* a : attrs) l->append(a);
        return l;
    }
};

// ---- zuShader: pass lists ---------------------------------------------------------------

TEST(ShaderPasses, NewPassesStartEmptyWithIdentityAndTheirBitSet)
{
    zuZezRegisterForZUBFiles();
    auto s = make<zuShader>();
    // Raising the count has to fill the attribute lists, transforms, model-view entries and mask
    // bits together, since they are all indexed by pass.
    s->setPassCount(3);
    ASSERT_EQ(s->getPassCount(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(s->getPassAttrs(i), nullptr);
        EXPECT_EQ(s->getPassAttrs(i)->getCount(), 0);
        EXPECT_TRUE(s->getMatrix(i).isIdentity());
        // The model-view attribute is missing until setMatrix is called for the pass, although
        // getMatrix already reads as the identity.
        EXPECT_EQ(s->getModelViewMatrix(i), nullptr);
        EXPECT_TRUE(s->getPassState(i));
    }
    EXPECT_EQ(s->getPassMask()->getBitCount(), 3u);
}

TEST(ShaderPasses, GrowingAndShrinkingKeepTheExistingPasses)
{
    zuZezRegisterForZUBFiles();
    auto s = make<zuShader>();
    s->setPassCount(3);
    // Kept as a pointer, like mv below, because growing must preserve the objects themselves and
    // not just equal contents.
    zuAttrList* first = s->getPassAttrs(0);
    s->setMatrix(1, translation(1, 2, 3));
    zuModelViewMatrixAttr* mv = s->getModelViewMatrix(1);
    ASSERT_NE(mv, nullptr);
    // A cleared bit shows whether growth keeps the old mask: bit 2 must stay off while the new
    // bits 3 and 4 come up on.
    s->setPassState(2, false);

    s->setPassCount(5);
    EXPECT_EQ(s->getPassAttrs(0), first);
    EXPECT_TRUE(s->getMatrix(1).equals(translation(1, 2, 3)));
    EXPECT_EQ(s->getModelViewMatrix(1), mv);
    EXPECT_FALSE(s->getPassState(2));
    for (int i = 3; i < 5; ++i) {
        EXPECT_TRUE(s->getMatrix(i).isIdentity());
        EXPECT_EQ(s->getModelViewMatrix(i), nullptr);
        EXPECT_TRUE(s->getPassState(i));
    }
    // Shrinking cuts from the end, so passes 2 to 4 go and pass 1 keeps its attribute.
    s->setPassCount(2);
    EXPECT_EQ(s->getTransformList()->getCount(), 2);
    EXPECT_EQ(s->getPassMask()->getBitCount(), 2u);
    EXPECT_EQ(s->getModelViewMatrix(1), mv);

    s->removeAllPasses();
    EXPECT_EQ(s->getPassCount(), 0);
    EXPECT_EQ(s->getTransformList()->getCount(), 0);
    // Index 0 is out of range by now; the getter answers null.
    EXPECT_EQ(s->getModelViewMatrix(0), nullptr);
    EXPECT_EQ(s->getPassMask()->getBitCount(), 0u);
}

TEST(ShaderPasses, SetMatrixMakesTheModelViewAttributeOnce)
{
    zuZezRegisterForZUBFiles();
    auto s = make<zuShader>();
    s->setPassCount(2);
    s->setMatrix(1, translation(1, 0, 0));
    zuModelViewMatrixAttr* mv = s->getModelViewMatrix(1);
    // The second call changes the matrix but reuses the attribute, so a pointer taken after the
    // first call still refers to the one in use. Pass 0, never given a matrix, still has none.
    s->setMatrix(1, translation(2, 0, 0));
    EXPECT_EQ(s->getModelViewMatrix(1), mv);
    EXPECT_EQ(s->getModelViewMatrix(0), nullptr);
    s->setMatrix(7, translation(3, 0, 0)); // beyond the passes: nothing
    EXPECT_EQ(s->getPassCount(), 2);
}

// ---- zuShader: the render traversal's pass loop ---------------------------------------------

TEST_F(ShaderRender, RenderTableGivesTheShaderRowsTheirFunctions)
{
    // The row numbers are fixed positions in the table. Checking the class names first tells a
    // shifted table apart from a wrong function.
    EXPECT_STREQ(zuCommonTraversal::getTableRow(21).className, "zuShader");
    EXPECT_STREQ(zuCommonTraversal::getTableRow(22).className, "zuShader2");
    EXPECT_EQ(zuCommonTraversal::getTableRow(21).function, &zuCommonTraverseShader);
    EXPECT_EQ(zuCommonTraversal::getTableRow(22).function, &zuCommonTraverseShader2);
    // Here the lookup goes by class instead of row: zuInterpretedShader resolves to the same
    // function as the zuShader2 row.
    EXPECT_EQ(t->getFunction(zuInterpretedShader::getClassMeta()), &zuCommonTraverseShader2);
    EXPECT_EQ(t->getFunction(zuShader::getClassMeta()), &zuCommonTraverseShader);
}

// One case of the pass loop test. expected leaves out the closing part of the trace, which the
// test appends from kFrameEnd.
struct ChildModeCase {
    const char* name;
    int mode;
    bool inherit;
    const char* expected;
};
// gtest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// ChildModeCase; otherwise a failure would show the raw bytes of the struct.
void PrintTo(const ChildModeCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from the gtest Test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
struct ShaderPassLoop : ShaderRender, ::testing::WithParamInterface<ChildModeCase> {};

TEST_P(ShaderPassLoop, PassesDrawTheirChildrenUnderTheirAttributes)
{
    auto s = shaderOf<zuShader>({geometry("a"), geometry("b")});
    s->setPassCount(2);
    s->appendAttr(0, red);
    s->appendAttr(1, blue);
    s->setChildMode(GetParam().mode);
    s->setPassInheritState(GetParam().inherit);
    // In the trace "mat:" is a material being set, "geo:" a draw and "default:" a type falling
    // back once nothing is left on its stack. Red gives way to blue without a default in between,
    // because state is loaded for the next draw and not at each pop.
    EXPECT_EQ(frame(group({s})), GetParam().expected + std::string(kFrameEnd));
}

// The lambda at the end makes the case name part of the test name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, ShaderPassLoop,
    ::testing::Values(ChildModeCase{"one_per_pass", zuShader::ONE_PER_PASS, false,
                                    "mv(0,0,0) time mat:red geo:a mat:blue geo:b default:zuMaterialAttr "},
                      ChildModeCase{
                          "all_per_pass", zuShader::ALL_PER_PASS, false,
                          "mv(0,0,0) time mat:red geo:a geo:b mat:blue geo:a geo:b default:zuMaterialAttr "},
                      // With inheritance pass 0's material stays pushed under pass 1's;
                      // the material stack shows the top one, so the draws are alike, but
                      // the pops happen only at the end (checked below on the stack).
                      ChildModeCase{"one_per_pass_inherit", zuShader::ONE_PER_PASS, true,
                                    "mv(0,0,0) time mat:red geo:a mat:blue geo:b default:zuMaterialAttr "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShaderRender, InheritedPassesStayPushedUntilTheLastPass)
{
    // Pass 0 pushes a texture, pass 1 a material: with inheritance pass 1
    // draws with both; without it only with its own.
    zuTextureBindAttr* tex = texture("t");
    auto s = shaderOf<zuShader>({geometry("a"), geometry("b")});
    s->setPassCount(2);
    s->appendAttr(0, tex);
    s->appendAttr(1, blue);
    // Without inheritance the texture is popped after pass 0, so its default has to be loaded
    // before b is drawn.
    EXPECT_EQ(frame(group({s})),
              "mv(0,0,0) time tex0:t geo:a default:zuTextureBindAttr mat:blue geo:b default:zuMaterialAttr " +
                  std::string(kFrameEnd));
    // Now the texture stays pushed under pass 1 and b is drawn with both. The two defaults come
    // after the last pass, the material's before the texture's.
    s->setPassInheritState(true);
    EXPECT_EQ(frame(group({s})),
              "mv(0,0,0) time tex0:t geo:a mat:blue geo:b default:zuMaterialAttr default:zuTextureBindAttr " +
                  std::string(kFrameEnd));
    // Delayed pops must still balance the pushes: no material may be left on the stack after the
    // frame.
    EXPECT_EQ(manager->getTop(zuMaterialAttr::getClassMeta()), nullptr);
}

TEST_F(ShaderRender, DisabledPassesAndModelViewPasses)
{
    // The child mode is left at its default, as in the previous test, where pass 1 drew the second
    // child. Here pass 2 has no third child and draws a again.
    auto s = shaderOf<zuShader>({geometry("a")});
    s->setPassCount(3);
    s->appendAttr(0, red);
    s->appendAttr(2, blue);
    s->setPassState(1, false);
    s->setMatrix(2, translation(5, 0, 0));
    // The view moves along y and pass 2 along x, so mv(5,1,0) proves that the two are multiplied;
    // replacing the view would give mv(5,0,0).
    t->setViewMatrix(translation(0, 1, 0));
    // Pass 2 loads transform x current model-view into its attribute.
    EXPECT_EQ(frame(group({s})),
              "mv(0,1,0) time mat:red geo:a mat:blue mv(5,1,0) geo:a default:zuMaterialAttr " +
                  std::string(kFrameEnd));
    // A shader without children draws nothing, like an empty group.
    auto empty = make<zuShader>();
    empty->setPassCount(1);
    empty->appendAttr(0, red);
    const std::string withEmpty = frame(group({empty}));
    EXPECT_EQ(withEmpty, frame(group({})));
}

// ---- simple shaders -------------------------------------------------------------------------

// A processor that counts its calls and can refuse to configure.
class zuCountingProcessor : public zuShaderProcessor {
    ZU_DECLARE_CLASS(zuCountingProcessor)
public:
    // The call is counted before it can be refused. With accept false the base configure is
    // skipped altogether.
    bool configure(zuSimpleShader* shader, zuCapabilityManager* c) override
    {
        ++configures;
        return accept && zuShaderProcessor::configure(shader, c);
    }
    void update(zuSimpleShader*, zuCommonTraversal*) override { ++updates; }
    int configures;
    int updates;
    // False makes configure refuse; SimpleShaderRender sets it to true before attaching the
    // processor.
    bool accept;
};
ZU_CLASS(zuCountingProcessor, zuShaderProcessor, ZU_CONCRETE)

// A node that ends the walk.
class zuStopNode : public zuNode {
    ZU_DECLARE_CLASS(zuStopNode)
};
// The class has no behaviour of its own. It stops a walk only in a traversal where stopHere has
// been set as its function.
ZU_CLASS(zuStopNode, zuNode, ZU_CONCRETE)
ZU_TRAVERSAL_RETURN stopHere(zuTraversal*, zuObject*) { return ZU_TRAVERSAL_STOP; }

// The shader starts with the child a and no passes. The fixture keeps its own pointer to the
// processor so that tests can read the counters after a frame.
struct SimpleShaderRender : ShaderRender {
    zuSmartPointer<zuSimpleShader> shader;
    zuSmartPointer<zuCountingProcessor> processor;
    void SetUp() override
    {
        ShaderRender::SetUp();
        shader = shaderOf<zuSimpleShader>({geometry("a")});
        processor = make<zuCountingProcessor>();
        processor->accept = true;
        shader->setShaderProcessor(processor);
    }
    // Giving one list as both push and pop makes the pass take off exactly what it put on. A null
    // child list makes it draw the shader's own children.
    void addPass(zuAttrList* push, zuAttrList* pop, zuNodeList* children = nullptr)
    {
        shader->getShaderData()->appendPass(push, pop, children);
    }
};

TEST_F(SimpleShaderRender, UnconfiguredShaderDrawsItsChildrenAsAGroupAndTriesAgain)
{
    // No pass: the base configure fails.
    EXPECT_EQ(frame(group({shader})), "mv(0,0,0) time geo:a " + std::string(kFrameEnd));
    // A failed configure is not remembered, so the second frame tries again: two configures, and
    // no update, since the pass loop is not reached.
    EXPECT_EQ(frame(group({shader})), "mv(0,0,0) time geo:a " + std::string(kFrameEnd));
    EXPECT_EQ(processor->configures, 2);
    EXPECT_EQ(processor->updates, 0);
    EXPECT_FALSE(shader->isConfigured());
}

TEST_F(SimpleShaderRender, PassesPushAsOverridesAndAClearedBitDrawsNothing)
{
    auto push0 = listOf({red});
    auto push1 = listOf({blue});
    addPass(push0, push0);
    addPass(push1, push1);
    // Green sits closer to b than the shader's red, but red was pushed as an override, so
    // "mat:green" must not show up in the trace.
    auto inner = attrSet({material("green")}, {geometry("b")});
    shader->appendChild(inner);
    // The override beats the set below; the cleared pass pushes and pops only.
    shader->setPassState(1, false);
    EXPECT_EQ(frame(group({shader})),
              "mv(0,0,0) time mat:red geo:a geo:b default:zuMaterialAttr " + std::string(kFrameEnd));
    EXPECT_TRUE(shader->isConfigured());
    EXPECT_EQ(processor->configures, 1);
    // A successful configure is followed by one update in this frame.
    EXPECT_EQ(processor->updates, 1);
    EXPECT_EQ(manager->getTop(zuMaterialAttr::getClassMeta()), nullptr);
}

TEST_F(SimpleShaderRender, StopInPassZeroPopsThatPassAndEndsTheLoop)
{
    zuStopNode::zezRegister();
    // Set on this traversal before the walk; without it the stop node would be handled like a
    // plain node and "after" would be drawn.
    t->setFunction(zuStopNode::getClassMeta(), &stopHere);
    auto stopper = make<zuStopNode>();
    // In pass 0 this list replaces the shader's own children. The stop node comes first, so a stop
    // that is ignored would show as a "geo:" entry.
    auto nodes = make<zuNodeList>();
    nodes->append(stopper);
    nodes->append(geometry("after"));
    auto push0 = listOf({red});
    addPass(push0, push0, nodes);
    auto push1 = listOf({blue});
    addPass(push1, push1);
    // shade is called directly here and not through frame, so the test has to configure the shader
    // and reset the traversal itself.
    ASSERT_TRUE(shader->configure(t->getCapabilityManager()));
    t->reset();
    EXPECT_EQ(shader->shade(t), ZU_TRAVERSAL_STOP);
    // The stop must not skip the pop of the pass it happens in; otherwise red would still be on
    // the stack.
    EXPECT_EQ(manager->getTop(zuMaterialAttr::getClassMeta()), nullptr);
    // Neither the node after the stop nor pass 1 drew.
    EXPECT_EQ(dump(t->getOutput()).find("geo:"), std::string::npos);
}

TEST_F(SimpleShaderRender, ChildListsDrawTheirNodesAndRenderPackagesWrapTheShade)
{
    auto nodes = make<zuNodeList>();
    nodes->append(geometry("other"));
    auto push = listOf({red});
    addPass(push, push, nodes);
    // Pass 1 changes no attributes and has no child list, so it draws the shader's own child a,
    // after the material has gone back to its default.
    addPass(listOf({}), listOf({}));
    shader->setRenderPackageState(true);
    EXPECT_EQ(frame(group({shader})),
              "mv(0,0,0) time mat:red geo:other default:zuMaterialAttr geo:a " + std::string(kFrameEnd));
}

TEST(SimpleShaderMask, PassStatesBeyondTheMaskReadAsOnAndGrowTheMask)
{
    zuZezRegisterForZUBFiles();
    auto s = make<zuSimpleShader>();
    s->setPassState(2, true);
    ASSERT_EQ(s->getPassMask()->getBitCount(), 3u);
    EXPECT_TRUE(s->getPassState(40));
    // Writing bit 40 stretches the mask from 3 to 41 bits. The gap from 3 to 39 must be filled
    // with ones, because zeros would switch off passes that nobody cleared.
    s->setPassState(40, false);
    EXPECT_EQ(s->getPassMask()->getBitCount(), 41u);
    for (int i = 3; i < 40; ++i) EXPECT_TRUE(s->getPassState(i)) << i;
    EXPECT_FALSE(s->getPassState(40));
}

TEST(SimpleShaderMask, ConfigureGrowsTheMaskToThePassCountWithNewPassesOn)
{
    zuZezRegisterForZUBFiles();
    auto s = make<zuSimpleShader>();
    // Cleared while there are no passes yet, so the mask is one bit long. configure then extends
    // it to 3 bits and must leave this one off.
    s->setPassState(0, false);
    auto list = make<zuAttrList>();
    for (int i = 0; i < 3; ++i) s->getShaderData()->appendPass(list, list, nullptr);
    ASSERT_TRUE(s->configure(nullptr));
    EXPECT_EQ(s->getPassMask()->getBitCount(), 3u);
    EXPECT_FALSE(s->getPassState(0));
    EXPECT_TRUE(s->getPassState(1));
    EXPECT_TRUE(s->getPassState(2));
    EXPECT_FALSE(s->configureRequired());
    // reset drops the configured state but is not asked about the passes here; the next use has to
    // configure again.
    s->reset();
    EXPECT_TRUE(s->configureRequired());
}

// ---- shader data --------------------------------------------------------------------------

TEST(ShaderDataLists, PassCountKeepsTheThreeListsParallel)
{
    zuZezRegisterForZUBFiles();
    auto d = make<zuShaderData>();
    auto list = make<zuAttrList>();
    d->appendPass(list, list, nullptr);
    // The added passes hold null lists, unlike those of zuShader, which start with empty ones.
    // Code that reads them must allow for null.
    d->setPassCount(3);
    EXPECT_EQ(d->getPassCount(), 3);
    EXPECT_EQ(d->getPushList(2), nullptr);
    EXPECT_EQ(d->getChildList(2), nullptr);
    d->setDataPumps(make<Qel::Utils::zuDataPumpInfo>());
    // Besides the three lists, removeAll lets go of the data pumps, which belong to the data as a
    // whole and not to one pass.
    d->removeAll();
    EXPECT_EQ(d->getPassCount(), 0);
    EXPECT_EQ(d->getDataPumps(), nullptr);
}

TEST(ShaderDataLists, ReadingBringsTheChildListsToThePassCount)
{
    zuZezRegisterForZUBFiles();
    auto d = make<zuShaderData>();
    auto list = make<zuAttrList>();
    d->appendPass(list, list, nullptr);
    d->appendPass(list, list, nullptr);
    // Empties the child lists alone, so the object is written with two push and pop entries but no
    // child entry. Reading has to add two null entries, or the lists would no longer share the
    // pass index.
    d->getChildLists()->removeAll();
    auto file = make<Qel::Core::zuZUBFile>();
    file->addObject(d, "data");
    std::string bytes;
    ASSERT_EQ(file->writeToMemory(bytes), 1);
    auto in = make<Qel::Core::zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size()), 1) << in->getLastError();
    auto* read = zuShaderData::dynamicCast(in->getRoot(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getPassCount(), 2);
    EXPECT_EQ(read->getChildLists()->getCount(), 2);
    EXPECT_EQ(read->getChildList(1), nullptr);
}

TEST(ShaderDataLists, TransientDataIsNotWritten)
{
    zuZezRegisterForZUBFiles();
    // Persistence is a flag on the field entry of each class, so the same four names can be
    // written for zuShaderData and left out for the transient and interpreted kinds.
    for (const char* name : {"_attrPushLists", "_attrPopLists", "_dataPumps", "_childLists"}) {
        EXPECT_TRUE(zuShaderData::getClassMeta()->getMetaField(name)->isPersistent()) << name;
        EXPECT_FALSE(zuTransientShaderData::getClassMeta()->getMetaField(name)->isPersistent()) << name;
        EXPECT_FALSE(zuInterpretedShaderData::getClassMeta()->getMetaField(name)->isPersistent()) << name;
    }
    EXPECT_FALSE(zuInterpretedShader::getClassMeta()->getMetaField("_processor")->isPersistent());
    // A new zuInterpretedShader already has its processor and data, whereas SimpleShaderRender has
    // to attach a processor itself.
    auto s = make<zuInterpretedShader>();
    EXPECT_NE(zuInterpretedShaderProcessor::dynamicCast(s->getShaderProcessor()), nullptr);
    EXPECT_NE(s->getInterpretedData(), nullptr);
}

} // namespace
} // namespace sgtest
