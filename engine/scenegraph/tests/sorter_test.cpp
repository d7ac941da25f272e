// The sorter: immediate and packaged output, shared state, reduction,
// sorts, transparency modes, compound packages, the fixed output order.
#include "render_fixture.h"

namespace sgtest {
namespace {

// Tests feed geometry to the sorter with chosen attributes on the stacks and compare the dumped
// output as text. The dump shows in order each attribute written, each geometry drawn and each
// return to a default.
struct Sorter : RenderFixture {
    zuSmartPointer<zuSorter> sorter;
    void SetUp() override
    {
        RenderFixture::SetUp();
        sorter = make<zuSorter>();
    }
    // Pushes `attrs`, adds the geometry, pops them again.
    void draw(std::initializer_list<zuAttr*> attrs, zuGeometry* g)
    {
        for (zuAttr* a : attrs) manager->pushAttr(a);
        // The sorter reads the state in force from the manager at this moment, so the attributes
        // must be pushed before the call and may be popped after it.
        sorter->addGeometry(g, manager);
        // Pops run in reverse, so the stacks are unwound in the opposite order to the pushes.
        for (auto it = std::rbegin(attrs); it != std::rend(attrs); ++it) manager->popAttr(*it);
    }
    std::string output() { return dump(sorter->getOutput(manager)); }
};

// The second geometry has no material, so the default is written before it to undo red.
TEST_F(Sorter, ModeZeroWritesInWalkOrder)
{
    zuMaterialAttr* red = material("red");
    draw({red}, geometry("a"));
    draw({}, geometry("b"));
    EXPECT_EQ(output(), "mat:red geo:a default:zuMaterialAttr geo:b default:zuClearAttr");
}

// The material is pushed once around both calls, so nothing on the stacks changes between them and
// the second geometry joins the first one's package. Red is therefore written once.
TEST_F(Sorter, UnchangedStateSharesAPackage)
{
    sorter->setMode(zuSorter::PACKAGE_OPAQUE);
    zuMaterialAttr* red = material("red");
    manager->pushAttr(red);
    sorter->addGeometry(geometry("a"), manager);
    sorter->addGeometry(geometry("b"), manager);
    manager->popAttr(red);
    EXPECT_EQ(sorter->getOpaqueRenderPackages()->getCount(), 1);
    EXPECT_EQ(output(), "mat:red geo:a geo:b default:zuMaterialAttr default:zuClearAttr");
}

// Sorting by distance needs a package for each geometry, but both point at the same state list,
// which is what the pointer comparison checks. Distances are squared: z = -9 gives 81.
TEST_F(Sorter, WithDistanceTheSecondPackageSharesTheStateList)
{
    sorter->setMode(zuSorter::SORT_OPAQUE_DISTANCE_FTB);
    zuMaterialAttr* red = material("red");
    manager->pushAttr(red);
    sorter->addGeometry(geometry("near", zuVec3f(0, 0, -1)), manager);
    sorter->addGeometry(geometry("far", zuVec3f(0, 0, -9)), manager);
    manager->popAttr(red);
    zuRenderPackageList* p = sorter->getOpaqueRenderPackages();
    ASSERT_EQ(p->getCount(), 2);
    EXPECT_EQ((*p)[0]->getStateAttrs(), (*p)[1]->getStateAttrs());
    EXPECT_FLOAT_EQ((*p)[1]->getDistance(), 81.0f);
    // Farthest first; the shared state is written once.
    EXPECT_EQ(output(), "mat:red geo:far geo:near default:zuMaterialAttr default:zuClearAttr");
}

// Only the material is dropped between a and b. Its default comes before b, the texture is still
// bound and is not written again, and its own default waits until the end.
TEST_F(Sorter, ADroppedAttributeIsPrecededByItsDefault)
{
    sorter->setMode(zuSorter::PACKAGE_OPAQUE);
    zuMaterialAttr* red = material("red");
    zuTextureBindAttr* t = texture("t");
    draw({red, t}, geometry("a"));
    draw({t}, geometry("b"));
    EXPECT_EQ(output(), "mat:red tex0:t geo:a default:zuMaterialAttr geo:b default:zuTextureBindAttr "
                        "default:zuClearAttr");
}

// The sorting key is the address of the texture binding, which differs from run to run. The test
// therefore finds out first which binding is lower and builds the expected text from that.
TEST_F(Sorter, TextureSortsOrderByBinding)
{
    zuTextureBindAttr* t1 = texture("one");
    zuTextureBindAttr* t2 = texture("two");
    // std::less gives a total order over unrelated pointers, which the built-in comparison does
    // not promise.
    std::less<const void*> before;
    std::string low = before(t1, t2) ? "one" : "two", high = before(t1, t2) ? "two" : "one";
    zuTextureBindAttr* first = before(t1, t2) ? t2 : t1; // drawn in this order: high, low, high
    zuTextureBindAttr* second = before(t1, t2) ? t1 : t2;

    for (int mode : {int(zuSorter::SORT_OPAQUE_TEXTURE), int(zuSorter::SORT_OPAQUE_TEXTURE_DISTANCE_FTB)}) {
        SCOPED_TRACE(mode);
        // Both resets begin a new frame, so the packages of the previous mode do not mix with this
        // one's.
        sorter->reset();
        manager->reset();
        // Modes are switched on and off separately, so the opaque sort of the previous pass is
        // turned off before the next is set.
        sorter->setMode(zuSorter::SORT_OPAQUE, false);
        sorter->setMode(mode);
        draw({first}, geometry("a", zuVec3f(0, 0, -5)));
        draw({second}, geometry("b"));
        draw({first}, geometry("c", zuVec3f(0, 0, -2)));
        // By texture alone, the lower key comes first, and a stays before c because equal keys
        // keep their arrival order. With distance, c at 2 * 2 = 4 comes before a at 5 * 5 = 25.
        if (mode == zuSorter::SORT_OPAQUE_TEXTURE)
            EXPECT_EQ(output(), "tex0:" + low + " geo:b tex0:" + high +
                                    " geo:a geo:c default:zuTextureBindAttr " + "default:zuClearAttr");
        else // larger key first, nearer first within one key
            EXPECT_EQ(output(), "tex0:" + high + " geo:c geo:a tex0:" + low +
                                    " geo:b default:zuTextureBindAttr " + "default:zuClearAttr");
    }
}

// An enabled blend state sends both geometries to the transparent list. The higher key is drawn
// first, so ascending output cannot be mere arrival order.
TEST_F(Sorter, TransparentTextureSortAscends)
{
    sorter->setMode(zuSorter::SORT_TRANSPARENT_TEXTURE);
    zuTextureBindAttr* t1 = texture("one");
    zuTextureBindAttr* t2 = texture("two");
    const bool oneFirst = std::less<const void*>()(t1, t2);
    zuBlendStateAttr* on = blend(true);
    draw({on, oneFirst ? t2 : t1}, geometry("high"));
    draw({on, oneFirst ? t1 : t2}, geometry("low"));
    const std::string low = oneFirst ? "one" : "two", high = oneFirst ? "two" : "one";
    EXPECT_EQ(output(),
              "blend:on tex0:" + low + " geo:low tex0:" + high +
                  " geo:high default:zuBlendStateAttr default:zuTextureBindAttr default:zuClearAttr");
}

TEST_F(Sorter, SecondFrameReusesTheOrderAndTheOutputIsStable)
{
    sorter->setMode(zuSorter::SORT_OPAQUE_TEXTURE);
    std::vector<zuTextureBindAttr*> t;
    for (int i = 0; i < 7; ++i) t.push_back(texture(std::to_string(i)));
    std::vector<zuSmartPointer<zuGeometry>> g;
    // The geometries are kept across both frames, so the second frame hands in exactly the same
    // objects.
    for (int i = 0; i < 7; ++i) g.push_back(geometry("g" + std::to_string(i)));
    std::string frames[2];
    for (std::string& frame : frames) {
        sorter->reset();
        manager->reset();
        // Stepping by 3 modulo 7 picks the textures 0, 3, 6, 2, 5, 1, 4: each one once, in a mixed
        // order that needs sorting.
        for (int i = 0; i < 7; ++i) draw({t[(i * 3) % 7]}, g[i]);
        frame = output();
        // A second getOutput in the same frame answers the same list.
        EXPECT_EQ(output(), frame);
    }
    EXPECT_EQ(frames[0], frames[1]);
    // Keys ascend through the opaque order.
    zuRenderPackageList* p = sorter->getOpaqueRenderPackages();
    // The packages stay in arrival order and this list says in which order to draw them, so keys
    // have to be read through it.
    zuIntList* order = sorter->getOpaquePackageIndices();
    // Each key is only required not to be less than the one before, so equal keys would pass too.
    for (int i = 1; i < order->getCount(); ++i)
        EXPECT_FALSE(std::less<const void*>()((*p)[(*order)[i]]->getSortingKey(),
                                              (*p)[(*order)[i - 1]]->getSortingKey()));
}

struct TransparencyCase {
    const char* name;
    int drawMode;
    const char* expected;
};
void PrintTo(const TransparencyCase& c, std::ostream* os) { *os << c.name; }

struct Transparency : Sorter, ::testing::WithParamInterface<TransparencyCase> {};

// The squared distances are 1 for near and 16 for far, so far is drawn first although it arrives
// second. The opaque geometry comes ahead of both in every mode.
TEST_P(Transparency, DrawModes)
{
    sorter->setMode(zuSorter::SORT_TRANSPARENT_DISTANCE);
    sorter->setTransparencyDrawMode(GetParam().drawMode);
    zuBlendStateAttr* on = blend(true);
    draw({}, geometry("solid"));
    draw({on}, geometry("near", zuVec3f(0, 0, -1)));
    draw({on}, geometry("far", zuVec3f(0, 0, -4)));
    EXPECT_EQ(output(), GetParam().expected);
}

// NoDepthWrite puts one attribute before all transparent packages and its default after them.
// SeparateFrontAndBack draws each geometry twice, each time behind a cull face attribute, and
// returns to the default before the next geometry.
INSTANTIATE_TEST_SUITE_P(
    Sorter, Transparency,
    ::testing::Values(
        TransparencyCase{"Default", zuSorter::TRANSPARENCY_DRAW_DEFAULT,
                         "geo:solid blend:on geo:far geo:near default:zuBlendStateAttr default:zuClearAttr"},
        TransparencyCase{"NoDepthWrite", zuSorter::TRANSPARENCY_DRAW_NO_DEPTH_WRITE,
                         "geo:solid zuDepthWriteStateAttr blend:on geo:far geo:near "
                         "default:zuDepthWriteStateAttr default:zuBlendStateAttr default:zuClearAttr"},
        TransparencyCase{"SeparateFrontAndBack", zuSorter::TRANSPARENCY_DRAW_SEPARATE_FRONT_AND_BACK,
                         "geo:solid blend:on zuCullFaceAttr geo:far zuCullFaceAttr geo:far "
                         "default:zuCullFaceAttr zuCullFaceAttr geo:near zuCullFaceAttr geo:near "
                         "default:zuCullFaceAttr default:zuBlendStateAttr default:zuClearAttr"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both members land in one package on the first list, because the outer begin asks for first and
// the inner end does not close anything. Blue replaces red directly, with no default between, just
// as it would for ordinary packages.
TEST_F(Sorter, CompoundPackagesNestAndReduceLikeTheirMembers)
{
    sorter->setMode(zuSorter::PACKAGE_OPAQUE);
    zuMaterialAttr* red = material("red");
    zuMaterialAttr* blue = material("blue");
    // An end without a begin must leave the nesting depth alone, or the begin that follows would
    // be miscounted.
    sorter->endCompoundRenderPackage(); // without a begin: nothing
    sorter->beginCompoundRenderPackage(false, true);
    sorter->beginCompoundRenderPackage(false, false);
    draw({red}, geometry("a"));
    sorter->endCompoundRenderPackage();
    draw({blue}, geometry("b"));
    sorter->endCompoundRenderPackage();
    draw({}, geometry("c"));
    // An empty compound package is dropped.
    sorter->beginCompoundRenderPackage(true, false);
    sorter->endCompoundRenderPackage();
    EXPECT_EQ(sorter->getFirstRenderPackages()->getCount(), 1);
    EXPECT_EQ(sorter->getTransparentRenderPackages()->getCount(), 0);
    // The first package leads, reduced from and back to the default state.
    EXPECT_EQ(output(), "mat:red geo:a mat:blue geo:b default:zuMaterialAttr geo:c default:zuClearAttr");
}

// Where a closed compound package goes is decided by the outermost begin;
// the flags of an inner begin are ignored.
struct NestedCompoundCase {
    const char* name;
    // Passed to the outer begin in this order, transparent and then first.
    bool transparent, first;
    const char* expected; // with "LO"/"HI" for the lower and higher texture key
};
void PrintTo(const NestedCompoundCase& c, std::ostream* os) { *os << c.name; }

struct NestedCompound : Sorter, ::testing::WithParamInterface<NestedCompoundCase> {};

// Three things arrive: a with the higher texture, a compound holding b and c, and e with no state.
// The compound has to go as one unit to the list the outer begin chose, while its members still
// have their state changes reduced against each other and their neighbours.
TEST_P(NestedCompound, MembersReduceInPlaceOfTheCompoundPackage)
{
    const NestedCompoundCase& c = GetParam();
    sorter->setMode(zuSorter::SORT_OPAQUE_TEXTURE);
    zuMaterialAttr* red = material("red");
    zuTextureBindAttr* t1 = texture("one");
    zuTextureBindAttr* t2 = texture("two");
    const bool oneLow = std::less<const void*>()(t1, t2);
    zuTextureBindAttr* lo = oneLow ? t1 : t2;
    zuTextureBindAttr* hi = oneLow ? t2 : t1;

    draw({hi}, geometry("a"));
    sorter->beginCompoundRenderPackage(c.transparent, c.first);
    // The inner begin gets the opposite flags, so a sorter that obeyed them would put the package
    // on the wrong list.
    sorter->beginCompoundRenderPackage(!c.transparent, !c.first);
    draw({red, lo}, geometry("b"));
    sorter->endCompoundRenderPackage(); // inner end: still collecting
    draw({}, geometry("c"));
    sorter->endCompoundRenderPackage();
    // Same state as the last member, but the compound package is closed.
    sorter->addGeometry(geometry("e"), manager);

    zuRenderPackageList* lists[] = {sorter->getOpaqueRenderPackages(), sorter->getTransparentRenderPackages(),
                                    sorter->getFirstRenderPackages()};
    // Transparent is looked at before first, and with neither flag set the package belongs among
    // the opaque ones.
    zuRenderPackageList* home = c.transparent ? lists[1] : c.first ? lists[2] : lists[0];
    ASSERT_EQ(home->getCount(), home == lists[0] ? 3 : 1);
    zuRenderPackage* compound = (*home)[home == lists[0] ? 1 : 0]; // opaque arrivals: a, compound, e
    // b and c differ in state, so they cannot share a package and the compound has two members.
    EXPECT_EQ(compound->getSubPackages()->getCount(), 2);
    EXPECT_EQ(compound->getSortingKey(), lo); // taken from its first member
    // The three lists together hold a, the compound and e, so the compound is on one list only and
    // its members are not listed on their own.
    EXPECT_EQ(lists[0]->getCount() + lists[1]->getCount() + lists[2]->getCount(), 3);

    std::string expected = c.expected;
    // The placeholders are filled in here because the lower binding is known only at run time. The
    // inner loop ends since the replacement text contains neither placeholder.
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"LO", "tex0:" + std::string(oneLow ? "one" : "two")},
          {"HI", "tex0:" + std::string(oneLow ? "two" : "one")}})
        for (size_t at; (at = expected.find(from)) != std::string::npos;) expected.replace(at, 2, to);
    EXPECT_EQ(output(), expected);
}

// In the transparent case the compound follows a directly, so LO simply replaces HI and no texture
// default is needed between them. In the other two, c has already returned the texture to its
// default before HI is written.
INSTANTIATE_TEST_SUITE_P(
    Sorter, NestedCompound,
    ::testing::Values(
        // Sorted by key among the opaque packages: e (none), the compound (LO), a (HI).
        NestedCompoundCase{
            "Opaque", false, false,
            "geo:e LO mat:red geo:b default:zuTextureBindAttr default:zuMaterialAttr geo:c HI geo:a "
            "default:zuTextureBindAttr default:zuClearAttr"},
        NestedCompoundCase{
            "Transparent", true, false,
            "geo:e HI geo:a LO mat:red geo:b default:zuTextureBindAttr default:zuMaterialAttr geo:c "
            "default:zuClearAttr"},
        // First packages lead, reduced from and back to the default state.
        NestedCompoundCase{
            "First", false, true,
            "LO mat:red geo:b default:zuTextureBindAttr default:zuMaterialAttr geo:c geo:e HI geo:a "
            "default:zuTextureBindAttr default:zuClearAttr"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs one frame with a first, an opaque and a transparent package, asks for the output twice with
// a late arrival in between, and then starts a new frame.
TEST_F(Sorter, ASecondGetOutputInTheFrameAnswersTheSameList)
{
    sorter->setMode(zuSorter::PACKAGE_OPAQUE);
    // This adds to the mode set above: opaque packaging stays on while the transparent packages
    // are sorted by distance.
    sorter->setMode(zuSorter::SORT_TRANSPARENT_DISTANCE);
    sorter->setTransparencyDrawMode(zuSorter::TRANSPARENCY_DRAW_NO_DEPTH_WRITE);
    zuMaterialAttr* red = material("red");
    zuBlendStateAttr* on = blend(true);
    sorter->beginCompoundRenderPackage(false, true);
    draw({red}, geometry("first"));
    sorter->endCompoundRenderPackage();
    draw({red}, geometry("solid"));
    draw({on}, geometry("glass", zuVec3f(0, 0, -3)));
    EXPECT_FALSE(sorter->getOutputCreated());
    // Red is written again for solid, although first used it too, because first packages return to
    // the default state when they end.
    const std::string expected =
        "mat:red geo:first default:zuMaterialAttr mat:red geo:solid zuDepthWriteStateAttr "
        "blend:on default:zuMaterialAttr geo:glass default:zuDepthWriteStateAttr "
        "default:zuBlendStateAttr default:zuClearAttr";
    zuDisplayListAttr* first = sorter->getOutput(manager);
    // Both calls answer the same object, so comparing pointers would not show entries appended in
    // between. The count kept here does.
    const int entries = first->getAttrs()->getCount();
    EXPECT_EQ(dump(first), expected);
    EXPECT_TRUE(sorter->getOutputCreated());

    // Geometry arriving after the output is not drawn this frame, and
    // nothing is sorted or reduced again.
    draw({red}, geometry("late"));
    zuDisplayListAttr* second = sorter->getOutput(manager);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->getAttrs()->getCount(), entries);
    EXPECT_EQ(dump(second), expected);

    // The next frame draws afresh.
    sorter->reset();
    // The attribute stacks are reset together with the sorter, so the new frame starts from the
    // default state.
    manager->reset();
    EXPECT_FALSE(sorter->getOutputCreated());
    draw({red}, geometry("solid"));
    // Nothing transparent was added, yet the depth write attribute and its default are still
    // written, one right after the other.
    EXPECT_EQ(output(), "mat:red geo:solid zuDepthWriteStateAttr default:zuDepthWriteStateAttr "
                        "default:zuMaterialAttr default:zuClearAttr");
}

TEST_F(Sorter, LightsLeadTheOutput)
{
    sorter->setMode(zuSorter::PACKAGE_OPAQUE);
    zuSmartPointer<zuLightSet> lights = make<zuLightSet>();
    zuLightAttr* sun = named<zuLightAttr>("light:sun");
    lights->appendLightAttr(sun);
    zuModelViewMatrixAttr* mv = named<zuModelViewMatrixAttr>("mv");
    manager->pushAttr(mv);
    draw({}, geometry("a"));
    // The light set is added while the matrix is still pushed, because the sorter takes the
    // light's matrix from the manager as it does for geometry. It is added after a and still comes
    // out first.
    sorter->addLightSet(lights, manager);
    manager->popAttr(mv);
    // The matrix appears twice: once for the light and once more for the geometry, whose state is
    // written afresh after the lights.
    EXPECT_EQ(output(), "mv light:sun mv geo:a default:zuModelViewMatrixAttr default:zuClearAttr");
}

} // namespace
} // namespace sgtest
