// The bump-map shader: light settings, dot3 colours and emboss coordinates
// on a flat quad, the shader's own copies of the geometry, the technique
// per capability table, a geometry without tangents, and the collector.
#include "bump_fixture.h"

#include <zusg/zuGeometryCollector.h>

#include <array>
#include <cmath>
#include <cstring>
#include <sstream>

namespace sgtest {
namespace {

TEST(BumpMapSettings, AtMostEightLightsAndTheAmbientByte)
{
    auto shader = make<zuBumpMapShader>();
    shader->setLightCount(9);
    EXPECT_EQ(shader->getLightCount(), 0);
    shader->setLightCount(8);
    EXPECT_EQ(shader->getLightCount(), 8);
    EXPECT_EQ(shader->getLightStates(), 255);
    shader->setLightState(8, false);
    EXPECT_EQ(shader->getLightStates(), 255);
    EXPECT_FALSE(shader->getLightState(8));
    shader->setLightState(2, false);
    EXPECT_EQ(shader->getLightStates(), 251);
    shader->setAmbient(0.5f);
    EXPECT_NEAR(shader->getAmbient(), 127.f / 255.f, 1e-6f);
    shader->setDiffuse(0.25f);
    EXPECT_FLOAT_EQ(shader->getDiffuse(), 0.25f);
    EXPECT_TRUE(shader->getTransform().isIdentity());
    EXPECT_EQ(shader->getBumpTextureCoordIndex(), -1);
    EXPECT_FLOAT_EQ(shader->getBumpStrength(), 1);
}

TEST(BumpMapSettings, ValidNeedsAHeightMapOfOneByteTexelsAndALightOn)
{
    auto shader = make<zuBumpMapShader>();
    shader->setLightCount(1);
    EXPECT_FALSE(shader->isValid()); // no height map
    shader->setBumpTexture(bindOf(heightMap(3, 3, {})));
    EXPECT_TRUE(shader->isValid());
    shader->setLightState(0, false);
    for (int i = 1; i < 8; ++i) shader->setLightState(i, false);
    EXPECT_FALSE(shader->isValid());
    shader->setLightState(0, true);
    auto rgb = make<zuImage>();
    rgb->allocateImageMemory(3, 3, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    shader->setBumpTexture(bindOf(rgb));
    EXPECT_FALSE(shader->isValid());
}

// ---- dot3 colours ---------------------------------------------------------------------------

struct Dot3Case {
    const char* name;
    std::vector<BumpFixture::Light> lights;
    int vertex;
    std::array<int, 3> rgb;
};

void PrintTo(const Dot3Case& c, std::ostream* os) { *os << c.name; }

struct Dot3Test : BumpFixture, ::testing::WithParamInterface<Dot3Case> {};

TEST_P(Dot3Test, EncodeTheLightInTheTangentFrame)
{
    const Dot3Case& c = GetParam();
    shader->setLightCount(int(c.lights.size()));
    for (int i = 0; i < int(c.lights.size()); ++i) {
        shader->setLightPosition(i, c.lights[i].position);
        shader->setLightIntensity(i, c.lights[i].intensity);
        shader->setLightState(i, c.lights[i].on);
    }
    // Keep the shader valid when every light is off (the mask bits above the count).
    shader->setLightState(7, true);
    frame(shader);
    EXPECT_EQ(shadedColor(c.vertex), c.rgb);
}

// Channels: red = L . binormal, green = L . tangent, blue = L . normal,
// each (c + 1) x 127.5 as a byte.
INSTANTIATE_TEST_SUITE_P(
    Lights, Dot3Test,
    ::testing::Values(
        Dot3Case{"overhead", {{{0, 0, 10}, 1, true}}, 0, {127, 127, 255}},
        Dot3Case{"slanted", {{{0, 0, 10}, 1, true}}, 1, {127, 37, 217}},
        Dot3Case{"off", {{{0, 0, 10}, 1, false}}, 0, {127, 127, 127}},
        // e = 0.25 gives half the intensity; the sum 2 halves the vector.
        Dot3Case{"quarter_facing_halved",
                 {{{9.682458f, 0, 2.5f}, 1, true}, {{0, 0, 10}, 1, true}},
                 0,
                 {127, 158, 199}},
        Dot3Case{"sum_3_divides", {{{0, 0, -10}, 0.5f, true}, {{0, 0, 10}, 2.5f, true}}, 0, {127, 127, 233}},
        Dot3Case{
            "sum_below_1_kept", {{{0, 0, -10}, 0.3f, true}, {{0, 0, 10}, 0.4f, true}}, 0, {127, 127, 178}},
        Dot3Case{"second_off", {{{0, 0, -10}, 1, true}, {{0, 0, 10}, 1, false}}, 0, {127, 127, 127}}),
    [](const ::testing::TestParamInfo<Dot3Case>& i) { return std::string(i.param.name); });

TEST_F(BumpFixture, ShadingWritesOnlyTheShadersCopyOfTheGeometry)
{
    setLights({{{0, 0, 10}, 1, true}});
    zuVertexArray* original = zuGeometryAttr::dynamicCast(quad->getAttr(0))->getVertexArray();
    const uint32_t format = original->getFormat();
    frame(shader);
    EXPECT_EQ(original->getFormat(), format); // no colour added to the user's array
    zuVertexArray* copy = shader->getShadedVertexArray(0, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_TRUE(zuVertexFormat(copy->getFormat()).hasColor());
    // A second shader over the same geometry gets its own copy.
    auto other = make<zuBumpMapShader>();
    other->setBumpTexture(bindOf(heights));
    other->setLightCount(1);
    other->setLightPosition(0, {0, 0, -10});
    other->appendChild(quad);
    frame(group({shader, other}));
    EXPECT_NE(other->getShadedVertexArray(0, 0), copy);
    EXPECT_EQ(shadedColor(0), (std::array<int, 3>{127, 127, 255}));
    // The height map is not changed by the derived textures.
    shader->createInverseTexture();
    EXPECT_EQ(heights->getPixels()[4], 100);
}

TEST_F(BumpFixture, TheLightTransformMovesListedPositionsForEmbossOnly)
{
    // Lights given as attributes: a point light's position goes through the transform.
    auto lamp = make<zuLightAttr>();
    lamp->setType(zuLightAttr::kPoint);
    lamp->setPosition({0, 0, 5});
    shader->setLightCount(1);
    shader->addLight(lamp);
    shader->setLightIntensity(0, 1);
    auto states = make<zuLightStateSet>();
    auto on = make<zuLightStateAttr>();
    on->setLight(lamp);
    states->appendLightStateAttr(on);
    states->appendChild(shader);
    zuMatrix44f moveAway = zuMatrix44f::identity();
    moveAway.setTranslation(10, 0, 0); // the lamp goes to (10, 0, 5)
    shader->setTransform(&moveAway);
    frame(states);
    // At vertex 0 the light is (10, 0, 5) / |...|: green = tangent part.
    const float len = std::sqrt(125.f);
    EXPECT_EQ(shadedColor(0)[1], int((10 / len + 1) * 127.5f));
    EXPECT_EQ(shadedColor(0)[2], int((5 / len + 1) * 127.5f));
}

// ---- emboss coordinates ---------------------------------------------------------------------

TEST_F(BumpFixture, EmbossShiftsTheReservedCoordinatesTowardTheLight)
{
    capability(Qel::Gfx::zuCapabilityManager::kDot3, 0);
    shader->setReservedTextureCoordIndex(1);
    setLights({{{0, 0, 10}, 1, true}});
    frame(shader);
    zuVertexArray* va = shader->getShadedVertexArray(0, 0);
    ASSERT_NE(va, nullptr);
    ASSERT_EQ(va->getTextureSetCount(), 2);
    // Vertex 0: the light straight above, no shift; lit fully (clamped to 1).
    EXPECT_NEAR(va->getTextureCoord(1, 0).x, 0, 1e-6f);
    EXPECT_NEAR(va->getTextureCoord(1, 0).y, 0, 1e-6f);
    EXPECT_NEAR(va->getColorVec4(0).x, 1, 1.f / 255);
    // Vertex 1 at (10, 0, 0): d = 0.7071, shift k = 1/3 (strength / width) along -tangent.
    const float d = std::sqrt(0.5f);
    EXPECT_NEAR(va->getTextureCoord(1, 1).x, 1, 1e-5f);
    EXPECT_NEAR(va->getTextureCoord(1, 1).y, -d / 3, 1e-5f);
    EXPECT_NEAR(va->getColorVec4(1).x, 16.f / 255 + d, 1.f / 255);
    EXPECT_NEAR(va->getColorVec4(1).w, 1, 1.f / 255);
    // The bump set itself is untouched.
    EXPECT_NEAR(va->getTextureCoord(0, 1).x, 1, 1e-6f);
}

TEST_F(BumpFixture, EmbossColoursUseTheMaterialOfUntexturedGeometry)
{
    capability(Qel::Gfx::zuCapabilityManager::kDot3, 0);
    shader->setReservedTextureCoordIndex(1);
    shader->setDiffuseMaterial({0.5f, 0.25f, 0});
    shader->setAmbient(0);
    setLights({{{0, 0, 10}, 1, true}});
    frame(shader);
    zuVec4f c = shader->getShadedVertexArray(0, 0)->getColorVec4(0);
    EXPECT_NEAR(c.x, 0.5f, 1.f / 255);
    EXPECT_NEAR(c.y, 0.25f, 1.f / 255);
    EXPECT_NEAR(c.z, 0, 1.f / 255);
    // Under a bound texture the base colour is white.
    auto textured = attrSet({texture("wood")}, {shader});
    frame(textured);
    c = shader->getShadedVertexArray(0, 0)->getColorVec4(0);
    EXPECT_NEAR(c.y, 1, 1.f / 255);
    EXPECT_TRUE(shader->getTextureFlags()->isOn(0));
}

// ---- a geometry without tangent frames ------------------------------------------------------

TEST_F(BumpFixture, AGeometryWithoutTangentsIsSkippedAloneWithOneReport)
{
    auto bare = flatQuad(false, "bare");
    shader->removeChild(0);
    shader->appendChild(bare);
    shader->appendChild(quad);
    setLights({{{0, 0, 10}, 1, true}});
    {
        ReportRecorder reports;
        frame(shader);
        frame(shader);
        EXPECT_EQ(reports.count(), 1);
    }
    EXPECT_EQ(shadedColor(0, 0), (std::array<int, 3>{0, 0, 0}));       // left as copied
    EXPECT_EQ(shadedColor(0, 1), (std::array<int, 3>{127, 127, 255})); // still shaded
}

// ---- the technique per capability table -----------------------------------------------------

struct TechniqueCase {
    const char* name;
    int dot3;
    int stages;
    int draws;           // the quad is drawn this often
    const char* markers; // statics that appear in the frame, in order
};

void PrintTo(const TechniqueCase& c, std::ostream* os) { *os << c.name; }

struct TechniqueTest : BumpFixture, ::testing::WithParamInterface<TechniqueCase> {};

TEST_P(TechniqueTest, FollowsTheCapabilities)
{
    const TechniqueCase& c = GetParam();
    capability(Qel::Gfx::zuCapabilityManager::kDot3, c.dot3);
    capability(Qel::Gfx::zuCapabilityManager::kTextureStages, c.stages);
    shader->setReservedTextureCoordIndex(1);
    setLights({{{0, 0, 10}, 1, true}});
    nameStatics({"_textureFunctionDotProduct0", "_textureFunctionSubtract1", "_blendOneOneSubtract0",
                 "_blendColorColor0", "_textureFunctionModulate0"});
    const std::string text = frame(shader);
    int draws = 0;
    const std::string drawn = "zuGeometryAttr";
    for (size_t at = text.find(drawn); at != std::string::npos; at = text.find(drawn, at + 1)) ++draws;
    EXPECT_EQ(draws, c.draws) << text;
    size_t from = 0;
    std::istringstream markers(c.markers);
    for (std::string m; markers >> m;) {
        const size_t at = text.find(m, from);
        EXPECT_NE(at, std::string::npos) << m << " after " << from << " in " << text;
        if (at != std::string::npos) from = at;
    }
    for (const char* absent :
         {"_textureFunctionDotProduct0", "_textureFunctionSubtract1", "_blendOneOneSubtract0"})
        if (!std::strstr(c.markers, absent)) {
            EXPECT_EQ(text.find(absent), std::string::npos) << absent;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, TechniqueTest,
    ::testing::Values(TechniqueCase{"dot3", 1, 4, 2, "_textureFunctionDotProduct0 _blendColorColor0"},
                      TechniqueCase{"emboss_two_units", 0, 2, 2,
                                    "_textureFunctionSubtract1 _blendColorColor0"},
                      TechniqueCase{"emboss_one_unit", 0, 1, 3,
                                    "_blendOneOneSubtract0 _textureFunctionModulate0 _blendColorColor0"}),
    [](const ::testing::TestParamInfo<TechniqueCase>& i) { return std::string(i.param.name); });

TEST_F(BumpFixture, AnInvalidShaderDrawsItsChildrenOncePlainly)
{
    setLights({{{0, 0, 10}, 1, false}});
    for (int i = 1; i < 8; ++i) shader->setLightState(i, false);
    EXPECT_EQ(frame(shader), "mv(0,0,0) time zuGeometryAttr " + std::string(kFrameEnd));
}

// ---- the collector --------------------------------------------------------------------------

ZU_TRAVERSAL_RETURN stopHere(zuTraversal*, zuObject*) { return ZU_TRAVERSAL_STOP; }

TEST_F(BumpFixture, CollectorScopesStackAndRestoreEvenWhenTheWalkStops)
{
    zuTraversalFunctionList* table = zuCommonTraversal::_getTraversalFunctions();
    const zuTraversalFunction before = zuTraversal::_getFunction(table, zuGeometry::getClassMeta());
    auto other = make<zuBumpMapShader>();
    {
        zuGeometryCollectorScope outer(&zuCommonTraverseBumpMapCollector, shader);
        {
            zuGeometryCollectorScope inner(&stopHere, other);
            EXPECT_EQ(zuGeometryCollectorScope::getCurrentShader(), other.get());
            EXPECT_EQ(t->dispatch(quad), ZU_TRAVERSAL_STOP);
        }
        EXPECT_EQ(zuGeometryCollectorScope::getCurrentShader(), shader.get());
        EXPECT_EQ(zuTraversal::_getFunction(table, zuGeometry::getClassMeta()),
                  &zuCommonTraverseBumpMapCollector);
    }
    EXPECT_EQ(zuGeometryCollectorScope::getCurrentShader(), nullptr);
    EXPECT_EQ(zuTraversal::_getFunction(table, zuGeometry::getClassMeta()), before);
    // A frame afterwards draws plainly.
    EXPECT_EQ(frame(quad), "mv(0,0,0) time zuGeometryAttr " + std::string(kFrameEnd));
}

TEST_F(BumpFixture, CollectingGathersEveryGeometryWithItsModelViewAndUsage)
{
    auto moved = make<zuTransform>();
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(0, 0, -5);
    moved->setMatrix(&m);
    auto second = flatQuad(true, "second");
    moved->appendChild(second);
    shader->appendChild(moved);
    shader->collectGeometries(t);
    ASSERT_EQ(shader->getGeometries()->getCount(), 2);
    EXPECT_EQ(shader->getGeometries()->get(1), second.get());
    EXPECT_FLOAT_EQ(shader->getGeometryMatrices()->get(1)->getMatrix()[3][2], -5);
    EXPECT_EQ(shader->getTextureFlags()->getBitCount(), 2u);
    EXPECT_EQ(zuGeometryCollectorScope::getCurrentShader(), nullptr);
}

} // namespace
} // namespace sgtest
