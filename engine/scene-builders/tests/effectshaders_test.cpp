// Bump-map and cartoon shader builders: the lights they take, their
// textures and coordinate sets, the reserved sets and white colours of
// module-built geometry, feature lines, and builders shared by several
// geometries.
#include "shading_fixture.h"

#include <zusg/zuBumpMapShader.h>
#include <zusg/zuCartoonShader.h>

#include <ostream>

namespace exptest {
namespace {

using Qel::Attrs::zuColorAttr;
using Qel::Attrs::zuLightAttr;
using Qel::Attrs::zuMaterialAttr;
using Qel::Gfx::zuVertexFormat;
using Qel::Sg::zuBumpMapShader;
using Qel::Sg::zuCartoonShader;

// Bump maps are accepted in the 8-bit grey format; the colour format serves as the rejected one
// and as the ordinary format for the cartoon textures.
constexpr int kGrey = Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8;
constexpr int kRgba = Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32;

// A validated light of the root listing `listed` (by light identifier).
zuSmartPointer<zuImpLightBuilder> addLight(zuImpSceneGraphBuilder* root, const char* name,
                                           zuImpLightBuilder::listBehavior behavior, float intensity,
                                           const char* listed = nullptr)
{
    auto light = make<zuImpLightBuilder>(name);
    // The root has to be set before validate, which builds the light and makes it known there.
    // Several tests drop the returned pointer and still expect the shader builders to find the
    // light through the root.
    light->setRoot(root);
    light->setListBehavior(behavior);
    light->setIntensity(intensity);
    // The list must be filled before validation. What it means depends on the behaviour: kInclude
    // lights only the listed identifiers, kExclude all but them, and kAll needs no list.
    if (listed) light->addNode(zuImpMakeStringId(listed));
    light->validate();
    return light;
}

// A tree builder with the light identifier `id`.
zuSmartPointer<zuImpTreeBuilder> treeWithId(const char* id)
{
    auto tree = make<zuImpEmptyObjectBuilder>(id);
    // The lists of the lights are matched against this identifier; the builder's name merely has
    // the same text.
    tree->setLightIdentifier(zuImpMakeStringId(id));
    return tree;
}

// ---- bump map -----------------------------------------------------------------------------

// A root, its texture pool and a shader builder of kind S.
template <class S> class ShaderFixture : public ::testing::Test {
protected:
    explicit ShaderFixture(const char* name)
        : _root(rootWithGroups({})), _pool(_root->getTextureMapPool()), _shader(shaderOf<S>(_root, name))
    {}
    // The geometry of a table builder drawn with the shader in the
    // validated scene.
    std::vector<zuGeometry*> buildWithShader(zuImpGeometryBuilder* builder)
    {
        // The order matters: the builder needs its place under the root and its shader before its
        // own validate builds the geometry, and the root is validated last to complete the scene.
        // The returned pointers hold no reference and live as long as the builder's node.
        _root->appendChild(builder);
        builder->setShaderCount(1);
        builder->setShader(0, _shader);
        builder->validate();
        _root->validate();
        return geometriesBelow(builder->getNode());
    }
    // Members are initialised in the order of their declaration, and both `_pool` and `_shader`
    // are made from `_root`. The root therefore has to stay first.
    zuSmartPointer<zuImpSceneGraphBuilder> _root;
    zuImpTextureMapBuilder* _pool;
    zuSmartPointer<S> _shader;
};

class BumpMap : public ShaderFixture<zuImpBumpMapShaderBuilder> {
protected:
    BumpMap() : ShaderFixture("bumpy") {}
    // A bump channel on UV set 0 whose texture has the format.
    zuSmartPointer<zuImpBumpShaderChannel> bumpChannel(int format, float depth = 0.5f)
    {
        auto bump = channel<zuImpBumpShaderChannel>("height", 0,
                                                    addTexture(_pool, "height", testImage(4, 4, format, 9)));
        bump->setBumpDepth(depth);
        _shader->appendChannel(bump);
        return bump;
    }
};

// Of the three lights, "sparing" excludes "geo" and drops out; "all" and "listing" remain in the
// order in which they were added. Each intensity is scaled by 0.55, so 1 becomes 0.55 and 2
// becomes 1.1.
TEST_F(BumpMap, LightsThatReachTheGeometryAtAReducedIntensity)
{
    bumpChannel(kGrey, 0.75f);
    _shader->getMaterial()->setDiffuse(zuVec4f(0.2f, 0.4f, 0.6f, 1.f));
    auto all = addLight(_root, "all", zuImpLightBuilder::kAll, 1.f);
    auto sparing = addLight(_root, "sparing", zuImpLightBuilder::kExclude, 1.f, "geo");
    auto listing = addLight(_root, "listing", zuImpLightBuilder::kInclude, 2.f, "geo");
    auto set = make<zuAttrSet>("set");
    ReportRecorder reports;
    zuSmartPointer<zuBumpMapShader> shader = _shader->createBumpMapShader(treeWithId("geo"), set);
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->getName(), "bumpy");
    ASSERT_EQ(shader->getLightCount(), 2);
    EXPECT_EQ(shader->getLights()->get(0), all->getLight());
    EXPECT_EQ(shader->getLights()->get(1), listing->getLight());
    EXPECT_FLOAT_EQ(shader->getLightIntensities(0), 0.55f);
    EXPECT_FLOAT_EQ(shader->getLightIntensities(1), 1.1f);
    EXPECT_EQ(shader->getDiffuseMaterial(), zuVec3f(0.2f, 0.4f, 0.6f));
    EXPECT_FLOAT_EQ(shader->getAmbient(), 0.f);
    EXPECT_FLOAT_EQ(shader->getBumpStrength(), 0.75f);
    // A second identifier made from the same text finds the same pooled texture, so the test does
    // not need to keep the one used by bumpChannel.
    EXPECT_EQ(shader->getBumpTexture(), _pool->getTexBind(zuImpMakeStringId("height").get()).get());
    EXPECT_EQ(shader->getBumpTextureCoordIndex(), 0);
    // The bump channel occupies coordinate 0, and the shader reserves the next free one for
    // itself.
    EXPECT_EQ(shader->getReservedTextureCoordIndex(), 1);
    EXPECT_TRUE(shader->isValid());
    EXPECT_TRUE(reports.reports().empty());
}

TEST_F(BumpMap, ColourBumpTextureIsReportedAndTheShaderKept)
{
    bumpChannel(kRgba);
    addLight(_root, "all", zuImpLightBuilder::kAll, 1.f);
    ReportRecorder reports;
    zuSmartPointer<zuBumpMapShader> shader =
        _shader->createBumpMapShader(treeWithId("geo"), make<zuAttrSet>());
    // A colour texture does not make the call fail: the shader object is still returned, but it is
    // marked invalid and the report says why.
    ASSERT_NE(shader, nullptr);
    EXPECT_FALSE(shader->isValid());
    EXPECT_TRUE(
        reports.saw("Bumpmap shader bumpy uses an invalid texture format for its bump map and will not be "
                    "exported. Morvane requires 8-bit greyscale images for bump map textures."));
}

// Without a bump channel there is no effect to build. getSubGraph then returns the top node it was
// given, with the material added as for a plain shader, and createBumpMapShader gives null.
TEST_F(BumpMap, WithoutBumpChannelThePlainNodeKeepsItsState)
{
    auto set = make<zuAttrSet>("set");
    set->appendChild(make<zuGroup>("leaf"));
    zuSmartPointer<zuNode> top = _shader->getSubGraph(nullptr, set, set);
    EXPECT_EQ(top, set);
    EXPECT_NE(attrOf<zuMaterialAttr>(set), nullptr);
    EXPECT_EQ(_shader->createBumpMapShader(nullptr, set), nullptr);
    // The table builder's geometry stays under its attribute set.
    auto grid = gridBuilder("grid", 1, 1);
    std::vector<zuGeometry*> g = buildWithShader(grid);
    ASSERT_EQ(g.size(), 1u);
    // The class name is compared exactly, so the geometry's direct parent is a plain attribute set
    // and no shader node has come between them.
    EXPECT_STREQ(g[0]->getParent(0)->getType()->getName(), "zuAttrSet");
}

TEST_F(BumpMap, ModuleGeometryGetsAReservedSetWhiteColoursAndTangents)
{
    bumpChannel(kGrey);
    addLight(_root, "all", zuImpLightBuilder::kAll, 1.f);
    // Both vertex layouts go through different paths when the geometry is built, and the reserved
    // set, colours and tangents have to arrive in each.
    for (bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "de-indexed");
        // The strip is new in each round but the shader builder is shared. The reserved coordinate
        // must be 1 both times, so a second use may not add another set on top of the first.
        auto strip = texturedStrip("strip", false, 1.f, 1, {0, 0});
        _root->appendChild(strip);
        auto* module = zuImpGeometryShaderModule::dynamicCast(
            strip->getModule(strip->getModuleIndex(zuImpGeometryShaderModule::getClassMetaSafe(), 0)));
        module->setShader(0, _shader);
        // The layout has to be chosen before delayedValidate, which builds the vertex array.
        strip->setForceIndexed(indexed);
        strip->delayedValidate();
        EXPECT_EQ(_shader->getReservedTextureCoordinate(), 1);
        std::vector<zuGeometry*> g = geometriesBelow(strip->getNode());
        ASSERT_EQ(g.size(), 1u);
        zuGeometryAttr* attr = geometryAttr(g[0]);
        const zuVertexFormat format(attr->getVertexFormat());
        EXPECT_EQ(format.getTextureSetCount(), 2);
        ASSERT_TRUE(format.hasColor());
        EXPECT_TRUE(format.hasTangent());
        // The strip was made without vertex colours, so the white comes from the shader builder.
        // Every vertex is checked, because the array would otherwise hold unset values.
        for (int i = 0; i < attr->getVertexArray()->getVertexCount(); ++i)
            EXPECT_EQ(attr->getVertexArray()->getColorVec4(i), zuVec4f(1, 1, 1, 1)) << i;
        // The shader stands above the geometry's attribute set.
        EXPECT_NE(zuBumpMapShader::dynamicCast(g[0]->getParent(0)->getParent(0)), nullptr);
    }
}

TEST_F(BumpMap, TableGeometryOneSetMoreAndTheShaderAbove)
{
    bumpChannel(kGrey);
    addLight(_root, "all", zuImpLightBuilder::kAll, 1.f);
    auto grid = gridBuilder("grid", 2, 1);
    // Geometry built from tables needs the same extra set as module geometry: one for the grid's
    // own coordinates and one reserved for the shader, two in all.
    std::vector<zuGeometry*> g = buildWithShader(grid);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(zuVertexFormat(geometryAttr(g[0])->getVertexFormat()).getTextureSetCount(), 2);
    EXPECT_TRUE(geometryAttr(g[0])->getVertexArray()->getUsage() & 4);
    auto* set = zuAttrSet::dynamicCast(g[0]->getParent(0));
    ASSERT_NE(set, nullptr);
    // The attribute set takes the name of the shader builder, and the bump shader is placed above
    // it, so from the geometry upwards the order is set, then shader.
    EXPECT_STREQ(set->getName(), "bumpy");
    EXPECT_NE(zuBumpMapShader::dynamicCast(set->getParent(0)), nullptr);
}

// ---- cartoon ------------------------------------------------------------------------------

struct FormatCase {
    const char* name;
    bool outline;
    bool shading;
    // `sets` is the number of texture sets in the format before the call and `setsAfter` the
    // number after it. An expected coordinate of -1 means that nothing was reserved.
    int sets;
    int outlineCoord;
    int shadingCoord;
    int setsAfter;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// Reserved sets are added behind the existing ones, outline before shading. With 2 sets already
// there (0 and 1) the outline gets 2, the shading gets 3 and the count becomes 4. With none there,
// a lone shading channel gets set 0.
const FormatCase kFormatCases[] = {
    {"BothChannelsOnTwoSets", true, true, 2, 2, 3, 4},
    {"OutlineOnly", true, false, 1, 1, -1, 2},
    {"ShadingOnly", false, true, 0, -1, 0, 1},
    {"NeitherChannel", false, false, 2, -1, -1, 2},
};

class CartoonFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CartoonFormat, ReservesASetPerChannel)
{
    const FormatCase& c = GetParam();
    auto cartoon = make<zuImpCartoonShaderBuilder>("toon");
    // The channels have no UV set of their own, so any coordinate found afterwards can only come
    // from the reservation.
    if (c.outline) cartoon->appendChannel(channel<zuImpOutlineChannel>("outline", -1));
    if (c.shading) cartoon->appendChannel(channel<zuImpShadingChannel>("shading", -1));
    const uint32_t others = zuVertexFormat::kPosition | zuVertexFormat::kNormal;
    // The number of texture sets is a bit field within the format word, so the count is shifted
    // into place beside the position and normal flags.
    zuVertexFormat format(others | (uint32_t(c.sets) << zuVertexFormat::kTextureShift));
    cartoon->configureVertexArray(nullptr, &format);
    EXPECT_EQ(cartoon->getOutlineTextureCoord(), c.outlineCoord);
    EXPECT_EQ(cartoon->getShadingTextureCoord(), c.shadingCoord);
    EXPECT_EQ(format.getTextureSetCount(), c.setsAfter);
    // With the count masked out, the remaining bits must be what they were; reserving a set may
    // not disturb the other parts of the format.
    EXPECT_EQ(format.get() & ~uint32_t(zuVertexFormat::kTextureMask), others);
}

INSTANTIATE_TEST_SUITE_P(Channels, CartoonFormat, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

class Cartoon : public ShaderFixture<zuImpCartoonShaderBuilder> {
protected:
    Cartoon() : ShaderFixture("toon") {}
};

// A cartoon shader takes one light, the first that reaches the geometry. "elsewhere" lists only
// "other" and is passed over, "reaching" excludes only "other" and is taken, and "later" would
// also fit but comes after it.
TEST_F(Cartoon, TexturesCoordinatesAndTheFirstLightThatReaches)
{
    auto outline =
        channel<zuImpOutlineChannel>("outline", 0, addTexture(_pool, "ink", testImage(4, 4, kRgba, 1)));
    auto shading =
        channel<zuImpShadingChannel>("shading", 1, addTexture(_pool, "ramp", testImage(4, 4, kRgba, 2)));
    _shader->appendChannel(outline);
    _shader->appendChannel(shading);
    _shader->setLightPosition(zuVec4f(1, 2, 3, 0));
    addLight(_root, "elsewhere", zuImpLightBuilder::kInclude, 1.f, "other");
    auto reaching = addLight(_root, "reaching", zuImpLightBuilder::kExclude, 1.f, "other");
    addLight(_root, "later", zuImpLightBuilder::kAll, 1.f);
    zuSmartPointer<zuCartoonShader> shader =
        _shader->createCartoonShader(treeWithId("geo"), make<zuAttrSet>());
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->getName(), "toon");
    EXPECT_EQ(shader->getLightPosition(), zuVec4f(1, 2, 3, 0));
    EXPECT_EQ(shader->getLight(), reaching->getLight());
    zuTextureBindAttr* ink = _pool->getTexBind(zuImpMakeStringId("ink").get());
    EXPECT_EQ(shader->getOutlineTexture(), ink);
    EXPECT_EQ(shader->getOutlineTextureCoordIndex(), 0);
    EXPECT_EQ(ink->getTexture()->getWrapS(), 0);
    EXPECT_EQ(ink->getTexture()->getWrapT(), 0);
    EXPECT_EQ(shader->getShadeTexture(), _pool->getTexBind(zuImpMakeStringId("ramp").get()).get());
    EXPECT_EQ(shader->getShadeTextureCoordIndex(), 1);
    // Reserved sets win over the channels' own.
    _shader->setOutlineTextureCoord(2);
    _shader->setShadingTextureCoord(3);
    shader = _shader->createCartoonShader(treeWithId("geo"), make<zuAttrSet>());
    EXPECT_EQ(shader->getOutlineTextureCoordIndex(), 2);
    EXPECT_EQ(shader->getShadeTextureCoordIndex(), 3);
}

// The outline channel has a texture but neither a UV set nor a reserved one, so the texture cannot
// be mapped and is left out. With light-based shading off, the pool's white texture stands in for
// "ramp", which leaves the shading without effect. The scene has no lights, so none is set.
TEST_F(Cartoon, OutlineWithoutCoordinateSetAndShadingWithoutLightBasedShading)
{
    _shader->appendChannel(
        channel<zuImpOutlineChannel>("outline", -1, addTexture(_pool, "ink", testImage(4, 4, kRgba, 1))));
    auto shading =
        channel<zuImpShadingChannel>("shading", 0, addTexture(_pool, "ramp", testImage(4, 4, kRgba, 2)));
    shading->setDrawLightBasedShading(false);
    _shader->appendChannel(shading);
    zuSmartPointer<zuCartoonShader> shader = _shader->createCartoonShader(nullptr, make<zuAttrSet>());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getOutlineTexture(), nullptr);
    EXPECT_EQ(shader->getShadeTexture(), _pool->getWhiteTexture().get());
    EXPECT_EQ(shader->getLight(), nullptr);
}

// One builder may serve several geometries. Each call of getSubGraph has to read the same material
// and must not change it; if the first call altered the diffuse colour, the second geometry would
// come out with a different one.
TEST_F(Cartoon, SharedBuilderGivesEveryGeometryTheSameColourAndKeepsItsMaterial)
{
    _shader->getMaterial()->setDiffuse(zuVec4f(0.5f, 0.25f, 0.125f, 1.f));
    std::vector<zuSmartPointer<zuNode>> tops;
    std::vector<zuSmartPointer<zuAttrSet>> sets;
    for (int i = 0; i < 2; ++i) {
        auto set = make<zuAttrSet>("set");
        set->appendChild(make<zuGroup>("leaf"));
        tops.push_back(_shader->getSubGraph(nullptr, set, set));
        sets.push_back(set);
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(zuCartoonShader::dynamicCast(tops[size_t(i)]), nullptr) << i;
        ASSERT_NE(attrOf<zuColorAttr>(sets[size_t(i)]), nullptr) << i;
        EXPECT_EQ(attrOf<zuColorAttr>(sets[size_t(i)])->getColor().x, 0.5f) << i;
        EXPECT_EQ(attrOf<zuMaterialAttr>(sets[size_t(i)])->getDiffuse().x, 0.5f) << i;
    }
    // Both sets hold the same material object and not equal copies.
    EXPECT_EQ(attrOf<zuMaterialAttr>(sets[0]), attrOf<zuMaterialAttr>(sets[1]));
    EXPECT_EQ(_shader->getMaterial()->getDiffuse(), zuVec4f(0.5f, 0.25f, 0.125f, 1.f));
}

TEST_F(BumpMap, SharedBuilderGivesEveryGeometryTheSameState)
{
    bumpChannel(kGrey);
    addLight(_root, "all", zuImpLightBuilder::kAll, 1.f);
    _shader->getMaterial()->setDiffuse(zuVec4f(0.5f, 0.25f, 0.125f, 1.f));
    std::vector<zuSmartPointer<zuAttrSet>> sets;
    for (int i = 0; i < 2; ++i) {
        auto set = make<zuAttrSet>("set");
        set->appendChild(make<zuGroup>("leaf"));
        EXPECT_NE(zuBumpMapShader::dynamicCast(_shader->getSubGraph(nullptr, set, set)), nullptr);
        sets.push_back(set);
    }
    // The colour attribute is shared as well, so both geometries refer to one object for each kind
    // of state.
    EXPECT_EQ(attrOf<zuColorAttr>(sets[0]), attrOf<zuColorAttr>(sets[1]));
    EXPECT_EQ(attrOf<zuMaterialAttr>(sets[0]), attrOf<zuMaterialAttr>(sets[1]));
    EXPECT_EQ(attrOf<zuColorAttr>(sets[1])->getColor().x, 0.5f);
    EXPECT_EQ(_shader->getMaterial()->getDiffuse(), zuVec4f(0.5f, 0.25f, 0.125f, 1.f));
}

// Feature lines are a second geometry, drawn beside the shaded one under a common group. The
// outline channel has no texture and no UV set here; the switch alone asks for the lines, and the
// threshold angle belongs to them.
TEST_F(Cartoon, FeatureLinesBesideTheShadedBranchOnce)
{
    auto outline = channel<zuImpOutlineChannel>("outline", -1);
    outline->setDrawFeatureLines(true);
    outline->setThresholdAngle(30.f);
    _shader->appendChannel(outline);
    auto cube = cubeBuilder("cube");
    // Set before the build, so that the lines can be checked to carry the same flag as the shaded
    // geometry. Lines that missed it would differ from the object they belong to.
    cube->setInvisible(true);
    std::vector<zuGeometry*> g = buildWithShader(cube);
    ASSERT_EQ(g.size(), 2u);
    // The shaded branch is the group's first child, so its geometry is found before the lines.
    zuGeometry* shaded = g[0];
    zuGeometry* lines = g[1];
    EXPECT_STREQ(lines->getName(), "lines_cube");
    EXPECT_TRUE(lines->getFlags() & 32u);
    EXPECT_EQ(lines->getFlags() & 32u, shaded->getFlags() & 32u);
    // group > (cartoon shader > set > cube, plain set > lines)
    auto* shader = zuCartoonShader::dynamicCast(shaded->getParent(0)->getParent(0));
    ASSERT_NE(shader, nullptr);
    auto* group = zuGroup::dynamicCast(shader->getParent(0));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getChildCount(), 2);
    EXPECT_EQ(group->getChild(0), shader);
    auto* plain = zuAttrSet::dynamicCast(group->getChild(1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getChild(0), lines);
    // The lines are drawn in plain colour: their own set switches texturing off with the pool's
    // shared attribute and turns lighting off, and they are kept outside the cartoon shader.
    EXPECT_EQ(attrOf<Qel::Attrs::zuTextureStateAttr>(plain), _pool->getTextureDisable());
    ASSERT_NE(attrOf<Qel::Attrs::zuLightingStateAttr>(plain), nullptr);
    EXPECT_FALSE(attrOf<Qel::Attrs::zuLightingStateAttr>(plain)->getState());
    // A second parent would mean that the shaded branch hangs in the graph twice and is drawn
    // twice.
    EXPECT_EQ(shader->getParentCount(), 1);
}

// An outline channel by itself adds no line geometry, because its switch is off by default. The
// single geometry still stands below its attribute set and the cartoon shader.
TEST_F(Cartoon, NoFeatureLinesWithoutTheSwitch)
{
    _shader->appendChannel(channel<zuImpOutlineChannel>("outline", -1));
    auto cube = cubeBuilder("cube");
    std::vector<zuGeometry*> g = buildWithShader(cube);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_TRUE(geometryAttr(g[0])->getVertexArray()->getUsage() & 4);
    EXPECT_NE(zuCartoonShader::dynamicCast(g[0]->getParent(0)->getParent(0)), nullptr);
}

} // namespace
} // namespace exptest
