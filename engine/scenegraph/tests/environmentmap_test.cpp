// Environment-map shaders: the pass layouts chosen per capability table
// and settings, the reflection scale, discarded cube images, drawing, and
// the update of a compiled graph's environment shaders at replay.
#include "render_fixture.h"

#include <zusg/zuCompiledGraph.h>
#include <zusg/zuEnvironmentMapShader2.h>

#include <zucore/zuRegistry.h>

namespace sgtest {
namespace {

using Dx8 = zuDx8EnvironmentMapShader;
using Qel::Core::zuRegistry;
namespace fmt = Qel::Gfx;

// The loop runs over getMemorySize() rather than width times height, so the fill covers the whole
// allocation whatever its row size. The caller gets a fresh image on each call, so no two faces or
// textures share pixels.
zuSmartPointer<Qel::Gfx::zuImage> solidImage(uint8_t v, int size = 8)
{
    zuSmartPointer<Qel::Gfx::zuImage> image = make<Qel::Gfx::zuImage>();
    image->allocateImageMemory(size, size, fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    for (size_t i = 0; i < image->getMemorySize(); ++i) image->getPixels()[i] = v;
    return image;
}

// Face f is filled with the grey 40 * f, giving 0, 40, 80, 120, 160 and 200. The six faces
// therefore differ, and the highest value still fits in a uint8_t.
zuSmartPointer<zuTextureCubeAttr> sixFaces()
{
    zuSmartPointer<zuTextureCubeAttr> cube = make<zuTextureCubeAttr>();
    for (int f = 0; f < 6; ++f) cube->setCubeImage(f, solidImage(uint8_t(40 * f)));
    return cube;
}

// Off removes the key instead of storing 0, so the global registry ends up without an entry, as
// before the flag was set. The ASSERT leaves this helper alone; a calling test runs on after a
// failure here.
void setRenderFlag(const char* key, bool on)
{
    zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry();
    ASSERT_NE(r, nullptr);
    if (on)
        r->setValue(zuRegistry::kSectionRender, key, 1);
    else
        r->removeKey(zuRegistry::kSectionRender, key);
}

// One row of the layout test. stages, pixelShaders and cube go to setCapabilities(), the middle
// fields set up the shader, and renderPackage and passes are the results expected after one frame.
struct Layout {
    // Becomes the test's name suffix, so it has to be unique in the table and made of letters,
    // digits and underscores, as googletest requires.
    const char* name;
    int stages;
    int pixelShaders;
    int cube;
    bool diffuse;
    bool gloss;
    float amount;
    bool transparent;
    bool threePassGloss;
    bool renderPackage;
    // Expected text in the form layout() builds: " | " stands between passes, and " / " comes
    // before a pop list that differs from its push list.
    const char* passes;
};
// googletest finds this by argument lookup and prints the row's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

// Starts each test with a shader that has one child, geo "a", and no environment texture. The
// cube, diffuse and gloss members are made ready but not attached, so a test picks the inputs it
// wants.
struct EnvironmentMap : TraversalFixture {
    zuSmartPointer<Dx8> shader;
    zuSmartPointer<zuTextureCubeAttr> cube;
    zuSmartPointer<zuTextureBindAttr> diffuse;
    zuSmartPointer<zuTextureAttr> gloss;
    zuSmartPointer<zuGeometry> child;

    void SetUp() override
    {
        TraversalFixture::SetUp();
        shader = make<Dx8>();
        cube = sixFaces();
        child = geometry("a");
        shader->appendChild(child);
        diffuse = make<zuTextureBindAttr>();
        zuSmartPointer<zuTextureAttr> diffuseTexture = make<zuTextureAttr>();
        diffuseTexture->setImage(solidImage(9), 0);
        diffuse->setTexture(diffuseTexture);
        gloss = make<zuTextureAttr>();
    }
    // The flags live in the global registry, which outlives the fixture. Without the removal a
    // test that sets one would change the layouts or the image handling of the tests after it.
    void TearDown() override
    {
        setRenderFlag("use3PassGlossMap", false);
        setRenderFlag("envMapDiscardUnusedImages", false);
        TraversalFixture::TearDown();
    }
    // Has to be called before the frame() that is meant to see the values, since the passes are
    // built during the frame and not when a setter is called.
    void setCapabilities(int stages, int pixelShaders, int cubeMaps)
    {
        zuCapabilityManager* c = t->getCapabilityManager();
        c->setCapability(8, stages);
        c->setCapability(16, pixelShaders);
        c->setCapability(21, cubeMaps);
    }

    // Pass lists as text: the shader's and the shared attributes by name,
    // "@unit" off unit 0, texture functions with their code.
    std::string layout() const
    {
        // Names are looked up by attribute address. If two getters return the same attribute, the
        // later assignment wins, so the order of these lines decides which name is printed.
        std::map<const zuAttr*, std::string> n;
        const Dx8* s = shader;
        n[s->getEnvMapTextureBind()] = "envBind";
        n[s->getEnvMapCoordSource()] = "envCS";
        n[s->getEnvMapTextureFunc()] = "envFunc";
        n[s->getDiffuseCoordSource()] = "diffCS";
        n[s->getDiffuseTextureFunc()] = "diffFunc";
        n[diffuse.get()] = "diffBind";
        n[s->getGlossMapTextureBind()] = "glossBind";
        n[s->getGlossMapTextureFunc()] = "glossFunc";
        // The gloss map may use the diffuse coordinate source. Naming it regardless would
        // overwrite "diffCS" with "glossCS" for the shared attribute and change the text of the
        // diffuse pass.
        if (s->getGlossMapCoordSource() != s->getDiffuseCoordSource())
            n[s->getGlossMapCoordSource()] = "glossCS";
        n[s->getEnvMapBlendFunc()] = "envBlend";
        n[s->getEnvMapTextureMatrix()] = "envMatrix";
        n[s->getScaleTextureBind()] = "scaleBind";
        n[s->getScaleTextureFunc()] = "scaleFunc";
        n[Dx8::getTexEnableStage0()] = "te0";
        n[Dx8::getBlendingEnable()] = "blendOn";
        n[Dx8::getBlendingDisable()] = "blendOff";
        n[Dx8::getAlphaTestDisable()] = "alphaOff";
        n[Dx8::getTexDisableStage0()] = "te0off";
        n[Dx8::getLightingDisable()] = "lightOff";
        n[Dx8::getAlphaColorMask()] = "alphaMask";
        n[Dx8::getPixelShaderEnable()] = "psOn";
        n[Dx8::getGlossDiffusePixelShaderBind()] = "psGlossDiffuse";
        n[Dx8::getGlossPixelShaderBind()] = "psGloss";
        for (int u = 0; u < 4; ++u) n[Dx8::getTextureMatrixEnable(u)] = "tm" + std::to_string(u);
        for (int u = 1; u < 4; ++u) n[Dx8::getTexEnable(u)] = "te" + std::to_string(u);
        // Getters that return null all write to the one null key. Dropping that entry keeps the
        // last of those names from standing for a missing attribute.
        n.erase(nullptr);
        auto listText = [&](const zuAttrList* list) {
            std::string out;
            for (int i = 0; i < list->getCount(); ++i) {
                const zuAttr* a = list->get(i);
                auto it = n.find(a);
                // An attribute without a name here is printed by its type name, so an unexpected
                // entry shows up in the comparison instead of vanishing from the text.
                std::string name = it == n.end() ? a->getType()->getName() : it->second;
                if (auto* f = Qel::Attrs::zuTextureFunctionAttr::dynamicCast(a))
                    name += "(" + std::to_string(f->getFunction()) + ")";
                // The te and tm names already carry their unit, so they get no suffix. The
                // function code is appended earlier, which gives "envFunc(2)@1" for function 2 on
                // unit 1.
                if (a->getUnit() && name.rfind("te", 0) != 0 && name.rfind("tm", 0) != 0)
                    name += "@" + std::to_string(a->getUnit());
                out += (out.empty() ? "" : " ") + name;
            }
            return out;
        };
        std::string text;
        // A pass with empty lists still counts. L4_scale_no_diffuse_cube has nothing in its first
        // pass, so its text begins with " | " directly before the second pass.
        for (int p = 0; p < s->getPassCount(); ++p) {
            std::string push = listText(s->getPushList(p)), pop = listText(s->getPopList(p));
            text += (p ? " | " : "") + push;
            if (pop != push) text += " / " + pop;
        }
        return text;
    }
};

// Joins the fixture with the table parameter, so that every row runs with a new shader and with
// the flags cleared afterwards.
struct EnvironmentLayouts : EnvironmentMap, ::testing::WithParamInterface<Layout> {};

TEST_P(EnvironmentLayouts, PassesFollowTheCapabilities)
{
    const Layout& l = GetParam();
    // Capabilities and the registry flag are in place before frame() below, which builds the
    // passes from them. The shader setters may come after these two lines because nothing is built
    // until then.
    setCapabilities(l.stages, l.pixelShaders, l.cube);
    setRenderFlag("use3PassGlossMap", l.threePassGloss);
    shader->setEnvironmentMapTexture(cube);
    if (l.diffuse) shader->setDiffuseTexture(diffuse);
    if (l.gloss) {
        shader->setGlossMapTexture(gloss);
        // Index 1 gives the gloss map coordinates of its own, which is why L6 and the L7 diffuse
        // row list glossCS as well as diffCS.
        shader->setGlossTextureCoordIndex(1);
    }
    shader->setReflectionAmount(l.amount);
    shader->setTransparencyState(l.transparent);
    frame(shader);
    EXPECT_TRUE(shader->isConfigured());
    EXPECT_EQ(layout(), l.passes);
    EXPECT_EQ(shader->getRenderPackageState(), l.renderPackage);
    EXPECT_EQ(shader->getUseCubeMap(), l.cube != 0);
    EXPECT_EQ(cube->getMapping(), l.cube ? 1 : 2);
    EXPECT_NE(cube->getImage(0), nullptr); // the sphere map, made with the environment
}

// Where push and pop differ, an attribute can span passes: in L3 the first pass pushes te0 and
// leaves it out of its pop, and the second pops it without pushing it. L5_gloss_one_stage_is_L3
// expects the same passes as L3_one_stage_two_passes, so one stage drops the gloss map. L6 and the
// L7 diffuse row differ in inputs only by the three-pass flag. renderPackage is true exactly in
// the rows with more than one pass.
const Layout kLayouts[] = {
    {"L1_opaque_reflection_only", 4, 0, 0, false, false, 1.f, false, false, false,
     "envCS te0 envBind envFunc(2)"},
    {"L1_transparent_cube", 4, 0, 1, false, false, 1.f, true, false, true,
     "te0off | envBlend blendOn lightOff tm0 envMatrix envCS te0 envBind envFunc(0)"},
    {"L2_one_pass_cube", 2, 0, 1, true, false, 1.f, false, false, false,
     "te0 diffBind diffFunc(1) blendOff diffCS tm1 envMatrix@1 te1 envBind@1 envFunc(2)@1 envCS@1"},
    {"L3_one_stage_two_passes", 1, 0, 0, true, false, 1.f, false, false, true,
     "te0 diffBind diffFunc(1) blendOff diffCS / diffBind diffFunc(1) blendOff diffCS | envBlend blendOn "
     "envBind "
     "envFunc(0) envCS / te0 envBlend blendOn envBind envFunc(0) envCS"},
    {"L3_transparent_two_stages", 2, 0, 0, true, false, 1.f, true, false, true,
     "te0 diffBind diffFunc(1) blendOn diffCS / diffBind diffFunc(1) blendOn diffCS | envBlend blendOn "
     "envBind "
     "envFunc(0) envCS / te0 envBlend blendOn envBind envFunc(0) envCS"},
    {"L4_scale_127", 2, 0, 0, true, false, 0.5f, false, false, true,
     "te0 diffCS diffBind diffFunc(1) blendOff / diffBind diffFunc(1) blendOff | envBlend blendOn lightOff "
     "scaleBind "
     "scaleFunc(0) te1 envBind@1 envFunc(1)@1 envCS@1 / te0 diffCS envBlend blendOn lightOff scaleBind "
     "scaleFunc(0) "
     "te1 envBind@1 envFunc(1)@1 envCS@1"},
    {"L4_scale_no_diffuse_cube", 2, 0, 1, false, false, 0.5f, false, false, true,
     " | te0 envBlend blendOn lightOff scaleBind scaleFunc(0) tm1 envMatrix@1 te1 envBind@1 envFunc(1)@1 "
     "envCS@1"},
    {"L5_gloss_two_passes", 2, 0, 0, false, true, 1.f, false, false, true,
     " | te0 glossCS envBlend blendOn alphaOff lightOff glossBind glossFunc(0) te1 envBind@1 envFunc(1)@1 "
     "envCS@1"},
    {"L5_gloss_one_stage_is_L3", 1, 110, 0, true, true, 1.f, false, false, true,
     "te0 diffBind diffFunc(1) blendOff diffCS / diffBind diffFunc(1) blendOff diffCS | envBlend blendOn "
     "envBind "
     "envFunc(0) envCS / te0 envBlend blendOn envBind envFunc(0) envCS"},
    {"L6_gloss_three_passes", 4, 110, 1, true, true, 1.f, false, true, true,
     "te0 diffBind diffFunc(1) blendOff diffCS / diffBind diffFunc(1) blendOff diffCS | envFunc(0) blendOff "
     "glossCS "
     "glossBind alphaMask alphaOff / blendOff glossCS glossBind alphaMask alphaOff | tm0 envMatrix blendOn "
     "envBlend "
     "envCS envBind / te0 envFunc(0) tm0 envMatrix blendOn envBlend envCS envBind"},
    {"L7_pixel_program_diffuse_cube", 4, 110, 1, true, true, 1.f, false, false, false,
     "alphaOff psOn te0 te1 blendOff diffCS diffBind psGlossDiffuse te2 tm2 glossCS@1 glossBind@1 envBind@2 "
     "envCS@2 "
     "envMatrix@2"},
    {"L7_pixel_program_sphere", 4, 110, 0, false, true, 1.f, false, false, false,
     "alphaOff psOn te0 te1 psGloss glossCS glossBind envBind@1 envCS@1"},
};
INSTANTIATE_TEST_SUITE_P(Capabilities, EnvironmentLayouts, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EnvironmentMap, ReflectionScaleIsClampedAndRefreshedOrRebuilt)
{
    struct Case {
        float amount;
        int scale;
    };
    // The product with 255 is cut, not rounded: 0.5 gives 127.5 and so 127, 0.25 gives 63.75 and
    // so 63. Amounts outside 0 to 1 are clamped first, so 1.5 gives 255 and -0.5 gives 0.
    for (const Case& c :
         {Case{1.f, 255}, Case{0.5f, 127}, Case{0.f, 0}, Case{1.5f, 255}, Case{-0.5f, 0}, Case{0.25f, 63}})
        EXPECT_EQ(Dx8::reflectionScaleOf(c.amount), c.scale) << c.amount;

    setCapabilities(2, 0, 0);
    shader->setEnvironmentMapTexture(cube);
    frame(shader);
    EXPECT_EQ(shader->getReflectionScale(), 255);
    EXPECT_EQ(shader->getScaleTexture(), nullptr);
    // 1 to 0.5: the passes are rebuilt with a scale texture.
    shader->setReflectionAmount(0.5f);
    // Going from full to partial reflection needs a scale stage that the present passes lack, so
    // the setter marks the shader as not configured and the next frame() rebuilds it.
    EXPECT_FALSE(shader->isConfigured());
    frame(shader);
    zuTextureAttr* scale = shader->getScaleTexture();
    ASSERT_NE(scale, nullptr);
    EXPECT_STREQ(scale->getImage(0)->getName(), "envMapShaderScaleImage");
    EXPECT_EQ(scale->getImage(0)->getPixels()[0], 127);
    // 0.5 to 0.25: the texel is refreshed in place.
    const uint32_t changes = scale->getChangeCount();
    // No frame() follows this call, so the checks below prove that the setter itself writes the
    // new texel. The same texture object must stay, as the pass lists already refer to it.
    shader->setReflectionAmount(0.25f);
    EXPECT_TRUE(shader->isConfigured());
    EXPECT_EQ(shader->getScaleTexture(), scale);
    EXPECT_EQ(scale->getImage(0)->getPixels()[0], 63);
    // The change count has to grow with the texel, since the texture's address stays the same and
    // gives no sign of new content.
    EXPECT_GT(scale->getChangeCount(), changes);
}

TEST_F(EnvironmentMap, DiscardedImagesAreTheOnesTheMappingDoesNotUse)
{
    // The shader was already made in SetUp(), so this also shows that the flag is picked up after
    // construction.
    setRenderFlag("envMapDiscardUnusedImages", true);
    // Without cube maps the shader draws from the sphere image in slot 0. That image is made from
    // the six faces, which can then be dropped.
    setCapabilities(4, 0, 0);
    shader->setEnvironmentMapTexture(cube);
    frame(shader);
    EXPECT_TRUE(shader->getDiscardUnusedImages());
    EXPECT_NE(cube->getImage(0), nullptr);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(cube->getCubeImage(f), nullptr);

    // Cube mapping keeps the six faces it draws from.
    auto other = sixFaces();
    // The second half needs a new cube and a new shader, because the first cube has just lost its
    // faces.
    auto cubeShader = make<Dx8>();
    setCapabilities(4, 0, 1);
    cubeShader->setEnvironmentMapTexture(other);
    other->setImage(nullptr, 0);
    frame(cubeShader);
    EXPECT_TRUE(cubeShader->getUseCubeMap());
    for (int f = 0; f < 6; ++f) EXPECT_NE(other->getCubeImage(f), nullptr);
}

TEST_F(EnvironmentMap, DrawsEveryPassOverItsChildrenOrThemPlainlyWithoutAnEnvironment)
{
    // No environment: the children once, unshaded.
    EXPECT_EQ(frame(shader), "mv(0,0,0) time geo:a " + std::string(kFrameEnd));
    // No passes are built without an environment texture, and the child is still drawn once.
    EXPECT_EQ(shader->getPassCount(), 0);
    // Transparent reflection only: the children twice, the reflection blended.
    setCapabilities(4, 0, 0);
    shader->setEnvironmentMapTexture(cube);
    shader->setTransparencyState(true);
    const std::string out = frame(shader);
    size_t draws = 0;
    // Each search starts one character after the last hit, so the loop counts the draws of the
    // child: one for each of the two passes.
    for (size_t at = out.find("geo:a"); at != std::string::npos; at = out.find("geo:a", at + 1)) ++draws;
    EXPECT_EQ(draws, 2u) << out;
    EXPECT_NE(out.find("zuBlendFunctionAttr"), std::string::npos) << out;
    EXPECT_NE(out.find("zuTextureBindAttr"), std::string::npos) << out;
}

TEST_F(EnvironmentMap, CompiledGraphUpdatesItsEnvironmentShaderAtReplay)
{
    setCapabilities(4, 0, 1);
    shader->setEnvironmentMapTexture(cube);
    auto graph = make<zuCompiledGraph>();
    graph->appendChild(shader);
    // The view has both a turn and a translation, so that a missing inverse, a translation left in
    // place or an unturned row would each give a different matrix.
    zuMatrix44f view = zuMatrix44f::identity();
    view.makeRotation(90.f, zuVec3f(0, 1, 0));
    view.setTranslation(1, 2, 3);
    t->setViewMatrix(view);
    frame(graph);
    ASSERT_TRUE(graph->compiled());
    ASSERT_EQ(graph->getEnvironmentShaders()->getCount(), 1);
    EXPECT_EQ(graph->getEnvironmentShaders()->get(0), shader.get());
    // The replay gave the cube's texture matrix the inverse view, without
    // translation and with its third row turned.
    zuMatrix44f expected = t->getInverseViewMatrix();
    expected.setTranslation(0, 0, 0);
    // Only the first three columns of row 2 are negated; the fourth element keeps its value.
    for (int c = 0; c < 3; ++c) expected[2][c] = -expected[2][c];
    ASSERT_NE(shader->getEnvMapTextureMatrix(), nullptr);
    EXPECT_TRUE(shader->getEnvMapTextureMatrix()->getMatrix().equals(expected));
    // The next frame with another view updates it again.
    t->setViewMatrix(zuMatrix44f::identity());
    frame(graph);
    // The inverse of the identity view is the identity, so turning the third row leaves -1 at
    // [2][2]. A matrix kept from the first replay would fail here.
    zuMatrix44f turned = zuMatrix44f::identity();
    turned[2][2] = -1.f;
    EXPECT_TRUE(shader->getEnvMapTextureMatrix()->getMatrix().equals(turned));
}

// A plain TEST, because the EnvironmentMap fixture makes a shader in SetUp() and the instance
// count would then not start at 0.
TEST(EnvironmentMapStatics, SharedAttributesLiveWhileAShaderExists)
{
    zuZezRegisterForZUBFiles();
    ASSERT_EQ(zuEnvironmentMapShader2::getInstanceCount(), 0);
    auto caps = make<Qel::Gfx::zuGenericCapabilityManager>();
    auto first = make<Dx8>();
    auto second = make<Dx8>();
    first->setEnvironmentMapTexture(sixFaces());
    zuSmartPointer<zuCommonTraversal> t = make<zuCommonTraversal>();
    t->setVisualContext(nullptr);
    t->reset();
    // Applying the first shader is what configures it. The second gets no environment and serves
    // as the instance that keeps the shared attributes alive after the first has gone.
    t->apply(first);
    Qel::Attrs::zuTextureStateAttr* shared = Dx8::getTexEnableStage0();
    ASSERT_NE(shared, nullptr);
    // The gloss programs (ps.1.1 token streams) by their sizes in bytes.
    const std::pair<Qel::Attrs::zuPixelShaderBindAttr*, int> programs[] = {
        {Dx8::getGlossDiffusePixelShaderBind(), 84},
        {Dx8::getGlossPixelShaderBind(), 56},
        {Dx8::getGlossDiffuseShadowPixelShaderBind(), 140},
        {Dx8::getGlossShadowPixelShaderBind(), 112}};
    for (auto [bind, bytes] : programs) {
        ASSERT_NE(bind, nullptr);
        const Qel::Core::zuUnsignedCharList* code = bind->getShader()->getProgram();
        ASSERT_EQ(code->getCount(), bytes);
        // The bytes are joined from the lowest up into the first token, the ps.1.1 version. The
        // top byte is 0xFF, so it is cast to unsigned before the shift by 24, which would overflow
        // a signed int.
        EXPECT_EQ((*code)[0] | (*code)[1] << 8 | (*code)[2] << 16 | uint32_t((*code)[3]) << 24, 0xFFFF0101u);
        // The last token begins four bytes before the end and its low half must be 0xFFFF, the end
        // mark. The count was asserted above, so these indices are in range.
        EXPECT_EQ((*code)[bytes - 4] | (*code)[bytes - 3] << 8, 0xFFFF);
    }
    first.reset();
    EXPECT_EQ(Dx8::getTexEnableStage0(), shared);
    // Dropping the last shader releases the shared attributes. From here on the raw pointer in
    // shared must not be followed.
    second.reset();
    EXPECT_EQ(Dx8::getTexEnableStage0(), nullptr);
    EXPECT_EQ(Dx8::getTextureMatrixEnable(0), nullptr);
    EXPECT_EQ(zuEnvironmentMapShader2::getInstanceCount(), 0);
}

} // namespace
} // namespace sgtest
