// The class-wide attributes of the depth-of-field, cartoon and
// environment-map shaders: made for the first shader, the same ones kept
// while any shader lives whichever goes first, released with the last,
// made afresh for a later shader, and made again after being dropped early.
#include "render_fixture.h"

#include <zusg/zuCartoonShader.h>
#include <zusg/zuDOFShader.h>
#include <zusg/zuEnvironmentMapShader2.h>

namespace sgtest {
namespace {

// An environment map needs a complete cube, so each of the six face slots gets its own 4 by 4
// image of the same format.
zuSmartPointer<zuTextureCubeAttr> cubeOfSixFaces()
{
    zuSmartPointer<zuTextureCubeAttr> cube = make<zuTextureCubeAttr>();
    for (int f = 0; f < 6; ++f) {
        zuSmartPointer<Qel::Gfx::zuImage> face = make<Qel::Gfx::zuImage>();
        face->allocateImageMemory(4, 4, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
        cube->setCubeImage(f, face);
    }
    return cube;
}

// One shader family: how a shader is made, drawn, and which of the shared
// attributes stands for all of them.
struct Family {
    const char* name;
    zuSmartPointer<zuGroup> (*make)();
    // Answers the address of one shared attribute, or null while none exists. The tests only
    // compare it and never read through it.
    const void* (*probe)();
    int (*instances)();
    // Releases the shared attributes while shaders still live, leaving the instance count as it
    // was.
    void (*dropEarly)();
    // Whether drawing a shader makes dropped attributes again (a cartoon
    // shader draws plainly, a configured environment map keeps its passes,
    // until a new shader is made).
    bool remadeWhenDrawn;
};
// GoogleTest finds this overload by argument lookup and prints the family's name for a parameter
// instead of its raw bytes.
void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

zuSmartPointer<zuGroup> makeDepthOfField()
{
    zuSmartPointer<zuDOFShader> shader = make<zuDOFShader>();
    shader->setState(true);
    shader->setBlurriness(2.f);
    shader->setNearFarClip(1.f, 1000.f);
    shader->setFocusRange(50.f);
    shader->setFieldOfView(-1.f, 60.f);
    shader->setAspectRatio(4.f / 3.f);
    return shader;
}

zuSmartPointer<zuGroup> makeCartoon() { return make<zuCartoonShader>(); }

zuSmartPointer<zuGroup> makeEnvironmentMap()
{
    zuSmartPointer<zuDx8EnvironmentMapShader> shader = make<zuDx8EnvironmentMapShader>();
    shader->setEnvironmentMapTexture(cubeOfSixFaces());
    return shader;
}

// The probes return different attribute types, so each is wrapped in a lambda without captures,
// which converts to the plain function pointer in the table and turns the result into const void*.
const Family kFamilies[] = {
    {"DepthOfField", &makeDepthOfField,
     [] { return static_cast<const void*>(zuDOFShader::getSetFarTarget()); }, &zuDOFShader::getInstanceCount,
     &zuDOFShader::destroySharedAttrs, true},
    {"Cartoon", &makeCartoon,
     [] { return static_cast<const void*>(zuCartoonShader::getDirectionalProgram()); },
     &zuCartoonShader::getInstanceCount, &zuCartoonShader::destroySharedAttrs, false},
    {"EnvironmentMap", &makeEnvironmentMap,
     [] { return static_cast<const void*>(zuDx8EnvironmentMapShader::getTexEnableStage0()); },
     &zuEnvironmentMapShader2::getInstanceCount, &zuEnvironmentMapShader2::destroySharedAttrs, false},
};

struct SharedAttributes : TraversalFixture, ::testing::WithParamInterface<Family> {
    zuSmartPointer<Qel::Gfx::zuVisualContext> vc;

    // The base set-up runs first because it provides the traversal used here. The manager is then
    // taken from that traversal, so the fixture and the walk work on the same attribute stacks.
    void SetUp() override
    {
        TraversalFixture::SetUp();
        vc = make<Qel::Gfx::zuVisualContext>();
        vc->setWindowSize(640, 480);
        t->setVisualContext(vc);
        manager = t->getAttrStackManager();
    }
    // The returned pointer has to be the last owner of the shader, because the tests destroy a
    // shader with reset() and expect the instance count to fall at once.
    zuSmartPointer<zuGroup> shaderWithAChild()
    {
        zuSmartPointer<zuGroup> shader = GetParam().make();
        shader->appendChild(geometry("a"));
        return shader;
    }
    void draw(zuGroup* shader) { frame(shader); }
};

TEST_P(SharedAttributes, StayWhileAnyShaderLivesWhicheverGoesFirst)
{
    const Family& f = GetParam();
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first made goes first" : "last made goes first");
        // A shader left over from the previous pass or another test would keep the attributes
        // alive and spoil the counts below, so the test stops here.
        ASSERT_EQ(f.instances(), 0);
        zuSmartPointer<zuGroup> first = shaderWithAChild();
        zuSmartPointer<zuGroup> second = shaderWithAChild();
        // Only the first shader is drawn, yet the count below is 2: instances are counted when
        // made, not when drawn.
        draw(first);
        const void* shared = f.probe();
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(f.instances(), 2);
        (firstGoesFirst ? first : second).reset();
        EXPECT_EQ(f.instances(), 1);
        EXPECT_EQ(f.probe(), shared);
        // A raw pointer adds no reference, so the reset further down really releases the last
        // shader.
        zuGroup* left = firstGoesFirst ? second.get() : first.get();
        draw(left);
        EXPECT_EQ(f.probe(), shared) << "drawn again, the shader made new attributes";
        (firstGoesFirst ? second : first).reset();
        EXPECT_EQ(f.instances(), 0);
        EXPECT_EQ(f.probe(), nullptr);
    }
}

// The new address is checked only against null, not against the old one, since the allocator may
// hand out the same address again.
TEST_P(SharedAttributes, AShaderMadeAfterTheLastWentGetsThemAgain)
{
    const Family& f = GetParam();
    zuSmartPointer<zuGroup> gone = shaderWithAChild();
    draw(gone);
    gone.reset();
    ASSERT_EQ(f.probe(), nullptr);
    zuSmartPointer<zuGroup> later = shaderWithAChild();
    draw(later);
    EXPECT_NE(f.probe(), nullptr);
    EXPECT_EQ(f.instances(), 1);
    later.reset();
    EXPECT_EQ(f.probe(), nullptr);
}

TEST_P(SharedAttributes, DroppedEarlyTheyAreMadeAgainForTheShadersThatRemain)
{
    const Family& f = GetParam();
    zuSmartPointer<zuGroup> shader = shaderWithAChild();
    draw(shader);
    // The shader outlives this call, so the probe turns null while the instance count stays 1.
    f.dropEarly();
    EXPECT_EQ(f.probe(), nullptr);
    EXPECT_EQ(f.instances(), 1);
    draw(shader);
    // For the other families nothing is asserted at this point; they get their attributes back
    // when another shader is made below.
    if (f.remadeWhenDrawn) {
        EXPECT_NE(f.probe(), nullptr);
    }
    zuSmartPointer<zuGroup> another = shaderWithAChild();
    draw(another);
    EXPECT_NE(f.probe(), nullptr);
    // The attributes made for the second shader must also go when both shaders are gone, even
    // though they replaced an earlier set.
    shader.reset();
    another.reset();
    EXPECT_EQ(f.instances(), 0);
    EXPECT_EQ(f.probe(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shaders, SharedAttributes, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             // GoogleTest appends this to the test name, so a family name must be
                             // unique and hold only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace sgtest
