// The bump-map shader's derived images: the normal map, the inverse height
// map and the material texel, saved as PNG and read back by ImageMagick.
#include "bump_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

namespace sgtest {
namespace {

struct Texel {
    int x, y;
    std::vector<int> channels;
};

// The texels of a PNG as ImageMagick reads them ("convert file txt:-").
std::vector<Texel> readBack(const std::string& path)
{
    std::vector<Texel> out;
    FILE* p = popen(("convert '" + path + "' txt:- 2>&1").c_str(), "r");
    if (!p) return out;
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) text += buffer;
    pclose(p);
    // "x,y: (r,g,b)" or "x,y: (v)"; the first parentheses hold the values.
    std::regex row(R"((\d+),(\d+):\s*\(([^)]*)\))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it) {
        Texel t{std::stoi((*it)[1]), std::stoi((*it)[2]), {}};
        std::string values = (*it)[3];
        std::regex number(R"([0-9.]+)");
        for (auto n = std::sregex_iterator(values.begin(), values.end(), number); n != std::sregex_iterator();
             ++n)
            t.channels.push_back(int(std::stod(n->str()) + 0.5));
        out.push_back(t);
    }
    return out;
}

struct DerivedImages : ::testing::Test {
    std::filesystem::path folder;
    void SetUp() override
    {
        registerRenderClasses();
        folder = std::filesystem::path(::testing::TempDir()) / ("bump_images_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::vector<Texel> saveAndRead(const zuImage* image, const char* name)
    {
        const std::string path = (folder / name).string();
        EXPECT_TRUE(image->saveAsPNG(path.c_str())) << path;
        return readBack(path);
    }
    static void expectEveryTexel(const std::vector<Texel>& texels, int count, std::vector<int> value)
    {
        ASSERT_EQ(int(texels.size()), count);
        for (const Texel& t : texels) EXPECT_EQ(t.channels, value) << "texel " << t.x << "," << t.y;
    }
};

TEST_F(DerivedImages, NormalMapOfA3x3HeightMapIsItsOneInteriorNormalEverywhere)
{
    // At (1, 1): dx = 200 - 0, dy = 50 - 0; n = (-400/255, -100/255, 4) normalised.
    auto heights = heightMap(3, 3, {0, 0, 0, 0, 100, 200, 0, 50, 0});
    auto normals = zuBumpMapShader::createNormalImage(heights, 1.f);
    ASSERT_EQ(normals->getFormat(), int(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24));
    expectEveryTexel(saveAndRead(normals, "normals3.png"), 9, {81, 115, 245});
}

TEST_F(DerivedImages, NormalMapOfA4x4RampCopiesItsBorders)
{
    // Heights 50 x: dx = 100 inside; n = (-200/255, 0, 4) normalised.
    auto heights = heightMap(4, 4, {0, 50, 100, 150, 0, 50, 100, 150, 0, 50, 100, 150, 0, 50, 100, 150});
    expectEveryTexel(saveAndRead(zuBumpMapShader::createNormalImage(heights, 1.f), "normals4.png"), 16,
                     {102, 127, 252});
    // Twice the strength halves z before normalising: a steeper normal.
    auto steep = saveAndRead(zuBumpMapShader::createNormalImage(heights, 2.f), "steep4.png");
    ASSERT_EQ(steep.size(), 16u);
    EXPECT_LT(steep[5].channels[0], 102);
    EXPECT_EQ(zuBumpMapShader::createNormalImage(nullptr, 1.f), nullptr);
}

TEST_F(DerivedImages, InverseHeightsWrapAboveOneHundredTwentyEight)
{
    auto heights = heightMap(3, 3, {0, 50, 100, 128, 200, 255, 1, 2, 3});
    auto inverse = zuBumpMapShader::createInverseImage(heights);
    ASSERT_EQ(inverse->getFormat(), int(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8));
    auto texels = saveAndRead(inverse, "inverse.png");
    ASSERT_EQ(texels.size(), 9u);
    // (128 - h) / 2 toward zero, kept in 8 bits: 200 gives -36, stored as 220.
    const int expected[9] = {64, 39, 14, 0, 220, 193, 63, 63, 62};
    for (const Texel& t : texels) EXPECT_EQ(t.channels.at(0), expected[t.y * 3 + t.x]) << t.x << "," << t.y;
    // The height map itself is unchanged.
    EXPECT_EQ(heights->getPixels()[4], 200);
}

TEST_F(DerivedImages, MaterialTexelAndTheTexturesTheShaderKeeps)
{
    auto heights = heightMap(3, 3, {0, 0, 0, 0, 100, 200, 0, 50, 0});
    auto shader = make<zuBumpMapShader>();
    shader->setBumpTexture(bindOf(heights));
    shader->setDiffuseMaterial({0.5f, 0.25f, 1});
    shader->createMaterialTexture();
    zuImage* texel = shader->getMaterialTexture()->getTexture()->getImage(0);
    expectEveryTexel(saveAndRead(texel, "material.png"), 1, {127, 63, 255});
    // Made once; a new material colour drops it so that it is made again.
    zuTextureBindAttr* first = shader->getMaterialTexture();
    shader->createMaterialTexture();
    EXPECT_EQ(shader->getMaterialTexture(), first);
    shader->setDiffuseMaterial({1, 1, 1});
    EXPECT_EQ(shader->getMaterialTexture(), nullptr);
    shader->createNormalTexture();
    shader->createInverseTexture();
    ASSERT_NE(shader->getNormalTexture(), nullptr);
    ASSERT_NE(shader->getInverseBumpTexture(), nullptr);
    EXPECT_NE(shader->getNormalTexture()->getTexture()->getImage(0), heights.get());
    EXPECT_EQ(heights->getPixels()[4], 100); // not halved in place
}

} // namespace
} // namespace sgtest
