// The colour quantiser: histogram layouts, box splitting, the error-limit
// table, palettes, nearest and dithered mapping with their errors, and
// mapping onto a given colour table.
#include "opt_fixture.h"

#include <cmath>

namespace optest {
namespace {

using Qel::Gfx::zuClut;
using Qel::Gfx::zuImage;
namespace Fmt = Qel::Gfx;

// An image of the format from bytes given row after row.
zuSmartPointer<zuImage> imageOf(int format, int w, int h, const std::vector<uint8_t>& bytes)
{
    registerTestClasses();
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    // The helper takes the format first but allocateImageMemory takes it last. The byte vector
    // must hold exactly what this allocation needs, for example 3 x w x h bytes for RGB_888_24.
    EXPECT_TRUE(img->allocateImageMemory(w, h, format));
    EXPECT_EQ(img->getMemorySize(), bytes.size());
    // EXPECT_EQ does not end the function, so after a size mismatch the code still gets here.
    // Taking the smaller of the two sizes keeps the copy inside both buffers.
    std::memcpy(img->getPixels(), bytes.data(), std::min(bytes.size(), img->getMemorySize()));
    return img;
}

// A smooth RGB gradient.
zuSmartPointer<zuImage> gradient(int w, int h)
{
    std::vector<uint8_t> bytes;
    // Both w and h must be at least 2, because the scale divides by w - 1 and h - 1. Column 0
    // gives red 0 and the last column exactly 255; with w = 32, column 1 gives 255 / 31 = 8. Blue
    // stays at 90, so only two axes vary.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bytes.insert(bytes.end(), {uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t(90)});
    return imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, w, h, bytes);
}

std::vector<uint8_t> rgbaPixel(const zuImage* img, int x, int y)
{
    // Zeroed first, so that a getPixel that fails and writes nothing yields four zeros rather than
    // stack contents. Indexed and packed images go through the same call, which lets the tests
    // compare them as RGBA whatever their storage.
    uint8_t p[4] = {};
    EXPECT_TRUE(img->getPixel(x, y, p));
    return {p[0], p[1], p[2], p[3]};
}

// ---- layouts --------------------------------------------------------------

struct LayoutCase {
    const char* name;
    const char* cls;
    // A negative value means that setLayout is not called at all, which tests the layout a new
    // histogram has. Zero is passed on, and the table expects it to change nothing.
    int alphaLevels;
    std::vector<uint32_t> dimensions;
    bool biLevel;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class HistogramLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(HistogramLayouts, CellsPerComponent)
{
    registerTestClasses();
    const LayoutCase& c = GetParam();
    // The object is made from its class name, so the test also depends on the registration above.
    // The cast then gives the common histogram base, through which one test body serves the RGB,
    // RGBA and LA classes.
    zuSmartPointer<Qel::Core::zuObject> obj = Qel::Core::zuMetaObject::findType(c.cls)->createInstanceRef();
    auto* h = zuImageHistogramBase::dynamicCast(obj.get());
    ASSERT_TRUE(h);
    if (c.alphaLevels >= 0) h->setLayout(c.alphaLevels);
    // The cell count must be the product of the dimensions: 32 x 64 x 32 = 65536 for RGB, twice
    // that with two alpha cells, and 4194304 once alpha has 64 cells.
    uint32_t cells = 1;
    for (size_t i = 0; i < c.dimensions.size(); ++i) {
        EXPECT_EQ(h->getDimension(int(i)), c.dimensions[i]) << i;
        cells *= c.dimensions[i];
    }
    EXPECT_EQ(h->getComponentCount(), c.dimensions.size());
    EXPECT_EQ(uint32_t(h->getCount()), cells);
    EXPECT_EQ(h->getIsBiLevelAlpha(), c.biLevel);
}

// Up to two alpha levels need only two alpha cells. A third level switches to the fine layout,
// with 64 alpha cells for RGBA and 256 for LA, and clears the bi-level flag. RGB has no alpha
// component and still reports bi-level.
INSTANTIATE_TEST_SUITE_P(
    Quantizer, HistogramLayouts,
    testing::Values(LayoutCase{"RGB", "zuImageHistogram_RGB", -1, {32, 64, 32}, true},
                    LayoutCase{"RGBADefault", "zuImageHistogram_RGBA", -1, {32, 64, 32, 2}, true},
                    LayoutCase{"RGBATwoLevels", "zuImageHistogram_RGBA", 2, {32, 64, 32, 2}, true},
                    LayoutCase{"RGBAThreeLevels", "zuImageHistogram_RGBA", 3, {32, 64, 32, 64}, false},
                    LayoutCase{"RGBANoLevelsKeepsLayout", "zuImageHistogram_RGBA", 0, {32, 64, 32, 2}, true},
                    LayoutCase{"LADefault", "zuImageHistogram_LA", -1, {256, 2}, true},
                    LayoutCase{"LAThreeLevels", "zuImageHistogram_LA", 3, {256, 256}, false}),
    [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST(QuantizerHistogram, AlphaLevelsOfTheImagesChooseTheLayout)
{
    zuSmartPointer<Qel::Gfx::zuImageList> list = zuAdopt(Qel::Gfx::zuImageList::_instantiate());
    // Alphas 0 and 255 make two levels, which the two-cell alpha layout can hold.
    list->append(imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 2, 1, {1, 2, 3, 0, 4, 5, 6, 255}));
    zuSmartPointer<zuQuantizeImage> q = zuAdopt(zuQuantizeImage::_instantiate());
    q->createHistogram(list);
    ASSERT_TRUE(q->getHistogram());
    EXPECT_TRUE(q->getHistogram()->getIsBiLevelAlpha());
    EXPECT_EQ(q->getPhase(), zuQuantizeImage::eInit);
    // Levels are counted per image: a third level in one image switches.
    list->append(imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 1, 1, {1, 2, 3, 128}));
    q->createHistogram(list);
    // The list as a whole now has the alphas 0, 128 and 255, yet neither image has more than two
    // of its own, so the layout must stay bi-level.
    EXPECT_TRUE(q->getHistogram()->getIsBiLevelAlpha());
    // Alphas 0, 9 and 255 in one image are the third level that forces the fine layout.
    list->append(
        imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 3, 1, {1, 2, 3, 0, 1, 2, 3, 9, 1, 2, 3, 255}));
    q->createHistogram(list);
    EXPECT_FALSE(q->getHistogram()->getIsBiLevelAlpha());
    EXPECT_EQ(q->getHistogram()->getDimension(3), 64u);
    // A format without a histogram gives none.
    zuSmartPointer<Qel::Gfx::zuImageList> other = zuAdopt(Qel::Gfx::zuImageList::_instantiate());
    other->append(imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_L_8, 1, 1, {7}));
    q->createHistogram(other);
    // The quantiser still held a histogram from the previous call. It must be gone now, or colours
    // of the earlier list would pass for those of this one.
    EXPECT_FALSE(q->getHistogram());
}

// ---- boxes ----------------------------------------------------------------

struct SplitCase {
    const char* name;
    uint32_t redMax, greenMax;
    // The component expected to be cut: 0 for red, 1 for green. The test reaches the uncut one as
    // 1 - axis, which works only while these two are the choices.
    int axis;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class QuantizerSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(QuantizerSplit, WidestScaledExtentIsHalved)
{
    // Red cells are 8 levels wide with scale 2, green 4 levels with scale 3:
    // red 0..3 spans 48, green 0..4 spans 48 too.
    registerTestClasses();
    zuSmartPointer<zuImageHistogram_RGB> h = zuAdopt(zuImageHistogram_RGB::_instantiate());
    zuSmartPointer<zuCBBox> box = zuAdopt(zuCBBox::_instantiate());
    zuSmartPointer<zuCBBox> upper = zuAdopt(zuCBBox::_instantiate());
    // Only the upper bounds of red and green are set. An extent is maximum minus minimum, scaled
    // by cell width and component weight, so WiderRed gives 4 x 8 x 2 = 64 against 4 x 4 x 3 = 48.
    box->setMax(0, GetParam().redMax);
    box->setMax(1, GetParam().greenMax);
    // The box passed first is changed in place and keeps the lower half; the second receives the
    // upper half. The bounds must therefore be compared with the parameters, not with what the box
    // holds afterwards.
    h->splitBox(box, upper);
    const int axis = GetParam().axis;
    const uint32_t max = axis == 0 ? GetParam().redMax : GetParam().greenMax;
    // The minimum is 0, so the cut falls at max / 2 and the halves share no cell. Green 0..6
    // becomes 0..3 and 4..6; an even number of cells is not required, as red 0..4 becomes 0..2 and
    // 3..4.
    EXPECT_EQ(box->getMax(axis), max / 2);
    EXPECT_EQ(upper->getMin(axis), max / 2 + 1);
    EXPECT_EQ(upper->getMax(axis), max);
    // On the axis that is not cut, the upper box must take over the full range of the original.
    EXPECT_EQ(upper->getMin(1 - axis), 0u);
    EXPECT_EQ(upper->getMax(1 - axis), 1 - axis == 0 ? GetParam().redMax : GetParam().greenMax);
}

INSTANTIATE_TEST_SUITE_P(Quantizer, QuantizerSplit,
                         testing::Values(SplitCase{"TieGoesToGreen", 3, 4, 1}, SplitCase{"WiderRed", 4, 4, 0},
                                         SplitCase{"WiderGreen", 3, 6, 1}),
                         [](const testing::TestParamInfo<SplitCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(QuantizerBoxes, UpdateShrinksToCountedCellsAndCountsColours)
{
    // Two colours: cells (25, 8, 11) and (4, 50, 11).
    zuSmartPointer<zuImage> img =
        imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 2, 1, {200, 32, 90, 32, 200, 90});
    zuSmartPointer<zuImageHistogram_RGB> h = zuAdopt(zuImageHistogram_RGB::_instantiate());
    // The cell is the component shifted down: 200 >> 3 = 25, 32 >> 2 = 8 and 90 >> 3 = 11.
    // Accumulating has to come before updateBox, which looks for cells with a count.
    ASSERT_TRUE(h->accumulate(img));
    zuSmartPointer<zuCBBox> box = zuAdopt(zuCBBox::_instantiate());
    // initBox spans the whole histogram whatever was counted, hence the maxima 31 and 63 here.
    // Only updateBox pulls the bounds in to the occupied cells.
    h->initBox(box);
    EXPECT_EQ(box->getMax(0), 31u);
    EXPECT_EQ(box->getMax(1), 63u);
    h->updateBox(box);
    EXPECT_EQ(box->getMin(0), 4u);
    EXPECT_EQ(box->getMax(0), 25u);
    EXPECT_EQ(box->getMin(1), 8u);
    EXPECT_EQ(box->getMax(1), 50u);
    EXPECT_EQ(box->getMin(2), 11u);
    EXPECT_EQ(box->getMax(2), 11u);
    EXPECT_EQ(box->getColorCount(), 2u);
    // ((25 - 4) << 3) x 2 = 336, ((50 - 8) << 2) x 3 = 504.
    EXPECT_EQ(box->getVolume(), 336u * 336u + 504u * 504u);
    // Each of the two pixels lies in a cell of its own, so the population equals the colour count
    // here. This data does not tell the two figures apart.
    EXPECT_EQ(h->boxPopulation(box), 2u);
    // The colour is the count-weighted mean of the cell centres.
    uint8_t colour[4] = {};
    h->boxColour(box, colour);
    // Red cells 25 and 4 have their centres at 25 x 8 + 4 = 204 and 4 x 8 + 4 = 36. The added 1 is
    // half the population of 2 and rounds the mean, giving 241 / 2 = 120. Green works with centres
    // 34 and 202 and gives 118.
    EXPECT_EQ(colour[0], (204 + 36 + 1) / 2);
    EXPECT_EQ(colour[1], (34 + 202 + 1) / 2);
    EXPECT_EQ(colour[2], 92);
}

TEST(QuantizerBoxes, BiLevelAlphaBoxSpanningBothCellsTakesTheMajority)
{
    // Three transparent pixels and one opaque one in the same colour cell.
    zuSmartPointer<zuImage> img = imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 4, 1,
                                          {10, 10, 10, 0, 10, 10, 10, 0, 10, 10, 10, 0, 10, 10, 10, 255});
    zuSmartPointer<zuImageHistogram_RGBA> h = zuAdopt(zuImageHistogram_RGBA::_instantiate());
    ASSERT_TRUE(h->accumulate(img));
    zuSmartPointer<zuCBBox> box = zuAdopt(zuCBBox::_instantiate());
    h->initBox(box);
    h->updateBox(box);
    // The 77 is neither 0 nor 255, so an alpha left unwritten by boxColour would show up in the
    // check.
    uint8_t colour[4] = {1, 1, 1, 77};
    h->boxColour(box, colour);
    // Three transparent pixels outvote one opaque pixel. A weighted mean would give an alpha near
    // 64, a level that a bi-level palette must not contain.
    EXPECT_EQ(colour[3], 0);
    // Raising the minimum to alpha cell 1 leaves only the opaque pixel in the box, so the same
    // colour cell now answers 255.
    box->setMin(3, 1);
    h->boxColour(box, colour);
    EXPECT_EQ(colour[3], 255);
}

struct LimitCase {
    const char* name;
    int error, limited;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class QuantizerErrorLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(QuantizerErrorLimit, SmallErrorsPassLargeOnesAreDamped)
{
    registerTestClasses();
    zuSmartPointer<zuQuantizeImage> q = zuAdopt(zuQuantizeImage::_instantiate());
    // The table is filled directly because quantize does not run here. It must take signed errors
    // from -255 to 255 as its index.
    q->initErrorLimit();
    EXPECT_EQ(q->getErrorLimit(GetParam().error), GetParam().limited);
}

// The expected values follow three stretches: errors up to 15 pass unchanged, then the slope is
// one half, and from 48 on the result stays at 32. So 20 gives 16 + 4 / 2 = 18, 47 gives 16 + 31 /
// 2 = 31, and negative errors mirror the positive ones.
INSTANTIATE_TEST_SUITE_P(Quantizer, QuantizerErrorLimit,
                         testing::Values(LimitCase{"Zero", 0, 0}, LimitCase{"Fifteen", 15, 15},
                                         LimitCase{"Twenty", 20, 18}, LimitCase{"MinusForty", -40, -28},
                                         LimitCase{"FortySeven", 47, 31}, LimitCase{"FortyEight", 48, 32},
                                         LimitCase{"TwoHundred", 200, 32}, LimitCase{"MinusMax", -255, -32}),
                         [](const testing::TestParamInfo<LimitCase>& i) {
                             return std::string(i.param.name);
                         });

// ---- palettes and mapping ---------------------------------------------------

TEST(QuantizerPalette, FourColoursAtCellCentresComeBackExactly)
{
    // Cell centres: red and blue 8k + 4, green 4k + 2.
    const std::vector<std::vector<uint8_t>> colours = {
        {204, 34, 36}, {36, 202, 36}, {36, 34, 204}, {124, 122, 124}};
    std::vector<uint8_t> bytes;
    // The image is four pixels wide, so each column holds a single colour and each colour occurs
    // four times.
    for (int i = 0; i < 16; ++i)
        bytes.insert(bytes.end(), colours[size_t(i % 4)].begin(), colours[size_t(i % 4)].end());
    zuSmartPointer<zuImage> img = imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 4, 4, bytes);
    zuSmartPointer<zuQuantizeImage> q = zuAdopt(zuQuantizeImage::_instantiate());
    // Starting at -1 makes the zeros below prove that quantize wrote both errors.
    float l2 = -1, lInf = -1;
    // The result is 6 for four colours, because black and white take entries 0 and 1. Dithering is
    // on, but every pixel matches an entry exactly, so there is no error to spread and the image
    // comes back unchanged.
    EXPECT_EQ(q->quantize(img, Fmt::ZU_GFX_TEXTURE_FORMAT_X_8, true, l2, lInf), 6);
    EXPECT_EQ(l2, 0.0f);
    EXPECT_EQ(lInf, 0.0f);
    EXPECT_EQ(q->getPhase(), zuQuantizeImage::eFinished);
    ASSERT_EQ(img->getFormat(), Fmt::ZU_GFX_TEXTURE_FORMAT_X_8);
    const zuClut* clut = img->getClut();
    ASSERT_EQ(clut->getEntryCount(), 6);
    EXPECT_EQ(std::vector<uint8_t>(clut->getEntry(0), clut->getEntry(0) + 4),
              (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(clut->getEntry(1), clut->getEntry(1) + 4),
              (std::vector<uint8_t>{255, 255, 255, 255}));
    for (int i = 0; i < 16; ++i) {
        std::vector<uint8_t> expected = colours[size_t(i % 4)];
        // The RGB source has no alpha, so its pixels must read back as opaque.
        expected.push_back(255);
        EXPECT_EQ(rgbaPixel(img, i % 4, i / 4), expected) << i;
    }
}

TEST(QuantizerPalette, SixteenColoursForTheFourBitFormat)
{
    zuSmartPointer<zuImage> img = gradient(32, 32);
    zuSmartPointer<zuQuantizeImage> q = zuAdopt(zuQuantizeImage::_instantiate());
    float l2 = 0, lInf = 0;
    const int n = q->quantize(img, Fmt::ZU_GFX_TEXTURE_FORMAT_X_4, false, l2, lInf);
    // Four-bit indices allow at most 16 entries. The lower bound makes sure that the gradient gets
    // a real palette and not just a few colours.
    EXPECT_GT(n, 8);
    EXPECT_LE(n, 16);
    EXPECT_EQ(img->getFormat(), Fmt::ZU_GFX_TEXTURE_FORMAT_X_4);
    EXPECT_EQ(img->getClut()->getEntryCount(), n);
    // Two indices share a byte, so 1024 pixels take 512 bytes.
    EXPECT_EQ(img->getByteSize(), 32u * 32u / 2u);
}

// The RMS and largest component errors between an RGB source and an image.
void measure(const zuImage* source, const zuImage* mapped, double& rms, int& worst)
{
    double sum = 0;
    // The caller's value is cleared because the loop only ever raises it. Alpha is left out of
    // both figures, and the mean below divides by three components per pixel to match.
    worst = 0;
    for (int y = 0; y < source->getHeight(); ++y)
        for (int x = 0; x < source->getWidth(); ++x) {
            std::vector<uint8_t> a = rgbaPixel(source, x, y), b = rgbaPixel(mapped, x, y);
            for (int c = 0; c < 3; ++c) {
                sum += double((a[size_t(c)] - b[size_t(c)]) * (a[size_t(c)] - b[size_t(c)]));
                worst = std::max(worst, std::abs(a[size_t(c)] - b[size_t(c)]));
            }
        }
    rms = std::sqrt(sum / (double(source->getWidth()) * source->getHeight() * 3));
}

class QuantizerMapping : public testing::TestWithParam<bool> {};

TEST_P(QuantizerMapping, ReportedErrorsMatchThePixelsAndRunsRepeat)
{
    const bool dither = GetParam();
    zuSmartPointer<zuImage> source = gradient(40, 24);
    // quantize converts the image it is given, so each run gets its own copy and the source stays
    // RGB for measuring.
    zuSmartPointer<zuImage> first = zuAdopt(source->copy()), second = zuAdopt(source->copy());
    zuSmartPointer<zuQuantizeImage> q = zuAdopt(zuQuantizeImage::_instantiate());
    float l2 = 0, lInf = 0, l2b = 0, lInfb = 0;
    ASSERT_GT(q->quantize(first, Fmt::ZU_GFX_TEXTURE_FORMAT_X_4, dither, l2, lInf), 0);
    // A second quantiser rules out state left from the first run; equal pixels then show that the
    // same input gives the same result.
    zuSmartPointer<zuQuantizeImage> q2 = zuAdopt(zuQuantizeImage::_instantiate());
    ASSERT_GT(q2->quantize(second, Fmt::ZU_GFX_TEXTURE_FORMAT_X_4, dither, l2b, lInfb), 0);
    EXPECT_EQ(std::vector<uint8_t>(first->getPixels(), first->getPixels() + first->getByteSize()),
              std::vector<uint8_t>(second->getPixels(), second->getPixels() + second->getByteSize()));
    EXPECT_EQ(l2, l2b);
    double rms = 0;
    int worst = 0;
    measure(source, first, rms, worst);
    EXPECT_NEAR(l2, rms, 1e-4);
    EXPECT_EQ(int(lInf), worst);
    // Guards the comparisons above: were the error zero, they would hold without testing anything.
    EXPECT_GT(l2, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Quantizer, QuantizerMapping, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "Dithered" : "Nearest");
                         });

TEST(QuantizerMapping, DitheringKeepsTheLocalMeanOfAGradient)
{
    // With 16 colours, nearest mapping bands a grey ramp; error diffusion
    // keeps each 8 x 8 tile's mean close to the source's.
    std::vector<uint8_t> ramp;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.insert(ramp.end(), {uint8_t(x * 4 + 1), uint8_t(x * 4 + 1), uint8_t(x * 4 + 1)});
    zuSmartPointer<zuImage> source = imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 64, 64, ramp);
    // Returns the largest difference between tile means for one mapping mode. The pixels are
    // summed before subtracting, so dithering errors of opposite sign cancel within a tile, while
    // a band that is off in one direction keeps its full difference.
    auto tileError = [&](bool dither) {
        zuSmartPointer<zuImage> img = zuAdopt(source->copy());
        zuSmartPointer<zuQuantizeImage> q = zuAdopt(zuQuantizeImage::_instantiate());
        float l2 = 0, lInf = 0;
        EXPECT_GT(q->quantize(img, Fmt::ZU_GFX_TEXTURE_FORMAT_X_4, dither, l2, lInf), 0);
        double worst = 0;
        for (int ty = 0; ty < 64; ty += 8)
            for (int tx = 0; tx < 64; tx += 8)
                for (int c = 0; c < 3; ++c) {
                    double a = 0, b = 0;
                    for (int y = ty; y < ty + 8; ++y)
                        for (int x = tx; x < tx + 8; ++x) {
                            a += rgbaPixel(source, x, y)[size_t(c)];
                            b += rgbaPixel(img, x, y)[size_t(c)];
                        }
                    // Each sum covers 8 x 8 pixels, so dividing by 64 gives the difference of the
                    // means in colour levels.
                    worst = std::max(worst, std::fabs(a - b) / 64.0);
                }
        return worst;
    };
    const double dithered = tileError(true), nearest = tileError(false);
    EXPECT_LT(dithered, 3.0);
    EXPECT_LT(dithered, nearest);
}

TEST(QuantizerPalette, LuminanceAlphaImagesKeepGreyEntries)
{
    std::vector<uint8_t> bytes;
    // Pixel i has luminance 4i and is opaque in the first half, which gives 64 distinct greys with
    // two alpha levels.
    for (int i = 0; i < 64; ++i) bytes.insert(bytes.end(), {uint8_t(i * 4), uint8_t(i < 32 ? 255 : 0)});
    zuSmartPointer<zuImage> img = imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_LA_88_16, 8, 8, bytes);
    zuSmartPointer<zuQuantizeImage> q = zuAdopt(zuQuantizeImage::_instantiate());
    float l2 = 0, lInf = 0;
    const int n = q->quantize(img, Fmt::ZU_GFX_TEXTURE_FORMAT_X_8, false, l2, lInf);
    ASSERT_GT(n, 2);
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = img->getClut()->getEntry(i);
        EXPECT_EQ(e[0], e[1]);
        EXPECT_EQ(e[1], e[2]);
        EXPECT_TRUE(e[3] == 0 || e[3] == 255) << int(e[3]);
    }
    EXPECT_EQ(rgbaPixel(img, 0, 0)[3], 255);
    EXPECT_EQ(rgbaPixel(img, 7, 7)[3], 0);
    // Luminance has 256 cells, so no grey is rounded, and 64 colours fit into an 8-bit palette.
    // The mapping can therefore be exact.
    EXPECT_EQ(lInf, 0.0f);
}

TEST(SetImageClut, MapsToTheNearestEntryOfTheGivenTable)
{
    zuSmartPointer<zuClut> table = zuAdopt(zuClut::_instantiate());
    table->configure(3);
    table->setEntry(0, 0, 0, 0);
    table->setEntry(1, 250, 10, 10);
    table->setEntry(2, 10, 10, 250);
    // Packed 565 pixels are read through 32-bit RGBA.
    zuSmartPointer<zuImage> img = imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 3, 1,
                                          {240, 20, 0, 255, 5, 0, 200, 255, 3, 3, 3, 255});
    ASSERT_TRUE(img->convert(Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_565_16));
    // The first pixel differs from entry 1 by about 10 per component, the second is closest to the
    // blue entry, and the third to black. The small rounding of the 565 step does not change which
    // entry wins.
    EXPECT_TRUE(setImageClut(img, table, Fmt::ZU_GFX_TEXTURE_FORMAT_X_4));
    EXPECT_EQ(img->getFormat(), Fmt::ZU_GFX_TEXTURE_FORMAT_X_4);
    EXPECT_EQ(rgbaPixel(img, 0, 0), (std::vector<uint8_t>{250, 10, 10, 255}));
    EXPECT_EQ(rgbaPixel(img, 1, 0), (std::vector<uint8_t>{10, 10, 250, 255}));
    EXPECT_EQ(rgbaPixel(img, 2, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    // The image must carry the table as given, with three entries, although the 4-bit format has
    // room for 16.
    EXPECT_TRUE(img->getClut()->equals(table));
}

TEST(SetImageClut, RefusesWhatCannotBeMapped)
{
    zuSmartPointer<zuClut> big = zuAdopt(zuClut::_instantiate());
    // One entry more than a 4-bit index can reach, yet well within 8 bits.
    big->configure(17);
    zuSmartPointer<zuClut> empty = zuAdopt(zuClut::_instantiate());
    empty->configure(0);
    zuSmartPointer<zuImage> img = gradient(4, 4);
    EXPECT_FALSE(setImageClut(img, big, Fmt::ZU_GFX_TEXTURE_FORMAT_X_4));
    EXPECT_FALSE(setImageClut(img, empty, Fmt::ZU_GFX_TEXTURE_FORMAT_X_8));
    EXPECT_FALSE(setImageClut(img, big, Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    EXPECT_FALSE(setImageClut(nullptr, big, Fmt::ZU_GFX_TEXTURE_FORMAT_X_8));
    EXPECT_FALSE(setImageClut(img, nullptr, Fmt::ZU_GFX_TEXTURE_FORMAT_X_8));
    // The refused calls must leave the image alone. The last call then succeeds with the same
    // table and image, which shows that the first refusal was due to the index size.
    EXPECT_EQ(img->getFormat(), Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    EXPECT_TRUE(setImageClut(img, big, Fmt::ZU_GFX_TEXTURE_FORMAT_X_8));
}

TEST(QuantizerObjects, ReadFromAFileWithShortArraysAreMadeSafe)
{
    // What a ZUB reader hands over: fields as the file holds them.
    registerTestClasses();
    zuSmartPointer<zuCBBox> box = zuAdopt(zuCBBox::_instantiate());
    // The field is reached through its metadata, past the setters, as a reader would fill it. The
    // cast has to match the declared type of the field, since nothing checks it here.
    auto* cmin = static_cast<Qel::Core::zuMemoryRef<uint32_t>*>(zuCBBox::k_cmin->getValueAddress(box));
    cmin->_count = 1;
    box->postRead();
    // With one element stored, component 3 would lie outside the array unless postRead had brought
    // it back to full length. Index 4 is past the last component and must read as 0.
    box->setMin(3, 7);
    EXPECT_EQ(box->getMin(3), 7u);
    EXPECT_EQ(box->getMin(4), 0u);

    zuSmartPointer<zuImageHistogram_RGB> h = zuAdopt(zuImageHistogram_RGB::_instantiate());
    static_cast<Qel::Core::zuMemoryRef<uint32_t>*>(zuImageHistogramBase::k_sigBits->getValueAddress(h))
        ->_data[0] = 30;
    // Other RGB dimensions are 64 and 32 cells, so a 30-bit component would push the cell count
    // beyond an int. postRead answers with an empty histogram, and accumulate must then refuse
    // instead of indexing it.
    h->postRead();
    EXPECT_EQ(h->getComponentCount(), 0u);
    EXPECT_EQ(h->getCount(), 0);
    EXPECT_FALSE(h->accumulate(imageOf(Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 1, 1, {1, 2, 3})));
}

} // namespace
} // namespace optest
