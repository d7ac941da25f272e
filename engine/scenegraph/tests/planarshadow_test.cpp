// The planar-shadow shader: shadow matrices, the plane setter, the pass
// drawn per lit light with its overrides, culling and bounding boxes.
#include "render_fixture.h"

#include <zusg/zuBoundingBoxesMaker.h>
#include <zusg/zuFrustCullTraversal.h>
#include <zusg/zuPlanarShadowShader.h>

namespace sgtest {
namespace {

// Both vectors are set whatever the type. The directional lights here pass {} as their position,
// and the matrix expected for a point light depends on its position alone.
zuSmartPointer<zuLightAttr> light(int type, zuVec3f position, zuVec3f direction)
{
    zuSmartPointer<zuLightAttr> l = make<zuLightAttr>();
    l->setType(type);
    l->setPosition(position);
    l->setDirection(direction);
    return l;
}

// The divide matters for point lights. With the light at height 10 above the default plane, w
// comes out as 10 - y, so (2, 5, 0) becomes (20, 0, 0, 5) and lands at (4, 0, 0). A point at the
// light's own height gives w = 0 and has no projection.
zuVec3f project(const zuMatrix44f& m, zuVec3f p)
{
    zuVec4f h = m.transform(zuVec4f(p.x, p.y, p.z, 1));
    return zuVec3f(h.x / h.w, h.y / h.w, h.z / h.w);
}

// The reference to a 4 by 4 array keeps both sizes in the type, so a table of another shape does
// not compile.
void expectMatrix(const zuMatrix44f& m, const float (&expected)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m[r][c], expected[r][c], 1e-5f) << "element " << r << "," << c;
}

TEST(PlanarShadowMatrix, DownwardLightOnTheDefaultPlaneFlattensYToZero)
{
    auto shader = make<zuPlanarShadowShader>();
    shader->addLight(light(zuLightAttr::kDirectional, {}, {0, -1, 0}));
    // Fills the matrices that getShadowMatrices lists by light number, so it has to run before one
    // is read.
    shader->computeProjectionMatrices(nullptr);
    const zuMatrix44f& m = shader->getShadowMatrices()->get(0)->getMatrix();
    // t = P.L = 1: the identity with the y column emptied.
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    expectMatrix(m, expected);
    const zuVec3f p = project(m, {3, 5, -2});
    EXPECT_NEAR(p.x, 3, 1e-5f);
    EXPECT_NEAR(p.y, 0, 1e-5f);
    EXPECT_NEAR(p.z, -2, 1e-5f);
}

TEST(PlanarShadowMatrix, PointLightProjectsAlongItsRays)
{
    auto shader = make<zuPlanarShadowShader>();
    shader->addLight(light(zuLightAttr::kPoint, {0, 10, 0}, {0, 0, -1}));
    shader->computeProjectionMatrices(nullptr);
    const zuMatrix44f& m = shader->getShadowMatrices()->get(0)->getMatrix();
    // Each element is t on the diagonal, else 0, minus P[r] * L[c], with the plane P = (0, 1, 0,
    // 0), the light L = (0, 10, 0, 1) and t = P.L = 10. Row 1 therefore holds 10 - 10 = 0 in
    // column 1 and 0 - 1 = -1 in column 3.
    const float expected[4][4] = {{10, 0, 0, 0}, {0, 0, 0, -1}, {0, 0, 10, 0}, {0, 0, 0, 10}};
    expectMatrix(m, expected);
    // From (0, 10, 0) through (2, 5, 0) the ray meets y = 0 at (4, 0, 0).
    const zuVec3f p = project(m, {2, 5, 0});
    EXPECT_NEAR(p.x, 4, 1e-5f);
    EXPECT_NEAR(p.y, 0, 1e-5f);
}

TEST(PlanarShadowMatrix, EveryLightKeepsItsOwnMatrix)
{
    auto shader = make<zuPlanarShadowShader>();
    shader->addLight(light(zuLightAttr::kDirectional, {}, {0, -1, 0}));
    shader->addLight(light(zuLightAttr::kPoint, {0, 10, 0}, {}));
    EXPECT_EQ(shader->getLightCount(), 2);
    // The entries exist as soon as the lights are added, before any matrix is computed. A wrong
    // count ends the test, because both entries are read next; that comparison is between the
    // objects, not their values.
    ASSERT_EQ(shader->getShadowMatrices()->getCount(), 2);
    EXPECT_NE(shader->getShadowMatrices()->get(0), shader->getShadowMatrices()->get(1));
}

struct PlaneCase {
    const char* name;
    zuVec3f normal;
    float distance;
    zuVec4f stored;
};

void PrintTo(const PlaneCase& c, std::ostream* os) { *os << c.name; }

class PlanarShadowPlane : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(PlanarShadowPlane, StoresThePlaneAtTheDistanceAlongTheNormal)
{
    auto shader = make<zuPlanarShadowShader>();
    // The normal keeps its length, so the distance is scaled by it: w = -distance * length. For
    // (0, 2, 0) at 3 that is -6, and for (3, 4, 0) at -1, with length 5, it is 5.
    shader->setShadowPlane(GetParam().normal, GetParam().distance);
    const zuVec4f& p = shader->getShadowPlane();
    EXPECT_FLOAT_EQ(p.x, GetParam().stored.x);
    EXPECT_FLOAT_EQ(p.y, GetParam().stored.y);
    EXPECT_FLOAT_EQ(p.z, GetParam().stored.z);
    EXPECT_FLOAT_EQ(p.w, GetParam().stored.w);
    // A point at the distance along the normal lies on the plane.
    zuVec3f n = GetParam().normal;
    // normalize works in place, so it is done on a copy. In the tilted case the point is (-0.6,
    // -0.8, 0), and -1.8 - 3.2 + 5 = 0.
    n.normalize();
    const zuVec3f onPlane = n * GetParam().distance;
    EXPECT_NEAR(p.x * onPlane.x + p.y * onPlane.y + p.z * onPlane.z + p.w, 0, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Planes, PlanarShadowPlane,
                         ::testing::Values(PlaneCase{"unit_up_3", {0, 1, 0}, 3, {0, 1, 0, -3}},
                                           PlaneCase{"long_up_3", {0, 2, 0}, 3, {0, 2, 0, -6}},
                                           PlaneCase{"tilted_minus_1", {3, 4, 0}, -1, {3, 4, 0, 5}}),
                         [](const ::testing::TestParamInfo<PlaneCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(PlanarShadowShader, DefaultsAndTheGatheredListsThatResetEmpties)
{
    auto shader = make<zuPlanarShadowShader>();
    EXPECT_FLOAT_EQ(shader->getShadowPlane().y, 1);
    EXPECT_FLOAT_EQ(shader->getShadowColor().w, 1);
    EXPECT_FLOAT_EQ(shader->getShadowColor().x, 0);
    auto g = make<zuGeometry>();
    shader->appendGeometry(g, nullptr, nullptr);
    shader->configure(nullptr);
    shader->reset();
    EXPECT_EQ(shader->getSavedBounds(), nullptr);
}

// ---- the shadow pass in a frame -------------------------------------------------------------

struct PlanarShadowFrame : TraversalFixture {
    // GoogleTest builds a new fixture for each test, so options that one test sets on the shader
    // do not reach the next.
    zuSmartPointer<zuLightAttr> sun = light(zuLightAttr::kDirectional, {}, {0, -1, 0});
    zuSmartPointer<zuLightAttr> lamp = light(zuLightAttr::kPoint, {0, 10, 0}, {});
    zuSmartPointer<zuPlanarShadowShader> shader = make<zuPlanarShadowShader>();

    void SetUp() override
    {
        TraversalFixture::SetUp();
        shader->addLight(sun);
        shader->addLight(lamp);
        shader->appendChild(geometry("box"));
        // names gives an attribute the word under which it appears in a frame's text. The two
        // blend functions are of one type, so only these words tell them apart.
        names[shader->getShadowColorAttr()] = "colour";
        names[shader->getStencilState()] = "stencil";
        names[zuPlanarShadowShader::getBlendFunction(true)] = "bf_blend";
        names[zuPlanarShadowShader::getBlendFunction(false)] = "bf_black";
        names[zuPlanarShadowShader::getStencilFunction()] = "sf";
    }
    // The shader under a light-state set that switches the lights given.
    zuSmartPointer<zuLightStateSet> lit(std::initializer_list<std::pair<zuLightAttr*, bool>> states)
    {
        // Each call puts the same shader under a new set, so the roots built in one test share its
        // options and its children.
        auto set = make<zuLightStateSet>();
        for (auto [l, on] : states) {
            auto e = make<zuLightStateAttr>();
            e->setLight(l);
            e->setEnabled(on);
            set->appendLightStateAttr(e);
        }
        set->appendChild(shader);
        return set;
    }
    static int count(const std::string& text, const std::string& word)
    {
        int n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
        return n;
    }
};

TEST_F(PlanarShadowFrame, OnlyTheLitLightCastsAndItsProjectionFlattensTheChildren)
{
    auto root = lit({{sun, true}, {lamp, false}});
    zuDisplayListAttr* out = step(root);
    const std::string text = dump(out);
    EXPECT_EQ(count(text, "geo:box"), 1) << text;
    // The projection in force at the draw: (inverse view x S x view) x projection.
    zuProjectionMatrixAttr* projection = nullptr;
    // The default projection can be in the list too and is skipped; the first other one is the
    // override pushed for the sun.
    for (int i = 0; i < out->getAttrs()->getCount() && !projection; ++i)
        if (auto* p = zuProjectionMatrixAttr::dynamicCast((*out->getAttrs())[i]))
            if (p != manager->getDefaultAttr(zuProjectionMatrixAttr::getClassMeta())) projection = p;
    ASSERT_NE(projection, nullptr) << text;
    // The sun shines straight down, so (1, 7, 2) loses its height and keeps its x.
    const zuVec3f flat = project(projection->getMatrix(), {1, 7, 2});
    EXPECT_NEAR(flat.y, 0, 1e-5f);
    EXPECT_NEAR(flat.x, 1, 1e-5f);
}

TEST_F(PlanarShadowFrame, BothLightsOnDrawTheChildrenTwiceAndNoLightNothing)
{
    EXPECT_EQ(count(frame(lit({{sun, true}, {lamp, true}})), "geo:box"), 2);
    EXPECT_EQ(count(frame(lit({{sun, false}, {lamp, false}})), "geo:box"), 0);
    EXPECT_EQ(count(frame(shader), "geo:box"), 0); // no light-state set: every light is off
}

TEST_F(PlanarShadowFrame, BlendAndStencilOptionsChooseThePassState)
{
    auto root = lit({{sun, true}});
    // An alpha of 0.5 does not turn blending on by itself; the blend option decides.
    shader->setShadowColor(zuVec4f(0.2f, 0.2f, 0.2f, 0.5f));
    std::string black = frame(root);
    EXPECT_NE(black.find("bf_black"), std::string::npos) << black;
    EXPECT_EQ(black.find("bf_blend"), std::string::npos) << black;
    EXPECT_FALSE(shader->getStencilState()->getState());
    EXPECT_FLOAT_EQ(shader->getShadowColorAttr()->getColor().w, 0.5f);

    // Options changed between two frames take effect in the next one without a reset. The blend
    // option picks the other of two shared attributes, while the stencil option shows in the state
    // of the shader's own attribute.
    shader->setShadowUseBlend(true);
    shader->setShadowUseStencil(true);
    std::string blended = frame(root);
    EXPECT_NE(blended.find("bf_blend"), std::string::npos) << blended;
    EXPECT_EQ(blended.find("bf_black"), std::string::npos) << blended;
    EXPECT_TRUE(shader->getStencilState()->getState());
    // The pass state: blend on, lighting, texture and alpha test off, the
    // colour, the stencil state and function, culling off.
    for (const char* word : {"colour", "stencil", "sf", "zuLightingStateAttr", "zuCullFaceAttr"})
        EXPECT_NE(blended.find(word), std::string::npos) << word << " in " << blended;
}

TEST_F(PlanarShadowFrame, OverridesAreGoneAfterTheShader)
{
    // The sibling is visited once the shader is done. getTop gives null when nothing is pushed,
    // even for a type that has a default attribute.
    auto root = group({lit({{sun, true}}), geometry("after")});
    frame(root);
    // Nothing of the shadow pass is left on the stacks.
    EXPECT_EQ(manager->getTop(zuBlendFunctionAttr::getClassMeta()), nullptr);
    EXPECT_EQ(manager->getTop(zuColorAttr::getClassMeta()), nullptr);
    EXPECT_EQ(manager->getTop(zuProjectionMatrixAttr::getClassMeta()), nullptr);
}

// ---- culling and bounding boxes -------------------------------------------------------------

TEST_F(PlanarShadowFrame, CullingWalksThePlanarShadowUntested)
{
    zuFrustCullTraversal::zezRegister();
    auto cull = make<zuFrustCullTraversal>();
    cull->setVisualContext(nullptr);
    static_cast<zuStateAttr*>(cull->getDefaultManager()->getDefaultAttr(zuBlendStateAttr::getClassMeta()))
        ->setState(false);
    zuMatrix44f projection;
    projection.makePerspectiveProjection(-1, 1, -1, 1, 1, 100);
    static_cast<zuMatrixAttr*>(
        cull->getAttrStackManager()->getDefaultAttr(zuProjectionMatrixAttr::getClassMeta()))
        ->setMatrix(projection);
    // The shader's own bound lies behind the eye: a tested node would be culled.
    auto behind = make<Qel::Math::zuAABox>();
    behind->set({-1, -1, 50}, {1, 1, 60});
    shader->setBound(behind);
    // The child from SetUp is replaced by one at z = -10, between the near plane at 1 and the far
    // plane at 100, so it would pass a frustum test of its own.
    shader->removeChild(0);
    shader->appendChild(geometry("box", {0, 0, -10}));
    auto root = lit({{sun, true}});
    cull->reset();
    cull->apply(root);
    const std::string text = dump(cull->getOutput());
    EXPECT_EQ(count(text, "geo:box"), 1) << text;
}

TEST(PlanarShadowBounds, TheMakerConfiguresTheShaderWithItsChildrensBoxAndStoresNoBoundAbove)
{
    auto root = make<zuGroup>();
    auto shader = make<zuPlanarShadowShader>();
    auto child = make<zuGeometry>();
    auto drawable = make<zuGeometryAttr>();
    drawable->configureVertexArray(Qel::Gfx::zuVertexFormat::kPosition, 2);
    drawable->getVertexArray()->setPosition(0, {-1, 0, -2});
    drawable->getVertexArray()->setPosition(1, {3, 4, 5});
    drawable->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_POINTS, 2);
    child->appendAttr(drawable);
    shader->appendChild(child);
    root->appendChild(shader);
    auto maker = make<zuBoundingBoxesMaker>();
    ASSERT_TRUE(maker->apply(root));
    auto* saved = Qel::Math::zuAABox::dynamicCast(shader->getSavedBounds());
    ASSERT_NE(saved, nullptr);
    // The two points span the box from (-1, 0, -2) to (3, 4, 5).
    EXPECT_FLOAT_EQ(saved->getMin().x, -1);
    EXPECT_FLOAT_EQ(saved->getMax().z, 5);
    // A shadow can fall outside the children's box, so a bound stored on the shader or on a node
    // above it could cull a shadow that is in view. The child's own bound covers just its geometry
    // and is kept.
    EXPECT_EQ(shader->getBound(), nullptr);
    EXPECT_EQ(root->getBound(), nullptr);
    EXPECT_NE(child->getBound(), nullptr);
}

} // namespace
} // namespace sgtest
