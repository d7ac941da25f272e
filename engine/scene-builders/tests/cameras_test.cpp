// Camera builders and the root's depth-of-field step and joint-graph check.
#include "exp_fixture.h"

#include <zuexp/zuImpJointBuilder.h>
#include <zusg/zuDOFShader.h>
#include <zusg/zuJoint.h>

#include <zucore/ZezCore.h>
#include <zucore/zuRegistry.h>

namespace exptest {
namespace {

using Qel::Sg::zuCamera;
using Qel::Sg::zuDOFCamera;
using Qel::Sg::zuDOFShader;

TEST(CameraBuilder, PlainCameraTakesTheBuilderSettings)
{
    auto camera = make<zuImpCameraBuilder>("cam");
    // These are the builder's values before any setter runs; both clip planes start at -1.
    EXPECT_FLOAT_EQ(camera->getFov(), 45.f);
    EXPECT_FLOAT_EQ(camera->getZNear(), -1.f);
    EXPECT_FLOAT_EQ(camera->getZFar(), -1.f);
    EXPECT_FALSE(camera->getDOFState());
    EXPECT_EQ(camera->getClearColor(), zuVec4f(0.2f, 0.2f, 0.2f, 1.f));
    camera->setFov(60.f);
    camera->setZNear(0.5f);
    camera->setZFar(500.f);
    // The camera exists as soon as it is asked for, before validate. Neither validate nor
    // createMorvaneGraph may replace it, or a pointer obtained here would no longer be the
    // builder's node; the comparisons with constructed check this after each call.
    zuCamera* constructed = camera->getCamera();
    ASSERT_NE(constructed, nullptr);
    camera->validate();
    EXPECT_EQ(camera->getNode(), constructed);
    // Compares the exact type name, because a cast to zuCamera would let a depth-of-field camera
    // through as well.
    EXPECT_STREQ(constructed->getType()->getName(), "zuCamera");
    EXPECT_STREQ(constructed->getName(), "cam");
    EXPECT_FLOAT_EQ(constructed->getHorizontalFieldOfView(), 60.f);
    EXPECT_FLOAT_EQ(constructed->getNearPlane(), 0.5f);
    EXPECT_FLOAT_EQ(constructed->getFarPlane(), 500.f);
    EXPECT_TRUE(camera->createMorvaneGraph());
    EXPECT_EQ(camera->getNode(), constructed);
}

TEST(CameraBuilder, DepthOfFieldMakesADepthOfFieldCamera)
{
    auto camera = make<zuImpCameraBuilder>("dof");
    // Set before anything asks for the camera, as the state decides which class of node the
    // builder makes.
    camera->setDOFState(true);
    camera->setZFar(100.f);
    camera->validate();
    auto* dof = zuDOFCamera::dynamicCast(camera->getNode());
    ASSERT_NE(dof, nullptr);
    EXPECT_EQ(camera->getCamera(), dof);
    // Focus distance 5 and blurriness 2 were not set here, so they are the builder's defaults;
    // only the far plane was changed.
    EXPECT_FLOAT_EQ(dof->getFocusDistance(), 5.f);
    EXPECT_FLOAT_EQ(dof->getBlurriness(), 2.f);
    EXPECT_FLOAT_EQ(dof->getFarPlane(), 100.f);
    EXPECT_STREQ(dof->getName(), "dof");
}

// A root whose group holds a validated camera builder under a transform.
zuSmartPointer<zuImpSceneGraphBuilder> sceneWithCamera(bool dof, float fov = 45.f)
{
    auto root = rootWithGroups({"world"});
    auto camera = make<zuImpCameraBuilder>("eye");
    camera->setDOFState(dof);
    camera->setFov(fov);
    camera->setZNear(0.25f);
    camera->setZFar(250.f);
    // Each setting gets a value of its own, so a test can tell if two were swapped on the way to
    // the shader.
    camera->setDOFFocusDistance(12.f);
    camera->setDOFBlurinessFactor(3.f);
    camera->getTransformBuilder()->addKeyFrame(0.f, translation(0, 1, 5));
    camera->setRoot(root);
    camera->validateTransform();
    camera->validate();
    // The cast is unchecked and relies on child 0 being the "world" group made above. The camera
    // is validated before it is attached, so root->validate() in the tests finds its node ready.
    static_cast<zuImpGroupBuilder*>(root->getChild(0))->appendChild(camera);
    return root;
}

TEST(DepthOfField, ShaderAboveTheSceneFromTheCamera)
{
    auto root = sceneWithCamera(true, 50.f);
    root->validate();
    // Validating the root puts the shader on top, so the root's own node is now the shader, and
    // the scene info has to point to the same object.
    auto* shader = zuDOFShader::dynamicCast(root->getNode());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(root->getSceneInfo()->getSceneGraph(), shader);
    EXPECT_STREQ(shader->getName(), "eye");
    ASSERT_EQ(shader->getChildCount(), 1);
    // The zuAttrSet that is the root node in the plain camera test sits one level down here, as
    // the shader's only child.
    EXPECT_STREQ(shader->getChild(0)->getType()->getName(), "zuAttrSet");
    EXPECT_FLOAT_EQ(shader->getAspectRatio(), 1.3333334f);
    float h = 0, v = 0, zNear = 0, zFar = 0;
    shader->getFieldOfView(&h, &v);
    EXPECT_FLOAT_EQ(h, 50.f);
    // Only the horizontal angle comes from the builder; the vertical one is -1.
    EXPECT_FLOAT_EQ(v, -1.f);
    shader->getNearFarClip(&zNear, &zFar);
    EXPECT_FLOAT_EQ(zNear, 0.25f);
    EXPECT_FLOAT_EQ(zFar, 250.f);
    // The camera builder's focus distance arrives as the shader's focus range.
    EXPECT_FLOAT_EQ(shader->getFocusRange(), 12.f);
    EXPECT_FLOAT_EQ(shader->getBlurriness(), 3.f);
    EXPECT_TRUE(shader->getState());
    EXPECT_TRUE(shader->getChanged());
    // The camera knows its shader, and the camera list was made again
    // below the shader.
    ASSERT_EQ(root->getSceneInfo()->getCameras()->getCount(), 1);
    auto* camera = zuDOFCamera::dynamicCast(root->getSceneInfo()->getCameras()->get(0)->getTop());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getShader(), shader);
    // The entry is a path whose node 0 is the shader and whose getTop() is the camera. A path
    // recorded before the shader was added could not start there.
    EXPECT_EQ(root->getSceneInfo()->getCameras()->get(0)->getNode(0), shader);
}

TEST(DepthOfField, PlainCameraLeavesTheScene)
{
    auto root = sceneWithCamera(false);
    root->validate();
    EXPECT_EQ(zuDOFShader::dynamicCast(root->getNode()), nullptr);
    EXPECT_STREQ(root->getNode()->getType()->getName(), "zuAttrSet");
    // The camera is still listed once, although no shader was made for it.
    EXPECT_EQ(root->getSceneInfo()->getCameras()->getCount(), 1);
}

// Sets "warnOnJointGraphs" in section "Importer" of the engine's registry
// for the life of the object.
class JointWarningSetting {
public:
    explicit JointWarningSetting(const char* value)
    {
        Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry();
        _section = r->findSection("Importer", true);
        r->setValue(_section, "warnOnJointGraphs", value);
    }
    ~JointWarningSetting()
    {
        // Takes the key out instead of writing a default, because the cases with a null setting
        // depend on its absence.
        Qel::Core::ZezCore::getGlobalRegistry()->removeKey(_section, "warnOnJointGraphs");
    }

private:
    int _section;
};

// Has to be kept in step with the text the root reports. After a change there the quiet cases
// would go on passing, and only the two warning cases would notice.
const char* kJointWarning = "A joint graph is being exported. You must convert your skinned geometries to "
                            "actors. Consult the content guide documentation for more information.";

struct JointCase {
    const char* name;
    const char* setting; // null: key absent
    bool makeJoint;
    bool warns;
};
void PrintTo(const JointCase& c, std::ostream* os) { *os << c.name; }

// An absent key acts like "true", so only an explicit "false" silences the warning once a joint
// exists.
const JointCase kJointCases[] = {
    {"JointMadeWarnsByDefault", nullptr, true, true},
    {"JointMadeWarnsWhenSetTrue", "true", true, true},
    {"JointMadeQuietWhenSetFalse", "false", true, false},
    {"NoJointNoWarning", nullptr, false, false},
};

class JointGraphCheck : public ::testing::TestWithParam<JointCase> {};

TEST_P(JointGraphCheck, WarnsWhenJointsWereMade)
{
    const JointCase& c = GetParam();
    std::unique_ptr<JointWarningSetting> setting;
    // Set before the root is made. Being declared first, it is also destroyed last, so the key
    // stays in place for the root's whole life.
    if (c.setting) setting = std::make_unique<JointWarningSetting>(c.setting);
    auto root = rootWithGroups({"world"});
    // Declared outside the if so that the joint is still alive during validate. It is never
    // attached to the root: its mere existence brings the warning.
    zuSmartPointer<Qel::Sg::zuJoint> joint;
    if (c.makeJoint) joint = make<Qel::Sg::zuJoint>("bone");
    ReportRecorder reports;
    root->validate();
    EXPECT_EQ(reports.saw(kJointWarning), c.warns);
}

TEST(JointGraphReset, JointBuildersOfTheTreePoolLetTheirJointsGoUnlessTheWarningIsOff)
{
    for (bool warningOff : {false, true}) {
        SCOPED_TRACE(warningOff ? "warnOnJointGraphs false" : "key absent");
        // Lives for one pass of the loop, so the key is gone again before anything later runs.
        std::unique_ptr<JointWarningSetting> setting;
        if (warningOff) setting = std::make_unique<JointWarningSetting>("false");
        auto root = rootWithGroups({"world"});
        auto joint = make<zuImpJointBuilder>("elbow");
        root->addTree(joint, zuImpMakeStringId("elbow"));
        // Makes sure there is a joint to let go of; otherwise the null check after validate would
        // prove nothing.
        ASSERT_NE(joint->getJoint(), nullptr);
        ReportRecorder reports;
        root->validate();
        // With the key absent validate makes the builder drop its joint, so getJoint() is null;
        // with "false" the joint stays. The drop has to come before the joint check, or the
        // builder's own joint would set off the warning.
        EXPECT_EQ(joint->getJoint() != nullptr, warningOff);
        // A joint held only by its builder is not part of the exported graph.
        EXPECT_FALSE(reports.saw(kJointWarning));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, JointGraphCheck, ::testing::ValuesIn(kJointCases),
                         [](const ::testing::TestParamInfo<JointCase>& info) { return info.param.name; });

} // namespace
} // namespace exptest
