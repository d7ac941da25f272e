// A scene of lights, a depth-of-field camera, a level of detail and a time
// switch written by writeToDisk and read back by the core's ZUB reader.
#include "exp_fixture.h"

#include <zusg/zuDOFShader.h>

#include <zucore/zuFiles.h>

namespace exptest {
namespace {

using Qel::Sg::zuDOFCamera;
using Qel::Sg::zuDOFShader;
using Qel::Sg::zuLightSet;
using Qel::Sg::zuLod;
using Qel::Sg::zuTimeSwitch;

// The first node of class T below `root` (walked without recursion).
template <class T> T* findBelow(zuNode* root)
{
    // The pending nodes form a stack, so the node pushed last is visited first. Children are
    // pushed from last to first, which puts child 0 on top and makes the walk depth first from
    // left to right. "First" thus means first in that order.
    std::vector<zuNode*> pending{root};
    while (!pending.empty()) {
        zuNode* n = pending.back();
        pending.pop_back();
        if (T* hit = T::dynamicCast(n)) return hit;
        if (zuGroup* g = zuGroup::dynamicCast(n))
            for (int i = g->getChildCount(); i-- > 0;) pending.push_back(g->getChild(i));
    }
    return nullptr;
}

TEST(SceneNodes, WrittenAndReadBack)
{
    TempFolder folder;
    auto root = rootWithGroups({"world"});
    auto* world = static_cast<zuImpGroupBuilder*>(root->getChild(0));

    auto lamp = make<zuImpLightBuilder>("lamp");
    lamp->setRoot(root);
    lamp->setType(zuImpLightBuilder::kSpot);
    lamp->setCutOff(120.f);
    lamp->setDiffuse(zuVec4f(1.f, 0.5f, 0.25f, 1.f));
    lamp->listAll();
    lamp->validate();
    world->appendChild(lamp);

    auto eye = make<zuImpCameraBuilder>("eye");
    // This state makes a zuDOFShader the top node of the written scene, from which all checks
    // after reading start.
    eye->setDOFState(true);
    eye->setZFar(300.f);
    eye->validate();
    world->appendChild(eye);

    auto lod = make<zuImpLodBuilder>("lod");
    // Added with the larger distance first, yet expected back sorted as "near far". The ranges are
    // stored as squares: 5 * 5 = 25 and 10 * 10 = 100.
    lod->appendChild(10.f, make<zuImpGroupBuilder>("far"));
    lod->appendChild(5.f, make<zuImpGroupBuilder>("near"));
    world->appendChild(lod);

    auto timed = make<zuImpAnimatedGroupBuilder>("timed");
    // Again added out of order: the child at 0 must come back before the one at 1.5.
    timed->appendChild(1.5f, make<zuImpGroupBuilder>("second"));
    timed->appendChild(0.f, make<zuImpGroupBuilder>("first"));
    world->appendChild(timed);

    root->validate();
    root->getFileStructure()->setWriteMaster(true);
    root->getFileStructure()->setForceFullZUB(true);
    // The name is given without an extension; the file read below is nodes.zub.
    ASSERT_TRUE(root->writeToDisk(folder.file("nodes").c_str()));

    auto file = make<Qel::Core::zuZUBFile>();
    ASSERT_EQ(file->read(folder.file("nodes.zub").c_str()), 1) << file->getLastError();
    Qel::Sg::zuSceneInfo* info = nullptr;
    // The info list may hold other kinds of objects, so the loop goes on until one casts to a
    // scene info.
    for (int i = 0; i < file->getInfoList()->getCount() && !info; ++i)
        info = Qel::Sg::zuSceneInfo::dynamicCast(file->getInfoList()->get(i));
    ASSERT_NE(info, nullptr);

    auto* shader = zuDOFShader::dynamicCast(info->getSceneGraph());
    ASSERT_NE(shader, nullptr);
    EXPECT_FLOAT_EQ(shader->getAspectRatio(), 4.f / 3.f);
    auto* camera = findBelow<zuDOFCamera>(shader);
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->getName(), "eye");
    EXPECT_FLOAT_EQ(camera->getFarPlane(), 300.f);
    // The camera must refer to the very shader found at the top, not to a second copy made while
    // reading.
    EXPECT_EQ(camera->getShader(), shader);

    auto* lights = findBelow<zuLightSet>(shader);
    ASSERT_NE(lights, nullptr);
    ASSERT_EQ(lights->getLightCount(), 1);
    EXPECT_EQ(lights->getLight(0)->getType(), Qel::Attrs::zuLightAttr::kSpot);
    // The cut-off was set to 120 and comes back as 90, so it is limited on the way.
    EXPECT_FLOAT_EQ(lights->getLight(0)->getCutoff(), 90.f);
    EXPECT_EQ(lights->getLight(0)->getDiffuse(), zuVec4f(1.f, 0.5f, 0.25f, 1.f));

    auto* level = findBelow<zuLod>(shader);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(childNames(level), "near far");
    ASSERT_EQ(level->getRangeList()->getCount(), 2);
    EXPECT_FLOAT_EQ(level->getRangeList()->get(0), 25.f);
    EXPECT_FLOAT_EQ(level->getRangeList()->get(1), 100.f);

    auto* timeSwitch = findBelow<zuTimeSwitch>(shader);
    ASSERT_NE(timeSwitch, nullptr);
    EXPECT_EQ(childNames(timeSwitch), "first second");
    EXPECT_DOUBLE_EQ(timeSwitch->getTime(1), 1.5);
}

} // namespace
} // namespace exptest
