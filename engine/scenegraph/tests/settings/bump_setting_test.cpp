// "disableBumpDotProduct" in the engine registry's render section turns the
// dot-product technique off even on a device that has it. The setting is
// read once per process, so this test has a program of its own.
#include "../bump_fixture.h"

#include <zucore/ZezCore.h>

namespace sgtest {
namespace {

struct BumpSetting : BumpFixture {
    void SetUp() override
    {
        // Before any attribute-stack manager reads the render settings.
        Qel::Core::ZezCore::getGlobalRegistry()->setValue(Qel::Core::zuRegistry::kSectionRender,
                                                          "disableBumpDotProduct", 1);
        BumpFixture::SetUp();
    }
};

TEST_F(BumpSetting, TheRegistryKeyForcesEmbossingOnADot3Device)
{
    EXPECT_TRUE(zuAttrStackManager::getDisableBumpDotProduct());
    capability(Qel::Gfx::zuCapabilityManager::kDot3, 1);
    capability(Qel::Gfx::zuCapabilityManager::kTextureStages, 4);
    shader->setReservedTextureCoordIndex(1);
    setLights({{{0, 0, 10}, 1, true}});
    nameStatics({"_textureFunctionDotProduct0", "_textureFunctionSubtract1"});
    const std::string text = frame(shader);
    EXPECT_NE(text.find("_textureFunctionSubtract1"), std::string::npos) << text;
    EXPECT_EQ(text.find("_textureFunctionDotProduct0"), std::string::npos) << text;
    // The emboss coordinates were computed, the dot3 colours were not.
    EXPECT_EQ(shader->getNormalTexture(), nullptr);
}

} // namespace
} // namespace sgtest
