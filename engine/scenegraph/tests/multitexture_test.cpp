// Multi-texture shaders: texture passes set pass by pass, the blend class
// of each texture function, the folding of passes onto the device's
// texture units, and the device passes drawn by the render traversal.
#include "render_fixture.h"

#include <zusg/zuMultiTextureShader.h>

namespace sgtest {
namespace {

using Qel::Attrs::zuTextureFunctionAttr;

constexpr int kReplace = 0, kModulate = 1, kAdd = 2;

// One row of the folding table. functions[i] belongs to texture pass i, and devicePasses is
// compared as one whole string, so the order of attributes inside a device pass counts too.
struct Folding {
    const char* name;
    std::vector<int> functions;
    int units;
    bool mipMapOnPass1;
    const char* devicePasses;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in Folding's namespace;
// without it a failing row is printed as raw bytes.
void PrintTo(const Folding& f, std::ostream* os) { *os << f.name; }

struct MultiTexture : TraversalFixture {
    zuSmartPointer<zuMultiTextureShader> shader;
    std::vector<zuSmartPointer<zuTextureAttr>> textures;

    void SetUp() override
    {
        TraversalFixture::SetUp();
        shader = make<zuMultiTextureShader>();
    }
    // Pass numbers restart at 0 on each call while textures keeps growing, so textures[i] belongs
    // to pass i only after a single call.
    void addPasses(const std::vector<int>& functions, int mipMapPass = -1)
    {
        for (size_t i = 0; i < functions.size(); ++i) {
            textures.push_back(make<zuTextureAttr>());
            zuSmartPointer<zuMipMapAttr> mip = make<zuMipMapAttr>();
            mip->setL(2.f);
            // setTexture creates pass i and refuses a number beyond the next new one, so the
            // passes go in rising order and the function is set after the texture.
            shader->setTexture(int(i), textures.back(), int(i) == mipMapPass ? mip.get() : nullptr);
            shader->setTextureFunction(int(i), functions[i]);
        }
    }
    // Device passes as text: "t<i>" for pass i's attributes (its function
    // as f<i>), new functions and blends with their codes, "@unit" off 0.
    std::string devicePasses() const
    {
        // Attributes are recognised by pointer. One that also sits in a texture pass was reused by
        // the folding and gets a letter and that pass's number; one found in no texture pass was
        // supplied by the folding and is printed by its type and values.
        std::string out;
        for (int p = 0; p < shader->getPlatformPassCount(); ++p) {
            const zuAttrList* list = shader->getPlatformPassAttrs(p);
            out += p ? " | " : "";
            for (int i = 0; i < list->getCount(); ++i) {
                const zuAttr* a = list->get(i);
                std::string name;
                for (int pass = 0; pass < shader->getPassCount() && name.empty(); ++pass)
                    for (int j = 0; j < shader->getPassAttrs(pass)->getCount(); ++j)
                        if (shader->getPassAttrs(pass)->get(j) == a) {
                            const std::string kind = a->getType()->getName();
                            const std::string tag = kind == "zuTextureFunctionAttr"      ? "f"
                                                    : kind == "zuTextureCoordSourceAttr" ? "c"
                                                    : kind == "zuTextureBindAttr"        ? "b"
                                                    : kind == "zuTextureStateAttr"       ? "s"
                                                                                         : "m";
                            name = tag + std::to_string(pass);
                        }
                if (name.empty()) {
                    if (auto* f = zuTextureFunctionAttr::dynamicCast(a))
                        name = "func(" + std::to_string(f->getFunction()) + ")";
                    else if (auto* b = zuBlendFunctionAttr::dynamicCast(a))
                        name = "blend(" + std::to_string(b->getSource()) + "," +
                               std::to_string(b->getDestination()) + ")";
                    else if (auto* s = zuBlendStateAttr::dynamicCast(a))
                        name = s->getState() ? "blendOn" : "blendOff";
                    else if (zuAlphaStateAttr::dynamicCast(a))
                        name = "alphaOff";
                    else
                        name = a->getType()->getName();
                }
                if (a->getUnit()) name += "@" + std::to_string(a->getUnit());
                out += (i ? " " : "") + name;
            }
        }
        return out;
    }
};

// WithParamInterface is used instead of TestWithParam because MultiTexture already descends from
// testing::Test, and a second Test base would be ambiguous.
struct PassFolding : MultiTexture, ::testing::WithParamInterface<Folding> {};

TEST_P(PassFolding, PassesFoldOntoTheUnits)
{
    const Folding& f = GetParam();
    addPasses(f.functions, f.mipMapOnPass1 ? 1 : -1);
    // Set by hand, and before the folding that reads it, since no traversal runs here that could
    // ask a device.
    shader->setNumTextureStages(uint16_t(f.units));
    shader->optimizePasses();
    EXPECT_TRUE(shader->getOptimizationState());
    // The total counts texture passes, not device passes: three modulates on two units give 3,
    // although two device passes come out.
    EXPECT_EQ(shader->getNumTotalPasses(), int(f.functions.size()));
    EXPECT_EQ(devicePasses(), f.devicePasses);
}

// A device pass takes texture passes until its units run out. A later device pass is blended onto
// what is already drawn: the function of its first texture becomes a blend, (6,0) for modulate or
// (1,1) for add, and func(0), a replace, takes its place. Four adds on two units pair 0 with 1 and
// 2 with 3, and only f2 is exchanged. A modulate and an add do not share a later device pass even
// when a unit is free. A replace hides what came before it, so pass 0 is absent from
// modulate_replace_modulate.
const Folding kFoldings[] = {
    {"one_pass", {kModulate}, 2, false, "blendOff alphaOff f0 c0 b0 s0"},
    {"three_modulate_on_two_units",
     {kModulate, kModulate, kModulate},
     2,
     false,
     "blendOff alphaOff f0 c0 b0 s0 f1@1 c1@1 b1@1 s1@1 | blendOn blend(6,0) alphaOff func(0) c2 b2 s2"},
    {"four_add_on_two_units",
     {kAdd, kAdd, kAdd, kAdd},
     2,
     false,
     "blendOff alphaOff f0 c0 b0 s0 f1@1 c1@1 b1@1 s1@1 | blendOn blend(1,1) alphaOff func(0) c2 b2 s2 f3@1 "
     "c3@1 "
     "b3@1 s3@1"},
    {"modulate_replace_modulate",
     {kModulate, kReplace, kModulate},
     2,
     false,
     "blendOff alphaOff f1 c1 b1 s1 f2@1 c2@1 b2@1 s2@1"},
    {"modulate_then_add_split",
     {kModulate, kModulate, kModulate, kAdd},
     2,
     false,
     "blendOff alphaOff f0 c0 b0 s0 f1@1 c1@1 b1@1 s1@1 | blendOn blend(6,0) alphaOff func(0) c2 b2 s2 | "
     "blendOn "
     "blend(1,1) alphaOff func(0) c3 b3 s3"},
    {"one_unit",
     {kModulate, kModulate, kAdd},
     1,
     false,
     "blendOff alphaOff f0 c0 b0 s0 | blendOn blend(6,0) alphaOff func(0) c1 b1 s1 | blendOn blend(1,1) "
     "alphaOff "
     "func(0) c2 b2 s2"},
    {"mip_map_attribute_keeps_the_grouping",
     {kModulate, kModulate, kModulate},
     2,
     true,
     "blendOff alphaOff f0 c0 b0 s0 f1@1 c1@1 b1@1 s1@1 m1 | blendOn blend(6,0) alphaOff func(0) c2 b2 s2"},
};
INSTANTIATE_TEST_SUITE_P(Units, PassFolding, ::testing::ValuesIn(kFoldings),
                         [](const ::testing::TestParamInfo<Folding>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MultiTexture, BlendClassesOfTheTextureFunctions)
{
    struct Case {
        int code;
        int result;
        int probe;
        int source; // -1: no blend set, function kept
        int destination;
    };
    // result is the return value with false as the last argument, probe the one with true. Code 1,
    // modulate, returns 2 both ways and becomes blend (6,0), as in kFoldings. For codes 7 and 8
    // the two differ: the probe returns 2 and 1, the real call 0, with no blend set.
    const Case cases[] = {{1, 2, 2, 6, 0},  {2, 1, 1, 1, 1},  {3, 0, 0, -1, -1}, {4, 9, 9, 4, 5},
                          {5, 3, 3, 0, 1},  {6, 2, 2, 6, 2},  {7, 0, 2, -1, -1}, {8, 0, 1, -1, -1},
                          {10, 9, 9, 1, 3}, {11, 9, 9, 4, 5}, {12, 9, 9, 8, 9},  {13, 9, 9, 1, 4},
                          {14, 9, 9, 1, 5}, {22, 9, 9, 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto in = make<zuTextureFunctionAttr>();
        in->setFunction(c.code);
        auto out = make<zuTextureFunctionAttr>();
        auto blend = make<zuBlendFunctionAttr>();
        // No row contains 77, so it shows whether the blend was written. The probing call runs
        // first because it must leave this value alone.
        blend->setSource(77);
        EXPECT_EQ(shader->processFunction(in, out, blend, true), c.probe);
        EXPECT_EQ(blend->getSource(), 77);
        EXPECT_EQ(shader->processFunction(in, out, blend, false), c.result);
        if (c.source < 0) {
            EXPECT_EQ(out->getFunction(), c.code);
            EXPECT_EQ(blend->getSource(), 77);
        } else {
            EXPECT_EQ(out->getFunction(), kReplace);
            EXPECT_EQ(blend->getSource(), c.source);
            EXPECT_EQ(blend->getDestination(), c.destination);
        }
    }
}

TEST_F(MultiTexture, SetTextureFillsANewPassOrReplacesTheTexture)
{
    addPasses({kModulate, kAdd});
    EXPECT_EQ(shader->getPassCount(), 2);
    // Read again after the setters below, which change the attribute of the pass in place instead
    // of putting in a new one.
    auto* source = shader->findPassAttr<zuTextureCoordSourceAttr>(1);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getCoordSet(), 1);
    EXPECT_TRUE(shader->findPassAttr<zuTextureStateAttr>(1)->getState());
    auto other = make<zuTextureAttr>();
    shader->setTexture(0, other);
    EXPECT_EQ(shader->findPassAttr<zuTextureBindAttr>(0)->getTexture(), other.get());
    EXPECT_EQ(shader->getPassCount(), 2);
    // A pass beyond the next one is refused.
    shader->setTexture(5, other);
    EXPECT_EQ(shader->getPassCount(), 2);
    shader->setTextureCoordSource(1, Qel::Gfx::ZU_GFX_TEXTURE_COORD_SOURCE_SPHERE_MAP);
    EXPECT_EQ(source->getSource(), 2);
    EXPECT_EQ(source->getCoordSet(), 1);
    // A plain number selects a coordinate set: the source goes back to 0 and the set becomes 3.
    shader->setTextureCoordSource(1, 3);
    EXPECT_EQ(source->getSource(), 0);
    EXPECT_EQ(source->getCoordSet(), 3);
    shader->setTextureState(1, false);
    EXPECT_FALSE(shader->findPassAttr<zuTextureStateAttr>(1)->getState());
    shader->setTextureArgument(0, 1, 9);
    EXPECT_EQ(shader->findPassAttr<zuTextureFunctionAttr>(0)->getArgument(1), 9);
}

TEST_F(MultiTexture, AnAlphaTextureBlendsThePassAndResetUnfolds)
{
    addPasses({kModulate});
    zuSmartPointer<Qel::Gfx::zuImage> image = make<Qel::Gfx::zuImage>();
    image->allocateImageMemory(2, 2, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    // The image must be in the texture before optimizePasses, which switches blending on for the
    // first device pass because this format has alpha. The one_pass row, whose texture has no
    // image, gets blendOff for the same function.
    textures[0]->setImage(image, 0);
    shader->optimizePasses();
    EXPECT_EQ(devicePasses(), "blendOn blend(4,5) alphaOff f0 c0 b0 s0");
    shader->reset();
    EXPECT_FALSE(shader->getOptimizationState());
    EXPECT_EQ(shader->getNumTextureStages(), 1);
    EXPECT_EQ(shader->getPlatformPassCount(), 0);
}

TEST_F(MultiTexture, TraversalAsksForTheUnitsOnceAndDrawsEachDevicePass)
{
    addPasses({kModulate, kModulate, kModulate});
    shader->appendChild(geometry("a"));
    // Set before the frame because the units are asked for while the shader is drawn;
    // optimizePasses is not called by hand here.
    t->getCapabilityManager()->setCapability(zuMultiTextureShader::kTextureStagesQuery, 2);
    const std::string out = frame(shader);
    EXPECT_EQ(shader->getNumTextureStages(), 2);
    EXPECT_EQ(shader->getPlatformPassCount(), 2);
    size_t draws = 0;
    for (size_t at = out.find("geo:a"); at != std::string::npos; at = out.find("geo:a", at + 1)) ++draws;
    EXPECT_EQ(draws, 2u) << out;
    // The device passes are popped again after the shader.
    EXPECT_EQ(manager->getTop(zuTextureBindAttr::getClassMeta()), nullptr);
    // A later change of the device's units does not fold again until reset.
    t->getCapabilityManager()->setCapability(zuMultiTextureShader::kTextureStagesQuery, 4);
    // Four units would hold all three textures in one device pass, so a second folding would show
    // as a count of 1.
    frame(shader);
    EXPECT_EQ(shader->getPlatformPassCount(), 2);
}

} // namespace
} // namespace sgtest
