// The shader builder kinds: multi-texture (plain state or a multi-texture
// shader), generic (an interpreted shader and its mappings), cubic
// environment map, planar shadows; geometry drawn with their state, a
// textured scene written and read back, and the kinds' dump elements.
#include "shading_fixture.h"

#include <zusg/zuEnvironmentMapShader2.h>
#include <zusg/zuMultiTextureShader.h>
#include <zusg/zuPlanarShadowShader.h>
#include <zusg/zuShader2.h>

#include <zucore/zuFiles.h>

#include <fstream>

namespace exptest {
namespace {

using Qel::Attrs::zuBlendFunctionAttr;
using Qel::Attrs::zuBlendStateAttr;
using Qel::Attrs::zuColorAttr;
using Qel::Attrs::zuMaterialAttr;
using Qel::Attrs::zuTextureStateAttr;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuEnvironmentMapShader2;
using Qel::Sg::zuInterpretedShader;
using Qel::Sg::zuMultiTextureShader;
using Qel::Sg::zuPlanarShadowShader;

// The node a shader builder makes over a fresh attribute set holding a
// leaf, with no vertex table.
struct Built {
    // Kept apart from top so that a test can tell the two outcomes apart: top equals set when the
    // builder only added attributes, and is a shader node above it otherwise.
    zuSmartPointer<zuAttrSet> set;
    zuSmartPointer<zuNode> top;
};
Built buildOver(zuImpShaderBuilder* shader)
{
    Built b;
    b.set = make<zuAttrSet>("set");
    b.set->appendChild(make<zuGroup>("leaf"));
    // The set is passed twice, as the holder that receives the attributes and as the current node
    // that a shader would be put above.
    b.top = shader->getSubGraph(nullptr, b.set, b.set);
    return b;
}

// ---- multi-texture -----------------------------------------------------------------------

struct LayerCase {
    const char* name;
    std::vector<int> functions; // one layer per entry, each with a texture
    // True when a zuMultiTextureShader is expected above the set, false when plain state on the
    // set is enough.
    bool shader;
};
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class MultiTextureLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(MultiTextureLayers, OneLayerOfFunctionOneIsPlainStateOthersAShader)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    auto s = shaderOf<zuImpMultiTextureShaderBuilder>(root, "mt");
    for (size_t i = 0; i < GetParam().functions.size(); ++i) {
        const std::string id = "t" + std::to_string(i);
        auto layer = channel<zuImpDiffuseShaderChannel>("layer", int(i),
                                                        addTexture(pool, id.c_str(), testImage(2, 2, 5, 1)));
        layer->setFunction(GetParam().functions[i]);
        s->appendChannel(layer);
    }
    Built b = buildOver(s);
    // The cast gives null when the builder returned the plain set. The assert ties this to the
    // case's flag, so the branch below cannot be the wrong one unnoticed.
    auto* shader = zuMultiTextureShader::dynamicCast(b.top.get());
    ASSERT_EQ(shader != nullptr, GetParam().shader);
    if (shader) {
        EXPECT_EQ(shader->getNumTotalPasses(), int(GetParam().functions.size()));
        EXPECT_EQ(shader->getChild(0), b.set.get());
        EXPECT_STREQ(shader->getName(), "mt");
        // With a shader the textures belong to its passes, so the set below it must carry no
        // texture state of its own.
        EXPECT_EQ(countOf<zuTextureStateAttr>(b.set), 0);
    } else {
        EXPECT_EQ(b.top, b.set);
        const bool textured = !GetParam().functions.empty();
        auto* state = attrOf<zuTextureStateAttr>(b.set);
        ASSERT_NE(state, nullptr);
        // The texture state is there even without a layer, only switched off, whereas the texture
        // bind is left out altogether in that case.
        EXPECT_EQ(state->getState(), textured);
        EXPECT_EQ(attrOf<zuTextureBindAttr>(b.set) != nullptr, textured);
    }
    EXPECT_NE(attrOf<zuColorAttr>(b.set), nullptr);
    EXPECT_NE(attrOf<zuMaterialAttr>(b.set), nullptr);
    // Nothing in these cases is translucent. The blend state must then be absent, not merely
    // switched off.
    EXPECT_EQ(attrOf<zuBlendStateAttr>(b.set), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, MultiTextureLayers,
    ::testing::Values(LayerCase{"none", {}, false}, LayerCase{"one_function1", {1}, false},
                      LayerCase{"one_function0", {0}, true}, LayerCase{"one_function2", {2}, true},
                      LayerCase{"two_layers", {1, 1}, true}),
    [](const ::testing::TestParamInfo<LayerCase>& i) { return std::string(i.param.name); });

TEST(MultiTexture, LayerWithoutTextureKeepsThePassCount)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    auto s = shaderOf<zuImpMultiTextureShaderBuilder>(root, "mt");
    s->appendChannel(
        channel<zuImpDiffuseShaderChannel>("a", 0, addTexture(pool, "a", testImage(2, 2, 5, 1))));
    // No texture was added under this id. The layer sits between two good ones so that dropping it
    // would show: the count would fall to 2 and "c" would move from pass 2 to pass 1.
    s->appendChannel(channel<zuImpDiffuseShaderChannel>("missing", 1, zuImpMakeStringId("nowhere")));
    auto third = channel<zuImpDiffuseShaderChannel>("c", 2, addTexture(pool, "c", testImage(2, 2, 5, 2)));
    third->setFunction(2);
    s->appendChannel(third);
    Built b = buildOver(s);
    auto* shader = zuMultiTextureShader::dynamicCast(b.top.get());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getNumTotalPasses(), 3);
    // Checks the helper itself: asked about a null set, attrOf gives null. Other tests here rely
    // on this when a cast to an attribute set fails.
    auto* bind = attrOf<zuTextureBindAttr>(nullptr);
    EXPECT_EQ(bind, nullptr);
    auto* pass2 = shader->getPassAttrs(2);
    ASSERT_NE(pass2, nullptr);
    // Each texture bind in the pass overwrites the flag, so the last one decides. A pass without a
    // texture bind leaves it false.
    bool sawThird = false;
    for (int i = 0; i < pass2->getCount(); ++i)
        if (auto* t = zuTextureBindAttr::dynamicCast(pass2->get(i)))
            sawThird = t->getTexture() == pool->getTexBind(zuImpMakeStringId("c").get())->getTexture();
    EXPECT_TRUE(sawThird);
}

TEST(MultiTexture, WithoutLayersTranslucentColoursBlendWithTheDefaultType)
{
    auto root = rootWithGroups({});
    auto s = shaderOf<zuImpMultiTextureShaderBuilder>(root, "mt");
    // There is no layer, so the alpha of 0.5 is the only thing that can call for blending.
    s->getMaterial()->setDiffuse(zuVec4f(1, 0, 0, 0.5f));
    Built b = buildOver(s);
    EXPECT_FALSE(attrOf<zuTextureStateAttr>(b.set)->getState());
    auto* blend = attrOf<zuBlendFunctionAttr>(b.set);
    ASSERT_NE(blend, nullptr);
    // No channel supplies a blend type here, so the factors 4 and 5 are those of the default type.
    EXPECT_EQ(blend->getSource(), 4);
    EXPECT_EQ(blend->getDestination(), 5);
    // Compared by address: the set must use the pool's shared attribute, not an equal one made for
    // this shader.
    EXPECT_EQ(attrOf<zuBlendStateAttr>(b.set), root->getTextureMapPool()->getBlendEnable());
}

TEST(MultiTexture, ModuleBuilderWithTwoShadersDrawsEachGroupWithItsState)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    auto b = texturedStrip("strip", false, 1.f, 2, {0, 1});
    root->appendChild(b);
    auto red = shaderOf<zuImpMultiTextureShaderBuilder>(root, "red");
    red->getMaterial()->setDiffuse(zuVec4f(1, 0, 0, 1));
    red->setPolygonMode(zuImpShaderBuilder::LinePolygonMode);
    auto wood = shaderOf<zuImpMultiTextureShaderBuilder>(root, "wood");
    auto layer =
        channel<zuImpDiffuseShaderChannel>("wood", 0, addTexture(pool, "wood", testImage(4, 4, 5, 3)));
    // Function 0 needs a shader even for a single layer. That makes the second group a
    // zuMultiTextureShader, while "red", which has no layers, stays a plain attribute set.
    layer->setFunction(0);
    wood->appendChannel(layer);
    // The strip already carries a shader module, so it is looked up by class and not appended. The
    // shaders have to be set before delayedValidate, which builds the groups' nodes from them.
    auto* module = zuImpGeometryShaderModule::dynamicCast(
        b->getModule(b->getModuleIndex(zuImpGeometryShaderModule::getClassMetaSafe(), 0)));
    module->setShader(0, red);
    module->setShader(1, wood);
    b->delayedValidate();
    auto* group = zuGroup::dynamicCast(b->getNode());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getChildCount(), 2);
    auto* redSet = zuAttrSet::dynamicCast(group->getChild(0));
    ASSERT_NE(redSet, nullptr);
    EXPECT_EQ(attrOf<zuColorAttr>(redSet)->getColor().x, 1.f);
    // The line mode is the shared attribute of the root's pool, so the addresses must match.
    EXPECT_EQ(attrOf<Qel::Attrs::zuPolygonModeAttr>(redSet), root->getAttributePool()->getLinePolygonMode());
    auto* shader = zuMultiTextureShader::dynamicCast(group->getChild(1));
    ASSERT_NE(shader, nullptr);
    auto* woodSet = zuAttrSet::dynamicCast(shader->getChild(0));
    ASSERT_NE(woodSet, nullptr);
    // Function 0: white colour under the texture.
    EXPECT_EQ(attrOf<zuColorAttr>(woodSet)->getColor().y, 1.f);
    std::vector<zuGeometry*> g = geometriesBelow(b->getNode());
    ASSERT_EQ(g.size(), 2u);
    // The second geometry belongs to "wood", whose single layer asks for one set of texture
    // coordinates.
    EXPECT_EQ(Qel::Gfx::zuVertexFormat(geometryAttr(g[1])->getVertexFormat()).getTextureSetCount(), 1);
}

TEST(MultiTexture, TableBuilderGroupGetsItsOwnAttributeSet)
{
    auto root = rootWithGroups({});
    auto b = gridBuilder("grid", 1, 1);
    root->appendChild(b);
    // Culling is set on the geometry builder and not on the shader. The check below shows that it
    // still reaches the attribute set that the shader fills.
    b->setFaceCulling(zuImpTreeBuilder::BackFaceCulling);
    auto s = shaderOf<zuImpMultiTextureShaderBuilder>(root, "plain");
    b->setShaderCount(1);
    b->setShader(0, s);
    b->validate();
    // The root's validate runs the delayed step that builds the grid's geometry, so the node is
    // read only after this call.
    root->validate();
    std::vector<zuGeometry*> g = geometriesBelow(b->getNode());
    ASSERT_EQ(g.size(), 1u);
    // The set is reached as the parent of the geometry. It bears the shader's name, which shows
    // that it was made for this group.
    auto* set = zuAttrSet::dynamicCast(g[0]->getParent(0));
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->getName(), "plain");
    EXPECT_EQ(attrOf<Qel::Attrs::zuCullFaceAttr>(set), root->getAttributePool()->getBackFaceCullingEnable());
    EXPECT_NE(attrOf<zuMaterialAttr>(set), nullptr);
    EXPECT_FALSE(attrOf<zuTextureStateAttr>(set)->getState());
}

// ---- generic -----------------------------------------------------------------------------

TEST(GenericShader, ChannelsBecomeTheInterpretedShadersMappings)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    auto s = shaderOf<zuImpGenericShaderBuilder>(root, "generic");
    // No shader can be found under this name. An empty one takes its place, which the report at
    // the end confirms, and the mappings are filled all the same.
    s->setShaderName("NoSuchShader");
    auto data = make<zuImpDataChannel>("tint");
    auto value = make<Qel::Utils::zuVec4fObject>();
    data->setData(value);
    data->setDataPumpInterface(make<Qel::Utils::zuDataPumpInterface>("pump"));
    s->appendChannel(data);
    s->appendChannel(
        channel<zuImpDiffuseShaderChannel>("ramp", 0, addTexture(pool, "ramp", testImage(2, 2, 7, 0))));
    s->appendChannel(
        channel<zuImpDiffuseShaderChannel>("", 0, addTexture(pool, "unnamed", testImage(2, 2, 7, 0))));
    ReportRecorder reports;
    Built b = buildOver(s);
    auto* shader = zuInterpretedShader::dynamicCast(b.top.get());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getChild(0), b.set.get());
    Qel::Core::zuObjectStringMap* map = shader->getInterpretedData()->getObjectMappings();
    EXPECT_EQ(map->lookup("tint"), value.get());
    EXPECT_EQ(map->lookup("tint_dataPump"), data->getDataPumpInterface());
    EXPECT_EQ(map->lookup("ramp"), pool->getTexBind(zuImpMakeStringId("ramp").get())->getTexture());
    auto* index = Qel::Utils::zuIntObject::dynamicCast(map->lookup("ramp_coordIndex"));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->getValue(), 0);
    // The "tint" channel gives the entries "tint" and "tint_dataPump", and the "ramp" channel
    // gives "ramp" and "ramp_coordIndex". That makes four, so the third channel must add none.
    EXPECT_EQ(map->getCount(), 4);
    // The pump must also appear among the root's infos under the name it is mapped to. Counting
    // through the whole list, and not stopping at the first hit, would reveal a second entry.
    int pumpInfos = 0;
    for (int i = 0; i < root->getInfoList()->getCount(); ++i)
        pumpInfos += std::string(root->getInfoList()->get(i)->getName()) == "tint_dataPump";
    EXPECT_EQ(pumpInfos, 1);
    EXPECT_TRUE(reports.saw("Replacing shader NoSuchShader by an empty one."));
}

TEST(GenericShader, WithoutANameTheNodeStaysAndAWarningNamesTheGeometry)
{
    auto root = rootWithGroups({});
    auto b = texturedStrip("pot", false, 1.f, 1, {0, 0});
    root->appendChild(b);
    // The shader gets no name in this test. It is used through a real geometry builder because the
    // warning has to name that builder, "pot", which buildOver could not supply.
    auto s = shaderOf<zuImpGenericShaderBuilder>(root, "generic");
    zuImpGeometryShaderModule::dynamicCast(
        b->getModule(b->getModuleIndex(zuImpGeometryShaderModule::getClassMetaSafe(), 0)))
        ->setShader(0, s);
    ReportRecorder reports;
    b->delayedValidate();
    EXPECT_TRUE(reports.saw("Generic shader on pot has no name"));
    // A shader that cannot be made does not cost the geometry its place in the scene.
    EXPECT_EQ(geometriesBelow(b->getNode()).size(), 1u);
}

// ---- cubic environment map ---------------------------------------------------------------

class EnvironmentMap : public ::testing::Test {
protected:
    // Prepares the reflection channel but does not append it; faces does so once the cube faces
    // are set.
    void SetUp() override
    {
        _root = rootWithGroups({});
        _pool = _root->getTextureMapPool();
        _shader = shaderOf<zuImpCubicEnvironmentMapShaderBuilder>(_root, "chrome");
        _reflection = make<zuImpReflectionShaderChannel>("mirror");
        _reflection->setReflectionAmount(0.25f);
    }
    // Fills the first count faces and then appends the channel, so a test chooses a whole or a
    // partial cube by number. The image values run 0, 40, 80 and so on up to 200 for the sixth
    // face, so the faces differ and stay within a byte. Call it once per test, since each call
    // appends the same channel.
    void faces(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string id = "f" + std::to_string(i);
            _reflection->setCubeFaceTexture(zuImpEnvironmentChannel::CubeFace(i),
                                            addTexture(_pool, id.c_str(), testImage(8, 8, 5, i * 40)), 0.f);
        }
        _shader->appendChannel(_reflection);
    }
    zuSmartPointer<zuImpSceneGraphBuilder> _root;
    // Borrowed from _root, which has to stay alive as long as this pointer is used.
    zuImpTextureMapBuilder* _pool = nullptr;
    zuSmartPointer<zuImpCubicEnvironmentMapShaderBuilder> _shader;
    zuSmartPointer<zuImpReflectionShaderChannel> _reflection;
};

TEST_F(EnvironmentMap, SixFacesGiveTheShaderItsCubeAndAmount)
{
    faces(6);
    Built b = buildOver(_shader);
    auto* shader = zuEnvironmentMapShader2::dynamicCast(b.top.get());
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->getName(), "chrome");
    ASSERT_NE(shader->getEnvironmentMapTexture(), nullptr);
    EXPECT_NE(shader->getEnvironmentMapTexture()->getCubeImage(0), nullptr);
    // The amount is passed through unchanged and 0.25 is exact in binary, so plain equality is
    // enough.
    EXPECT_EQ(shader->getReflectionAmount(), 0.25f);
    EXPECT_FALSE(shader->getTransparencyState());
    EXPECT_EQ(shader->getChild(0), b.set.get());
}

TEST_F(EnvironmentMap, FiveFacesGiveNoShaderAndThePlainState)
{
    faces(5);
    Built b = buildOver(_shader);
    // With one face missing the builder adds no node: it hands back the set it was given, with the
    // material on it.
    EXPECT_EQ(b.top, b.set);
    EXPECT_NE(attrOf<zuMaterialAttr>(b.set), nullptr);
}

TEST_F(EnvironmentMap, DiffuseAlphaSwitchesTransparencyOnACopyOfTheMaterial)
{
    faces(6);
    _shader->getMaterial()->setDiffuse(zuVec4f(0.2f, 0.3f, 0.4f, 0.75f));
    auto diffuse = channel<zuImpDiffuseShaderChannel>("paint", 0,
                                                      addTexture(_pool, "paint", testImage(4, 4, 7, 5, 128)));
    _shader->appendChannel(diffuse);
    Built b = buildOver(_shader);
    auto* shader = zuEnvironmentMapShader2::dynamicCast(b.top.get());
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->getTransparencyState());
    // The shader takes the texture bind attribute of the pool itself, while the generic shader's
    // mapping above takes the texture inside it.
    EXPECT_EQ(shader->getDiffuseTexture(), _pool->getTexBind(zuImpMakeStringId("paint").get()).get());
    EXPECT_EQ(shader->getDiffuseTextureCoordIndex(), 0);
    // The attributes use white with the material's alpha; the builder's own
    // material is unchanged.
    EXPECT_EQ(attrOf<zuMaterialAttr>(b.set)->getDiffuse().x, 1.f);
    EXPECT_EQ(attrOf<zuMaterialAttr>(b.set)->getDiffuse().w, 0.75f);
    // The white colour must go into a copy. Writing it to the builder's own material would change
    // every graph the builder makes afterwards.
    EXPECT_EQ(_shader->getMaterial()->getDiffuse().x, 0.2f);
}

TEST_F(EnvironmentMap, TranslucentVertexColoursBlendWithTheDiffuseBlendType)
{
    faces(6);
    auto diffuse =
        channel<zuImpDiffuseShaderChannel>("paint", 0, addTexture(_pool, "paint", testImage(4, 4, 5, 5)));
    // The default blend type has the destination factor 5, as the test without layers shows, and
    // the additive type has 1. The factor checked below therefore tells whose blend type was used.
    diffuse->getBlendType()->makeAdditiveBlending();
    _shader->appendChannel(diffuse);
    auto b = texturedStrip("glass", true, 0.5f, 1, {0, 0});
    _root->appendChild(b);
    zuImpGeometryShaderModule::dynamicCast(
        b->getModule(b->getModuleIndex(zuImpGeometryShaderModule::getClassMetaSafe(), 0)))
        ->setShader(0, _shader);
    b->delayedValidate();
    auto* shader = zuEnvironmentMapShader2::dynamicCast(zuGroup::dynamicCast(b->getNode())->getChild(0));
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->getTransparencyState());
    auto* set = zuAttrSet::dynamicCast(shader->getChild(0));
    ASSERT_NE(attrOf<zuBlendFunctionAttr>(set), nullptr);
    EXPECT_EQ(attrOf<zuBlendFunctionAttr>(set)->getDestination(), 1);
    // The colours come with the vertices here, so the set must not hold a constant colour as well.
    EXPECT_EQ(attrOf<zuColorAttr>(set), nullptr);
}

// ---- planar shadows ----------------------------------------------------------------------

struct ShadowCase {
    const char* name;
    zuVec4f colour;
    // The expected answers: whether the shadow is blended and whether the stencil is used.
    bool blend, stencil;
};
void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class PlanarShadow : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(PlanarShadow, ColourDecidesBlendingAndStencil)
{
    auto root = rootWithGroups({});
    auto tree = make<zuImpGroupBuilder>("caster");
    tree->setRoot(root);
    auto shadow = make<zuImpPlanarShadowBuilder>();
    shadow->setColor(GetParam().colour);
    shadow->setReceiverPlane(zuVec4f(0, 1, 0, 2));
    // Two separate nodes let the test see which goes where: the visible node becomes child 0 of
    // the new group, and the shadow's node goes below the shader.
    auto node = make<zuGroup>("node"), shadowNode = make<zuGroup>("shadow");
    zuSmartPointer<zuNode> top = shadow->insertShadow(tree, node, shadowNode);
    auto* group = zuGroup::dynamicCast(top.get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getChildCount(), 2);
    EXPECT_EQ(group->getChild(0), node.get());
    auto* shader = zuPlanarShadowShader::dynamicCast(group->getChild(1));
    ASSERT_NE(shader, nullptr);
    // The shadow builder was made without a name, so the shader is named after the tree that casts
    // the shadow.
    EXPECT_STREQ(shader->getName(), "caster");
    EXPECT_EQ(shader->getShadowUseBlend(), GetParam().blend);
    EXPECT_EQ(shader->getShadowUseStencil(), GetParam().stencil);
    EXPECT_EQ(shader->getShadowColor().x, GetParam().colour.x);
    EXPECT_EQ(shader->getChild(0), shadowNode.get());
}

// An alpha below 1 needs both blending and the stencil. An opaque colour other than black needs
// blending only, and opaque black needs neither.
INSTANTIATE_TEST_SUITE_P(Colours, PlanarShadow,
                         ::testing::Values(ShadowCase{"black", zuVec4f(0, 0, 0, 1), false, false},
                                           ShadowCase{"half_alpha", zuVec4f(0, 0, 0, 0.5f), true, true},
                                           ShadowCase{"red", zuVec4f(0.2f, 0, 0, 1), true, false}),
                         [](const ::testing::TestParamInfo<ShadowCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(PlanarShadowCaster, HiddenCasterNoCastingAndTheLightsThatReachIt)
{
    auto root = rootWithGroups({});
    auto tree = make<zuImpGroupBuilder>("caster");
    tree->setRoot(root);
    tree->setLightIdentifier(zuImpMakeStringId("lamp-list"));
    struct LightSetup {
        zuImpLightBuilder::listBehavior behavior;
        // listed says whether the light names the caster's identifier, producer whether it casts
        // shadows, and expected whether the shader must receive it.
        bool listed, producer, expected;
    };
    // A light counts when it is meant for all, when it includes the caster, or when it excludes
    // others and does not list the caster. It must also produce shadows, which is what the last
    // row lacks. Rows 0, 1 and 4 of the six pass, so three lights are expected.
    const LightSetup lights[] = {
        {zuImpLightBuilder::kAll, false, true, true},      {zuImpLightBuilder::kInclude, true, true, true},
        {zuImpLightBuilder::kInclude, false, true, false}, {zuImpLightBuilder::kExclude, true, true, false},
        {zuImpLightBuilder::kExclude, false, true, true},  {zuImpLightBuilder::kAll, false, false, false}};
    // Filled in the order of the light list, because the shader's lights are compared position by
    // position. The lights themselves are kept alive by the root's list.
    std::vector<Qel::Attrs::zuLightAttr*> expected;
    for (const LightSetup& s : lights) {
        auto light = make<zuImpLightBuilder>("light");
        light->setListBehavior(s.behavior);
        light->setLight(make<Qel::Attrs::zuLightAttr>());
        light->setShadowProducer(s.producer);
        if (s.listed) light->addNode(zuImpMakeStringId("lamp-list"));
        root->getLightList()->append(light);
        if (s.expected) expected.push_back(light->getLight());
    }
    auto shadow = make<zuImpPlanarShadowBuilder>();
    // Hiding the caster leaves only the shadow to draw, so the shader itself is returned, without
    // the group that would hold the visible node beside it.
    shadow->setHideShadowCaster(true);
    auto node = make<zuGroup>("node");
    zuSmartPointer<zuNode> top = shadow->insertShadow(tree, node, node);
    auto* shader = zuPlanarShadowShader::dynamicCast(top.get());
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->getLightCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(shader->getLight(int(i)), expected[i]);

    // With casting switched off the node comes back as it was given, with nothing put above it.
    shadow->setCasterState(false);
    EXPECT_EQ(shadow->insertShadow(tree, node, node), node);
}

// ---- scenes on disk and the dump -----------------------------------------------------------

TEST(TexturedScene, WrittenAndReadBackWithItsTextures)
{
    TempFolder folder;
    zuSmartPointer<zuImage> picture = testImage(6, 6, 7, 77);
    ASSERT_TRUE(picture->saveAsPNG(folder.file("bark.png").c_str()));
    auto root = rootWithGroups({});
    zuImpTexture bark(folder.file("bark.png").c_str());
    // The id "bark" is what joins the pool's entry to the channel made below, so both must use the
    // same text.
    ASSERT_TRUE(root->getTextureMapPool()->addTextureMap(bark, zuImpMakeStringId("bark")));
    auto b = texturedStrip("trunk", false, 1.f, 1, {0, 0});
    root->appendChild(b);
    auto s = shaderOf<zuImpMultiTextureShaderBuilder>(root, "bark");
    s->appendChannel(channel<zuImpDiffuseShaderChannel>("bark", 0, zuImpMakeStringId("bark")));
    zuImpGeometryShaderModule::dynamicCast(
        b->getModule(b->getModuleIndex(zuImpGeometryShaderModule::getClassMetaSafe(), 0)))
        ->setShader(0, s);
    b->validate();
    root->validate();
    root->getFileStructure()->setWriteMaster(true);
    root->getFileStructure()->setForceFullZUB(true);
    ASSERT_TRUE(root->writeToDisk(folder.file("scene").c_str()));

    auto file = make<Qel::Core::zuZUBFile>();
    ASSERT_EQ(file->read(folder.file("scene.zub").c_str()), 1) << file->getLastError();
    Qel::Sg::zuSceneInfo* info = nullptr;
    for (int i = 0; i < file->getInfoList()->getCount() && !info; ++i)
        info = Qel::Sg::zuSceneInfo::dynamicCast(file->getInfoList()->get(i));
    ASSERT_NE(info, nullptr);
    std::vector<zuGeometry*> g = geometriesBelow(info->getSceneGraph());
    ASSERT_EQ(g.size(), 1u);
    // If the parent were not an attribute set, this would be null and attrOf would give null too,
    // so the assert on bind also guards the use of the set further down.
    auto* set = zuAttrSet::dynamicCast(g[0]->getParent(0));
    auto* bind = attrOf<zuTextureBindAttr>(set);
    ASSERT_NE(bind, nullptr);
    zuImage* image = bind->getTexture()->getImage(0);
    ASSERT_NE(image, nullptr);
    // The picture was saved 6 pixels wide and comes back 8 wide, the next power of two.
    EXPECT_EQ(image->getWidth(), 8);
    uint8_t rgba[4];
    ASSERT_TRUE(image->getPixel(0, 0, rgba));
    // The third component is blue. It must still be the 77 given to testImage after saving,
    // scaling, writing and reading.
    EXPECT_EQ(rgba[2], 77);
    EXPECT_TRUE(attrOf<zuTextureStateAttr>(set)->getState());
}

// Writes `text` as a file and opens it for reading.
zuSmartPointer<Qel::Core::zuFile> dumpFile(const TempFolder& folder, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is opened. Each call overwrites the same dump.xml, so a file returned earlier should be
    // read before the next call.
    std::ofstream(folder.file("dump.xml")) << text;
    auto file = make<Qel::Core::zuFile>();
    // EXPECT is used because a fatal assertion is allowed only in a function that returns void.
    EXPECT_TRUE(file->open(folder.file("dump.xml").c_str(), "rb"));
    return file;
}

TEST(ShaderDump, MultiTextureLayersWrittenAndReadBack)
{
    ReportRecorder reports; // the second name names no file
    TempFolder folder;
    testImage(4, 4, 7, 1)->saveAsPNG(folder.file("a.png").c_str());
    auto root = rootWithGroups({});
    auto s = shaderOf<zuImpMultiTextureShaderBuilder>(root, "mt");
    s->appendChannel(channel<zuImpDiffuseShaderChannel>("l", 0, zuImpMakeStringId("a.png")));
    // Quotation marks inside the name would end the attribute early, so the writer puts an
    // underscore for each: say "hi".png is expected as say _hi_.png.
    s->appendChannel(channel<zuImpDiffuseShaderChannel>("q", 0, zuImpMakeStringId("say \"hi\".png")));
    auto out = make<Qel::Core::zuFile>();
    ASSERT_TRUE(out->open(folder.file("written.xml").c_str(), "wb"));
    s->writeXMLFile(out);
    // The file is closed first so that everything written is on disk when it is read again below.
    out->close();
    std::ifstream in(folder.file("written.xml"));
    // The extra parentheses around the first argument keep the compiler from taking this line as
    // the declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "<textures number=2>\n<texture Id=0 filename=\"a.png\">\n"
                    "<texture Id=1 filename=\"say _hi_.png\">\n</textures>\n");

    auto read = shaderOf<zuImpMultiTextureShaderBuilder>(root, "read");
    // The prefix ends in a slash because it is put straight in front of each file name, as the
    // identifier checked below shows.
    const std::string prefix = folder.path().string() + "/";
    read->readXMLFile(root, dumpFile(folder, text), prefix.c_str());
    // Both elements become channels, although only a.png exists. A missing file costs the texture,
    // not the channel.
    ASSERT_EQ(read->getChannelCount(), 2);
    EXPECT_EQ(read->getChannel(0)->getUVSetIndex(), 0);
    EXPECT_EQ(read->getChannel(1)->getTextureCoord(), 0);
    EXPECT_EQ(std::string(read->getChannel(0)->getTextureIdentifierText()), prefix + "a.png");
    EXPECT_TRUE(root->getTextureMapPool()->getTextureMap(read->getChannel(0)->getTextureIdentifier()));
}

TEST(ShaderDump, CubeFacesReadIntoAReflectionChannelAndSevenFail)
{
    TempFolder folder;
    // Both texts share their first six elements, so they differ only in the count and in the one
    // element too many.
    std::string six = "<textures number=6>\n", seven = "<textures number=7>\n";
    for (int i = 0; i < 7; ++i) {
        const std::string name = "f" + std::to_string(i) + ".png";
        testImage(4, 4, 7, i)->saveAsPNG(folder.file(name).c_str());
        const std::string line = "<texture Id=" + std::to_string(i) + " filename=\"" + name + "\">\n";
        if (i < 6) six += line;
        seven += line;
    }
    six += "</textures>\n";
    seven += "</textures>\n";
    const std::string prefix = folder.path().string() + "/";
    auto root = rootWithGroups({});
    auto s = shaderOf<zuImpCubicEnvironmentMapShaderBuilder>(root, "cube");
    // The dump with seven faces is read first. A count of 0 shows that it left nothing behind, and
    // the six faces then give exactly one channel.
    s->readXMLFile(root, dumpFile(folder, seven), prefix.c_str());
    EXPECT_EQ(s->getChannelCount(), 0);
    s->readXMLFile(root, dumpFile(folder, six), prefix.c_str());
    ASSERT_EQ(s->getChannelCount(), 1);
    auto* reflection = zuImpReflectionShaderChannel::dynamicCast(s->getChannel(0));
    ASSERT_NE(reflection, nullptr);
    // The elements fill the faces in order, so the sixth file, f5.png, ends up as FACE_BACK.
    EXPECT_EQ(
        std::string(reflection->getFaceTextureIdentifier(zuImpEnvironmentChannel::FACE_BACK)->getString()),
        prefix + "f5.png");
    Built b = buildOver(s);
    // A shader is made only from a whole cube, so this also shows that all six textures were
    // loaded.
    EXPECT_NE(zuEnvironmentMapShader2::dynamicCast(b.top.get()), nullptr);

    auto out = make<Qel::Core::zuFile>();
    ASSERT_TRUE(out->open(folder.file("cube.xml").c_str(), "wb"));
    s->writeXMLFile(out);
    out->close();
    std::ifstream in(folder.file("cube.xml"));
    std::string first;
    std::getline(in, first);
    // The count is that of the faces and not of the channels: the builder has one channel but
    // writes 6.
    EXPECT_EQ(first, "<textures number=6>");
}

TEST(ShaderDump, DamagedElementsAndNamesLeavingTheFolderLoadNothing)
{
    ReportRecorder reports;
    TempFolder folder;
    auto root = rootWithGroups({});
    auto s = shaderOf<zuImpMultiTextureShaderBuilder>(root, "mt");
    // Two elements are announced, but only one follows and the closing tag is absent. The good
    // element is not kept either.
    s->readXMLFile(root, dumpFile(folder, "<textures number=2>\n<texture Id=0 filename=\"a.png\">\n"), "");
    EXPECT_EQ(s->getChannelCount(), 0);
    // With one element announced the only valid Id is 0, so an Id of 3 rejects the whole list.
    s->readXMLFile(
        root, dumpFile(folder, "<textures number=1>\n<texture Id=3 filename=\"a.png\">\n</textures>\n"), "");
    EXPECT_EQ(s->getChannelCount(), 0);
    // The announced count is far beyond the elements that follow, none here, and must be refused
    // without making channels for it.
    s->readXMLFile(root, dumpFile(folder, "<textures number=99999999>\n</textures>\n"), "");
    EXPECT_EQ(s->getChannelCount(), 0);
    // This list is well formed, so its channel is made. The name leads out of the folder, however,
    // so no texture enters the pool and a report gives the reason.
    s->readXMLFile(
        root, dumpFile(folder, "<textures number=1>\n<texture Id=0 filename=\"../x.png\">\n</textures>\n"),
        "");
    EXPECT_EQ(s->getChannelCount(), 1);
    EXPECT_EQ(root->getTextureMapPool()->getTextureCount(), 0);
    EXPECT_TRUE(reports.saw("is not inside its folder"));
}

} // namespace
} // namespace exptest
