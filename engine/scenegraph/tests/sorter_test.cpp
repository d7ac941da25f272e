// The sorter: immediate and packaged output, shared state, reduction,
// sorts, transparency modes, compound packages, the fixed output order.
#include "render_fixture.h"

namespace sgtest {
namespace {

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
        sorter->addGeometry(g, manager);
        for (auto it = std::rbegin(attrs); it != std::rend(attrs); ++it) manager->popAttr(*it);
    }
    std::string output() { return dump(sorter->getOutput(manager)); }
};

TEST_F(Sorter, ModeZeroWritesInWalkOrder)
{
    zuMaterialAttr* red = material("red");
    draw({red}, geometry("a"));
    draw({}, geometry("b"));
    EXPECT_EQ(output(), "mat:red geo:a default:zuMaterialAttr geo:b default:zuClearAttr");
}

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

TEST_F(Sorter, TextureSortsOrderByBinding)
{
    zuTextureBindAttr* t1 = texture("one");
    zuTextureBindAttr* t2 = texture("two");
    std::less<const void*> before;
    std::string low = before(t1, t2) ? "one" : "two", high = before(t1, t2) ? "two" : "one";
    zuTextureBindAttr* first = before(t1, t2) ? t2 : t1; // drawn in this order: high, low, high
    zuTextureBindAttr* second = before(t1, t2) ? t1 : t2;

    for (int mode : {int(zuSorter::SORT_OPAQUE_TEXTURE), int(zuSorter::SORT_OPAQUE_TEXTURE_DISTANCE_FTB)}) {
        SCOPED_TRACE(mode);
        sorter->reset();
        manager->reset();
        sorter->setMode(zuSorter::SORT_OPAQUE, false);
        sorter->setMode(mode);
        draw({first}, geometry("a", zuVec3f(0, 0, -5)));
        draw({second}, geometry("b"));
        draw({first}, geometry("c", zuVec3f(0, 0, -2)));
        if (mode == zuSorter::SORT_OPAQUE_TEXTURE)
            EXPECT_EQ(output(), "tex0:" + low + " geo:b tex0:" + high +
                                    " geo:a geo:c default:zuTextureBindAttr " + "default:zuClearAttr");
        else // larger key first, nearer first within one key
            EXPECT_EQ(output(), "tex0:" + high + " geo:c geo:a tex0:" + low +
                                    " geo:b default:zuTextureBindAttr " + "default:zuClearAttr");
    }
}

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
    for (int i = 0; i < 7; ++i) g.push_back(geometry("g" + std::to_string(i)));
    std::string frames[2];
    for (std::string& frame : frames) {
        sorter->reset();
        manager->reset();
        for (int i = 0; i < 7; ++i) draw({t[(i * 3) % 7]}, g[i]);
        frame = output();
        // A second getOutput in the same frame answers the same list.
        EXPECT_EQ(output(), frame);
    }
    EXPECT_EQ(frames[0], frames[1]);
    // Keys ascend through the opaque order.
    zuRenderPackageList* p = sorter->getOpaqueRenderPackages();
    zuIntList* order = sorter->getOpaquePackageIndices();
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

TEST_F(Sorter, CompoundPackagesNestAndReduceLikeTheirMembers)
{
    sorter->setMode(zuSorter::PACKAGE_OPAQUE);
    zuMaterialAttr* red = material("red");
    zuMaterialAttr* blue = material("blue");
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

TEST_F(Sorter, LightsLeadTheOutput)
{
    sorter->setMode(zuSorter::PACKAGE_OPAQUE);
    zuSmartPointer<zuLightSet> lights = make<zuLightSet>();
    zuLightAttr* sun = named<zuLightAttr>("light:sun");
    lights->appendLightAttr(sun);
    zuModelViewMatrixAttr* mv = named<zuModelViewMatrixAttr>("mv");
    manager->pushAttr(mv);
    draw({}, geometry("a"));
    sorter->addLightSet(lights, manager);
    manager->popAttr(mv);
    EXPECT_EQ(output(), "mv light:sun mv geo:a default:zuModelViewMatrixAttr default:zuClearAttr");
}

} // namespace
} // namespace sgtest
