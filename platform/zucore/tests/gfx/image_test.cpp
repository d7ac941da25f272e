// Images: format facts, conversions, resampling, rotation, components,
// loads of PNG, JPEG and TGA files, damaged files.
#include <zucore/zuImage.h>
#include <zucore/zuLoadBudget.h>
#include "../zub_roundtrip.h"
#include <zucore/zuFiles.h>
#include <zucore/zuReport.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Qel::Core;
using namespace Qel::Gfx;

namespace {

// Drives zuImage and its helpers with small pictures whose bytes are known. A typical test builds
// a picture with rgbaImage, which unpacks 0xRRGGBBAA values into bytes, runs an operation on it,
// and reads the result with pixel, which packs the channels back the same way. Refusals get as
// much attention as results: the call returns false and the image keeps its former size, format
// and pixels. A QuietReports on the stack swaps the global report handler and restarts the shared
// counter gReports, so it has to be created before the calls that are expected to report. Fixtures
// are read from kData, and files written under tempPath are removed by the test that wrote them.
const std::string kData = std::string(ZUCORE_TEST_DATA) + "/gfx/";

// Reports are expected in these tests; keep them off the console and count them.
int gReports = 0;
// Prints nothing and keeps no text: a test can ask how many reports came, not what they said.
int quietHandler(int, const char*)
{
    ++gReports;
    return 0;
}
// Scoped swap of the report handler. The constructor keeps the handler it replaces and sets
// gReports to 0, and the destructor puts the old one back, also when an ASSERT leaves the test
// early. A second one inside the same scope would restart the count.
struct QuietReports {
    zuReportHandler old;
    QuietReports() : old(zuSetReportHandler(&quietHandler)) { gReports = 0; }
    ~QuietReports() { zuSetReportHandler(old); }
};

// Splits each value from its top byte down, so 0xFF8000FF becomes the bytes FF 80 00 FF. The list
// must hold w * h values, because loadBuffer gets a bare pointer and no length.
zuSmartPointer<zuImage> rgbaImage(int w, int h, std::initializer_list<uint32_t> pixels)
{
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    std::vector<uint8_t> bytes;
    for (uint32_t p : pixels)
        bytes.insert(bytes.end(), {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    // Four-byte pixels make every row a multiple of four bytes, so the row padding loadBuffer
    // expects in its input never comes into play here.
    EXPECT_TRUE(img->loadBuffer(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, w, h, bytes.data()));
    return img;
}

// Reads in R, G, B, A order whatever the format or the byte order of the image, so results compare
// directly with the values given to rgbaImage. The zeroed array makes a refused read return 0 as
// well as failing the test.
uint32_t pixel(const zuImage* img, int x, int y)
{
    uint8_t p[4] = {};
    EXPECT_TRUE(img->getPixel(x, y, p));
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The process id keeps test processes running at the same time apart. Within one process the same
// name gives the same path, so a test should remove its file before another one uses that name.
std::string tempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            ("zucore_gfx_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

TEST(ImageFormats, FactsTable)
{
    struct Case {
        int format;
        int bits;
        bool alpha, indexed, packed, convertible;
    };
    // DXT1 stores 16 pixels in an 8-byte block, 64 / 16 = 4 bits each. The indexed formats count
    // as having alpha because their palette entries can carry it.
    const Case cases[] = {
        {ZU_GFX_TEXTURE_FORMAT_L_8, 8, false, false, false, true},
        {ZU_GFX_TEXTURE_FORMAT_A_8, 8, true, false, false, true},
        {ZU_GFX_TEXTURE_FORMAT_LA_88_16, 16, true, false, false, true},
        {ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 24, false, false, false, true},
        {ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 32, true, false, false, true},
        {ZU_GFX_TEXTURE_FORMAT_RGB_565_16, 16, false, false, true, true},
        {ZU_GFX_TEXTURE_FORMAT_RGBA_5551_16, 16, true, false, true, true},
        {ZU_GFX_TEXTURE_FORMAT_DXT1, 4, true, false, true, false},
        {ZU_GFX_TEXTURE_FORMAT_TILED_L_8_GAMECUBE, 8, false, false, false, false},
        {ZU_GFX_TEXTURE_FORMAT_X_8, 8, true, true, false, true},
        {ZU_GFX_TEXTURE_FORMAT_X_4, 4, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zuTextureFormatInfo::getName(c.format));
        EXPECT_EQ(zuTextureFormatInfo::getBitsPerPixel(c.format), c.bits);
        EXPECT_EQ(zuTextureFormatInfo::hasAlpha(c.format), c.alpha);
        EXPECT_EQ(zuTextureFormatInfo::isIndexed(c.format), c.indexed);
        EXPECT_EQ(zuTextureFormatInfo::isPacked(c.format), c.packed);
        EXPECT_EQ(zuTextureFormatInfo::isConvertible(c.format), c.convertible);
    }
    EXPECT_FALSE(zuTextureFormatInfo::isKnown(13));
    EXPECT_EQ(zuImage::computeByteSize(ZU_GFX_TEXTURE_FORMAT_X_4, 3, 2), 4u);   // 2 bytes a row
    EXPECT_EQ(zuImage::computeByteSize(ZU_GFX_TEXTURE_FORMAT_DXT1, 5, 5), 32u); // 2 x 2 blocks of 8
    // Counting bytes from 0 in B, G, R, A, red is at 2.
    int order100 = zuImage::getIndexFromComponentOrder(ZU_GFX_IMAGE_ORDER_BGRA, zuImage::kRed);
    EXPECT_EQ(order100, 2);
}

TEST(ImageConvert, DirectFormatsTable)
{
    // One opaque orange pixel and one half-transparent blue one, through each
    // format and back to RGBA: the expected values are the quantised ones.
    struct Case {
        int format;
        uint32_t orange, blue;
    };
    // Channels round to the nearest step and widen again. In 4-4-4-4, 128 * 15 / 255 = 7.5 becomes
    // 8, then 0x88; in 3-3-2, green becomes 4 of 7, bits 100, repeated to 10010010 = 0x92. Formats
    // without alpha read back 255, and the alpha-only format reads back white.
    const Case cases[] = {
        {ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 0xFF8000FFu, 0x0000FF80u},
        {ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 0xFF8000FFu, 0x0000FFFFu},
        // L = (299 R + 587 G + 114 B + 500) / 1000: 151 and 29.
        {ZU_GFX_TEXTURE_FORMAT_L_8, 0x979797FFu, 0x1D1D1DFFu},
        {ZU_GFX_TEXTURE_FORMAT_A_8, 0xFFFFFFFFu, 0xFFFFFF80u},
        {ZU_GFX_TEXTURE_FORMAT_LA_88_16, 0x979797FFu, 0x1D1D1D80u},
        // 5-6-5: 128 -> 32 of 63 -> 130 (bit replication).
        {ZU_GFX_TEXTURE_FORMAT_RGB_565_16, 0xFF8200FFu, 0x0000FFFFu},
        // 5-5-5-1: alpha 128 rounds to 1 -> 255.
        {ZU_GFX_TEXTURE_FORMAT_RGBA_5551_16, 0xFF8400FFu, 0x0000FFFFu},
        {ZU_GFX_TEXTURE_FORMAT_RGBA_4444_16, 0xFF8800FFu, 0x0000FF88u},
        {ZU_GFX_TEXTURE_FORMAT_RGB_332_8, 0xFF9200FFu, 0x0000FFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zuTextureFormatInfo::getName(c.format));
        zuSmartPointer<zuImage> img = rgbaImage(2, 1, {0xFF8000FFu, 0x0000FF80u});
        // Both this and the conversion use ASSERT, since the later checks mean nothing if the
        // image kept its old format.
        ASSERT_TRUE(img->canConvert(c.format));
        ASSERT_TRUE(img->convert(c.format));
        EXPECT_EQ(img->getFormat(), c.format);
        // Two pixels at 8, 16, 24 or 32 bits fill whole bytes, so the division is exact: 5-6-5
        // gives 2 * 16 / 8 = 4.
        EXPECT_EQ(img->getByteSize(), size_t(2 * zuTextureFormatInfo::getBitsPerPixel(c.format) / 8));
        EXPECT_EQ(pixel(img, 0, 0), c.orange);
        EXPECT_EQ(pixel(img, 1, 0), c.blue);
        // The loss happens on the way into the format. Converting back must give the colour
        // getPixel already read from the stored form, so both paths have to widen the bits alike.
        ASSERT_TRUE(img->convert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
        EXPECT_EQ(pixel(img, 0, 0), c.orange);
    }
}

TEST(ImageConvert, IndexedNeedsFewEnoughColours)
{
    QuietReports quiet;
    // Three pixels but two distinct colours: the palette gets 2 entries and the pixels become
    // indices 0, 1, 0.
    zuSmartPointer<zuImage> img = rgbaImage(3, 1, {0x112233FFu, 0x445566FFu, 0x112233FFu});
    ASSERT_TRUE(img->convert(ZU_GFX_TEXTURE_FORMAT_X_4));
    ASSERT_NE(img->getClut(), nullptr);
    EXPECT_EQ(img->getClut()->getEntryCount(), 2);
    // 3 pixels of 4 bits are 12 bits, rounded up to 2 bytes. The low nibble of the second byte is
    // spare and is expected to be 0.
    EXPECT_EQ(img->getByteSize(), 2u);
    EXPECT_EQ(img->getPixels()[0], 0x01); // indices 0, 1 in the high and low nibble
    EXPECT_EQ(img->getPixels()[1], 0x00);
    EXPECT_EQ(pixel(img, 1, 0), 0x445566FFu);
    ASSERT_TRUE(img->convert(ZU_GFX_TEXTURE_FORMAT_RGB_888_24));
    // Leaving an indexed format drops the palette; the colours now live in the pixels themselves.
    EXPECT_EQ(img->getClut(), nullptr);
    EXPECT_EQ(pixel(img, 2, 0), 0x112233FFu);

    // 17 colours do not fit 4 bits: refused, image untouched.
    zuSmartPointer<zuImage> many = zuAdopt(zuImage::_instantiate());
    many->allocateImageMemory(17, 1, ZU_GFX_TEXTURE_FORMAT_L_8);
    // Gives the greys 0, 10, ... 160, all different and all within a byte, so the palette needs
    // exactly 17 entries.
    for (int i = 0; i < 17; ++i) many->getPixels()[i] = uint8_t(i * 10);
    EXPECT_FALSE(many->convert(ZU_GFX_TEXTURE_FORMAT_X_4));
    EXPECT_EQ(many->getFormat(), ZU_GFX_TEXTURE_FORMAT_L_8);
    // The refused attempt left the grey pixels in place, so the same image can still go to 8-bit
    // indices, which have room for 256 entries.
    EXPECT_TRUE(many->convert(ZU_GFX_TEXTURE_FORMAT_X_8));
    EXPECT_EQ(many->getClut()->getEntryCount(), 17);
}

TEST(ImageConvert, UnsupportedFormatsAreNotConverted)
{
    QuietReports quiet;
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    // 4 x 2 pixels at 8 bits are 8 bytes, and 4-byte rows need no padding, so the stored bytes can
    // be compared with this block directly.
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(img->loadBuffer(ZU_GFX_TEXTURE_FORMAT_TILED_L_8_GAMECUBE, 4, 2, block));
    EXPECT_FALSE(img->canConvert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    // The format can be held but not decoded. Every operation that needs colours must refuse it:
    // conversion, reading a pixel and resampling.
    EXPECT_FALSE(img->convert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    EXPECT_EQ(img->getFormat(), ZU_GFX_TEXTURE_FORMAT_TILED_L_8_GAMECUBE);
    EXPECT_EQ(std::memcmp(img->getPixels(), block, 8), 0);
    uint8_t p[4];
    EXPECT_FALSE(img->getPixel(0, 0, p));
    EXPECT_FALSE(img->resample(8, 8));
    // A lower bound, so the test does not fix which of the refused calls above report or how
    // often.
    EXPECT_GE(gReports, 2);

    zuSmartPointer<zuImage> rgb = rgbaImage(1, 1, {0xFFFFFFFFu});
    // Here the source is fine and the target is the obstacle: one format that cannot be converted
    // to, and one number far outside the table.
    EXPECT_FALSE(rgb->convert(ZU_GFX_TEXTURE_FORMAT_RGBA_5553_16));
    EXPECT_FALSE(rgb->convert(12345));
    EXPECT_EQ(rgb->getFormat(), ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
}

TEST(Image, BufferRowsArePaddedToFour)
{
    // 3 pixels of 3 bytes: 9-byte rows padded to 12.
    const uint8_t buf[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,
                             10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE};
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(img->loadBuffer(ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 3, 2, buf));
    // Rows are stored without padding, unlike the buffer they came from.
    EXPECT_EQ(img->getRowSize(), 9u);
    // Byte 9 is the first of the second row. Had the padding been copied, 0xEE would be here.
    EXPECT_EQ(img->getPixels()[9], 10);
    // Row 1 starts at byte 9 and x = 2 adds 6, so the pixel is bytes 15 to 17: 16, 17, 18, or
    // 0x10, 0x11, 0x12.
    EXPECT_EQ(pixel(img, 2, 1), 0x101112FFu);
    EXPECT_EQ(img->getBytesPerPixel(), 3);

    // The format field alone changes only when the memory fits.
    EXPECT_FALSE(img->setFormat(ZU_GFX_TEXTURE_FORMAT_L_8));
    zuSmartPointer<zuImage> grey = zuAdopt(zuImage::_instantiate());
    grey->allocateImageMemory(2, 2, ZU_GFX_TEXTURE_FORMAT_L_8);
    // setFormat relabels the bytes and converts nothing. 2 x 2 pixels take 4 bytes in both
    // formats, so it is allowed; above, 3 x 2 grey would take 6 bytes where the image holds 18.
    EXPECT_TRUE(grey->setFormat(ZU_GFX_TEXTURE_FORMAT_A_8));
    EXPECT_EQ(grey->getFormat(), ZU_GFX_TEXTURE_FORMAT_A_8);
}

TEST(Image, ComponentOrderReordersBytes)
{
    zuSmartPointer<zuImage> img = rgbaImage(1, 1, {0x11223344u});
    // The bytes move as well as the order label: 11 22 33 44 becomes 33 22 11 44.
    img->setComponentOrder(ZU_GFX_IMAGE_ORDER_BGRA);
    EXPECT_EQ(img->getPixels()[0], 0x33);
    EXPECT_EQ(img->getPixels()[3], 0x44);
    EXPECT_EQ(pixel(img, 0, 0), 0x11223344u); // same colour read back
    // Starts from the current BGRA bytes, not from RGBA. The result is 44 11 22 33, which shows
    // that the reordering takes the present order into account.
    img->setComponentOrder(ZU_GFX_IMAGE_ORDER_ARGB);
    EXPECT_EQ(img->getPixels()[0], 0x44);
    EXPECT_EQ(pixel(img, 0, 0), 0x11223344u);
}

TEST(Image, ResampleKeepsCornersAndAverages)
{
    // The right pixel is 200 in each colour channel, which makes the blends easy to follow: a
    // quarter is 50 (0x32) and three quarters are 150 (0x96).
    zuSmartPointer<zuImage> img = rgbaImage(2, 1, {0x000000FFu, 0xC8C8C8FFu});
    // The source has a single row, so both output rows are equal; the checks below mix y = 0 and y
    // = 1 for that reason.
    ASSERT_TRUE(img->resample(4, 2));
    EXPECT_EQ(img->getWidth(), 4);
    EXPECT_EQ(img->getHeight(), 2);
    // Centres at source x = -0.25 (clamped), 0.25, 0.75, 1.25 (clamped).
    EXPECT_EQ(pixel(img, 0, 0), 0x000000FFu);
    EXPECT_EQ(pixel(img, 1, 1), 0x323232FFu);
    EXPECT_EQ(pixel(img, 2, 0), 0x969696FFu);
    EXPECT_EQ(pixel(img, 3, 1), 0xC8C8C8FFu);

    // Indexed images take the nearest index: no new colours.
    QuietReports quiet;
    ASSERT_TRUE(img->convert(ZU_GFX_TEXTURE_FORMAT_X_8));
    // The 4 x 2 result holds four greys, 0, 50, 150 and 200. Averaging indices would give
    // meaningless colours, so the resample below must leave this count alone.
    int colours = img->getClut()->getEntryCount();
    ASSERT_TRUE(img->resample(7, 3));
    EXPECT_EQ(img->getClut()->getEntryCount(), colours);
    EXPECT_EQ(pixel(img, 6, 2), 0xC8C8C8FFu);
    // A zero width is refused rather than giving an empty image.
    EXPECT_FALSE(img->resample(0, 3));
}

TEST(Image, RotateQuarterTurns)
{
    // 2 x 1: A B. A quarter turn counter-clockwise puts B on top.
    zuSmartPointer<zuImage> img = rgbaImage(2, 1, {0xAAAAAAFFu, 0xBBBBBBFFu});
    struct Case {
        float degrees;
        int w, h;
        uint32_t first;
    };
    // Angles wrap by full turns: -90 acts as 270 and 450 as 90. Width and height swap on odd
    // quarter turns and stay on 0 and 180.
    const Case cases[] = {{0, 2, 1, 0xAAAAAAFFu},   {90, 1, 2, 0xBBBBBBFFu},  {180, 2, 1, 0xBBBBBBFFu},
                          {270, 1, 2, 0xAAAAAAFFu}, {-90, 1, 2, 0xAAAAAAFFu}, {450, 1, 2, 0xBBBBBBFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // rotate hands back a new image and leaves img as it is, so each row of the table starts
        // from the same A B picture.
        zuSmartPointer<zuImage> r = zuAdopt(img->rotate(c.degrees));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->getWidth(), c.w);
        EXPECT_EQ(r->getHeight(), c.h);
        EXPECT_EQ(pixel(r, 0, 0), c.first);
    }
    // 4-bit pixels move by nibbles.
    QuietReports quiet;
    // The odd width matters. Indices 0, 1, 2 are stored as 01 20 with a spare last nibble, and the
    // half turn must give 2, 1, 0, stored as 21 00; swapping whole bytes or nibbles would bring
    // the spare one to the front.
    zuSmartPointer<zuImage> x4 = rgbaImage(3, 1, {0x010101FFu, 0x020202FFu, 0x030303FFu});
    ASSERT_TRUE(x4->convert(ZU_GFX_TEXTURE_FORMAT_X_4));
    zuSmartPointer<zuImage> r = zuAdopt(x4->rotate(180));
    EXPECT_EQ(pixel(r, 0, 0), 0x030303FFu);
    EXPECT_EQ(pixel(r, 2, 0), 0x010101FFu);
    // An angle that is not a quarter turn gives a null pointer, not an approximation.
    EXPECT_EQ(zuAdopt(img->rotate(45)).get(), nullptr);
}

TEST(Image, SetComponentWritesOneChannel)
{
    zuSmartPointer<zuImage> rgba = rgbaImage(2, 1, {0x102030FFu, 0x405060FFu});
    rgba->setComponentOrder(ZU_GFX_IMAGE_ORDER_BGRA); // by component, whatever the order
    zuSmartPointer<zuImage> alpha = zuAdopt(zuImage::_instantiate());
    // A 2-pixel row of 8 bits is padded to 4 bytes in the input, so the two zeros are padding and
    // the values are 7 and 9.
    const uint8_t a[4] = {7, 9, 0, 0};
    alpha->loadBuffer(ZU_GFX_TEXTURE_FORMAT_L_8, 2, 1, a);
    // Grey and alpha both take one byte a pixel, so this turns the loaded greys into alpha values
    // without touching them.
    alpha->setFormat(ZU_GFX_TEXTURE_FORMAT_A_8);
    // Pixel by pixel, 7 and 9 replace the old alpha of 255, and the colour channels stay as they
    // were.
    ASSERT_TRUE(rgba->setComponent(zuImage::kAlpha, alpha));
    EXPECT_EQ(pixel(rgba, 0, 0), 0x10203007u);
    EXPECT_EQ(pixel(rgba, 1, 0), 0x40506009u);

    QuietReports quiet;
    zuSmartPointer<zuImage> wrongSize = zuAdopt(zuImage::_instantiate());
    // Three pixels wide against two: the source must match the size of the target, and it is
    // neither stretched nor cut.
    wrongSize->allocateImageMemory(3, 1, ZU_GFX_TEXTURE_FORMAT_L_8);
    EXPECT_FALSE(rgba->setComponent(zuImage::kAlpha, wrongSize));
    zuSmartPointer<zuImage> rgb = rgbaImage(2, 1, {0, 0});
    rgb->convert(ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    EXPECT_FALSE(rgb->setComponent(zuImage::kAlpha, alpha)); // no alpha to write
    // The source gives one value a pixel, whatever channel it is labelled as, so an alpha image
    // can fill green: 9 lands in the second byte, 0x000900FF.
    EXPECT_TRUE(rgb->setComponent(zuImage::kGreen, alpha));
    EXPECT_EQ(pixel(rgb, 1, 0), 0x000900FFu);
}

TEST(ImageFiles, PngFixturesLoad)
{
    // The same object takes all three files in turn, so each load must replace format, size and
    // palette left by the one before.
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(img->load((kData + "rgba3x2.png").c_str()));
    EXPECT_EQ(img->getFormat(), ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    EXPECT_EQ(img->getWidth(), 3);
    EXPECT_EQ(img->getHeight(), 2);
    // The name is set from the last part of the path, without the folder.
    EXPECT_STREQ(img->getName(), "rgba3x2.png");
    EXPECT_EQ(pixel(img, 2, 0), 0x0000FFFFu);
    EXPECT_EQ(pixel(img, 0, 1), 0xFFFFFF80u);

    ASSERT_TRUE(img->load((kData + "palette2x2.png").c_str()));
    // A palette PNG stays indexed and is not expanded to RGBA; its transparency ends up in the
    // palette entries.
    EXPECT_EQ(img->getFormat(), ZU_GFX_TEXTURE_FORMAT_X_8);
    ASSERT_NE(img->getClut(), nullptr);
    EXPECT_EQ(img->getClut()->getEntryCount(), 3);
    EXPECT_EQ(pixel(img, 1, 0), 0xC8643200u); // entry 1, transparent
    EXPECT_EQ(pixel(img, 0, 1), 0x0000FFFFu);

    ASSERT_TRUE(img->load((kData + "grey4bit.png").c_str()));
    // Greys of fewer than 8 bits are widened to the full range when loaded: 5 * 255 / 15 = 85 =
    // 0x55, and 15 becomes 255.
    EXPECT_EQ(img->getFormat(), ZU_GFX_TEXTURE_FORMAT_L_8);
    EXPECT_EQ(img->getPixels()[1], 0x55); // 5 of 15
    EXPECT_EQ(img->getPixels()[3], 0xFF);
}

TEST(ImageFiles, DamagedFilesGiveAnErrorAndKeepTheImage)
{
    QuietReports quiet;
    // A picture that none of the loads below could give, so any change to it shows that a refused
    // load wrote to the image.
    zuSmartPointer<zuImage> img = rgbaImage(1, 1, {0x12345678u});
    const char* files[] = {"truncated.png", "badcrc.png", "missing.png", "rgba3x2.gif"};
    for (const char* f : files) {
        SCOPED_TRACE(f);
        EXPECT_FALSE(img->load((kData + f).c_str()));
        EXPECT_EQ(img->getWidth(), 1);
        EXPECT_EQ(pixel(img, 0, 0), 0x12345678u);
    }
    // Bytes of other kinds under image names.
    const std::string junk = "not an image at all, just text that is long enough";
    for (const char* name : {"x.png", "x.jpg", "x.tga"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(img->loadFromMemory(junk.data(), junk.size(), name));
        // Three bytes are fewer than a PNG signature (8) or a TGA header (18), so a reader has to
        // check the length before it looks at fields.
        EXPECT_FALSE(img->loadFromMemory(junk.data(), 3, name));
    }
    EXPECT_EQ(pixel(img, 0, 0), 0x12345678u);
    // Four files, then three names at two lengths each, make 4 + 6 = 10 refused loads, and at
    // least as many reports are expected.
    EXPECT_GE(gReports, 10);
}

TEST(ImageFiles, TgaVariantsTable)
{
    // Builds the 18-byte TGA header. Only the low byte of each little-endian 16-bit field is set,
    // so sizes and map lengths must stay below 256. In the descriptor, 0x20 means the top row
    // comes first, and 0x28 adds 8 alpha bits.
    auto header = [](uint8_t type, int w, int h, int depth, uint8_t descriptor, int mapLength = 0,
                     int mapDepth = 0) {
        std::string s(18, '\0');
        s[1] = char(mapLength ? 1 : 0);
        s[2] = char(type);
        s[5] = char(mapLength);
        s[7] = char(mapDepth);
        s[12] = char(w);
        s[14] = char(h);
        s[16] = char(depth);
        s[17] = char(descriptor);
        return s;
    };
    // 2 x 2, bottom-up file order: bottom row first. Top row red, blue; bottom green, white.
    std::string raw24 = header(2, 2, 2, 24, 0) + std::string("\x00\xFF\x00"
                                                             "\xFF\xFF\xFF"
                                                             "\x00\x00\xFF"
                                                             "\xFF\x00\x00",
                                                             12);
    // The picture of raw24 in three literal packets. The low seven bits of a packet byte plus 1
    // are its pixel count, so 0x01 is followed by two pixels and 0x00 by one. Pixels are stored as
    // B, G, R. The explicit length is needed because a zero byte would otherwise end the string.
    std::string rle24 = header(10, 2, 2, 24, 0) + std::string("\x01\x00\xFF\x00\xFF\xFF\xFF"
                                                              "\x00\x00\x00\xFF"
                                                              "\x00\xFF\x00\x00",
                                                              15);
    // The bytes are B, G, R, A, so they read back as 0x03020180.
    std::string top32 = header(2, 1, 1, 32, 0x28) + std::string("\x01\x02\x03\x80", 4);
    // 0x82 has the top bit set, which marks a run; its length is 2 + 1 = 3, and the single value
    // 0x40 fills the row.
    std::string grey = header(11, 3, 1, 8, 0x20) + std::string("\x82\x40", 2); // run of 3
    // Two B, G, R palette entries, red then blue, and then the indices 1, 0: the left pixel is
    // therefore blue.
    std::string mapped = header(1, 2, 1, 8, 0x20, 2, 24) + std::string("\x00\x00\xFF"
                                                                       "\xFF\x00\x00"
                                                                       "\x01\x00",
                                                                       8);
    struct Case {
        const char* name;
        std::string bytes;
        int format;
        uint32_t topLeft;
    };
    // In the first two rows the red top-left pixel is the third one in the file, so they fail if
    // the bottom-up order is not turned over.
    const Case cases[] = {
        {"raw 24", raw24, ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 0xFF0000FFu},
        {"rle 24", rle24, ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 0xFF0000FFu},
        {"top-down 32", top32, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 0x03020180u},
        {"rle grey", grey, ZU_GFX_TEXTURE_FORMAT_L_8, 0x404040FFu},
        {"colour-mapped", mapped, ZU_GFX_TEXTURE_FORMAT_X_8, 0x0000FFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
        ASSERT_TRUE(img->loadFromMemory(c.bytes.data(), c.bytes.size(), "t.tga"));
        EXPECT_EQ(img->getFormat(), c.format);
        EXPECT_EQ(pixel(img, 0, 0), c.topLeft);
    }
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    // The extension is matched without regard to case. This image is kept, and the damaged loads
    // below must leave it alone.
    ASSERT_TRUE(img->loadFromMemory(raw24.data(), raw24.size(), "t.TGA"));
    EXPECT_EQ(pixel(img, 1, 0), 0x0000FFFFu);
    EXPECT_EQ(pixel(img, 1, 1), 0xFFFFFFFFu);

    // Damaged: runs past the image or the file, pixels missing, bad depth.
    QuietReports quiet;
    // Each entry breaks one thing. The third is the good raw file without its last byte, so its
    // final pixel is incomplete, and the last one claims a width of 0.
    const std::string damaged[] = {
        header(10, 2, 2, 24, 0) + std::string("\x84\x00\x00\xFF", 4), // run of 5 in a 4-pixel image
        header(10, 2, 2, 24, 0) + std::string("\x83\x00", 2),         // run value cut off
        raw24.substr(0, raw24.size() - 1),
        header(2, 2, 2, 12, 0) + std::string(12, '\0'),
        header(1, 2, 1, 8, 0, 0, 0) + std::string(2, '\0'), // colour-mapped without a map
        header(2, 0, 2, 24, 0),
    };
    for (const std::string& d : damaged) EXPECT_FALSE(img->loadFromMemory(d.data(), d.size(), "d.tga"));
    EXPECT_EQ(pixel(img, 1, 1), 0xFFFFFFFFu);
}

TEST(ImageFiles, SaveAndLoadRoundTrips)
{
    // Alphas of 0x80 and 0x40 and unequal sides make a lost alpha channel, swapped channels or a
    // flipped picture show up in the comparison.
    zuSmartPointer<zuImage> img =
        rgbaImage(3, 2, {0xFF0000FFu, 0x00FF0080u, 0x0000FFFFu, 0xFFFFFFFFu, 0x000000FFu, 0x80808040u});
    img->setName("round");
    for (const char* ext : {"png", "tga"}) {
        SCOPED_TRACE(ext);
        std::string path = tempPath((std::string("round.") + ext).c_str());
        ASSERT_TRUE(img->save(path.c_str()));
        zuSmartPointer<zuImage> back = zuAdopt(zuImage::_instantiate());
        ASSERT_TRUE(back->load(path.c_str()));
        EXPECT_EQ(back->getFormat(), ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(back, x, y), pixel(img, x, y));
        std::filesystem::remove(path);
    }
    // JPEG is lossy: a flat colour comes back close; alpha is dropped.
    zuSmartPointer<zuImage> flat = zuAdopt(zuImage::_instantiate());
    flat->allocateImageMemory(16, 16, ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    // Stepping by 3 through the whole buffer works because rows have no padding: 16 * 16 * 3 = 768
    // bytes.
    for (size_t i = 0; i < flat->getByteSize(); i += 3) {
        flat->getPixels()[i] = 200;
        flat->getPixels()[i + 1] = 100;
        flat->getPixels()[i + 2] = 50;
    }
    std::string jpg = tempPath("flat.jpg");
    ASSERT_TRUE(flat->save(jpg.c_str()));
    zuSmartPointer<zuImage> back = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(back->load(jpg.c_str()));
    EXPECT_EQ(back->getFormat(), ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    uint8_t p[4];
    ASSERT_TRUE(back->getPixel(8, 8, p));
    // The tolerance of 3 covers the rounding in the JPEG colour transform and quantisation, even
    // for a flat picture.
    EXPECT_NEAR(p[0], 200, 3);
    EXPECT_NEAR(p[1], 100, 3);
    EXPECT_NEAR(p[2], 50, 3);
    // A truncated JPEG is refused.
    std::string bytes;
    ASSERT_TRUE(zuReadWholeFile(jpg.c_str(), bytes));
    QuietReports quiet;
    EXPECT_FALSE(back->loadFromMemory(bytes.data(), bytes.size() / 3, "cut.jpg"));
    // The refused load kept the 16-pixel-wide picture loaded before it.
    EXPECT_EQ(back->getWidth(), 16);
    std::filesystem::remove(jpg);

    // An indexed image keeps its palette in PNG.
    ASSERT_TRUE(img->convert(ZU_GFX_TEXTURE_FORMAT_X_8));
    std::string pal = tempPath("pal.png");
    ASSERT_TRUE(img->saveAsPNG(pal.c_str()));
    ASSERT_TRUE(back->load(pal.c_str()));
    EXPECT_EQ(back->getFormat(), ZU_GFX_TEXTURE_FORMAT_X_8);
    // The last pixel returns with its alpha of 0x40, so the PNG holds alpha for the palette
    // entries as well as their colours.
    EXPECT_EQ(pixel(back, 2, 1), 0x80808040u);
    std::filesystem::remove(pal);
    EXPECT_FALSE(img->save("/no/such/folder/x.png"));
    // save picks the writer by the extension, and bmp has none.
    EXPECT_FALSE(img->save(tempPath("x.bmp").c_str()));
}

TEST(ImageFiles, MemoryFilesWhenRedirected)
{
    std::string bytes;
    ASSERT_TRUE(zuReadWholeFile((kData + "rgba3x2.png").c_str(), bytes));
    zuMemoryFile::setMemoryFile("mem/tex.png", bytes);
    zuMetaObject* file = zuFile::getClassMetaSafe();
    // From here files opened through zuFile are memory files. The setting is global and would
    // affect the tests that follow, so it is cleared again below.
    file->setConcreteType(zuMemoryFile::getClassMetaSafe());
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    // The result is kept and asserted only after the file type is restored: an ASSERT here would
    // leave the test at once with the redirection still on.
    bool ok = img->load("mem/tex.png");
    file->setConcreteType(nullptr);
    zuMemoryFile::removeMemoryFile("mem/tex.png");
    ASSERT_TRUE(ok);
    EXPECT_EQ(img->getWidth(), 3);
}

TEST(ImageFiles, ZubRoundTripAndDamagedFields)
{
    zuSmartPointer<zuImage> img = rgbaImage(2, 1, {0x01020304u, 0x05060708u});
    img->setName("tex");
    ASSERT_TRUE(img->convert(ZU_GFX_TEXTURE_FORMAT_X_8));
    zuSmartPointer<zuZUBFile> r = zutest::zubRead(zutest::zubBytes({img}), zuImage::getClassMeta());
    // Checked before getRoot(0) is used; on failure the reader's own error text is shown.
    ASSERT_EQ(r->getRootCount(), 1) << r->getLastError();
    auto* back = zuImage::dynamicCast(r->getRoot(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getFormat(), ZU_GFX_TEXTURE_FORMAT_X_8);
    EXPECT_EQ(pixel(back, 1, 0), 0x05060708u);
    // The palettes are compared by content, since the one read back is another object.
    EXPECT_TRUE(back->getClut()->equals(img->getClut()));

    // A file whose size fields do not match the pixels: the image is emptied.
    QuietReports quiet;
    zuSmartPointer<zuImage> liar = rgbaImage(2, 1, {0, 0});
    // Sets the width field alone and leaves the pixels: 1000 x 1 RGBA would need 4000 bytes where
    // the image holds 8.
    zuImage::k_width->setFromText(liar, "1000");
    r = zutest::zubRead(zutest::zubBytes({liar}));
    // The bad image does not make the whole file fail. The root is still there, but with width 0
    // and null pixels, so nothing can index past the real data.
    ASSERT_EQ(r->getRootCount(), 1) << r->getLastError();
    // Fetched again, because the earlier pointer came from the file object that r held before.
    back = zuImage::dynamicCast(r->getRoot(0));
    EXPECT_EQ(back->getWidth(), 0);
    EXPECT_EQ(back->getPixels(), nullptr);
    EXPECT_GE(gReports, 1);
}

TEST(ImageUtils, TextFileListsAndFileNames)
{
    std::string path = tempPath("list.txt");
    {
        std::ofstream f(path);
        // The inner scope closes the stream, so the text is on disk before it is parsed. Of the
        // four lines, the comment and the blank one are skipped.
        f << "# images\n  a/b/one.png  \n\nC:\\tex\\two.tga\r\n";
    }
    zuSmartPointer<zuStringRefList> l = zuAdopt(zuStringRefList::_instantiate());
    ASSERT_TRUE(zuImageUtils::parseTextFile(path.c_str(), l));
    ASSERT_EQ(l->getCount(), 2);
    // Blanks on both sides are cut.
    EXPECT_STREQ(l->get(0).c_str(), "a/b/one.png");
    // Backslash counts as a folder separator too, and the carriage return of the Windows line end
    // is not part of the name.
    EXPECT_EQ(zuImageUtils::getFileName(l->get(1).c_str()), "two.tga");
    std::filesystem::remove(path);
    EXPECT_FALSE(zuImageUtils::parseTextFile(path.c_str(), l));
}

} // namespace

namespace {

TEST(ImageConvert, UnpackTable)
{
    struct Case {
        int from, to;
    };
    // Unpacking gives one byte per channel and keeps the set of channels: colour without alpha
    // goes to RGB, with alpha to RGBA, and grey with alpha to 16 bits.
    const Case cases[] = {
        {ZU_GFX_TEXTURE_FORMAT_RGB_565_16, ZU_GFX_TEXTURE_FORMAT_RGB_888_24},
        {ZU_GFX_TEXTURE_FORMAT_RGBA_4444_16, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32},
        {ZU_GFX_TEXTURE_FORMAT_LA_44_8, ZU_GFX_TEXTURE_FORMAT_LA_88_16},
        {ZU_GFX_TEXTURE_FORMAT_L_8, ZU_GFX_TEXTURE_FORMAT_L_8}, // not packed: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zuTextureFormatInfo::getName(c.from));
        // White with full alpha sits at the top of every channel, and the top value widens back to
        // 255 whatever the bit count, so one expected colour serves all rows.
        zuSmartPointer<zuImage> img = rgbaImage(1, 1, {0xFFFFFFFFu});
        ASSERT_TRUE(img->convert(c.from));
        // Returns true even when there was nothing to do, as in the grey row.
        EXPECT_TRUE(img->unpack());
        EXPECT_EQ(img->getFormat(), c.to);
        EXPECT_EQ(pixel(img, 0, 0), 0xFFFFFFFFu);
    }
}

} // namespace

namespace {

// Damaged copies of good files: every decoder answers, none crashes, and a
// refused file leaves the image as it was.
TEST(ImageFiles, MutatedFilesNeverCrash)
{
    QuietReports quiet;
    // Pairs of name and bytes. The name goes along because a TGA is recognised by its extension.
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const char* f : {"rgba3x2.png", "palette2x2.png", "grey4bit.png"}) {
        std::string bytes;
        ASSERT_TRUE(zuReadWholeFile((kData + f).c_str(), bytes));
        seeds.emplace_back(f, bytes);
    }
    // A JPEG and an RLE TGA made here.
    zuSmartPointer<zuImage> src = zuAdopt(zuImage::_instantiate());
    src->allocateImageMemory(8, 8, ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    // The product wraps at 256 (37 * 7 = 259 gives 3), so the 192 bytes vary and the encoders get
    // something other than a flat picture.
    for (size_t i = 0; i < src->getByteSize(); ++i) src->getPixels()[i] = uint8_t(i * 7);
    for (const char* ext : {"jpg", "tga"}) {
        std::string path = tempPath((std::string("seed.") + ext).c_str()), bytes;
        ASSERT_TRUE(src->save(path.c_str()));
        ASSERT_TRUE(zuReadWholeFile(path.c_str(), bytes));
        std::filesystem::remove(path);
        seeds.emplace_back(std::string("seed.") + ext, bytes);
    }
    // A fixed start value gives the same edits on every run, so a failure can be repeated.
    uint32_t rng = 12345;
    auto next = [&rng] {
        rng = rng * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped before
        // the remainders below are taken.
        return rng >> 8;
    };
    zuSmartPointer<zuImage> img = rgbaImage(1, 1, {0x01020304u});
    for (const auto& [name, bytes] : seeds) {
        for (int round = 0; round < 200; ++round) {
            std::string m = bytes;
            int edits = 1 + int(next() % 4);
            // Changes one to four bytes in all; two edits may hit the same position. The remainder
            // needs a seed that is not empty.
            for (int e = 0; e < edits; ++e) m[next() % m.size()] = char(next());
            // About one copy in four is also cut to between 0 and size - 1 bytes, so empty input
            // can occur too.
            if (next() % 4 == 0) m.resize(next() % m.size());
            if (!img->loadFromMemory(m.data(), m.size(), name.c_str())) {
                EXPECT_EQ(img->getWidth(), 1);
                EXPECT_EQ(pixel(img, 0, 0), 0x01020304u);
            } else {
                // Some edits leave a file that still decodes, perhaps to another size. The memory
                // held must then match the size that format, width and height call for.
                EXPECT_EQ(img->getMemorySize(), img->getByteSize());
                // Starts again from the known 1 x 1 picture, otherwise the next refusal could not
                // be checked against it.
                img = rgbaImage(1, 1, {0x01020304u});
            }
        }
    }
}

} // namespace

namespace {

// Headers that claim huge images in small files are refused before any
// pixel memory is taken.
TEST(ImageFiles, HugeClaimsInSmallFilesAreRefused)
{
    QuietReports quiet;
    zuSmartPointer<zuImage> img = rgbaImage(1, 1, {0x01020304u});
    std::string tga(18, '\0');
    tga[2] = 10; // RLE true colour
    // Both sides become 65535, which at 4 bytes a pixel is about 16 GiB.
    tga[12] = tga[13] = tga[14] = tga[15] = char(0xFF);
    tga[16] = 32;
    // One run packet, 0x7F + 1 = 128 pixels, is all the data there is. The file could not fill the
    // claimed picture however it were decoded.
    tga += std::string("\xFF\x01\x02\x03\x04", 5);
    EXPECT_FALSE(img->loadFromMemory(tga.data(), tga.size(), "huge.tga"));

    std::string png;
    ASSERT_TRUE(zuReadWholeFile((kData + "rgba3x2.png").c_str(), png));
    // IHDR data at 16..28: width and height big-endian; fix its CRC.
    const unsigned char big[8] = {0, 0, 0x7F, 0xFF, 0, 0, 0x7F, 0xFF};
    // The width starts at byte 16, after the 8-byte signature, the 4-byte chunk length and the
    // 4-byte chunk type. 32767 on each side comes to about 4 GiB as RGBA.
    std::memcpy(&png[16], big, 8);
    // A PNG checksum covers the chunk type and its data, 4 + 13 = 17 bytes from byte 12, and is
    // stored big-endian right after them, at 12 + 17 = 29. With a stale checksum the file would be
    // refused for that, and the size limit would go untested.
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(&png[12]), 17));
    const unsigned char c[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    std::memcpy(&png[29], c, 4);
    EXPECT_FALSE(img->loadFromMemory(png.data(), png.size(), "huge.png"));
    EXPECT_EQ(pixel(img, 0, 0), 0x01020304u);
    // The size query must agree with the loader and answer 0, so a caller that adds up sizes
    // beforehand does not count the claimed one.
    EXPECT_EQ(zuImage::computeDecodedByteSize(tga.data(), tga.size(), "huge.tga"), 0u);
    EXPECT_EQ(zuImage::computeDecodedByteSize(png.data(), png.size(), "huge.png"), 0u);
}

// The size a file decodes to, read from its header alone, is the size of
// the pixels loading it gives, in every reader and pixel format; bytes the
// readers refuse give 0.
TEST(ImageFiles, DecodedSizeIsReadFromTheHeaderAlone)
{
    QuietReports quiet;
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    for (const char* name : {"rgba3x2.png", "palette2x2.png", "grey4bit.png"}) {
        std::string bytes;
        ASSERT_TRUE(zuReadWholeFile((kData + name).c_str(), bytes));
        files.emplace_back(name, bytes);
    }
    // Saved as each writer writes them: RGBA and RGB in every format, grey in JPEG.
    zuSmartPointer<zuImage> rgba = zuAdopt(zuImage::_instantiate());
    // The pixel values are not set, as only sizes are compared. The three images differ in size,
    // 60, 42 and 36 bytes, so a mix-up would be seen.
    ASSERT_TRUE(rgba->allocateImageMemory(5, 3, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    zuSmartPointer<zuImage> rgb = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(rgb->allocateImageMemory(7, 2, ZU_GFX_TEXTURE_FORMAT_RGB_888_24));
    zuSmartPointer<zuImage> grey = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(grey->allocateImageMemory(9, 4, ZU_GFX_TEXTURE_FORMAT_L_8));
    const std::pair<zuImage*, const char*> saved[] = {{rgba, "rgba.png"}, {rgba, "rgba.tga"},
                                                      {rgb, "rgb.png"},   {rgb, "rgb.tga"},
                                                      {rgb, "rgb.jpg"},   {grey, "grey.jpg"}};
    for (const auto& [image, name] : saved) {
        const std::string path = tempPath(name);
        ASSERT_TRUE(image->save(path.c_str())) << name;
        std::string bytes;
        ASSERT_TRUE(zuReadWholeFile(path.c_str(), bytes));
        std::filesystem::remove(path);
        files.emplace_back(name, bytes);
    }
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        zuSmartPointer<zuImage> loaded = zuAdopt(zuImage::_instantiate());
        ASSERT_TRUE(loaded->loadFromMemory(bytes.data(), bytes.size(), name.c_str()));
        // What counts is the size in the format the loader gives, not the one in the file: a 4-bit
        // grey PNG counts as 8-bit pixels.
        EXPECT_EQ(zuImage::computeDecodedByteSize(bytes.data(), bytes.size(), name.c_str()),
                  loaded->getMemorySize());
    }
    const std::string junk = "not an image at all, just text that is long enough";
    for (const char* name : {"x.png", "x.jpg", "x.tga", "x.gif"})
        EXPECT_EQ(zuImage::computeDecodedByteSize(junk.data(), junk.size(), name), 0u) << name;
    // A null pointer with length 0 is a valid question, and the answer is 0.
    EXPECT_EQ(zuImage::computeDecodedByteSize(nullptr, 0, "x.png"), 0u);
}

TEST(ImageFiles, TheTypeComesFromTheBytesBeforeTheName)
{
    QuietReports quiet;
    std::string png;
    ASSERT_TRUE(zuReadWholeFile((kData + "rgba3x2.png").c_str(), png));
    zuSmartPointer<zuImage> rgb = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(rgb->allocateImageMemory(7, 2, ZU_GFX_TEXTURE_FORMAT_RGB_888_24));
    const std::string jpgPath = tempPath("signature.jpg");
    ASSERT_TRUE(rgb->save(jpgPath.c_str()));
    std::string jpg;
    ASSERT_TRUE(zuReadWholeFile(jpgPath.c_str(), jpg));
    std::filesystem::remove(jpgPath);
    // The width tells which bytes were decoded, 3 for the PNG and 7 for the JPEG. The names carry
    // a query string, no extension, the wrong extension or nothing at all, and must not matter.
    const struct {
        const std::string* bytes;
        const char* name;
        int width;
    } rows[] = {{&png, "duckCM.png?x=1", 3},   {&png, "noextension", 3}, {&png, "picture.tga", 3},
                {&jpg, "photo.jpg?size=2", 7}, {&jpg, "photo.png", 7},   {&jpg, "", 7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zuSmartPointer<zuImage> loaded = zuAdopt(zuImage::_instantiate());
        ASSERT_TRUE(loaded->loadFromMemory(row.bytes->data(), row.bytes->size(), row.name));
        EXPECT_EQ(loaded->getWidth(), row.width);
        EXPECT_EQ(zuImage::computeDecodedByteSize(row.bytes->data(), row.bytes->size(), row.name),
                  loaded->getMemorySize());
    }
    // A TGA has no signature: its name's extension names it.
    zuSmartPointer<zuImage> small = rgbaImage(2, 1, {0xFF0000FFu, 0x00FF00FFu});
    const std::string tgaPath = tempPath("plain.tga");
    ASSERT_TRUE(small->save(tgaPath.c_str()));
    std::string tga;
    ASSERT_TRUE(zuReadWholeFile(tgaPath.c_str(), tga));
    std::filesystem::remove(tgaPath);
    zuSmartPointer<zuImage> loaded = zuAdopt(zuImage::_instantiate());
    EXPECT_TRUE(loaded->loadFromMemory(tga.data(), tga.size(), "/site/duckCM.tga"));
    // The same bytes that just loaded are refused once the name no longer says what they are.
    EXPECT_FALSE(loaded->loadFromMemory(tga.data(), tga.size(), "noextension"));
}

} // namespace

namespace {

TEST(ExternalImage, PathsStayInTheImageFolder)
{
    zuSmartPointer<zuExternalImageEntry> e = zuAdopt(zuExternalImageEntry::_instantiate());
    e->setDirectoryName("images");
    struct Case {
        const char* entry;
        const char* path;
    };
    // An empty path means the entry name was refused. It has to be a plain file name: even
    // a/b.png, which would stay below the folder, is turned down.
    const Case cases[] = {
        {"brick.png", "/root/images/brick.png"},
        {"../secret.png", ""},
        {"a/b.png", ""},
        {"c:\\x.png", ""},
        {"", ""},
        {"..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        e->setEntryName(c.entry);
        EXPECT_EQ(e->getPath("/root"), c.path);
    }

    // Saved beside, loaded back through the PNG loader.
    const std::string folder = tempPath("images_base");
    // Creates the base folder and images, the name given to setDirectoryName above, in one call.
    std::filesystem::create_directories(folder + "/images");
    e->setEntryName("brick.png");
    e->setReferenceModes(2, 0);
    e->setObject(rgbaImage(1, 1, {0x11223344u}));
    ASSERT_TRUE(e->save(folder.c_str()));
    zuSmartPointer<zuExternalImageEntry> back = zuAdopt(static_cast<zuExternalImageEntry*>(e->createCopy()));
    // Clears the copied picture, so the colour checked below can come only from the file.
    back->setObject(nullptr);
    ASSERT_TRUE(back->load(nullptr, folder.c_str()));
    EXPECT_EQ(pixel(back->getObject(), 0, 0), 0x11223344u);
    // The first mode given to setReferenceModes survives both the copy and the load.
    EXPECT_EQ(back->getReferenceMode(0), 2);
    QuietReports quiet;
    back->setEntryName("../brick.png");
    // A name that getPath refuses cannot be loaded either.
    EXPECT_FALSE(back->load(nullptr, folder.c_str()));
    std::filesystem::remove_all(folder);
}

// The pixels an image operation takes count against the load in use on the
// thread when they are taken: a resample, a copy, a fresh allocation; one
// the budget refuses takes nothing and fails.
TEST(ImageBudget, EveryOperationThatTakesPixelsCountsThemFirst)
{
    zuLoadBudget budget(4 * zuLoadBudget::kBytesPerMiB, "the setting maxModelMiB");
    // Declared after budget, so it is destroyed first and does not outlive the budget it refers
    // to.
    zuLoadBudget::Use counting(&budget);
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(image->allocateImageMemory(512, 512, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    // 512 * 512 * 4 is 1 MiB, a quarter of the budget.
    EXPECT_EQ(budget.count(zuLoadBudget::kPixelBytes), 512u * 512u * 4u);
    ASSERT_TRUE(image->resample(1024, 512));
    // The count adds up and does not fall when the old pixels are replaced: 1 MiB for the first
    // picture plus 2 MiB for the 1024 x 512 one makes 3 MiB.
    EXPECT_EQ(budget.count(zuLoadBudget::kPixelBytes), 512u * 512u * 4u * 3u) << "the resample's pixels";
    // 2048 x 2048 RGBA is 16 MiB: refused before it is taken.
    EXPECT_FALSE(image->resample(2048, 2048));
    EXPECT_TRUE(budget.refused());
    EXPECT_EQ(image->getWidth(), 1024) << "the image is as it was";
    // Still the 2 MiB of the last resample that succeeded.
    EXPECT_EQ(image->getMemorySize(), 1024u * 512u * 4u);
}

} // namespace
