// Shader channels and the shader builder base: texture coordinate sets of
// appended channels, UV transforms, texture-matrix transforms, the state
// insertions, cube textures of environment channels and opacity folded
// into a diffuse texture's alpha.
#include "shading_fixture.h"

namespace exptest {
namespace {

using Qel::Attrs::zuColorAttr;
using Qel::Attrs::zuMaterialAttr;
using Qel::Attrs::zuMaterialModeAttr;
using Qel::Attrs::zuPolygonModeAttr;
using Qel::Attrs::zuShadeModelAttr;
using Qel::Attrs::zuTextureCubeAttr;
using Qel::Attrs::zuTextureMatrixStateAttr;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuTransform;

// A shader builder of the base's behaviour only.
using Builder = zuImpMultiTextureShaderBuilder;

// A UV set or texture coordinate of -1 stands for none. The coordinate is not meant to be set by
// hand: it stays at -1 until the channel is appended to a shader builder, which the coordinate
// tests below rely on.
TEST(Channels, NewChannelsHaveTheirDefaults)
{
    auto c = make<zuImpDiffuseShaderChannel>("c");
    EXPECT_EQ(c->getUVSetIndex(), -1);
    EXPECT_EQ(c->getTextureCoord(), -1);
    EXPECT_EQ(c->getFunction(), 1);
    ASSERT_NE(c->getFilterType(), nullptr);
    EXPECT_EQ(c->getFilterType()->getMinificationFilter(), zuImpTextureFilter::Linear);
    EXPECT_EQ(c->getBlendType()->getSourceFunction(), 4);
    EXPECT_TRUE(c->getUVTransform().isIdentity());
    auto shading = make<zuImpShadingChannel>();
    EXPECT_TRUE(shading->getDrawSilhouettes());
    EXPECT_TRUE(shading->getDrawLightBasedShading());
    auto outline = make<zuImpOutlineChannel>();
    EXPECT_FLOAT_EQ(outline->getFeatureLineOffset(), 0.01f);
    EXPECT_FALSE(outline->getDrawFeatureLines());
    EXPECT_EQ(make<zuImpReflectionShaderChannel>()->getReflectionAmount(), 1.f);
    auto env = make<zuImpEnvironmentChannel>();
    auto id = zuImpMakeStringId("back");
    // The getter has to hand back the very identifier object that was set, so the check compares
    // pointers and not text.
    env->setCubeFaceTexture(zuImpEnvironmentChannel::FACE_BACK, id, 90.f);
    EXPECT_EQ(env->getFaceTextureIdentifier(zuImpEnvironmentChannel::FACE_BACK), id.get());
    EXPECT_EQ(env->getFaceRotation(zuImpEnvironmentChannel::FACE_BACK), 90.f);
    // The six faces are numbered 0 to 5, so 6 is the first value out of range.
    env->setCubeFaceTexture(zuImpEnvironmentChannel::CubeFace(6), id, 1.f); // ignored
}

// A static UV transform is kept as a transform builder with a single key. Setting it again
// replaces that key, so the count stays at 1 instead of growing to 2, which would turn a fixed
// transform into an animated one.
TEST(Channels, StaticUVTransformIsOneKeyAndRefusedOverAnimation)
{
    ReportRecorder reports;
    auto c = make<zuImpDiffuseShaderChannel>("c");
    c->setUVTransform(translation(1, 0, 0));
    ASSERT_NE(c->getTransformBuilder(), nullptr);
    EXPECT_EQ(c->getTransformBuilder()->getKeyCount(), 1);
    c->setUVTransform(translation(2, 0, 0));
    EXPECT_EQ(c->getTransformBuilder()->getKeyCount(), 1);
    // The translation sits in one of two mirrored matrix elements, depending on whether the matrix
    // is row or column ordered. The other element is 0, so the sum is 2 in both conventions.
    EXPECT_EQ(c->getUVTransform()[3][0] + c->getUVTransform()[0][3], 2.f);
    EXPECT_TRUE(reports.reports().empty());

    auto animated = make<zuImpDiffuseShaderChannel>("a");
    // Two keys make the channel animated. There is then no single static matrix to give, so
    // getUVTransform answers identity, and setUVTransform has to leave both keys alone and report
    // the refusal.
    animated->setTransformBuilder(uvKeys({1, 2}));
    EXPECT_TRUE(animated->getUVTransform().isIdentity());
    animated->setUVTransform(translation(5, 0, 0));
    EXPECT_EQ(animated->getTransformBuilder()->getKeyCount(), 2);
    EXPECT_TRUE(
        reports.saw("There is already key frames on the channel shader, You cannot specify a static UV "
                    "transform."));
}

// Channels given as (UV set, translation of a one-key transform or none).
struct ChannelSetup {
    int uvSet;
    // A shift of 0 is not the same as a negative one: it creates a transform builder whose only
    // key is the identity, while a negative shift creates no builder at all.
    float shift; // < 0: no transform
};
// One arrangement of channels and what appending them must yield. `coords` holds the texture
// coordinate of each channel in append order, with -1 for none; `owners` holds, for each
// coordinate, the index of the channel that opened it.
struct CoordCase {
    const char* name;
    bool createTextureMatrix;
    std::vector<ChannelSetup> channels;
    std::vector<int> coords;
    std::vector<int> owners;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const CoordCase& c, std::ostream* os) { *os << c.name; }

class TextureCoordinates : public ::testing::TestWithParam<CoordCase> {};

// Two channels may share one coordinate set only if they read the same UV set and their transforms
// do not force different coordinates.
TEST_P(TextureCoordinates, AppendChannelSharesSetsAsTheTransformsAllow)
{
    auto shader = make<Builder>("s");
    // The switch comes before the first appendChannel, because appending is the step that hands
    // out coordinates and decides on sharing. Nothing runs between the appends and the reading of
    // the results.
    shader->setCreateTextureMatrix(GetParam().createTextureMatrix);
    std::vector<zuSmartPointer<zuImpDiffuseShaderChannel>> channels;
    for (const ChannelSetup& setup : GetParam().channels) {
        auto c = channel<zuImpDiffuseShaderChannel>("c", setup.uvSet);
        if (setup.shift >= 0) c->setUVTransform(translation(setup.shift, 0, 0));
        shader->appendChannel(c);
        channels.push_back(c);
    }
    std::vector<int> coords, owners;
    for (auto& c : channels) coords.push_back(c->getTextureCoord());
    // The map runs from coordinate to channel index, the reverse of getTextureCoord, so the two
    // lists check each other.
    for (int k = 0; k < shader->getTextureCoordCount(); ++k)
        owners.push_back(shader->getTextureCoordToChannel()->get(k));
    EXPECT_EQ(coords, GetParam().coords);
    EXPECT_EQ(owners, GetParam().owners);
}

// In the first case channels 0 and 1 both read UV set 0 untransformed and share coordinate 0,
// while channel 2 on UV set 1 opens coordinate 1, hence owners {0, 2}. Shifts of 1 and 2 on one UV
// set need two coordinates, but only one when a texture matrix is requested, since the transform
// then no longer has to be part of the coordinates. In "equal_transforms" channel 2 goes back past
// channel 1 to share with channel 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureCoordinates,
    ::testing::Values(
        CoordCase{"same_set_identity_shared", false, {{0, -1}, {0, -1}, {1, -1}}, {0, 0, 1}, {0, 2}},
        CoordCase{"no_uv_set", false, {{-1, -1}, {0, -1}}, {-1, 0}, {1}},
        CoordCase{"different_transforms", false, {{0, 1}, {0, 2}}, {0, 1}, {0, 1}},
        CoordCase{"different_transforms_matrix", true, {{0, 1}, {0, 2}}, {0, 0}, {0}},
        CoordCase{"equal_transforms", false, {{0, 3}, {1, 3}, {0, 3}}, {0, 1, 0}, {0, 1}},
        CoordCase{"identity_key_equals_none", false, {{0, 0}, {0, -1}}, {0, 0}, {0}}),
    [](const ::testing::TestParamInfo<CoordCase>& i) { return std::string(i.param.name); });

// Queries by coordinate and queries by channel index must not be mixed up. The gloss channel is
// appended first and has no UV set, so it takes no coordinate and shifts the two numberings: `a`
// is channel 1 but coordinate 0, and `b` is channel 2 but coordinate 1.
TEST(TextureCoordinates, QueriesOfTheSets)
{
    auto shader = make<Builder>("s");
    auto a = channel<zuImpDiffuseShaderChannel>("a", 2);
    a->setUVTransform(translation(1, 0, 0));
    auto b = channel<zuImpDiffuseShaderChannel>("b", 5);
    b->setTransformBuilder(uvKeys({1, 2}));
    shader->appendChannel(channel<zuImpGlossShaderChannel>("gloss", -1));
    shader->appendChannel(a);
    shader->appendChannel(b);
    // getUVSetIndex takes a coordinate: 0 leads to `a` and UV set 2, 1 leads to `b` and UV set 5.
    // Only two coordinates exist, so 2 is past the end and gives -1.
    EXPECT_EQ(shader->getUVSetIndex(0), 2);
    EXPECT_EQ(shader->getUVSetIndex(1), 5);
    EXPECT_EQ(shader->getUVSetIndex(2), -1);
    EXPECT_EQ(shader->getUVSetIndexInShader(0), -1);
    EXPECT_EQ(shader->getTextureCoordChannel(1), b.get());
    zuMatrix44f m;
    // A matrix is available only for a static transform, which means exactly one key here. For the
    // animated coordinate 1 the call returns false, and getTextureCoordTransform falls back to
    // identity.
    ASSERT_TRUE(shader->getTextureCoordMatrix(0, m));
    EXPECT_FALSE(m.isIdentity());
    EXPECT_FALSE(shader->getTextureCoordMatrix(1, m)); // two keys
    EXPECT_TRUE(shader->getTextureCoordTransform(1).isIdentity());
    // These arguments are channel indices. The translated `a` differs from `b`, but the gloss
    // channel and `b` count as equal: one has no keys and the other has two, and getUVTransform
    // answers identity in both situations.
    EXPECT_FALSE(shader->hasSameUVTransform(1, 2));
    EXPECT_TRUE(shader->hasSameUVTransform(0, 2));
    // Once a texture matrix is requested, even the single key of `a` is no longer offered as a
    // matrix for the coordinates; otherwise the same transform could be applied twice.
    shader->setCreateTextureMatrix(true);
    EXPECT_FALSE(shader->getTextureCoordMatrix(0, m));
    // The search returns the first index whose channel is of the class or derived from it, so the
    // base class finds the gloss channel at 0. The optional second argument is an inclusive start:
    // starting at 2 still finds `b` at 2. No match gives -1.
    EXPECT_EQ(shader->findChannelByType(zuImpDiffuseShaderChannel::getClassMetaSafe()), 1);
    EXPECT_EQ(shader->findChannelByType(zuImpDiffuseShaderChannel::getClassMetaSafe(), 2), 2);
    EXPECT_EQ(shader->findChannelByType(zuImpShaderChannel::getClassMetaSafe()), 0);
    EXPECT_EQ(shader->findChannelByType(zuImpBumpShaderChannel::getClassMetaSafe()), -1);
}

// ---- texture-matrix transforms ------------------------------------------------------------

struct MatrixCase {
    const char* name;
    int keys;
    bool createTextureMatrix;
    // Whether createTextureMatrixTransform is to return a transform for this number of keys and
    // this switch.
    bool expected;
};
void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

class TextureMatrixTransforms : public ::testing::TestWithParam<MatrixCase> {};

// The transform is inserted between the attribute set and its child, and the set gains the
// attribute that enables the texture matrix of the unit. When no transform is needed, the graph
// must come out unchanged.
TEST_P(TextureMatrixTransforms, MadeForAnimationOrOnRequest)
{
    auto root = rootWithGroups({});
    auto shader = make<Builder>("s");
    shader->setRoot(root);
    shader->setCreateTextureMatrix(GetParam().createTextureMatrix);
    std::vector<float> shifts;
    // Shifts start at 1, so no key is an identity that could be mistaken for a missing transform.
    for (int i = 0; i < GetParam().keys; ++i) shifts.push_back(float(i + 1));
    auto c = channel<zuImpDiffuseShaderChannel>("c", 0);
    if (!shifts.empty()) c->setTransformBuilder(uvKeys(shifts));
    // This channel takes coordinate 0, so `c` gets coordinate 1. The animation target expected
    // below is therefore 9 + 1 = 10, and a target that ignored the coordinate would be noticed.
    shader->appendChannel(channel<zuImpDiffuseShaderChannel>("first", 1));
    shader->appendChannel(c);
    auto set = make<zuAttrSet>("set");
    auto leaf = make<zuGroup>("leaf");
    set->appendChild(leaf);
    // The last argument is the texture unit. It is 3 while the coordinate is 1, so the check on
    // getUnit shows that the two are not confused.
    zuSmartPointer<zuTransform> t = shader->createTextureMatrixTransform(c, set, 3);
    ASSERT_EQ(t != nullptr, GetParam().expected);
    // Without a transform the leaf has to stay directly under the set, and the set must not get an
    // enabling attribute for a matrix that nobody supplies.
    if (!t) {
        EXPECT_EQ(set->getChild(0), leaf.get());
        EXPECT_EQ(set->getAttrCount(), 0);
        return;
    }
    EXPECT_EQ(set->getChild(0), t.get());
    EXPECT_EQ(t->getChild(0), leaf.get());
    EXPECT_EQ(c->getTransformBuilder()->getAnimationTarget(), 9 + c->getTextureCoord());
    auto* enable = attrOf<zuTextureMatrixStateAttr>(set);
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->getUnit(), 3);
    // The enabling attribute is the pool's own object for unit 3, not an equal copy, so sets that
    // use the same unit share it.
    EXPECT_EQ(enable, root->getAttributePool()->getTextureMatrixEnable(3));
}

// Without keys there is nothing to transform, even on request. One key is static and gets a
// transform only on request. Two keys are animated and get one in either case.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextureMatrixTransforms,
    ::testing::Values(MatrixCase{"no_keys", 0, true, false}, MatrixCase{"one_key", 1, false, false},
                      MatrixCase{"one_key_requested", 1, true, true}, MatrixCase{"two_keys", 2, false, true},
                      MatrixCase{"two_keys_requested", 2, true, true}),
    [](const ::testing::TestParamInfo<MatrixCase>& i) { return std::string(i.param.name); });

// ---- state insertions --------------------------------------------------------------------

TEST(StateInsertions, PolygonAndShadingModesTakeTheSharedAttributes)
{
    // The builder needs its root before any insertion, because the attributes it inserts come from
    // the pool that belongs to the root.
    auto root = rootWithGroups({});
    auto shader = make<Builder>("s");
    shader->setRoot(root);
    zuImpAttrBuilder* pool = root->getAttributePool();
    // A null expectation means that the set stays empty, so the mode is inherited from further up
    // the graph. The value 9 is outside the named modes and has to behave like "don't specify".
    const std::pair<Builder::PolygonMode, Qel::Attrs::zuAttr*> polygons[] = {
        {Builder::FillPolygonMode, pool->getFillPolygonMode()},
        {Builder::LinePolygonMode, pool->getLinePolygonMode()},
        {Builder::PointPolygonMode, pool->getPointPolygonMode()},
        {Builder::DontSpecifyPolygonMode, nullptr},
        {Builder::PolygonMode(9), nullptr}};
    for (const auto& [mode, expected] : polygons) {
        auto set = make<zuAttrSet>();
        shader->setPolygonMode(mode);
        shader->insertPolygonMode(set);
        // An empty set is mapped to null first, because getAttr(0) may only be asked when there is
        // an attribute. The comparison is by pointer and so proves that the pooled attribute was
        // used.
        EXPECT_EQ(set->getAttrCount() ? set->getAttr(0) : nullptr, expected) << mode;
    }
    const std::pair<Builder::ShadingMode, Qel::Attrs::zuAttr*> shadings[] = {
        {Builder::SmoothMode, pool->getSmoothShadingMode()},
        {Builder::FacetedMode, pool->getFacetedShadingMode()},
        {Builder::DontSpecifyShadingMode, nullptr}};
    for (const auto& [mode, expected] : shadings) {
        auto set = make<zuAttrSet>();
        shader->setShadingMode(mode);
        shader->insertShadingMode(set);
        EXPECT_EQ(set->getAttrCount() ? set->getAttr(0) : nullptr, expected) << mode;
    }
}

// The inserted colour depends on the layer's function. Function 0 replaces the material's red,
// green and blue with white but keeps its alpha of 0.5; functions 1 and 2 take the diffuse colour
// as it is. An unknown function such as 5 is reported and then treated like the diffuse case.
TEST(StateInsertions, ColourOfTheLayerFunction)
{
    ReportRecorder reports;
    auto root = rootWithGroups({});
    auto shader = make<Builder>("s");
    shader->setRoot(root);
    shader->getMaterial()->setDiffuse(zuVec4f(0.2f, 0.4f, 0.6f, 0.5f));
    auto layer = channel<zuImpDiffuseShaderChannel>("l", 0);
    struct Row {
        int function;
        zuVec4f colour;
        bool warns;
    };
    for (const Row& r :
         {Row{1, zuVec4f(0.2f, 0.4f, 0.6f, 0.5f), false}, Row{0, zuVec4f(1, 1, 1, 0.5f), false},
          Row{2, zuVec4f(0.2f, 0.4f, 0.6f, 0.5f), false}, Row{5, zuVec4f(0.2f, 0.4f, 0.6f, 0.5f), true}}) {
        // Cleared for each row, so that a warning is counted for the function that caused it and
        // not for a later one.
        reports.clear();
        layer->setFunction(r.function);
        auto set = make<zuAttrSet>();
        shader->internalInsertColor(layer, set);
        auto* colour = attrOf<zuColorAttr>(set);
        ASSERT_NE(colour, nullptr);
        // The red component tells white (1) from the material's colour (0.2), and w shows that the
        // alpha survives in both. Values are passed through without arithmetic, so exact
        // comparison holds.
        EXPECT_EQ(colour->getColor().x, r.colour.x) << r.function;
        EXPECT_EQ(colour->getColor().w, r.colour.w) << r.function;
        EXPECT_EQ(reports.saw("Multitexture function does not exist"), r.warns) << r.function;
    }
    // Function 0 must build its white in a copy. If it wrote to the material, the rows after it
    // would see white as the diffuse colour.
    EXPECT_EQ(shader->getMaterial()->getDiffuse().x, 0.2f);
}

// A colour attribute and per-vertex colours exclude each other: the set gets a zuColorAttr only
// when the geometry has no colours of its own, and a material mode only when it has. The material
// attribute is present in both.
TEST(StateInsertions, VertexColoursGetNoColourButTheMaterialMode)
{
    auto root = rootWithGroups({});
    for (bool colours : {false, true}) {
        auto b = texturedStrip("strip", colours, 1.f, 1, {0, 0});
        // The mode is requested in both rounds but takes effect only where vertex colours exist,
        // so the request alone is not enough to produce the attribute.
        b->setMaterialMode(zuImpTreeBuilder::UseVertexAsDiffuseColor);
        root->appendChild(b);
        auto shader = make<Builder>("plain");
        zuImpGeometryShaderModule::dynamicCast(
            b->getModule(b->getModuleIndex(zuImpGeometryShaderModule::getClassMetaSafe(), 0)))
            ->setShader(0, shader);
        // This builds the node, so the shader has to be in the module by now, and getNode is
        // walked only afterwards.
        b->delayedValidate();
        std::vector<zuGeometry*> g = geometriesBelow(b->getNode());
        ASSERT_EQ(g.size(), 1u);
        auto* set = zuAttrSet::dynamicCast(zuGroup::dynamicCast(b->getNode())->getChild(0));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(attrOf<zuColorAttr>(set) != nullptr, !colours);
        ASSERT_NE(attrOf<zuMaterialAttr>(set), nullptr);
        auto* mode = attrOf<zuMaterialModeAttr>(set);
        EXPECT_EQ(mode != nullptr, colours);
        if (mode) {
            EXPECT_EQ(mode->getMode(), 3);
        }
    }
}

TEST(StateInsertions, DiffuseTextureAndTextureSources)
{
    auto root = rootWithGroups({});
    auto shader = make<Builder>("s");
    shader->setRoot(root);
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    auto id = addTexture(pool, "wood", testImage(2, 2, 7, 1));
    auto layer = channel<zuImpDiffuseShaderChannel>("l", 0, id);
    // Appended first on a different UV set, this channel takes coordinate 0 and leaves coordinate
    // 1 to the layer. The coordinate set expected below, 1, thus differs from the layer's UV set
    // and from the texture unit, which are both 0.
    shader->appendChannel(channel<zuImpDiffuseShaderChannel>("other", 3));
    shader->appendChannel(layer);
    auto set = make<zuAttrSet>();
    shader->insertDiffuseTexture(layer, set);
    // The order is fixed: the pooled bind attribute, the shared enabling attribute, then the
    // source that ties texture unit 0 to the layer's coordinate.
    ASSERT_EQ(set->getAttrCount(), 3);
    EXPECT_EQ(set->getAttr(0), pool->getTexBind(id.get()).get());
    EXPECT_EQ(set->getAttr(1), pool->getTextureEnable());
    auto* source = Qel::Attrs::zuTextureCoordSourceAttr::dynamicCast(set->getAttr(2));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getCoordSet(), 1);
    EXPECT_EQ(source->getUnit(), 0);

    auto none = make<zuAttrSet>();
    // An identifier that the pool does not hold adds nothing at all, not even the attribute that
    // enables texturing, which would otherwise be on without a texture bound.
    shader->insertDiffuseTexture(channel<zuImpDiffuseShaderChannel>("x", 0, zuImpMakeStringId("missing")),
                                 none);
    EXPECT_EQ(none->getAttrCount(), 0);
    shader->insertTextureSource(none, Builder::TextureSourceSphere, 0, 0);
    shader->insertTextureSource(none, Builder::TextureSourceCamera, 0, 0);
    // Three calls leave two attributes, because the value 7 names no known source and is passed
    // over.
    shader->insertTextureSource(none, Builder::TextureSource(7), 0, 0);
    ASSERT_EQ(none->getAttrCount(), 2);
    EXPECT_EQ(none->getAttr(0), root->getTextureSourcePool()->getSphereTexGen());
}

TEST(Transparency, AttributeSetsTexturesAndGeometry)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    auto opaque = make<zuAttrSet>(), translucent = make<zuAttrSet>();
    auto colour = make<zuColorAttr>();
    // An alpha below 1 in a colour attribute is enough to make the whole set count as transparent.
    colour->setColor(zuVec4f(1, 1, 1, 0.5f));
    translucent->appendAttr(colour);
    opaque->appendAttr(pool->getTexBind(addTexture(pool, "rgb", testImage(2, 2, 5, 1)).get()));
    EXPECT_FALSE(zuImpShaderBuilder::hasAlpha(opaque.get()));
    EXPECT_TRUE(zuImpShaderBuilder::hasAlpha(translucent.get()));
    // The set now holds one texture without alpha and one with it. A single attribute with alpha
    // decides, whatever its position.
    opaque->appendAttr(pool->getTexBind(addTexture(pool, "rgba", testImage(2, 2, 7, 1)).get()));
    EXPECT_TRUE(zuImpShaderBuilder::hasAlpha(opaque.get()));
    // A derived class answers false whatever it holds.
    auto geometry = make<zuGeometry>();
    geometry->appendAttr(colour);
    // The cast changes only the static type, so that the attribute set overload is called. The
    // answer still depends on the object's real class: the same colour that made `translucent`
    // true is ignored here.
    EXPECT_FALSE(zuImpShaderBuilder::hasAlpha(static_cast<zuAttrSet*>(geometry.get())));
    // The typed null selects the texture overload; a plain nullptr would not say which one is
    // meant. Null counts as having no alpha.
    EXPECT_FALSE(zuImpShaderBuilder::hasAlpha(static_cast<const zuTextureAttr*>(nullptr)));
}

// ---- cube textures -----------------------------------------------------------------------

class CubeTextures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test gets its own root and pool, so face names such as "face0" can be reused
        // without meeting textures of another test.
        _root = rootWithGroups({});
        _pool = _root->getTextureMapPool();
        _channel = make<zuImpReflectionShaderChannel>("mirror");
    }
    // Face i of format formats[i] (8 x 8, blue = 40 i).
    void faces(const std::vector<int>& formats, float rotation = 0.f)
    {
        // Fewer than six formats leave the remaining faces unset, which the tests of incomplete
        // cubes use.
        for (size_t i = 0; i < formats.size(); ++i) {
            const std::string id = "face" + std::to_string(i);
            zuSmartPointer<zuImage> image = testImage(8, 8, formats[i], int(i) * 40);
            ASSERT_NE(image, nullptr) << formats[i];
            image->setName(id.c_str());
            _channel->setCubeFaceTexture(zuImpEnvironmentChannel::CubeFace(i),
                                         addTexture(_pool, id.c_str(), image), rotation);
        }
    }
    zuSmartPointer<zuImpSceneGraphBuilder> _root;
    // A plain pointer that is taken from `_root` and holds no reference; the fixture keeps the
    // root for as long as a test uses the pool.
    zuImpTextureMapBuilder* _pool = nullptr;
    zuSmartPointer<zuImpReflectionShaderChannel> _channel;
};

// All faces of a cube need one pixel format, and face 0 sets it: the faces given as 5, 0 and 3 are
// converted to 7. The cube also receives a sphere image rendered from the six faces.
TEST_F(CubeTextures, MixedFormatsTakeFaceZerosFormatAndTheSlotsSwapPerAxis)
{
    faces({7, 5, 0, 7, 5, 3});
    zuSmartPointer<zuTextureCubeAttr> cube = _channel->createCubeAttr(_root);
    ASSERT_NE(cube, nullptr);
    // The two faces of an axis change places, so the slot is the face number with its lowest bit
    // flipped: face 2 goes to slot 3 and face 3 to slot 2.
    const int slotOfFace[6] = {1, 0, 3, 2, 5, 4};
    for (int face = 0; face < 6; ++face) {
        zuImage* image = cube->getCubeImage(slotOfFace[face]);
        ASSERT_NE(image, nullptr) << face;
        EXPECT_EQ(image->getFormat(), 7) << face;
        EXPECT_EQ(image->getName(), "face" + std::to_string(face) + ".cube_" + std::to_string(face));
    }
    uint8_t rgba[4];
    ASSERT_TRUE(cube->getCubeImage(2)->getPixel(3, 3, rgba));
    // Slot 2 holds face 3, and 3 * 40 = 120. Blue is constant over a face, so the choice of pixel
    // does not matter.
    EXPECT_EQ(rgba[2], 120); // face 3's blue
    zuImage* sphere = cube->getImage(0);
    ASSERT_NE(sphere, nullptr);
    EXPECT_STREQ(sphere->getName(), "sphereImage");
    EXPECT_EQ(sphere->getFormat(), 7);
    EXPECT_EQ(sphere->getWidth(), 8);
    ASSERT_TRUE(sphere->getPixel(4, 4, rgba));
    // Blue 160 = 4 * 40 identifies face 4. At (4, 4) in an 8 x 8 image the pixel lies next to the
    // middle, well away from the borders between faces.
    EXPECT_EQ(rgba[2], 160); // the centre sees the front face (+Z)
}

TEST_F(CubeTextures, TurnedFacesAndFiltersOfTheChannel)
{
    faces({5, 5, 5, 5, 5, 5}, 90.f);
    // The filter has to be set before createCubeAttr, which carries the channel's filter over into
    // the new attribute.
    _channel->getFilterType()->setMagnificationFilter(zuImpTextureFilter::Nearest);
    zuSmartPointer<zuTextureCubeAttr> cube = _channel->createCubeAttr(_root);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getMagFilter(), 0);
    // With all faces in format 5 the cube stays in 5; the common format is that of face 0 and not
    // a fixed one.
    EXPECT_EQ(cube->getCubeImage(1)->getFormat(), 5);
    uint8_t turned[4], source[4];
    ASSERT_TRUE(cube->getCubeImage(1)->getPixel(0, 0, turned));
    // Slot 1 holds face 0, whose blue is 0 * 40 = 0, so this image repeats the source of that
    // face. Only red and green are compared, because a constant blue could not show a rotation.
    zuSmartPointer<zuImage> original = testImage(8, 8, 5, 0);
    zuSmartPointer<zuImage> expected = Qel::Core::zuAdopt(original->rotate(90.f));
    ASSERT_TRUE(expected->getPixel(0, 0, source));
    EXPECT_EQ(turned[0], source[0]);
    EXPECT_EQ(turned[1], source[1]);
}

TEST_F(CubeTextures, AFaceThatCannotConvertAbortsTheCube)
{
    faces({7, 7, 7, 7, 7});
    auto odd = make<zuImage>("odd");
    // Two bytes for each of the 8 x 8 pixels, 128 in all, as a 16-bit format needs.
    std::vector<uint8_t> bytes(8 * 8 * 2, 0x55);
    ASSERT_TRUE(odd->loadBuffer(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_5553_16, 8, 8, bytes.data(), 4));
    // This fills the one face that the five formats above left open, so the cube fails because of
    // the conversion and not because a face is absent.
    _channel->setCubeFaceTexture(zuImpEnvironmentChannel::FACE_BACK, addTexture(_pool, "odd", odd), 0.f);
    ReportRecorder reports;
    EXPECT_EQ(_channel->createCubeAttr(_root), nullptr);
    EXPECT_TRUE(reports.saw("Cannot convert odd to the common pixel format"));
    // Validation runs into the same failure and must leave the channel without a texture
    // identifier, so nothing half-built is pooled.
    _channel->validate(_root);
    EXPECT_EQ(_channel->getTextureIdentifier(), nullptr);
}

TEST_F(CubeTextures, AMissingFaceMakesNoCube)
{
    // Five faces are set and the sixth is missing. A cube is made from all six or not at all.
    faces({7, 7, 7, 7, 7});
    EXPECT_EQ(_channel->createCubeAttr(_root), nullptr);
}

TEST_F(CubeTextures, ValidatePoolsTheCubeUnderTheFaceNames)
{
    faces({7, 7, 7, 7, 7, 7});
    _channel->validate(_root);
    ASSERT_NE(_channel->getTextureIdentifier(), nullptr);
    // The pool key is the six face identifiers joined in face order, so channels with the same
    // faces arrive at the same pooled cube.
    EXPECT_STREQ(_channel->getTextureIdentifierText(), "face0face1face2face3face4face5");
    zuSmartPointer<zuTextureBindAttr> bind = _pool->getTexBind(_channel->getTextureIdentifier());
    ASSERT_NE(bind, nullptr);
    EXPECT_NE(zuTextureCubeAttr::dynamicCast(bind->getTexture()), nullptr);
    // Validating again keeps the pooled cube.
    _channel->validate(_root);
    // The key from the first validation is found again, so the same bind attribute comes back and
    // the cube is not built a second time.
    EXPECT_EQ(_pool->getTexBind(_channel->getTextureIdentifier()), bind);
}

TEST_F(CubeTextures, SphereMapForm)
{
    zuSmartPointer<zuImage> sphere = testImage(16, 16, 7, 9);
    auto id = addTexture(_pool, "ball", sphere);
    _channel->setSpheremapIdentifier(id);
    zuSmartPointer<zuTextureCubeAttr> cube = _channel->createCubeAttr(_root);
    ASSERT_NE(cube, nullptr);
    // The sphere image is used as it is, without a copy, and no cube slots are filled because
    // there are no faces to take them from.
    EXPECT_EQ(cube->getImage(0), sphere.get());
    EXPECT_EQ(cube->getCubeImage(0), nullptr);
    _channel->validate(_root);
    // The prefix keeps the pooled cube apart from the ordinary texture "ball", which lives in the
    // same pool.
    EXPECT_STREQ(_channel->getTextureIdentifierText(), "SphereMap:ball");
    _channel->setSpheremapIdentifier(zuImpMakeStringId("nothing"));
    EXPECT_EQ(_channel->createCubeAttr(_root), nullptr);
}

TEST_F(CubeTextures, AnOrdinaryTextureIsNotATextureCube)
{
    ReportRecorder reports;
    // The identifier is set directly and leads to a plain image texture. Validation has to check
    // the kind of the pooled texture, report a wrong one and clear the identifier so that it is
    // not used as a cube.
    _channel->setTextureIdentifier(addTexture(_pool, "flat", testImage(2, 2, 7, 0)));
    _channel->validate(_root);
    EXPECT_TRUE(reports.saw("Texture for channel flat is not a texture cube."));
    EXPECT_EQ(_channel->getTextureIdentifier(), nullptr);
}

// ---- opacity -----------------------------------------------------------------------------

TEST(Opacity, WithoutDiffuseTheWhiteTextureTakesTheOpacity)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    auto opacity = channel<zuImpOpacityChannel>("o", 1, addTexture(pool, "mask", testImage(8, 8, 0, 0)));
    opacity->setUVTransform(translation(0.5f, 0, 0));
    // With no diffuse channel to combine with, the result is a new diffuse channel on the pool's
    // white texture. It takes its UV set and transform from the opacity channel, since the mask
    // must stay where it was on the surface.
    zuSmartPointer<zuImpDiffuseShaderChannel> d = opacity->replaceAlpha(root, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->getTextureIdentifierText(), "White Texture - mask");
    EXPECT_EQ(d->getUVSetIndex(), 1);
    EXPECT_FALSE(d->getUVTransform().isIdentity());
    zuImage* image = pooledImage(pool, d->getTextureIdentifier());
    ASSERT_NE(image, nullptr);
    // The result has the mask's size of 8 and an alpha channel, whatever the size of the white
    // texture.
    EXPECT_EQ(image->getWidth(), 8);
    EXPECT_EQ(image->getFormat(), 7);
    uint8_t rgba[4], grey[4];
    ASSERT_TRUE(image->getPixel(5, 2, rgba));
    // testImage gives the same pixels for the same arguments, so a second image serves as the
    // reference. The mask's grey value becomes the alpha, while the colour stays white.
    ASSERT_TRUE(testImage(8, 8, 0, 0)->getPixel(5, 2, grey));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[3], grey[0]);
}

// Each dimension of the result is the larger of the two: 4 x 4 and 8 x 4 give 8 x 4. The work is
// done on a copy of the diffuse channel, because other shaders may still use the original with its
// own texture "wood".
TEST(Opacity, TheSmallerImageIsResizedAndTheDiffuseChannelCopied)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    auto diffuse =
        channel<zuImpDiffuseShaderChannel>("d", 0, addTexture(pool, "wood", testImage(4, 4, 5, 7)));
    diffuse->setFunction(2);
    auto opacity = channel<zuImpOpacityChannel>("o", 0, addTexture(pool, "mask", testImage(8, 4, 0, 0)));
    zuSmartPointer<zuImpDiffuseShaderChannel> d = opacity->replaceAlpha(root, diffuse);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d.get(), diffuse.get());
    EXPECT_EQ(d->getFunction(), 2);
    EXPECT_STREQ(d->getTextureIdentifierText(), "wood - mask");
    EXPECT_STREQ(diffuse->getTextureIdentifierText(), "wood");
    zuImage* image = pooledImage(pool, d->getTextureIdentifier());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 8);
    EXPECT_EQ(image->getHeight(), 4);
}

TEST(Opacity, ChannelsThatDoNotMatchGiveNothing)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    auto mask = addTexture(pool, "mask", testImage(2, 2, 0, 0));
    auto diffuse =
        channel<zuImpDiffuseShaderChannel>("d", 0, addTexture(pool, "wood", testImage(2, 2, 7, 0)));
    ReportRecorder reports;
    // One image can hold colour and alpha only if both are looked up with the same coordinates. A
    // different UV set or a different transform therefore gives null and a report naming both
    // textures.
    EXPECT_EQ(channel<zuImpOpacityChannel>("o", 1, mask)->replaceAlpha(root, diffuse), nullptr);
    EXPECT_TRUE(reports.saw("Opacity (mask) and diffuse (wood) channels do not share the same UV set."));
    auto shifted = channel<zuImpOpacityChannel>("o", 0, mask);
    shifted->setUVTransform(translation(1, 0, 0));
    EXPECT_EQ(shifted->replaceAlpha(root, diffuse), nullptr);
    EXPECT_TRUE(
        reports.saw("Opacity (mask) and diffuse (wood) channels do not share the same UV transformation."));
    // Without an opacity texture the diffuse channel stays.
    EXPECT_EQ(channel<zuImpOpacityChannel>("o", 0)->replaceAlpha(root, diffuse), diffuse);
}

} // namespace
} // namespace exptest
