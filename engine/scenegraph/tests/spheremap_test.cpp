// Sphere maps from six cube faces: the face a direction picks, the centre
// texel, filled holes that stay inside their row, faces brought to one
// format, refused sizes, and the map written as PNG and read back by
// ImageMagick.
#include "sg_test.h"

#include <zusg/zuEnvironmentMapShader2.h>

#include <zutest/TempFolder.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace sgtest {
namespace {

using Qel::Attrs::zuTextureCubeAttr;
using Qel::Gfx::zuImage;
using Shader = zuEnvironmentMapShader2;
namespace fmt = Qel::Gfx;

// A solid w x h image of `format` whose pixels are `bytes` (one pixel).
zuSmartPointer<zuImage> solid(int format, std::vector<uint8_t> bytes, int w = 8, int h = 8)
{
    zuSmartPointer<zuImage> image = make<zuImage>();
    EXPECT_TRUE(image->allocateImageMemory(w, h, format));
    const size_t n = bytes.size();
    for (size_t i = 0; i + n <= image->getMemorySize(); i += n)
        for (size_t b = 0; b < n; ++b) image->getPixels()[i + b] = bytes[b];
    return image;
}

// Face colours by face number (-X, +X, -Y, +Y, -Z, +Z).
const std::array<std::array<uint8_t, 3>, 6> kFaceColours = {
    {{{200, 0, 0}}, {{0, 200, 0}}, {{0, 0, 200}}, {{200, 200, 0}}, {{0, 200, 200}}, {{200, 0, 200}}}};

zuSmartPointer<zuTextureCubeAttr> rgbCube(int size = 8)
{
    zuSmartPointer<zuTextureCubeAttr> cube = make<zuTextureCubeAttr>();
    for (int f = 0; f < 6; ++f) {
        const auto& c = kFaceColours[size_t(f)];
        cube->setCubeImage(f, solid(fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, {c[0], c[1], c[2]}, size, size));
    }
    return cube;
}

std::array<uint8_t, 3> rgbAt(const zuImage* image, int x, int y)
{
    const uint8_t* p = image->getPixels() + 3 * (size_t(y) * size_t(image->getWidth()) + size_t(x));
    return {p[0], p[1], p[2]};
}

struct SphereMap : ::testing::Test {
    void SetUp() override { zuZezRegisterForZUBFiles(); }
};

TEST_F(SphereMap, FaceIdsFollowTheStrictlyLargestComponent)
{
    struct Case {
        zuVec3f v;
        int face;
    };
    const Case cases[] = {{{-2, 1, 1}, Shader::kNegX},  {{3, -1, 2}, Shader::kPosX},
                          {{0, -5, 1}, Shader::kNegY},  {{1, 4, -2}, Shader::kPosY},
                          {{0, 0, -1}, Shader::kNegZ},  {{0.5f, 0, 1}, Shader::kPosZ},
                          {{1, 1, 0}, Shader::kNoFace}, {{0, 0, 0}, Shader::kNoFace}};
    for (const Case& c : cases) {
        zuVec3f v = c.v;
        EXPECT_EQ(Shader::GetFaceID(v), c.face) << c.v.x << ' ' << c.v.y << ' ' << c.v.z;
    }
}

TEST_F(SphereMap, CentreComesFromTheFrontFaceAndCornersStayBlack)
{
    auto cube = rgbCube();
    ASSERT_TRUE(zuCreateSphereMap(cube));
    zuImage* sphere = cube->getImage(0);
    ASSERT_NE(sphere, nullptr);
    EXPECT_STREQ(sphere->getName(), "SphereImage");
    EXPECT_EQ(sphere->getWidth(), 8);
    EXPECT_EQ(sphere->getFormat(), fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    EXPECT_EQ(cube->getImageSource(), 0);
    for (int x : {3, 4})
        for (int y : {3, 4}) EXPECT_EQ(rgbAt(sphere, x, y), kFaceColours[Shader::kPosZ]);
    EXPECT_EQ(rgbAt(sphere, 0, 0), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(rgbAt(sphere, 7, 7), (std::array<uint8_t, 3>{0, 0, 0}));
    // Left of the centre the ball reflects the -X face.
    EXPECT_EQ(rgbAt(sphere, 1, 4), kFaceColours[Shader::kNegX]);
}

TEST_F(SphereMap, OddCentreTakesTheFrontCentreTexel)
{
    // A +Z face with one distinct texel at its centre.
    auto cube = rgbCube(9);
    zuSmartPointer<zuImage> front = solid(fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, {1, 1, 1}, 9, 9);
    uint8_t* centre = front->getPixels() + 3 * (4 * 9 + 4);
    centre[0] = 77;
    cube->setCubeImage(Shader::kPosZ, front);
    ASSERT_TRUE(zuCreateSphereMap(cube));
    EXPECT_EQ(rgbAt(cube->getImage(0), 4, 4), (std::array<uint8_t, 3>{77, 1, 1}));
}

TEST_F(SphereMap, TiedDirectionsAreFilledFromTheirNeighbours)
{
    // One colour everywhere: the tied pixels of the diagonals get it too.
    const int size = 16;
    std::vector<zuSmartPointer<zuImage>> faces;
    for (int f = 0; f < 6; ++f) faces.push_back(solid(fmt::ZU_GFX_TEXTURE_FORMAT_L_8, {90}));
    std::vector<uint8_t> out(size * size, 0);
    Shader::GenerateSphereMapData(size, size, 1, faces[1], faces[0], faces[3], faces[2], faces[5], faces[4],
                                  out.data());
    int tied = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = (float(x) / float(size - 1) - 0.5f) * 2.f,
                        fy = (float(y) / float(size - 1) - 0.5f) * 2.f;
            if (fx * fx + fy * fy > 1.f) continue;
            const float z = std::sqrt(1.f - fx * fx - fy * fy);
            zuVec3f r(2 * z * fx, 2 * z * fy, 2 * z * z - 1);
            if (Shader::GetFaceID(r) == Shader::kNoFace) ++tied;
            EXPECT_EQ(out[size_t(y * size + x)], 90) << x << ',' << y;
        }
    EXPECT_GT(tied, 0);
}

TEST_F(SphereMap, HoleFillingStaysInsideTheRow)
{
    // 5 x 5 without the -Z face: the rim pixel (0, 2) is a hole. Its
    // neighbours are the pixels above and below (outside the disc, 200 from
    // the caller) and the -X pixel on its right; the last pixel of the row
    // above (also 200) is not one of them.
    auto face = [](uint8_t v) { return solid(fmt::ZU_GFX_TEXTURE_FORMAT_L_8, {v}); };
    auto negX = face(20), other = face(60);
    std::vector<uint8_t> out(25, 200);
    Shader::GenerateSphereMapData(5, 5, 1, other, negX, other, other, other, nullptr, out.data());
    EXPECT_EQ(out[2 * 5 + 1], 20); // the -X pixel
    EXPECT_EQ(out[2 * 5 + 0], (200 + 200 + 20) / 3);
}

TEST_F(SphereMap, MixedFormatsAreConvertedToTheFirstFacesFormat)
{
    auto cube = rgbCube();
    cube->setCubeImage(Shader::kPosZ, solid(fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, {10, 20, 30, 255}));
    cube->setCubeImage(Shader::kPosX, solid(fmt::ZU_GFX_TEXTURE_FORMAT_L_8, {40}));
    ASSERT_TRUE(zuCreateSphereMap(cube));
    zuImage* sphere = cube->getImage(0);
    EXPECT_EQ(sphere->getFormat(), fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    EXPECT_EQ(rgbAt(sphere, 3, 3), (std::array<uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(rgbAt(sphere, 6, 4), (std::array<uint8_t, 3>{40, 40, 40}));
    // The faces themselves are left as they were.
    EXPECT_EQ(cube->getCubeImage(Shader::kPosZ)->getFormat(), fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
}

TEST_F(SphereMap, PalettizedFacesGiveAnRgbaMap)
{
    auto cube = rgbCube();
    zuSmartPointer<zuImage> indexed = make<zuImage>();
    ASSERT_TRUE(indexed->allocateImageMemory(8, 8, fmt::ZU_GFX_TEXTURE_FORMAT_X_8));
    zuSmartPointer<Qel::Gfx::zuClut> clut = make<Qel::Gfx::zuClut>();
    clut->configure(2);
    clut->setEntry(0, 5, 6, 7, 255);
    indexed->setClut(clut);
    cube->setCubeImage(0, indexed);
    ASSERT_TRUE(zuCreateSphereMap(cube));
    zuImage* sphere = cube->getImage(0);
    EXPECT_EQ(sphere->getFormat(), fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    const uint8_t* centre = sphere->getPixels() + 4 * (3 * 8 + 3);
    EXPECT_EQ(centre[0], kFaceColours[Shader::kPosZ][0]);
    EXPECT_EQ(centre[3], 255);
}

TEST_F(SphereMap, SmallUnequalOrMissingFacesGiveNoMapAndOneReport)
{
    struct Case {
        const char* name;
        int face;
        int size; // 0: the face is removed
    };
    const Case cases[] = {{"one-texel faces", -1, 1}, {"one smaller face", 3, 4}, {"a missing face", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cube = rgbCube(c.face < 0 ? c.size : 8);
        if (c.face >= 0)
            cube->setCubeImage(
                c.face,
                c.size ? solid(fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, {1, 2, 3}, c.size, c.size) : nullptr);
        ReportRecorder reports;
        EXPECT_FALSE(zuCreateSphereMap(cube));
        EXPECT_EQ(cube->getImage(0), nullptr);
        EXPECT_EQ(reports.count(), c.size ? 1 : 0);
    }
    // The generator itself refuses sizes below 2 x 2.
    std::vector<uint8_t> out(4, 9);
    auto face = solid(fmt::ZU_GFX_TEXTURE_FORMAT_L_8, {1});
    Shader::GenerateSphereMapData(1, 4, 1, face, face, face, face, face, face, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(4, 9));
}

// The colour of pixel (x, y) as ImageMagick reads the file: "#RRGGBB".
std::string readBack(const std::string& path, int x, int y)
{
    std::ostringstream command;
    command << "convert '" << path << "' -crop 1x1+" << x << '+' << y << " -depth 8 txt:- 2>&1";
    FILE* p = popen(command.str().c_str(), "r");
    if (!p) return "no convert";
    char buffer[256] = {};
    std::string text;
    while (fgets(buffer, sizeof(buffer), p)) text += buffer;
    pclose(p);
    // The pixel line: "0,0: (r,g,b)  #RRGGBB  srgb(...)".
    const size_t line = text.find("0,0:");
    const size_t hash = text.find('#', line == std::string::npos ? 0 : line);
    return hash == std::string::npos ? text : text.substr(hash, 7);
}

TEST_F(SphereMap, SavedMapIsReadBackByImageMagick)
{
    auto cube = rgbCube();
    ASSERT_TRUE(zuCreateSphereMap(cube));
    const zutest::TempFolder dir("zusg_spheremap");
    const std::string path = dir.file("sphere.png");
    ASSERT_TRUE(cube->getImage(0)->saveAsPNG(path.c_str()));
    EXPECT_EQ(readBack(path, 3, 3), "#C800C8"); // +Z
    EXPECT_EQ(readBack(path, 1, 4), "#C80000"); // -X
    EXPECT_EQ(readBack(path, 0, 0), "#000000"); // outside the disc
}

} // namespace
} // namespace sgtest
