// DXT1 and DXT3: blocks decoded to hand-computed colours, what converts to
// and from them, and a gradient that survives the round trip.
#include <zucore/zuImage.h>
#include "../quiet_reports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Qel::Core;
using namespace Qel::Gfx;

namespace {

using Quiet = zutest::QuietReports;

// Only a pointer reaches loadBuffer, so the vector must hold enough blocks for the size: 8 bytes
// per 4 x 4 block for DXT1, 16 for DXT3, with both sides rounded up to whole blocks. The check is
// an EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
zuSmartPointer<zuImage> blockImage(int format, const std::vector<uint8_t>& bytes, int w = 4, int h = 4)
{
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    EXPECT_TRUE(img->loadBuffer(format, w, h, bytes.data()));
    return img;
}

// Converts the image in place before copying its pixels out, so the caller's image is RGBA
// afterwards. Anything to be checked on the compressed form has to be checked before this call.
std::vector<uint8_t> rgbaOf(zuImage* img)
{
    EXPECT_TRUE(img->convert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    return std::vector<uint8_t>(img->getPixels(), img->getPixels() + img->getByteSize());
}

// w is the image width in pixels, not the width padded to blocks. For w = 5, pixel (4, 1) starts
// at (1 x 5 + 4) x 4 = 36, the last four of the 40 bytes in a 5 x 2 image. The coordinates are not
// checked.
std::vector<uint8_t> px(const std::vector<uint8_t>& rgba, int w, int x, int y)
{
    const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

TEST(DXTDecode, FourColourBlockGivesTheTwoEndsAndTheirThirds)
{
    // c0 = red 31 (0xF800), c1 = blue 31 (0x001F): 255/0/0 and 0/0/255;
    // index 2 = (2 x 255 + 0) / 3 = 170 red and 85 blue; index 3 = 85 / 170.
    // Row 0 holds indices 0, 1, 2, 3 (low bits first: 0b11100100 = 0xE4).
    zuSmartPointer<zuImage> img =
        blockImage(ZU_GFX_TEXTURE_FORMAT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0});
    std::vector<uint8_t> rgba = rgbaOf(img);
    EXPECT_EQ(px(rgba, 4, 0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(px(rgba, 4, 1, 0), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(px(rgba, 4, 2, 0), (std::vector<uint8_t>{170, 0, 85, 255}));
    EXPECT_EQ(px(rgba, 4, 3, 0), (std::vector<uint8_t>{85, 0, 170, 255}));
    // The index bytes of rows 1 to 3 are zero, so their pixels take index 0, the red end.
    EXPECT_EQ(px(rgba, 4, 3, 3), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST(DXTDecode, ThreeColourBlockHasHalfwayAndTransparentEntries)
{
    // c0 = 0x001F (blue) <= c1 = 0xF800 (red): index 2 = halfway 127/0/127,
    // index 3 = transparent black.
    zuSmartPointer<zuImage> img =
        blockImage(ZU_GFX_TEXTURE_FORMAT_DXT1, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0});
    std::vector<uint8_t> rgba = rgbaOf(img);
    // 255 / 2 is cut to 127, not rounded up to 128.
    EXPECT_EQ(px(rgba, 4, 2, 0), (std::vector<uint8_t>{127, 0, 127, 255}));
    EXPECT_EQ(px(rgba, 4, 3, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(DXTDecode, DXT3AlphaNibblesAndAlwaysFourColours)
{
    // Alpha: pixel 0 = 0x0, pixel 1 = 0xF, pixel 2 = 0x8 (136), others 0.
    // Colour part with c0 <= c1 still uses four colours in DXT3.
    std::vector<uint8_t> bytes = {0xF0, 0x08, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    std::vector<uint8_t> rgba = rgbaOf(blockImage(ZU_GFX_TEXTURE_FORMAT_DXT3, bytes));
    EXPECT_EQ(px(rgba, 4, 0, 0), (std::vector<uint8_t>{0, 0, 255, 0}));
    EXPECT_EQ(px(rgba, 4, 1, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Index 2 lies nearer c0, which is blue here: red is (2 x 0 + 255) / 3 = 85 and blue (2 x 255
    // + 0) / 3 = 170. The alpha nibble 8 widens to 8 x 17 = 136.
    EXPECT_EQ(px(rgba, 4, 2, 0), (std::vector<uint8_t>{85, 0, 170, 136}));
    EXPECT_EQ(px(rgba, 4, 3, 0), (std::vector<uint8_t>{170, 0, 85, 0}));
}

TEST(DXTDecode, PartialBlocksCoverOnlyTheImage)
{
    // A 5 x 2 image holds two blocks; the second one gives its first column.
    std::vector<uint8_t> bytes = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> rgba = rgbaOf(blockImage(ZU_GFX_TEXTURE_FORMAT_DXT1, bytes, 5, 2));
    // The parts of the two blocks outside the image must not appear in the output: 10 pixels, not
    // 32.
    ASSERT_EQ(rgba.size(), 5u * 2u * 4u);
    // Both blocks have equal end colours and zero indices, so each is solid. Column 3 is the last
    // of the red block and column 4 the first of the blue one.
    EXPECT_EQ(px(rgba, 5, 3, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(px(rgba, 5, 4, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(DXTConvert, OnlyToAndFromThirtyTwoBitRGBA)
{
    Quiet quiet;
    zuSmartPointer<zuImage> rgb = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(rgb->allocateImageMemory(4, 4, ZU_GFX_TEXTURE_FORMAT_RGB_888_24));
    EXPECT_FALSE(rgb->canConvert(ZU_GFX_TEXTURE_FORMAT_DXT1));
    EXPECT_FALSE(rgb->convert(ZU_GFX_TEXTURE_FORMAT_DXT1));
    // The 24-bit image has to pass through RGBA before it can be compressed.
    ASSERT_TRUE(rgb->convert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    EXPECT_TRUE(rgb->canConvert(ZU_GFX_TEXTURE_FORMAT_DXT1));
    ASSERT_TRUE(rgb->convert(ZU_GFX_TEXTURE_FORMAT_DXT3));
    // A 4 x 4 image is a single block, and a DXT3 block takes 16 bytes.
    EXPECT_EQ(rgb->getByteSize(), 16u);
    // Even the other compressed format cannot be reached directly; RGBA has to come in between.
    EXPECT_FALSE(rgb->canConvert(ZU_GFX_TEXTURE_FORMAT_DXT1));
    EXPECT_FALSE(rgb->canConvert(ZU_GFX_TEXTURE_FORMAT_RGB_565_16));
    EXPECT_TRUE(rgb->canConvert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    EXPECT_TRUE(rgb->unpack());
    EXPECT_EQ(rgb->getFormat(), ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
}

// alphaSteps picks the source alpha: a ramp suits the 4-bit alpha of DXT3, while DXT1 can only
// tell opaque from transparent and gets two halves.
struct RoundTrip {
    int format;
    bool alphaSteps;
};

// GoogleTest finds this by argument-dependent lookup, so it must keep its name and stay in the
// namespace of RoundTrip; otherwise a parameter is printed as raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << (c.format == ZU_GFX_TEXTURE_FORMAT_DXT1 ? "DXT1" : "DXT3")
        << (c.alphaSteps ? " with an alpha ramp" : "");
}

class DXTRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(DXTRoundTrip, GradientComesBackWithinABound)
{
    // 64 x 32 gradient: red along x, green along y, blue mixed; alpha a
    // ramp for DXT3, opaque/transparent halves for DXT1.
    const int w = 64, h = 32;
    std::vector<uint8_t> src(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = src.data() + (size_t(y) * w + x) * 4;
            // The factors keep each channel within a byte: 63 x 4 = 252, 31 x 8 = 248 and (63 +
            // 31) x 2 = 188.
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 8);
            p[2] = uint8_t((x + y) * 2);
            // The halves meet at x = 32, a multiple of 4, so no block mixes opaque and transparent
            // pixels.
            p[3] = GetParam().alphaSteps ? uint8_t(x * 4) : (x < 32 ? 255 : 0);
        }
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(img->loadBuffer(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, w, h, src.data()));
    ASSERT_TRUE(img->convert(GetParam().format));
    // 16 x 8 = 128 blocks give 1024 bytes for DXT1 and 2048 for DXT3. This has to come before
    // rgbaOf, which expands the image in place.
    EXPECT_EQ(img->getByteSize(),
              size_t(w / 4) * (h / 4) * (GetParam().format == ZU_GFX_TEXTURE_FORMAT_DXT1 ? 8 : 16));
    std::vector<uint8_t> back = rgbaOf(img);
    int worst = 0, worstAlpha = 0;
    for (size_t i = 0; i < src.size(); i += 4) {
        const bool opaque = src[i + 3] >= 128;
        // A transparent DXT1 pixel decodes to black and its colour is lost, so only opaque pixels
        // are compared there. DXT3 stores colour apart from alpha, so all its pixels count.
        if (GetParam().format == ZU_GFX_TEXTURE_FORMAT_DXT3 || opaque)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(src[i + c]) - int(back[i + c])));
        const int a = GetParam().format == ZU_GFX_TEXTURE_FORMAT_DXT1 ? (opaque ? 255 : 0) : src[i + 3];
        worstAlpha = std::max(worstAlpha, std::abs(a - int(back[i + 3])));
    }
    // 565 end colours and four levels along a smooth block: a few levels.
    EXPECT_LE(worst, 12);
    // Sixteen alpha levels lie 17 apart, so rounding to the nearest costs at most 8: 76 becomes 4
    // x 17 = 68.
    EXPECT_LE(worstAlpha, 8);
}

INSTANTIATE_TEST_SUITE_P(Formats, DXTRoundTrip,
                         testing::Values(RoundTrip{ZU_GFX_TEXTURE_FORMAT_DXT1, false},
                                         RoundTrip{ZU_GFX_TEXTURE_FORMAT_DXT3, true}),
                         [](const testing::TestParamInfo<RoundTrip>& i) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and needs them unique, so the PrintTo text with its spaces
                             // would not do.
                             return std::string(i.param.format == ZU_GFX_TEXTURE_FORMAT_DXT1 ? "DXT1"
                                                                                             : "DXT3");
                         });

} // namespace
