// The render traversal: the class table, dispatch codes, time, view and
// projection, segment overrides, each node function as a display list, and
// steady frames without allocations.
#include "alloc_counter.h"
#include "render_fixture.h"

#include <cmath>

namespace sgtest {
namespace {

// A node class of the tests' own, registered after the traversal classes.
class zuProbeNode : public zuNode {
    ZU_DECLARE_CLASS(zuProbeNode)
};
// Adds nothing to zuGeometry and has no table row of its own, so the function found for it can
// come only from its base class.
class zuLateGeometry : public zuGeometry {
    ZU_DECLARE_CLASS(zuLateGeometry)
};
ZU_CLASS(zuProbeNode, zuNode, ZU_CONCRETE)
ZU_CLASS(zuLateGeometry, zuGeometry, ZU_CONCRETE)

using Render = TraversalFixture;

// Rows count from 0, so 33 is the last of the 34. Order matters because a class may match several
// rows: a geometry also casts to zuAttrSet, as passThroughSets below has to allow for, so
// zuGeometry at row 19 must stand before zuAttrSet at row 25 to get its own function. A new row
// has to go above the rows of its base classes, and the indices here move with it.
TEST_F(Render, TableIsWrittenInOrderAndTheFirstMatchingRowWins)
{
    ASSERT_EQ(zuCommonTraversal::getTableRowCount(), 34);
    EXPECT_STREQ(zuCommonTraversal::getTableRow(0).className, "zuActor");
    EXPECT_STREQ(zuCommonTraversal::getTableRow(4).className, "zuSegment");
    EXPECT_STREQ(zuCommonTraversal::getTableRow(19).className, "zuGeometry");
    EXPECT_STREQ(zuCommonTraversal::getTableRow(24).className, "zuOverrideAttrSet");
    EXPECT_STREQ(zuCommonTraversal::getTableRow(25).className, "zuAttrSet");
    EXPECT_STREQ(zuCommonTraversal::getTableRow(33).className, "zuTimeSwitch");
    struct Case {
        zuMetaObject* type;
        zuTraversalFunction expected;
    };
    // Both classes are registered before their metas are read into the case list below.
    zuLateGeometry::zezRegister();
    zuProbeNode::zezRegister();
    const Case cases[] = {
        {zuGeometry::getClassMeta(), &zuCommonTraverseGeometry},
        {zuLateGeometry::getClassMeta(), &zuCommonTraverseGeometry}, // late, inherits row 20
        {zuOverrideAttrSet::getClassMeta(), &zuCommonTraverseOverrideAttributeSet},
        {zuAttrSet::getClassMeta(), &zuCommonTraverseAttributeSet},
        {zuSegment::getClassMeta(), &zuCommonTraverseSegment},
        {zuSwitch::getClassMeta(), &zuCommonTraverseSwitch},
        {zuLod::getClassMeta(), &zuCommonTraverseLod},
        {zuBillboard::getClassMeta(), &zuCommonTraverseBillboard},
        {zuLightSet::getClassMeta(), &zuCommonTraverseLightSet},
        {zuLightStateSet::getClassMeta(), &zuCommonTraverseLightStateSet},
        {zuTimeSwitch::getClassMeta(), &zuCommonTraverseTimeSwitch},
        {zuTransform::getClassMeta(), &zuCommonTraverseTransform},
        {zuTransformRecorder::getClassMeta(), &zuCommonTraverseTransformRecorder},
        {zuTimeTransform1_5::getClassMeta(), &zuCommonTraverseTimeTransform},
        {zuGroup::getClassMeta(), &zuTraverseGroup},
        {zuProbeNode::getClassMeta(), &zuTraverseNode},
        {zuCamera::getClassMeta(), &zuTraverseNode},
    };
    for (const Case& c : cases) EXPECT_EQ(t->getFunction(c.type), c.expected) << c.type->getName();
}

// A traversal function is a plain function pointer and can't capture a test's variables, so the
// code to return is kept here. A test sets it before each walk.
ZU_TRAVERSAL_RETURN probeCode = ZU_TRAVERSAL_CONTINUE;
ZU_TRAVERSAL_RETURN probeFunction(zuTraversal*, zuObject*) { return probeCode; }

// The root holds an inner group of a, the probe and b, followed by c. Pruning at the probe loses b
// but still reaches c, and stopping loses both. The frame end is written in both cases, so a
// stopped walk still closes its display list.
TEST_F(Render, DispatchCodesAndASharedSetFunction)
{
    zuProbeNode::zezRegister();
    zuSmartPointer<zuCommonTraversal> other = make<zuCommonTraversal>();
    // Kept so that the last line can put it back. The function table is shared by the render
    // traversals, so a probe function left in it would reach later tests in this process, such as
    // the table test, which expects zuTraverseNode for this class.
    zuTraversalFunction before = t->getFunction(zuProbeNode::getClassMeta());
    other->setFunction(zuProbeNode::getClassMeta(), &probeFunction); // shared by all render traversals
    EXPECT_EQ(t->getFunction(zuProbeNode::getClassMeta()), &probeFunction);

    zuSmartPointer<zuProbeNode> probe = make<zuProbeNode>();
    auto inner = group({geometry("a"), probe, geometry("b")});
    auto root = group({inner, geometry("c")});
    probeCode = ZU_TRAVERSAL_PRUNE; // the probe's later siblings only
    EXPECT_EQ(frame(root), "mv(0,0,0) time geo:a geo:c " + std::string(kFrameEnd));
    probeCode = ZU_TRAVERSAL_STOP; // the whole walk
    EXPECT_EQ(frame(root), "mv(0,0,0) time geo:a " + std::string(kFrameEnd));
    t->setFunction(zuProbeNode::getClassMeta(), before);
}

// Geometries are excluded because they cast to zuAttrSet as well. Without the second test geo:a
// would be passed through like its parent set, and its own draw would be lost.
ZU_TRAVERSAL_SELECT_NODE_RETURN passThroughSets(zuTraversal*, zuNode* n)
{
    return zuAttrSet::dynamicCast(n) && !zuGeometry::dynamicCast(n) ? ZU_SELECT_NODE_PASS_THROUGH
                                                                    : ZU_SELECT_NODE_TRAVERSE;
}

// The set around the geometry carries a material, yet the expected list has neither mat:red nor a
// default after it: passing through skips the push and the pop of the set's attributes while its
// child is still walked.
TEST_F(Render, PassThroughWalksChildrenWithoutTheNodesOwnState)
{
    zuMaterialAttr* red = material("red");
    auto root = group({attrSet({red}, {geometry("a")})});
    t->setNodeSelectFunction(&passThroughSets);
    // The select function is installed by one call and switched on by another, and the test makes
    // both before the walk.
    t->setNodeSelectFunctionState(true);
    EXPECT_EQ(frame(root), "mv(0,0,0) time geo:a " + std::string(kFrameEnd));
}

TEST_F(Render, AttributeSetsOverridesAndTriggers)
{
    zuMaterialAttr* red = material("red");
    zuMaterialAttr* blue = material("blue");
    zuMaterialAttr* green = material("green");
    // Red sits on the override above a set with blue, so geo:a is drawn with red and blue never
    // reaches the list. Geometry b lies outside the override and has no material, which is why the
    // default comes back before it.
    auto over = make<zuOverrideAttrSet>();
    over->appendAttr(red);
    over->appendChild(attrSet({blue}, {geometry("a")}));
    auto trig = attrSet({green}, {});
    // This set has no children, so no geometry below it would cause green to be written. The
    // trigger state makes the set write it anyway, and the default that follows takes it back at
    // the end of the frame.
    trig->setTriggerState(true);
    auto root = group({over, geometry("b"), trig});
    // The override holds below it; the trigger set flushes at once.
    EXPECT_EQ(frame(root), "mv(0,0,0) time mat:red geo:a default:zuMaterialAttr geo:b mat:green "
                           "default:zuMaterialAttr " +
                               std::string(kFrameEnd));
}

// There are two separate ways to suppress a draw, the trigger state and the invisible flag. The
// trigger state works in opposite directions on the two classes: turned on, it makes an attribute
// set flush early, and turned off, it keeps a geometry from drawing.
TEST_F(Render, GeometryIsSkippedWhenOffOrInvisible)
{
    auto off = geometry("off");
    off->setTriggerState(false);
    auto hidden = geometry("hidden");
    hidden->setFlags(zuNode::IS_INVISIBLE, true);
    EXPECT_EQ(frame(group({off, hidden, geometry("shown")})),
              "mv(0,0,0) time geo:shown " + std::string(kFrameEnd));
}

// Each of the three nodes has two children and must draw just its second: the switch by its active
// index, the level of detail by distance, and the time switch by the traversal time.
TEST_F(Render, SwitchLodAndTimeSwitchChooseChildren)
{
    auto sw = group<zuSwitch>({geometry("s0"), geometry("s1")});
    sw->activateChild(1);
    auto lod = group<zuLod>({geometry("near"), geometry("far")});
    // Three range values bound two children: 0 to 10 for the first and 10 to 100 for the second.
    // The center lies 20 units from an eye at the origin, so the second child, far, is drawn.
    lod->appendRange(0);
    lod->appendRange(10);
    lod->appendRange(100);
    lod->setCenter(zuVec3f(0, 0, -20));
    auto ts = make<zuTimeSwitch>();
    ts->setStartTime(0);
    ts->appendChild(geometry("t0"), 1.0);
    ts->appendChild(geometry("t1"), 2.0);
    // Time is counted in nanoseconds. At 1.5 s the first child's 1.0 s has run out, so t1 is
    // chosen.
    t->setTime(1500000000); // 1.5 s
    EXPECT_EQ(frame(group({sw, lod, ts})), "mv(0,0,0) time geo:s1 geo:far geo:t1 " + std::string(kFrameEnd));
}

// Within one walk the clock value has to stay fixed, or nodes visited late would animate ahead of
// those visited early. A pushed time covers the sampled one, and popping brings the sampled one
// back unchanged.
TEST_F(Render, TimeIsSampledOncePerWalk)
{
    // With user time off, the time is not one given through setTime, so the test compares samples
    // with each other and not with a constant.
    t->setUserTimeState(false);
    t->reset();
    int64_t first = t->getTimeAsLong();
    int64_t again = t->getTimeAsLong();
    EXPECT_EQ(first, again);
    t->pushTime(42);
    EXPECT_EQ(t->getTimeAsLong(), 42);
    t->setTimeAsLong(43); // changes only the pushed time
    EXPECT_EQ(t->getTimeAsLong(), 43);
    t->popTime();
    EXPECT_EQ(t->getTimeAsLong(), first);
    t->reset();
    // Equality is allowed because the clock may not have advanced between the two samples.
    EXPECT_GE(t->getTimeAsLong(), first);
}

// An angle of zero or below counts as missing and is derived from the other through the aspect,
// width over height. For 60 degrees across and an aspect of 1.5, tan(30) / 1.5 is about 0.385,
// giving about 42.1 degrees upward. For 45 degrees upward and an aspect of 2, tan(22.5) * 2 is
// about 0.828, giving about 79.3 degrees across.
TEST_F(Render, PerspectiveDerivesTheMissingAngle)
{
    struct Case {
        float h, v, aspect;
        float expectedH, expectedV; // radians
    };
    const float d = 0.017453292f;
    const Case cases[] = {
        {60, 0, 1.5f, 60 * d, 2 * std::atan(std::tan(30 * d) / 1.5f)},
        {-1, 45, 2, 2 * std::atan(std::tan(22.5f * d) * 2), 45 * d},
    };
    for (const Case& c : cases) {
        t->setPerspective(c.h, c.v, c.aspect, 1, 100);
        zuMatrix44f expected;
        // The tangent of half the angle is the half extent at distance 1. The near plane is at 1,
        // so these values can be passed as its edges without scaling.
        float x = std::tan(c.expectedH / 2), y = std::tan(c.expectedV / 2);
        expected.makePerspectiveProjection(-x, x, -y, y, 1, 100);
        EXPECT_TRUE(t->getProjectionMatrix().equals(expected, 1e-5f)) << c.h;
    }
}

// The name is spelled Arm, arm, ARM and aRm in the different calls, and each has to reach the same
// stack of overrides.
TEST_F(Render, SegmentOverridesMatchNamesAnyCase)
{
    auto replacement = geometry("replacement");
    auto segment = group<zuSegment>({geometry("own")}, "Arm");
    // The override contains a segment that matches its own name. If the override applied again
    // inside itself, the walk would never end.
    auto inner = group<zuSegment>({geometry("inner")}, "arm");
    auto wrapper = group({inner});
    t->pushSegmentOverride("ARM", wrapper);
    EXPECT_EQ(t->getSegmentOverride("arm"), wrapper.get());
    EXPECT_EQ(t->getSegmentOverrideCount("Arm"), 1);
    // The override replaces the segment; a segment of the same name inside
    // the override walks its own children.
    EXPECT_EQ(frame(group({segment})), "mv(0,0,0) time geo:inner " + std::string(kFrameEnd));
    // The override was still in force after the frame was drawn, so it lasts until it is popped.
    // Popping hands back the node, and popping a name with nothing pushed gives null.
    zuSmartPointer<zuNode> popped = t->popSegmentOverride("aRm");
    EXPECT_EQ(popped.get(), wrapper.get());
    EXPECT_EQ(t->getSegmentOverrideCount("arm"), 0);
    EXPECT_FALSE(t->popSegmentOverride("arm"));
    // A null override hides the names below it.
    t->pushSegmentOverride("arm", nullptr);
    // A null result here does not tell a pushed null from no override at all;
    // getSegmentOverrideCount makes that difference.
    EXPECT_EQ(t->getSegmentOverride("arm"), nullptr);
    EXPECT_EQ(frame(group({segment})), "mv(0,0,0) time geo:own " + std::string(kFrameEnd));
    t->popSegmentOverride("arm");
}

// With opaque packages on, the sorter puts the light ahead of the geometry although both come from
// one walk. The model-view is written once for the light and again for the lit geometry. The view
// moves by -5 in z, yet the light's world position stays (1, 2, 3): no transform lies above it,
// and the view must not be mixed in.
TEST_F(Render, LightsLeadAndGetWorldPlaces)
{
    t->setSorter(make<zuSorter>());
    t->getSorter()->setMode(zuSorter::PACKAGE_OPAQUE);
    zuMatrix44f view = zuMatrix44f::identity();
    view.setTranslation(0, 0, -5);
    t->setViewMatrix(view);
    auto lights = make<zuLightSet>();
    zuLightAttr* sun = named<zuLightAttr>("light:sun");
    sun->setPosition(zuVec3f(1, 2, 3));
    lights->appendLightAttr(sun);
    zuSmartPointer<zuLightAttr> lamp = make<zuLightAttr>();
    auto on = make<zuLightStateAttr>();
    on->setLight(lamp);
    auto states = make<zuLightStateSet>();
    states->appendLightStateAttr(on);
    states->appendChild(geometry("lit"));
    EXPECT_EQ(frame(group({lights, states})),
              "mv(0,0,-5) light:sun mv(0,0,-5) time zuLightStateAttr geo:lit default:zuModelViewMatrixAttr "
              "default:zuTimeAttr default:zuLightStateAttr default:zuClearAttr");
    EXPECT_TRUE(sun->getWorldPosition().equals(zuVec3f(1, 2, 3), 1e-5f));
}

// The mv text shows just the three numbers of a translation, so a rotation toward the eye would
// not be seen in it. The cached attribute is therefore checked as well, after the walk that
// creates it.
TEST_F(Render, BillboardFacesTheEye)
{
    auto board = group<zuBillboard>({geometry("quad")});
    board->setMode(zuBillboard::ABOUT_POINT_EYE_UP);
    std::string out = frame(group({board}));
    ASSERT_TRUE(board->getCachedAttr());
    EXPECT_EQ(out, "mv(0,0,0) time geo:quad " + std::string(kFrameEnd));
}

TEST_F(Render, SkinnedGeometryDrawsUnderItsPalette)
{
    // The palette is handed over as a pointer, and the last check gets that same pointer back, so
    // the array must outlive its time on the stack. With blending on, its first matrix becomes the
    // model-view, hence mv(7,0,0).
    zuMatrix44f palette[2] = {zuMatrix44f::identity(), zuMatrix44f::identity()};
    palette[0].setTranslation(7, 0, 0);
    auto blendOn = named<zuVertexBlendStateAttr>("blend:2");
    blendOn->setState(2);
    auto root = attrSet({blendOn}, {geometry("skin")});
    // The walk is written out here because the palette is pushed between reset and apply.
    t->reset();
    t->pushBoneMatrixPalette(palette);
    t->apply(root);
    EXPECT_EQ(dump(t->getOutput()), "mv(7,0,0) time blend:2 geo:skin default:zuModelViewMatrixAttr "
                                    "default:zuVertexBlendStateAttr default:zuTimeAttr default:zuClearAttr");
    // The bone palette and the blend palette are separate stacks: the bone palette pushed above
    // does not count here, and -1 means that no blend palette is in force.
    EXPECT_EQ(t->getCurrentBlendMatrixPaletteLength(), -1);
    t->pushBlendMatrixPalette(palette, 2);
    EXPECT_EQ(t->getCurrentBlendMatrixPaletteLength(), 2);
    EXPECT_EQ(t->getCurrentBlendMatrixPalette(), palette);
}

// The geometry function's skinning steps: a matrix list in force is drawn
// as a pooled copy under the identity model-view; otherwise, with vertex
// blending on and a bone palette, the palette's first matrix is the
// model-view. Whatever was pushed is popped after the geometry.
struct SkinCase {
    const char* name;
    bool matrixList, blendOn, bonePalette;
    const char* expected; // before the frame end
};
// The test library calls this to print a parameter, so a failure shows the case's name and not the
// bytes of the struct.
void PrintTo(const SkinCase& c, std::ostream* os) { *os << c.name; }

struct Skinning : Render, ::testing::WithParamInterface<SkinCase> {
    zuMatrix44f bones[2] = {zuMatrix44f::identity(), zuMatrix44f::identity()};
    zuVertexBlendMatrixListAttr* source = nullptr;
    zuVertexBlendStateAttr* blendOn = nullptr;
    void SetUp() override
    {
        Render::SetUp();
        zuMatrix44f view = zuMatrix44f::identity();
        // The view at -5, the first bone at 7 and the identity each give a different mv text, so
        // the expected strings show which of the three a geometry was drawn with.
        view.setTranslation(0, 0, -5);
        t->setViewMatrix(view);
        bones[0].setTranslation(7, 0, 0);
        source = named<zuVertexBlendMatrixListAttr>("mats:source");
        source->setMatrixCount(2);
        // The x translations 1 and 2 are what the display list text shows as mats(1,2).
        source->getMatrixPointer(0)->setTranslation(1, 0, 0);
        source->getMatrixPointer(1)->setTranslation(2, 0, 0);
        zuMatrix44f skeleton = zuMatrix44f::identity();
        skeleton.setTranslation(0, 3, 0);
        source->setSkeletonTransform(skeleton);
        blendOn = named<zuVertexBlendStateAttr>("blend:2");
        blendOn->setState(2);
    }
    // The skinned geometry under its attribute set, then a plain sibling.
    zuSmartPointer<zuGroup> scene(const SkinCase& c)
    {
        auto skinSet = attrSet({}, {geometry("skin")});
        // The blend state is appended before the matrix list, and the expected strings have
        // blend:2 and mats(1,2) in that order.
        if (c.blendOn) skinSet->appendAttr(blendOn);
        if (c.matrixList) skinSet->appendAttr(source);
        return group({skinSet, geometry("plain")});
    }
    std::string skinnedFrame(const SkinCase& c, zuNode* root)
    {
        t->reset();
        // The bones go on after reset, before the walk reads them. The array belongs to the
        // fixture, so it lives as long as the test.
        if (c.bonePalette) t->pushBoneMatrixPalette(bones);
        t->apply(root);
        return dump(t->getOutput());
    }
};

TEST_P(Skinning, DisplayListHoldsThePaletteState)
{
    const SkinCase& c = GetParam();
    auto root = scene(c);
    const std::string expected = std::string(c.expected) + " " + kFrameEnd;
    EXPECT_EQ(skinnedFrame(c, root), expected);
    // Pools rewind: the next frame draws the same.
    EXPECT_EQ(skinnedFrame(c, root), expected);
}

// With both sources present the matrix list wins: the skin gets mv(0,0,0), not mv(7,0,0). A
// palette without blending, or blending without a palette, leaves the view's matrix in place, so
// skin and plain share one mv(0,0,-5). In the other cases that matrix is written again before
// plain, which shows that the pushed state was popped.
INSTANTIATE_TEST_SUITE_P(
    Render, Skinning,
    ::testing::Values(
        // The view's model-view is flushed only at the first geometry, so
        // the skinned geometry's replaces it.
        SkinCase{
            "MatrixList", true, false, false,
            "mv(0,0,0) time mats(1,2) geo:skin default:zuVertexBlendMatrixListAttr mv(0,0,-5) geo:plain"},
        SkinCase{"MatrixListBeforeBonePalette", true, true, true,
                 "mv(0,0,0) time blend:2 mats(1,2) geo:skin default:zuVertexBlendMatrixListAttr mv(0,0,-5) "
                 "default:zuVertexBlendStateAttr geo:plain"},
        SkinCase{"BonePalette", false, true, true,
                 "mv(7,0,0) time blend:2 geo:skin mv(0,0,-5) default:zuVertexBlendStateAttr geo:plain"},
        SkinCase{"BlendingWithoutPalette", false, true, false,
                 "mv(0,0,-5) time blend:2 geo:skin default:zuVertexBlendStateAttr geo:plain"},
        SkinCase{"PaletteWithoutBlending", false, false, true, "mv(0,0,-5) time geo:skin geo:plain"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Skinning, TheDrawnMatrixListIsAPooledCopy)
{
    const SkinCase c{"MatrixList", true, false, false, ""};
    auto root = scene(c);
    skinnedFrame(c, root);
    const Qel::Core::zuObjectListBase* out = t->getOutput()->getAttrs();
    zuVertexBlendMatrixListAttr* drawn = nullptr;
    // The search stops at the first hit because the default that ends the matrix list's use has
    // the same class and comes later in the output.
    for (int i = 0; i < out->getCount() && !drawn; ++i)
        drawn = zuVertexBlendMatrixListAttr::dynamicCast(static_cast<zuAttr*>((*out)[i]));
    ASSERT_TRUE(drawn);
    EXPECT_NE(drawn, source);
    ASSERT_EQ(drawn->getMatrixCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // The matrix objects must differ while their values match exactly, with a tolerance of 0:
        // a copy of the pointers alone would let later changes to the source reach a frame already
        // recorded.
        EXPECT_NE(drawn->getMatrix(i), source->getMatrix(i));
        EXPECT_TRUE(drawn->getMatrixPointer(i)->equals(*source->getMatrixPointer(i), 0.0f));
    }
    EXPECT_TRUE(drawn->getSkeletonTransform().equals(source->getSkeletonTransform(), 0.0f));
    EXPECT_TRUE(drawn->getSkeletonInverseTransform().equals(source->getSkeletonInverseTransform(), 0.0f));
    // Changing the source later leaves this frame's copy alone.
    source->getMatrixPointer(0)->setTranslation(9, 0, 0);
    EXPECT_FLOAT_EQ(drawn->getMatrixPointer(0)->getTranslation().x, 1.0f);
}

// Writes the object to a string in memory, reads that string into a second file object and returns
// its first root. A root of another class gives null, so callers assert on the result. The checks
// inside are EXPECT because ASSERT cannot be used in a function that returns a value.
template <class T> zuSmartPointer<T> roundTrip(T* object)
{
    auto out = make<Qel::Core::zuZUBFile>();
    out->addObject(object);
    std::string bytes;
    EXPECT_EQ(out->writeToMemory(bytes), 1) << out->getLastError();
    auto in = make<Qel::Core::zuZUBFile>();
    EXPECT_EQ(in->readFromMemory(bytes.data(), bytes.size(), T::getClassMetaSafe()), 1) << in->getLastError();
    // The smart pointer takes its reference while the file object that was read still exists, so
    // the root outlives it.
    return zuSmartPointer<T>(T::dynamicCast(in->getRoot(0)));
}

TEST_F(Render, TraversalAndSorterRoundTripThroughZub)
{
    zuMatrix44f view = zuMatrix44f::identity();
    view.setTranslation(1, 2, 3);
    t->setViewMatrix(view);
    t->setPerspective(60, 0, 1.5f, 1, 100);
    t->setMode(zuCommonTraversal::TEX2);
    t->getSorter()->setMode(zuSorter::SORT_TRANSPARENT_DISTANCE | zuSorter::SORT_OPAQUE_TEXTURE);
    t->getSorter()->setTransparencyDrawMode(zuSorter::TRANSPARENCY_DRAW_NO_DEPTH_WRITE);
    auto root = group({attrSet({material("red"), blend(true)}, {geometry("a")}), geometry("b")});
    // The reference frame is drawn from the traversal before it is written, with the view, the
    // projection and the sorter modes set above.
    const std::string expected = frame(root);

    zuSmartPointer<zuCommonTraversal> back = roundTrip(t.get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->getViewMatrix().equals(view));
    EXPECT_TRUE(back->getInverseViewMatrix().equals(t->getInverseViewMatrix(), 1e-6f));
    EXPECT_TRUE(back->getProjectionMatrix().equals(t->getProjectionMatrix()));
    EXPECT_EQ(back->getMode(), zuCommonTraversal::TEX2);
    ASSERT_TRUE(back->getSorter());
    EXPECT_EQ(back->getSorter()->getMode(), t->getSorter()->getMode());
    EXPECT_EQ(back->getSorter()->getTransparencyDrawMode(), zuSorter::TRANSPARENCY_DRAW_NO_DEPTH_WRITE);
    EXPECT_EQ(back->getFunction(zuGeometry::getClassMeta()), &zuCommonTraverseGeometry);
    // The read traversal draws the same frame with the same managers.
    back->setup(t->getDefaultManager(), t->getCapabilityManager());
    // A fixed user time of 0 keeps the comparison from depending on the clock.
    back->setUserTimeState(true);
    back->setTime(0);
    back->reset();
    back->apply(root);
    EXPECT_EQ(dump(back->getOutput()), expected);

    zuSmartPointer<zuSorter> sorter = roundTrip(t->getSorter());
    ASSERT_TRUE(sorter);
    EXPECT_EQ(sorter->getMode(), t->getSorter()->getMode());
    EXPECT_FALSE(sorter->getOutputCreated());
    EXPECT_EQ(sorter->getDisplayList()->getCount(), 2); // lights and first packages only
}

// Runs the same scene with no sorting, with sorting by texture and with sorting by distance. The
// scene has 20 sets that cycle through 4 texture names and alternate blending, so the sorter gets
// both opaque and transparent work in mixed order.
TEST_F(Render, SteadyFramesAllocateNothing)
{
    for (int mode : {0, int(zuSorter::SORT_OPAQUE_TEXTURE), int(zuSorter::SORT_TRANSPARENT_DISTANCE)}) {
        SCOPED_TRACE(mode);
        // The bits of the previous round are cleared before the new mode is set, so the modes are
        // not tested on top of each other.
        t->getSorter()->clearMode(zuSorter::REQUIRE_RENDER_PACKAGE);
        t->getSorter()->setMode(mode);
        std::vector<zuSmartPointer<zuNode>> sets;
        auto root = make<zuGroup>();
        for (int i = 0; i < 20; ++i) {
            zuAttr* tex = texture(std::to_string(i % 4));
            auto set = attrSet({tex, blend(i % 2 == 0)}, {geometry("g" + std::to_string(i))});
            root->appendChild(set);
        }
        // At 30 characters the name exceeds the usual small-string buffer, so a lookup that copied
        // it into a string would show up as an allocation.
        auto segment = group<zuSegment>({geometry("limb")}, "LongSegmentNameThatNeedsNoCopy");
        root->appendChild(segment);
        std::string first = frame(root);
        // Two warm-up walks, this one and the frame above, let pools and lists grow to their
        // working size before counting starts.
        step(root);
        AllocationCount count;
        // The counted walk uses step, since frame also builds a string, which would allocate by
        // itself.
        step(root);
        EXPECT_EQ(count.count(), 0u);
        EXPECT_EQ(frame(root), first);
    }
}

} // namespace
} // namespace sgtest
