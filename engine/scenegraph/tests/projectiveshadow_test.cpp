// The projective-shadow and self-shadow shaders: light matrices, the
// view-to-light texture matrix, the depth matrices, the blur quads, the
// set-up made on the first draw in a visual context, and the passes.
#include "render_fixture.h"

#include <zusg/zuProjectiveShadowShader.h>
#include <zusg/zuSelfShadowShader.h>

#include <cmath>

namespace sgtest {
namespace {

// Absolute, not relative: the far plane term -(f + n) / (f - n) is -1.0002 for 0.1 and 1000, so
// this is still tight enough to tell it from -1. Values that are only stored and read back are
// compared more strictly below.
constexpr float kTolerance = 1e-4f;

// The reference to a [4][4] array keeps both extents in the type, so a table of another size does
// not compile. Tables are written for row vectors: the translation stands in row 3.
void expectMatrix(const zuMatrix44f& m, const float (&expected)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m[r][c], expected[r][c], kTolerance) << "element " << r << "," << c;
}

// Texture coordinates (s/q, t/q, r/q) of an eye-space point.
zuVec3f textureOf(const zuMatrix44f& m, zuVec3f p)
{
    // w = 1 lets the translation row take part. The division by q afterwards turns the perspective
    // light's matrix into texture coordinates; for the orthographic light q stays 1.
    zuVec4f h = m.transform(zuVec4f(p.x, p.y, p.z, 1));
    return zuVec3f(h.x / h.w, h.y / h.w, h.z / h.w);
}

// ---- light matrices -------------------------------------------------------------------------

struct LightCase {
    // Also becomes the suffix of the test name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    bool orthographic;
    zuVec3f point;    // eye space, the camera at the world origin
    zuVec3f expected; // s, t, r of the projected texture
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LightCase; otherwise a failure prints the raw bytes of the struct.
void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

class ProjectiveShadowTexture : public ::testing::TestWithParam<LightCase> {};

// The default light at (0, 4, 0) looks down with up (1, 0, 0): world +x is
// the light's +y (t) and world +z its +x (s).
TEST_P(ProjectiveShadowTexture, CarriesEyePointsIntoTheLightsTextureSpace)
{
    auto shader = make<zuProjectiveShadowShader>();
    // Set before updateMatrices, which builds the light projection from this setting.
    shader->setUseOrthographic(GetParam().orthographic);
    shader->updateMatrices(zuMatrix44f::identity());
    // For the perspective point (1, 0, 0), light y is 1 at distance 4, so t = 0.5 - 0.5 x 0.4330 =
    // 0.2835. The orthographic box reaches 5 units each way, so the same point gives 0.5 - 0.5 x
    // 1/5 = 0.4. A point at eye z = -5 is flipped to +5 and lands on the edge, s = 1.
    const zuVec3f st = textureOf(shader->getViewToLightTextureMatrix()->getMatrix(), GetParam().point);
    EXPECT_NEAR(st.x, GetParam().expected.x, kTolerance);
    EXPECT_NEAR(st.y, GetParam().expected.y, kTolerance);
    EXPECT_NEAR(st.z, GetParam().expected.z, kTolerance);
}

// cot(30 degrees) / 4 = 0.4330127: the perspective light's slope at distance 4.
INSTANTIATE_TEST_SUITE_P(
    Lights, ProjectiveShadowTexture,
    ::testing::Values(
        LightCase{"perspective_centre", false, {0, 0, 0}, {0.5f, 0.5f, 1}},
        LightCase{"perspective_along_up", false, {1, 0, 0}, {0.5f, 0.5f - 0.5f * 0.4330127f, 1}},
        LightCase{"perspective_along_right", false, {0, 0, -1}, {0.5f + 0.5f * 0.4330127f, 0.5f, 1}},
        LightCase{"orthographic_centre", true, {0, 0, 0}, {0.5f, 0.5f, 1}},
        LightCase{"orthographic_along_up", true, {1, 0, 0}, {0.5f, 0.4f, 1}},
        LightCase{"orthographic_edge", true, {0, 0, -5}, {1.0f, 0.5f, 1}}),
    [](const ::testing::TestParamInfo<LightCase>& i) { return std::string(i.param.name); });

TEST(ProjectiveShadowMatrices, LightProjectionsPerspectiveAndOrthographic)
{
    auto shader = make<zuProjectiveShadowShader>();
    shader->updateMatrices(zuMatrix44f::identity());
    // 2 x 30 degrees both ways, aspect 1, 0.1 to 1000.
    const float c = 1.f / std::tan(30.f * 0.017453292f);
    // The shader's default near and far distances, which the test does not set itself.
    const float n = 0.1f, f = 1000.f;
    // c is about 1.7321. The -1 in row 2, column 3 makes w = -z for a row vector, the distance in
    // front of the light.
    const float perspective[4][4] = {
        {c, 0, 0, 0}, {0, c, 0, 0}, {0, 0, -(f + n) / (f - n), -1}, {0, 0, -2 * f * n / (f - n), 0}};
    expectMatrix(shader->getLightProjectionAttr()->getMatrix(), perspective);
    // The view from (0, 4, 0) down the -y axis with up (1, 0, 0).
    const float view[4][4] = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, -4, 1}};
    // Row 3 says that the world origin lies 4 units in front of the light, at light z = -4; row 0
    // carries world +x to light +y.
    expectMatrix(shader->getLightViewAttr()->getMatrix(), view);

    shader->setUseOrthographic(true);
    // The matrices are updated again so that the attribute read below is built with the new
    // setting.
    shader->updateMatrices(zuMatrix44f::identity());
    // 0.2 is 2 / (5 - (-5)), from the default right, left, top and bottom. The last column is (0,
    // 0, 0, 1), so w stays 1 and there is no perspective division to speak of.
    const float ortho[4][4] = {
        {0.2f, 0, 0, 0}, {0, 0.2f, 0, 0}, {0, 0, -2 / (f - n), 0}, {0, 0, -(f + n) / (f - n), 1}};
    expectMatrix(shader->getLightProjectionAttr()->getMatrix(), ortho);
}

TEST(ProjectiveShadowMatrices, ViewToLightUsesTheInverseViewAndTheFlippedDepth)
{
    auto shader = make<zuProjectiveShadowShader>();
    // The camera 3 units up the world z axis: eye (0, 0, 0) is world (0, 0, 3),
    // which the z flip brings to world (0, 0, -3).
    zuMatrix44f cameraToWorld = zuMatrix44f::identity();
    cameraToWorld.setTranslation(0, 0, 3);
    zuMatrix44f result;
    // With the light's view and projection both identity, only the camera matrix, the z flip and
    // the step into texture space are left in the result.
    shader->computeViewToProjectedLight(cameraToWorld, zuMatrix44f::identity(), zuMatrix44f::identity(),
                                        result);
    // s = 0.5 x + 0.5 and t = 0.5 - 0.5 y, so (-1, 1) goes to (0, 0) and (1, -1) to (1, 1). Column
    // 2 takes nothing from the point: r is the constant 1, whatever its depth.
    const float expected[4][4] = {{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 1, 1}};
    zuMatrix44f flippedOnly;
    // The identity camera isolates the fixed part of the product, to be compared element by
    // element; the moved camera is checked through one point below.
    shader->computeViewToProjectedLight(zuMatrix44f::identity(), zuMatrix44f::identity(),
                                        zuMatrix44f::identity(), flippedOnly);
    expectMatrix(flippedOnly, expected);
    const zuVec4f moved = result.transform(zuVec4f(0, 0, 0, 1));
    EXPECT_NEAR(moved.x, 0.5f, kTolerance); // z does not reach s or t
    EXPECT_NEAR(moved.z, 1, kTolerance);
}

// ---- blur ---------------------------------------------------------------------------------

TEST(ProjectiveShadowBlur, QuadsBorderAndWeights)
{
    // The same 7 texels are the inset of the inner viewport in the frame tests: 128 - 2 x 7 = 114
    // and 64 - 2 x 7 = 50.
    EXPECT_EQ(zuProjectiveShadowShader::computeBlurBorder(), 7);
    auto quads = zuProjectiveShadowShader::createBlurQuads(128, 128);
    ASSERT_NE(quads->getVertexArray(), nullptr);
    EXPECT_EQ(quads->getVertexArray()->getFormat(), 0x10005u);
    // Eight copies of one quad, each written out as two triangles with 6 vertices: 8 x 6 = 48
    // vertices and 48 / 3 = 16 triangles. Copy k therefore begins at vertex 6 k.
    EXPECT_EQ(quads->getVertexCount(), 48);
    EXPECT_EQ(quads->getPrimitiveType(), int(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES));
    EXPECT_EQ(quads->getPrimitiveCount(), 16);
    zuVertexArray* va = quads->getVertexArray();
    float weight = 0;
    // The first vertex of each copy is enough to read that copy's weight. One byte step is 1/255,
    // about 0.004, so the sum of eight rounded weights needs a wider tolerance than kTolerance.
    for (int copy = 0; copy < 8; ++copy) weight += va->getColorVec4(copy * 6).x;
    EXPECT_NEAR(weight, 1.01f, 1e-2f); // the colour is stored in bytes
    // Copy 0, corner (-1, -1): (0 + 6 x 0.5625 / 128, 1 - (0 + 6 x 0.4375 / 128)).
    EXPECT_NEAR(va->getTextureCoord(0, 0).x, 6 * 0.5625f / 128, 1e-6f);
    // About 0.9795. The offset is counted in texels and divided by the texture size, and t runs
    // against y, hence the 1 - (...).
    EXPECT_NEAR(va->getTextureCoord(0, 0).y, 1 - 6 * 0.4375f / 128, 1e-6f);
    // Copy 7, corner (1, 1) (its vertex 3): (1 + 6 x 0.1875 / 128, 1 - (1 + 6 x 0.3125 / 128)).
    EXPECT_NEAR(va->getTextureCoord(0, 7 * 6 + 3).x, 1 + 6 * 0.1875f / 128, 1e-6f);
    // About -0.0146: the offsets push the coordinates of the outer corners beyond 0 to 1, while
    // the quad's position stays exactly at the corner.
    EXPECT_NEAR(va->getTextureCoord(0, 7 * 6 + 3).y, -6 * 0.3125f / 128, 1e-6f);
    EXPECT_FLOAT_EQ(va->getPosition(7 * 6 + 3).x, 1);
}

// ---- frames -------------------------------------------------------------------------------

struct ProjectiveShadowFrame : TraversalFixture {
    // GoogleTest builds a new fixture object for each test, so each test starts with a shader that
    // has never been drawn.
    zuSmartPointer<zuProjectiveShadowShader> shader = make<zuProjectiveShadowShader>();
    void SetUp() override
    {
        // This override hides the base version from the test runner, so the base set-up has to be
        // called here.
        TraversalFixture::SetUp();
        shader->appendShadowCaster(geometry("caster"));
        shader->appendShadowReceiver(geometry("floor"));
    }
    // Gives the two texture binds readable names, keyed by their addresses. The tests call it
    // after a first step(shader), so the keys are the binds as the set-up left them.
    void name()
    {
        names[shader->getShadowTextureBind()] = "shadowTex";
        names[shader->getBlurTextureBind()] = "blurTex";
    }
    // Counts plain substrings, so a word that begins a longer one is counted there too. The search
    // resumes one character after each match, so overlapping matches count: "aa" occurs twice in
    // "aaa".
    static int count(const std::string& text, const std::string& word)
    {
        int n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
        return n;
    }
};

TEST_F(ProjectiveShadowFrame, TheFirstDrawConfiguresTheNodeAndLaterSizesWaitForAnotherContext)
{
    EXPECT_EQ(shader->getInited(), 0);
    step(shader);
    EXPECT_EQ(shader->getInited(), 1);
    // The inner viewport is the 128 texel shadow viewport less the blur border on each side: it
    // starts at 7 and is 128 - 14 = 114 wide.
    zuViewportAttr* inner = shader->getShadowInnerViewport();
    EXPECT_EQ(inner->getX(), 7);
    EXPECT_EQ(inner->getY(), 7);
    EXPECT_EQ(inner->getWidth(), 114);
    EXPECT_EQ(inner->getHeight(), 114);
    EXPECT_EQ(shader->getShadowViewport()->getWidth(), 128);
    EXPECT_TRUE(shader->getBlurGeometry()->getFlags() & zuNode::USE_RENDER_LIST);
    EXPECT_EQ(shader->getViewToLightTextureMatrix()->getCoordCount(), 3);
    EXPECT_TRUE(shader->getViewToLightTextureMatrix()->getEnable());

    // The width changes after the set-up for this context is done, so the next draw must still
    // show 128; only the new context below picks up 64.
    shader->setShadowTextureWidth(64);
    step(shader);
    EXPECT_EQ(shader->getShadowViewport()->getWidth(), 128); // same context: kept

    auto other = make<zuVisualContext>();
    t->setVisualContext(other);
    // Taken again after every change of context, so that the fixture works with the manager the
    // traversal now gives.
    manager = t->getAttrStackManager();
    step(shader);
    EXPECT_TRUE(shader->isSetUpFor(other));
    EXPECT_EQ(shader->getShadowViewport()->getWidth(), 64);
    EXPECT_EQ(shader->getShadowInnerViewport()->getWidth(), 50);
}

// Each context keeps its own set-up: drawing in two contexts in turn makes
// each one's textures once, and each keeps the size it was set up with.
TEST_F(ProjectiveShadowFrame, TheSetUpIsKeptPerContext)
{
    zuVisualContext* first = t->getVisualContext();
    step(shader);
    // The textures are told apart by address: the same pointer later means the texture was kept
    // and not made anew.
    zuTextureAttr* firstTexture = shader->getShadowTextureBind()->getTexture();
    shader->setShadowTextureWidth(64);
    auto second = make<zuVisualContext>();
    t->setVisualContext(second);
    manager = t->getAttrStackManager();
    step(shader);
    zuTextureAttr* secondTexture = shader->getShadowTextureBind()->getTexture();
    EXPECT_NE(secondTexture, firstTexture);
    // The width setting stays 64 throughout, so setting up the first context a second time would
    // show as a viewport of 64 instead of 128 or as another texture. Going round three times
    // covers returning to both contexts repeatedly.
    for (int round = 0; round < 3; ++round) {
        t->setVisualContext(first);
        manager = t->getAttrStackManager();
        step(shader);
        EXPECT_TRUE(shader->isSetUpFor(first));
        EXPECT_EQ(shader->getShadowTextureBind()->getTexture(), firstTexture);
        EXPECT_EQ(shader->getShadowViewport()->getWidth(), 128);
        t->setVisualContext(second);
        manager = t->getAttrStackManager();
        step(shader);
        EXPECT_EQ(shader->getShadowTextureBind()->getTexture(), secondTexture);
        EXPECT_EQ(shader->getShadowViewport()->getWidth(), 64);
        EXPECT_EQ(shader->getShadowInnerViewport()->getWidth(), 50);
    }
}

TEST_F(ProjectiveShadowFrame, ALightAttributeReplacesTheStoredLightOnEveryDraw)
{
    auto l = make<zuLightAttr>();
    l->setType(zuLightAttr::kSpot);
    // Position and cutoff differ from the stored defaults, (0, 4, 0) and 30 degrees, so the checks
    // below cannot pass on values left as they were.
    l->setPosition({0, 10, 0});
    l->setDirection({0, -1, 0});
    l->setCutoff(45);
    shader->setLight(l);
    step(shader);
    EXPECT_FLOAT_EQ(shader->getLightPosition().y, 10);
    EXPECT_FLOAT_EQ(shader->getCutoffAngle(), 45);
    // cot(45 degrees) = 1, against 1.7321 for the default cutoff: the draw has rebuilt the
    // projection as well as copied the settings.
    EXPECT_NEAR(shader->getLightProjectionAttr()->getMatrix()[0][0], 1.f / std::tan(45.f * 0.017453292f),
                kTolerance);
}

TEST_F(ProjectiveShadowFrame, PassesDrawCastersBlurAndReceivers)
{
    step(shader);
    name();
    const std::string text = frame(shader);
    EXPECT_EQ(count(text, "geo:caster"), 1) << text;
    // The blur quads are drawn from their render list.
    EXPECT_EQ(count(text, "zuGeometrySetAttr"), 1) << text;
    // Four stages: one pass of the receivers with the blurred shadow on unit 1.
    EXPECT_EQ(count(text, "geo:floor"), 1) << text;
    // find gives the first match, and the counts above show that each word occurs once, so these
    // comparisons settle the whole order: casters, blur, receivers.
    EXPECT_LT(text.find("geo:caster"), text.find("zuGeometrySetAttr"));
    EXPECT_LT(text.find("zuGeometrySetAttr"), text.find("geo:floor"));
    EXPECT_NE(text.find("zuSetRenderDestinationAttr"), std::string::npos);
}

TEST_F(ProjectiveShadowFrame, OneTextureUnitOrNoPlainReceiverDrawsInPasses)
{
    step(shader);
    name();
    // With a single stage the shadow cannot be combined with the receivers' own drawing, so they
    // are drawn plainly and then again for the darkening: two passes.
    t->getCapabilityManager()->setCapability(Qel::Gfx::zuCapabilityManager::kTextureStages, 1);
    EXPECT_EQ(count(frame(shader), "geo:floor"), 2);
    // Four stages are restored first, so that the change in the next count comes from the receiver
    // switch alone.
    t->getCapabilityManager()->setCapability(Qel::Gfx::zuCapabilityManager::kTextureStages, 4);
    shader->setDrawReceiver(false);
    EXPECT_EQ(count(frame(shader), "geo:floor"), 1); // the darkening pass only
}

// Both render-destination textures read their pixels from their render
// destination (image source 3), with the sampling settings 1, 1, 0, 0.
TEST_F(ProjectiveShadowFrame, RenderTexturesTakeTheirFurtherSetting)
{
    step(shader);
    for (zuTextureBindAttr* bind : {shader->getShadowTextureBind(), shader->getBlurTextureBind()}) {
        zuTextureAttr* texture = bind->getTexture();
        // Ends the test before the null texture would be dereferenced by the checks that follow.
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getImageSource(), 3);
        EXPECT_EQ(texture->getMinFilter(), 1);
        EXPECT_EQ(texture->getMagFilter(), 1);
        EXPECT_EQ(texture->getWrapS(), 0);
        EXPECT_EQ(texture->getWrapT(), 0);
    }
}

// The copy-back form draws the casters into the frame buffer and copies the
// shadow viewport into the shadow texture, again after the blur, then
// clears the frame area; the receivers take the shadow in one pass.
TEST_F(ProjectiveShadowFrame, CopyBackDrawsInTheFrameBufferAndCopiesTheShadow)
{
    step(shader);
    name();
    // Takes a member function pointer so that one form of shading can be run directly, whatever
    // the shader would choose for itself. The reset at the start keeps output of an earlier run
    // out of the counts.
    auto form = [&](void (zuProjectiveShadowShader::*shade)(zuCommonTraversal*)) {
        t->reset();
        t->begin(shader);
        (shader.get()->*shade)(t);
        t->end(shader);
        return dump(t->getOutput());
    };
    std::string text = form(&zuProjectiveShadowShader::shadeCopyBack);
    EXPECT_EQ(count(text, "geo:caster"), 1) << text;
    EXPECT_EQ(count(text, "zuCopyRenderDestinationAttr"), 2) << text;
    EXPECT_EQ(count(text, "zuGeometrySetAttr"), 1) << text;
    EXPECT_EQ(count(text, "geo:floor"), 1) << text;
    // With two copies in the text, find gives the one after the casters and rfind the one after
    // the blur. Together the three comparisons give casters, copy, blur quads, copy, receivers.
    EXPECT_LT(text.find("geo:caster"), text.find("zuCopyRenderDestinationAttr"));
    EXPECT_LT(text.find("zuGeometrySetAttr"), text.rfind("zuCopyRenderDestinationAttr"));
    EXPECT_LT(text.rfind("zuCopyRenderDestinationAttr"), text.find("geo:floor"));
    // Without the blur only the copy after the casters is left, and no quads are drawn.
    shader->setBlurState(false);
    text = form(&zuProjectiveShadowShader::shadeCopyBack);
    EXPECT_EQ(count(text, "zuCopyRenderDestinationAttr"), 1) << text;
    EXPECT_EQ(count(text, "zuGeometrySetAttr"), 0) << text;

    // The alpha-blend form: casters in (0, 0, 0, 1 - factor) on a cleared
    // texture, no blur, the receivers drawn and then darkened.
    shader->setBlurState(true);
    text = form(&zuProjectiveShadowShader::shadeAlphaBlend);
    EXPECT_EQ(count(text, "geo:caster"), 1) << text;
    EXPECT_EQ(count(text, "zuGeometrySetAttr"), 0) << text;
    EXPECT_EQ(count(text, "zuCopyRenderDestinationAttr"), 0) << text;
    EXPECT_EQ(count(text, "geo:floor"), 2) << text;
    EXPECT_NEAR(shader->getShadowColorAttr()->getColor().w, 1.f - shader->getShadowFactor(), kTolerance);
    EXPECT_EQ(shader->getShadowColorAttr()->getColor().x, 0.f);
    // Leaves out the plain pass, so of the two receiver passes only the darkening one remains.
    shader->setDrawReceiver(false);
    EXPECT_EQ(count(form(&zuProjectiveShadowShader::shadeAlphaBlend), "geo:floor"), 1);
}

TEST_F(ProjectiveShadowFrame, AKeptShadowMapDrawsNoCasters)
{
    // This first draw still has updating switched on; the map is frozen only afterwards, and the
    // next frame must use it without drawing casters or blur quads.
    step(shader);
    name();
    shader->setUpdateShadowMap(false);
    const std::string text = frame(shader);
    EXPECT_EQ(count(text, "geo:caster"), 0) << text;
    EXPECT_EQ(count(text, "zuGeometrySetAttr"), 0) << text;
    EXPECT_EQ(count(text, "geo:floor"), 1) << text;
    // The result is the bind that holds the finished shadow: the blurred texture while the blur is
    // on, otherwise the shadow texture itself, as the second call shows.
    EXPECT_EQ(shader->updateShadowMapRenderDestination(t), shader->getBlurTextureBind());
    shader->setBlurState(false);
    shader->setUpdateShadowMap(true);
    EXPECT_EQ(shader->updateShadowMapRenderDestination(t), shader->getShadowTextureBind());
}

// ---- self shadow --------------------------------------------------------------------------

TEST(SelfShadowMatrices, DepthMatrixOfTheDefaults)
{
    auto shader = make<zuSelfShadowShader>();
    EXPECT_EQ(shader->getDepthByteCount(), 2);
    zuMatrix44f d;
    shader->computeDepthMatrix(zuMatrix44f::identity(), zuMatrix44f::identity(), d);
    // f / (f - n) for the default distances 0.1 and 1000, about 1.0001.
    const float fd = 1000.f / 999.9f;
    // Row 3, column 0 is (bias + n) x fd and column 3 is the bias. Here the bias is -0.1, so the
    // first is (-0.1 + 0.1) x fd = 0.
    const float twoBytes[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {fd, 0, 0, 1}, {0, 0, 0, -0.1f}};
    expectMatrix(d, twoBytes);

    shader->setDepthByteCount(1);
    shader->setZBias(0.4f);
    shader->computeDepthMatrix(zuMatrix44f::identity(), zuMatrix44f::identity(), d);
    // With one byte, column 1 is filled too, at 8 times column 0. The bias 0.4 gives (0.4 + 0.1) x
    // fd = 0.5 fd in column 0 and 8 x 0.5 fd = 4 fd in column 1.
    const float oneByte[4][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {fd, 8 * fd, 0, 1}, {0.5f * fd, 4 * fd, 0, 0.4f}};
    expectMatrix(d, oneByte);
    shader->setDepthByteCount(2);
    EXPECT_EQ(shader->getDepthByteCount(), 2);
}

TEST(SelfShadowMatrices, ViewToLightDepthAndTheProjectedLight)
{
    auto shader = make<zuSelfShadowShader>();
    zuMatrix44f scale = zuMatrix44f::identity();
    scale[2][2] = 2; // A x B enters the product: z doubles
    zuMatrix44f result, second;
    shader->computeViewToLightDepth(scale, zuMatrix44f::identity(), result, second);
    // 1 / (f - n) for the default near and far distances.
    const float d = 1.f / 999.9f;
    // All output goes to column 3. The doubled z shows as 2 x 128 d, about 0.2560, while the
    // constant 128 is not scaled.
    const float expected[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 2 * 128 * d}, {0, 0, 0, 128}};
    expectMatrix(result, expected);
    // The scale does not reach the second matrix: its z term is -128 d without the factor 2, and
    // its constant is -128 n d with n = 0.1.
    const float expectedSecond[4][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, -128 * d}, {0, 0, 0, -12.8f * d}};
    expectMatrix(second, expectedSecond);

    zuMatrix44f projected;
    shader->computeViewToProjectedLight(zuMatrix44f::identity(), zuMatrix44f::identity(),
                                        zuMatrix44f::identity(), projected);
    // The same as the projective shader's matrix except for row 3, column 2, which is 0 here and 1
    // there.
    const float bias[4][4] = {{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 0, 1}};
    expectMatrix(projected, bias);
}

TEST(SelfShadowMatrices, UpdateMatricesTakesTheLightAttribute)
{
    auto shader = make<zuSelfShadowShader>();
    auto l = make<zuLightAttr>();
    l->setPosition({2, 8, 0});
    l->setDirection({0, -1, 0});
    l->setCutoff(20);
    shader->setLight(l);
    shader->updateMatrices(zuMatrix44f::identity());
    EXPECT_FLOAT_EQ(shader->getLightPosition().x, 2);
    EXPECT_FLOAT_EQ(shader->getCutoffAngle(), 20);
    // The light looks straight down from height 8, so the world origin is at light z = -8; the
    // default light would give -4.
    EXPECT_NEAR(shader->getLightViewAttr()->getMatrix()[3][2], -8, kTolerance);
    shader->setUseOrthographic(true);
    shader->updateMatrices(zuMatrix44f::identity());
    // 1 / 5 from the default box: the attribute's cutoff of 20 degrees has no say in the
    // orthographic projection.
    EXPECT_NEAR(shader->getLightProjectionAttr()->getMatrix()[0][0], 0.2f, kTolerance);
}

struct SelfShadowFrame : TraversalFixture {};

TEST_F(SelfShadowFrame, DrawsExactlyItsReceiversOnce)
{
    auto shader = make<zuSelfShadowShader>();
    shader->appendShadowCaster(geometry("caster"));
    EXPECT_EQ(frame(shader), "default:zuClearAttr"); // casters but no receivers: nothing
    shader->appendSelfShadowNode(geometry("both"));
    shader->appendShadowReceiver(geometry("floor"));
    // "both" was added once but counts as a second caster, and the frame below shows it as a
    // receiver as well.
    EXPECT_EQ(shader->getShadowCasters()->getCount(), 2);
    // Comparing the whole text also proves that "caster" is absent and that receivers are drawn in
    // the order they were added.
    EXPECT_EQ(frame(shader), "mv(0,0,0) time geo:both geo:floor " + std::string(kFrameEnd));
}

// The shader written to a file and read back: `read` is the root of `back`.
template <class Shader>
void throughAFile(Shader* shader, zuSmartPointer<Qel::Core::zuZUBFile>& back, Shader*& read)
{
    // `back` is handed out along with `read` because `read` is a plain pointer into what that file
    // object loaded. An ASSERT here only leaves this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    auto file = make<Qel::Core::zuZUBFile>();
    file->addObject(shader);
    std::string bytes;
    ASSERT_EQ(file->writeToMemory(bytes), 1) << file->getLastError();
    back = make<Qel::Core::zuZUBFile>();
    ASSERT_EQ(back->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 1)
        << back->getLastError();
    read = Shader::dynamicCast(back->getRoot(0));
    ASSERT_NE(read, nullptr);
}

// Receivers that a file stores in the receiver list become children after
// reading, for both shaders that keep such a list.
template <class Shader> struct ReceiverStore : Shader {
    // Naming the member through ReceiverStore satisfies the access check for a protected member,
    // yet the pointer's type belongs to the class that declares it. It can therefore be applied to
    // a plain Shader, and no ReceiverStore object is ever made.
    static void put(Shader* shader, zuNodeList* list) { shader->*(&ReceiverStore::_shadowReceivers) = list; }
};

template <class Shader> void storedReceiversBecomeChildren()
{
    auto shader = make<Shader>();
    shader->appendShadowCaster(make<zuNode>("caster"));
    auto stored = make<zuNodeList>();
    stored->append(make<zuNode>("floor"));
    stored->append(make<zuNode>("wall"));
    // Puts the list straight into the field, so that the file written next really contains a
    // receiver list.
    ReceiverStore<Shader>::put(shader, stored);
    zuSmartPointer<Qel::Core::zuZUBFile> back;
    Shader* read = nullptr;
    ASSERT_NO_FATAL_FAILURE(throughAFile(shader.get(), back, read));
    // The list is gone after reading and its nodes are children in their stored order. A parent
    // count of 1 shows that a node was attached once, and the caster shows that the other list is
    // left alone.
    EXPECT_EQ(read->getShadowReceivers(), nullptr);
    ASSERT_EQ(read->getChildCount(), 2);
    EXPECT_STREQ(read->getChild(0)->getName(), "floor");
    EXPECT_STREQ(read->getChild(1)->getName(), "wall");
    EXPECT_EQ(read->getChild(1)->getParentCount(), 1);
    ASSERT_EQ(read->getShadowCasters()->getCount(), 1);
    EXPECT_STREQ(read->getShadowCasters()->get(0)->getName(), "caster");
}

TEST(ShadowFiles, StoredReceiversBecomeChildren)
{
    storedReceiversBecomeChildren<zuProjectiveShadowShader>();
    storedReceiversBecomeChildren<zuSelfShadowShader>();
}

// The light settings both shaders keep: their defaults, each persistent
// field under its own name holding what the accessors set, and the values
// kept through a file.
struct LightValues {
    // The two tables below fill these members by position, so the order here must match theirs.
    zuVec3f position, direction, up;
    float cutoff, zNear, zFar;
    bool orthographic;
    float top, bottom, right, left;
};
const LightValues kDefaultLight = {{0, 4, 0}, {0, -1, 0}, {1, 0, 0}, 30.f, 0.1f, 1000.f,
                                   false,     5.f,        -5.f,      5.f,  -5.f};
// Each value differs from its default and the single floats differ from one another, so a setter
// that writes the wrong field, or a value lost in the file, shows up.
const LightValues kSetLight = {{1, 2, 3}, {0, 0, -1}, {0, 1, 0}, 12.f, 0.5f, 80.f,
                               true,      7.f,        -6.f,      9.f,  -8.f};

template <class Shader> void setLight(Shader& shader, const LightValues& v)
{
    shader.setLightPosition(v.position);
    shader.setLightDirection(v.direction);
    shader.setUpVector(v.up);
    shader.setCutoffAngle(v.cutoff);
    shader.setZNear(v.zNear);
    shader.setZFar(v.zFar);
    shader.setUseOrthographic(v.orthographic);
    shader.setTop(v.top);
    shader.setBottom(v.bottom);
    shader.setRight(v.right);
    shader.setLeft(v.left);
}

// Compares exactly, with tolerance 0: the values are only stored and read back as floats, never
// computed.
template <class Shader> void expectLight(const Shader& shader, const LightValues& v)
{
    EXPECT_TRUE(shader.getLightPosition().equals(v.position, 0.f));
    EXPECT_TRUE(shader.getLightDirection().equals(v.direction, 0.f));
    EXPECT_TRUE(shader.getUpVector().equals(v.up, 0.f));
    const std::pair<float, float> values[] = {
        {shader.getCutoffAngle(), v.cutoff}, {shader.getZNear(), v.zNear},
        {shader.getZFar(), v.zFar},          {shader.getTop(), v.top},
        {shader.getBottom(), v.bottom},      {shader.getRight(), v.right},
        {shader.getLeft(), v.left}};
    for (auto [got, want] : values) EXPECT_EQ(got, want);
    EXPECT_EQ(shader.getUseOrthographic(), v.orthographic);
}

// Only these three fields are named differently in the two shaders; the names they share are
// written out in the test.
struct LightFieldNames {
    const char *position, *direction, *cutoff;
};

template <class Shader> void lightSettingsAreFieldsOfTheirOwnNames(const LightFieldNames& names)
{
    auto shader = make<Shader>();
    // Checked before any setter runs, since the shader is overwritten on the next line.
    expectLight(*shader, kDefaultLight);
    setLight(*shader, kSetLight);
    Qel::Core::zuMetaObject* meta = Shader::getClassMetaSafe();
    // These getters return references to the fields, so comparing addresses proves that the
    // accessor and the named field share the same storage, which equal values alone would not.
    const std::pair<const char*, const void*> fields[] = {{names.position, &shader->getLightPosition()},
                                                          {names.direction, &shader->getLightDirection()},
                                                          {"_upVector", &shader->getUpVector()}};
    for (auto [name, address] : fields) {
        ASSERT_NE(meta->getMetaField(name), nullptr) << name;
        EXPECT_EQ(meta->getMetaField(name)->getValueAddress(shader.get()), address) << name;
    }
    // The scalars are compared by value, read through the field's address. The cast below relies
    // on each of these fields being a float.
    const std::pair<const char*, float> values[] = {
        {names.cutoff, kSetLight.cutoff}, {"_zNear", kSetLight.zNear},   {"_zFar", kSetLight.zFar},
        {"_top", kSetLight.top},          {"_bottom", kSetLight.bottom}, {"_right", kSetLight.right},
        {"_left", kSetLight.left}};
    for (auto [name, value] : values) {
        ASSERT_NE(meta->getMetaField(name), nullptr) << name;
        EXPECT_EQ(*static_cast<const float*>(meta->getMetaField(name)->getValueAddress(shader.get())), value)
            << name;
    }

    zuSmartPointer<Qel::Core::zuZUBFile> back;
    Shader* read = nullptr;
    ASSERT_NO_FATAL_FAILURE(throughAFile(shader.get(), back, read));
    expectLight(*read, kSetLight);
}

TEST(ShadowFiles, LightSettingsAreFieldsOfTheirOwnNames)
{
    lightSettingsAreFieldsOfTheirOwnNames<zuProjectiveShadowShader>({"_lightPos", "_lightDir", "_cutoff"});
    lightSettingsAreFieldsOfTheirOwnNames<zuSelfShadowShader>(
        {"_lightPosition", "_lightDirection", "_cutoffAngle"});
}

} // namespace
} // namespace sgtest
