// Depth of field: blur targets sized to powers of two from the window,
// the angles from the shader's settings and the projections, plain
// drawing when the effect cannot run, the order of the passes, a set-up
// redone on resize and retried after a failure, and the camera that
// drives the shader.
#include "render_fixture.h"

#include <zusg/zuDOFShader.h>

#include <cmath>
#include <sstream>

namespace sgtest {
namespace {

// Tests compare the order of drawing through words in the dumped output. The `names` map gives the
// shader's own attributes readable words, and a single child "a" stands for the scene. The
// shader's targets and rectangles are reached through static getters, so they are not members of
// the one shader made here.
struct DepthOfField : TraversalFixture {
    zuSmartPointer<zuDOFShader> shader;
    zuSmartPointer<Qel::Gfx::zuVisualContext> vc;

    void SetUp() override
    {
        TraversalFixture::SetUp();
        vc = make<Qel::Gfx::zuVisualContext>();
        vc->setWindowSize(1024, 768);
        t->setVisualContext(vc);
        // The manager is read after the visual context is set, so that it is the one the traversal
        // uses with that context. Tests that switch contexts fetch it again for the same reason.
        manager = t->getAttrStackManager();
        shader = make<zuDOFShader>();
        shader->appendChild(geometry("a"));
        shader->setState(true);
        shader->setBlurriness(2.f);
        shader->setNearFarClip(1.f, 1000.f);
        shader->setFocusRange(50.f);
        // The -1 leaves the horizontal angle unset, so the set-up has to derive it from the 60
        // degrees and the aspect ratio.
        shader->setFieldOfView(-1.f, 60.f);
        shader->setAspectRatio(4.f / 3.f);
        names[zuDOFShader::getSetFarTarget()] = "to:far";
        names[zuDOFShader::getSetBlurredTarget()] = "to:blurred";
        names[zuDOFShader::getSetFrameBufferTarget()] = "to:screen";
        names[zuDOFShader::getBlurProgram()] = "blurProgram";
    }
    void TearDown() override
    {
        // The shader goes first, while the traversal and the other objects of the base fixture
        // still exist.
        shader.reset();
        TraversalFixture::TearDown();
    }
    // Version 0 stands for no pixel program support, which makes the shader leave out its blur
    // passes.
    void setPixelPrograms(int version) { t->getCapabilityManager()->setCapability(16, version); }
    std::string drawn()
    {
        // The first frame cannot have names for the rectangles, since the set-up runs during it.
        // They are named afterwards and the same output is dumped again, without a second draw.
        // Repeating this on each call also covers rectangles that a later set-up has replaced.
        std::string out = frame(shader);
        // The rectangles exist once the set-up ran.
        if (zuDOFShader::getQuadRect() && zuDOFShader::getQuadRect()->getGeometryAttrCount()) {
            names[zuDOFShader::getQuadRect()->getGeometryAttr(0)] = "geo:quad";
            names[zuDOFShader::getFullScreenRect()->getGeometryAttr(0)] = "geo:screen";
            out = dump(t->getOutput());
        }
        return out;
    }
    // Keeps only target switches and drawn geometry, in the order of the output. "blurProgram" has
    // neither prefix, so it does not count and must be searched for in the full text.
    static std::vector<std::string> marks(const std::string& out)
    {
        std::vector<std::string> found;
        std::istringstream words(out);
        for (std::string w; words >> w;)
            if (w.rfind("to:", 0) == 0 || w.rfind("geo:", 0) == 0) found.push_back(w);
        return found;
    }
};

TEST(DepthOfFieldSizes, BlurTargetSidesRoundUpToPowersOfTwo)
{
    // The result is held between 32 and 4096: 0 and 10 give 32, and 5000 gives 4096 although that
    // is smaller than the input. A size that is already a power of two stays, while one more
    // doubles it.
    const std::pair<int, int> cases[] = {{384, 512}, {512, 512},   {513, 1024},  {10, 32},
                                         {33, 64},   {2049, 4096}, {5000, 4096}, {0, 32}};
    for (auto [size, expected] : cases) EXPECT_EQ(zuDOFShader::roundUpToPowerOfTwo(size), expected) << size;
}

TEST_F(DepthOfField, SetUpSizesTheTargetsFromTheWindow)
{
    drawn();
    ASSERT_TRUE(zuDOFShader::getSetupOK());
    // The blur targets start from half the window, 512 x 384, and each side is then rounded up by
    // itself, so the height becomes 512. The frame buffer target keeps the full window width.
    EXPECT_EQ(zuDOFShader::getFarTarget()->getWidth(), 512);
    EXPECT_EQ(zuDOFShader::getFarTarget()->getHeight(), 512);
    EXPECT_EQ(zuDOFShader::getBlurredTarget()->getWidth(), 512);
    EXPECT_EQ(zuDOFShader::getFrameBufferTarget()->getWidth(), 1024);
    // Ratios 1 (512 / 512) and 1.333 (512 / 384).
    float h = 0, v = 0;
    shader->getFieldOfView(&h, &v);
    // The rounded target is taller than half the window by 512 / 384, and the vertical angle grows
    // by the same factor: 60 * 1.333 = 80 degrees.
    EXPECT_NEAR(shader->getSmallVFOV(), 60.f * 512.f / 384.f, 1e-3f);
}

TEST_F(DepthOfField, MissingAngleAndProjectionAspectComeFromTheTangents)
{
    // 0.5235988 is 30 degrees in radians, half of the vertical angle. 4/3 * tan 30 = 0.770, whose
    // arc tangent is 37.59 degrees, and twice that is 75.18. Scaling the angle itself would give
    // 80.
    EXPECT_NEAR(zuDOFShader::horizontalFromVertical(60.f, 4.f / 3.f),
                2.f * std::atan(4.f / 3.f * std::tan(0.5235988f)) * 57.29578f, 1e-3f);
    EXPECT_NEAR(zuDOFShader::verticalFromHorizontal(zuDOFShader::horizontalFromVertical(45.f, 2.f), 2.f),
                45.f, 1e-3f);
    drawn();
    float h = 0, v = 0;
    shader->getFieldOfView(&h, &v);
    EXPECT_NEAR(h, 75.18f, 0.01f);
    // Drawing clears the changed flag once the set-up has used the settings.
    EXPECT_FALSE(shader->getChanged());
    // Both projections keep the shader's proportions.
    for (auto* p : {zuDOFShader::getSharpProjection(), zuDOFShader::getFarProjection()}) {
        const zuMatrix44f& m = p->getMatrix();
        // The two diagonal entries are the cotangents of the half angles, so their quotient is
        // tan(h / 2) / tan(v / 2) = 0.770 / 0.577 = 1.333. It holds for the far projection too,
        // although its target is square.
        EXPECT_NEAR(m[1][1] / m[0][0], 4.f / 3.f, 1e-4f);
    }
}

// The angles come from the shader's settings alone: a missing one from the
// other and the shader's own aspect ratio, never from the window's shape
// (1024 x 768 here); without an aspect ratio both must be set, or the
// children are drawn plainly. The blur target's angles (ratios 1 and
// 512 / 384) are taken from both angles, the derived one included.
TEST_F(DepthOfField, TheAnglesComeFromTheShadersSettingsAlone)
{
    constexpr float kNone = zuDOFShader::kNotSet;
    struct Case {
        const char* name;
        float h, v, aspect;
        bool effect;
        float drawnH, drawnV; // the angles drawn with, when the effect runs
    };
    // With 90 degrees across and a ratio of 2, the vertical angle is 2 * atan(tan 45 / 2) = 53.13.
    // The last row sets 90 and 30, which do not fit 4/3, to show that a ratio does not override
    // angles that are both set.
    const Case cases[] = {
        {"neither angle, an aspect ratio", kNone, kNone, 4.f / 3.f, false, 0, 0},
        {"neither angle nor an aspect ratio", kNone, kNone, kNone, false, 0, 0},
        {"only horizontal, without an aspect ratio", 90.f, kNone, kNone, false, 0, 0},
        {"only vertical, without an aspect ratio", kNone, 60.f, kNone, false, 0, 0},
        {"only horizontal, an aspect ratio of 2", 90.f, kNone, 2.f, true, 90.f, 53.130f},
        {"only vertical, an aspect ratio of 4/3", kNone, 60.f, 4.f / 3.f, true, 75.178f, 60.f},
        {"both, without an aspect ratio", 90.f, 30.f, kNone, true, 90.f, 30.f},
        {"both, an aspect ratio that does not change them", 90.f, 30.f, 4.f / 3.f, true, 90.f, 30.f},
    };
    const float verticalRatio = 512.f / 384.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After a draw the getter also returns the derived angle, so each round sets both angles
        // anew and no case rests on what an earlier one worked out.
        shader->setFieldOfView(c.h, c.v);
        shader->setAspectRatio(c.aspect);
        const std::vector<std::string> drawnMarks = marks(drawn());
        EXPECT_EQ(zuDOFShader::getSetupOK(), c.effect);
        if (!c.effect) {
            EXPECT_EQ(drawnMarks, std::vector<std::string>{"geo:a"});
            continue;
        }
        EXPECT_EQ(drawnMarks.size(), 7u);
        float h = 0, v = 0;
        shader->getFieldOfView(&h, &v);
        EXPECT_NEAR(h, c.drawnH, 1e-3f);
        EXPECT_NEAR(v, c.drawnV, 1e-3f);
        EXPECT_NEAR(shader->getSmallHFOV(), c.drawnH, 1e-3f);
        // The vertical angle is multiplied directly, not through its tangent: 53.13 * 1.333 =
        // 70.84.
        EXPECT_NEAR(shader->getSmallVFOV(), c.drawnV * verticalRatio, 1e-3f);
    }
}

TEST_F(DepthOfField, PassesRunFarBlurCompositeNear)
{
    setPixelPrograms(110);
    // The child is drawn twice: first into the far target, which the quad then blurs, and again on
    // the screen after the blurred image has been laid down, so that the near part stays sharp on
    // top.
    const std::vector<std::string> blurred = {"to:far",    "geo:a",      "to:blurred", "geo:quad",
                                              "to:screen", "geo:screen", "geo:a"};
    EXPECT_EQ(marks(drawn()), blurred);
    EXPECT_NE(drawn().find("blurProgram"), std::string::npos);
    EXPECT_EQ(zuDOFShader::getBlurProgram()->getShader()->getProgram()->getCount(), 348);
    // Without pixel programs the far image is laid over unblurred.
    setPixelPrograms(0);
    const std::vector<std::string> plain = {"to:far", "geo:a", "to:screen", "geo:screen", "geo:a"};
    EXPECT_EQ(marks(drawn()), plain);
    // The passes push their own projections. An empty stack after the frame shows that each was
    // popped again, so none leaks into what is drawn next.
    EXPECT_EQ(manager->getTop(Qel::Attrs::zuProjectionMatrixAttr::getClassMeta()), nullptr);
}

TEST_F(DepthOfField, ChildrenAreDrawnPlainlyWhenTheEffectCannotRun)
{
    struct Case {
        const char* name;
        bool enabled;
        float blurriness;
        float focus;
    };
    // Each row spoils one setting and keeps the other two good. A blurriness of exactly 1 already
    // counts as no effect, and the focus has to lie between the clip planes at 1 and 1000.
    const Case cases[] = {{"blurriness one", true, 1.f, 50.f},
                          {"blurriness below one", true, 0.5f, 50.f},
                          {"switched off", false, 2.f, 50.f},
                          {"focus beyond the far clip", true, 2.f, 5000.f},
                          {"focus before the near clip", true, 2.f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shader->setState(c.enabled);
        shader->setBlurriness(c.blurriness);
        shader->setFocusRange(c.focus);
        EXPECT_EQ(marks(drawn()), std::vector<std::string>{"geo:a"});
    }
    // A failed set-up is tried again once the settings change.
    shader->setFocusRange(50.f);
    EXPECT_EQ(marks(drawn()).size(), 7u);
    EXPECT_TRUE(zuDOFShader::getSetupOK());
}

TEST_F(DepthOfField, ResizeRedoesTheSetUp)
{
    drawn();
    EXPECT_EQ(zuDOFShader::getFarTarget()->getWidth(), 512);
    vc->setWindowSize(640, 480);
    drawn();
    EXPECT_EQ(zuDOFShader::getFarTarget()->getWidth(), 512);
    // Half of 640 x 480 is 320 x 240, which rounds up to 512 x 256. The width is the same as
    // before, so the height is what proves that the targets were sized again.
    EXPECT_EQ(zuDOFShader::getFarTarget()->getHeight(), 256);
    EXPECT_EQ(zuDOFShader::getFrameBufferTarget()->getWidth(), 640);
    // The quad's taps follow the new target size.
    auto* quad =
        zuGeometryAttr::dynamicCast(zuDOFShader::getQuadRect()->getGeometryAttr(0))->getVertexArray();
    // The tap offsets are given in texels and divided by the target's sides. With the old height
    // of 512 the second value would be half as large.
    EXPECT_NEAR(quad->getTextureCoord(3, 0).x, 1.35f / 512.f, 1e-6f);
    EXPECT_NEAR(quad->getTextureCoord(3, 0).y, 1.5f / 256.f, 1e-6f);
}

// Each visual context keeps its own targets and textures, sized for its
// window: two contexts drawing in turn neither share nor resize them.
TEST_F(DepthOfField, EachContextKeepsItsOwnTargets)
{
    drawn();
    zuRenderDestinationAttr* firstFar = zuDOFShader::getFarTarget();
    zuTextureAttr* firstTexture = firstFar->getTexture();
    auto second = make<Qel::Gfx::zuVisualContext>();
    second->setWindowSize(640, 480);
    // Several rounds are needed to show that going back to a context finds its old targets. Making
    // new ones on each switch would change the pointers compared here.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        t->setVisualContext(second);
        manager = t->getAttrStackManager();
        EXPECT_EQ(marks(drawn()).size(), 7u);
        zuRenderDestinationAttr* secondFar = zuDOFShader::getFarTarget();
        EXPECT_NE(secondFar, firstFar);
        EXPECT_NE(secondFar->getTexture(), firstTexture);
        EXPECT_EQ(secondFar->getHeight(), 256);
        EXPECT_EQ(zuDOFShader::getFrameBufferTarget()->getWidth(), 640);
        // The attribute that selects the far target is shared by both contexts and pointed at the
        // current one's target on each draw. That is why its name in the output stays valid after
        // a switch.
        EXPECT_EQ(zuDOFShader::getSetFarTarget()->getDestination(), secondFar);

        t->setVisualContext(vc);
        manager = t->getAttrStackManager();
        EXPECT_EQ(marks(drawn()).size(), 7u);
        EXPECT_EQ(zuDOFShader::getFarTarget(), firstFar);
        EXPECT_EQ(firstFar->getTexture(), firstTexture);
        EXPECT_EQ(firstFar->getHeight(), 512);
        EXPECT_EQ(zuDOFShader::getFrameBufferTarget()->getWidth(), 1024);
        EXPECT_EQ(zuDOFShader::getSetFarTarget()->getDestination(), firstFar);
    }
}

TEST_F(DepthOfField, CameraFeedsItsShaderAndForgetsAReleasedOne)
{
    auto camera = make<zuDOFCamera>();
    camera->activate(); // no shader: nothing happens
    auto other = make<zuDOFShader>();
    camera->setShader(other);
    camera->setFocusDistance(20.f);
    camera->setBlurriness(3.f);
    camera->setHorizontalFieldOfView(70.f);
    camera->setNearPlane(2.f);
    camera->setFarPlane(500.f);
    camera->activate();
    EXPECT_TRUE(other->getState());
    EXPECT_EQ(other->getFocusRange(), 20.f);
    EXPECT_EQ(other->getBlurriness(), 3.f);
    float h = 0, v = 0, zNear = 0, zFar = 0;
    other->getFieldOfView(&h, &v);
    other->getNearFarClip(&zNear, &zFar);
    EXPECT_EQ(h, 70.f);
    // The camera passes on only the horizontal angle. The vertical one stays unset and is left for
    // the set-up to derive from the aspect ratio of 4/3.
    EXPECT_EQ(v, zuDOFShader::kNotSet);
    EXPECT_EQ(zNear, 2.f);
    EXPECT_EQ(zFar, 500.f);
    EXPECT_EQ(other->getAspectRatio(), 1.3333334f); // 4/3, whatever the window's shape
    EXPECT_TRUE(other->getChanged());
    camera->deactivate();
    EXPECT_FALSE(other->getState());
    // This drops the last reference. The camera does not keep its shader alive, and it must return
    // null afterwards, so the activate below finds no shader and does nothing.
    other.reset();
    EXPECT_EQ(camera->getShader(), nullptr);
    camera->activate();
}

} // namespace
} // namespace sgtest
