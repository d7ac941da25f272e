// Resampling filters, contributor lists, zoom and the resize pass.
#include "opt_fixture.h"

#include <zucore/zuLoadBudget.h>
#include <zucore/zuTextureAttrs.h>

#include <cmath>

namespace optest {
namespace {

using Qel::Gfx::zuImage;

// Returns a filter of class F taken from the pool. The classes are registered first, and the
// registration is repeated by nearly every helper and test here, so it has to tolerate being
// called many times in one process.
template <class F> zuSmartPointer<F> newFilter()
{
    registerTestClasses();
    return zuAdopt(F::_instantiateFromPool(nullptr));
}

// An RGBA image whose pixel (x, y) is fn(x, y).
zuSmartPointer<zuImage> makeImage(int w, int h, int format,
                                  const std::function<std::array<uint8_t, 4>(int, int)>& fn)
{
    registerTestClasses();
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    img->setName("img");
    // The image is filled as four bytes per pixel whatever format is asked for, so fn can give
    // RGBA for every caller. Pixel (x, y) starts at byte (y * w + x) * 4, and the conversion comes
    // after the last pixel is written.
    EXPECT_TRUE(img->allocateImageMemory(w, h, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::array<uint8_t, 4> p = fn(x, y);
            std::memcpy(img->getPixels() + (size_t(y) * w + x) * 4, p.data(), 4);
        }
    if (format != Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) {
        EXPECT_TRUE(img->convert(format));
    }
    return img;
}

std::array<uint8_t, 4> pixel(const zuImage* img, int x, int y)
{
    // The array starts as zeros, so the caller gets defined values even if getPixel fails; the
    // failure itself is recorded by the expectation and the test goes on.
    std::array<uint8_t, 4> p{};
    EXPECT_TRUE(img->getPixel(x, y, p.data()));
    return p;
}

// The pass's interfaces belong to its manager, which is kept for the test.
zuSmartPointer<zuResizeImage> newResizePass()
{
    // There is one slot for the whole process: the next call to this function replaces the manager
    // and drops the reference to the one before. A test should therefore ask for one pass and keep
    // using it rather than hold passes from two calls.
    static zuSmartPointer<zuDefaultManager> manager;
    manager = newManager();
    manager->getOptManager()->setVerbose();
    zuSmartPointer<zuOptBase> pass = manager->getOptInterface()->createOptBase(zuStringRef("zuResizeImage"));
    EXPECT_TRUE(pass);
    // The cast pointer is wrapped, not adopted, because the local pass still owns its own
    // reference and gives it up on return.
    return zuSmartPointer<zuResizeImage>(zuResizeImage::dynamicCast(pass.get()));
}

// ---- filter values ----

struct FilterValueCase {
    // One point of one kernel: type goes to createFilter, support is the half width expected from
    // getSupport, and value is the kernel's expected result at the signed distance t.
    const char* name;
    int type;
    double support;
    double t;
    double value;
};
// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const FilterValueCase& c, std::ostream* os) { *os << c.name; }

class FilterValues : public testing::TestWithParam<FilterValueCase> {};

TEST_P(FilterValues, KernelAndSupport)
{
    const FilterValueCase& c = GetParam();
    registerTestClasses();
    zuSmartPointer<zuFilterFun> f = zuResizeImage::createFilter(c.type);
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(f->getSupport(), c.support);
    EXPECT_NEAR(f->evaluate(c.t), c.value, 1e-12);
}

const double kSigma = 0.8;
// The normal density with deviation kSigma, used as the reference for the Gaussian table. It is
// divided by its own area, so gauss(0) is 1 / (2.5066 * 0.8), about 0.4987, and not 1.
double gauss(double x) { return std::exp(-x * x / (2 * kSigma * kSigma)) / (std::sqrt(2 * M_PI) * kSigma); }

// The points are chosen at edges and joints of the kernels. The box gives 1 at 0.5 but 0 at -0.5,
// so a source lying exactly between two windows counts once. The Gaussian reads a table at whole
// distances and interpolates: at 1.5 it gives the mean of gauss(1) and gauss(2), about 0.125.
// Mitchell reports a support of 3 although it is already 0 at 2.5, so its windows carry some zero
// weights.
INSTANTIATE_TEST_SUITE_P(
    Resize, FilterValues,
    testing::Values(
        FilterValueCase{"BoxAtHalf", 0, 0.5, 0.5, 1.0}, FilterValueCase{"BoxAtMinusHalf", 0, 0.5, -0.5, 0.0},
        FilterValueCase{"TriangleAtHalf", 1, 1.0, -0.5, 0.5},
        FilterValueCase{"TriangleAtOne", 1, 1.0, 1.0, 0.0}, FilterValueCase{"BellAtZero", 2, 1.5, 0.0, 0.75},
        FilterValueCase{"BellAtOne", 2, 1.5, 1.0, 0.125},
        FilterValueCase{"BSplineAtZero", 3, 2.0, 0.0, 2.0 / 3.0},
        FilterValueCase{"BSplineAtOne", 3, 2.0, 1.0, 1.0 / 6.0},
        FilterValueCase{"LanczosAtZero", 4, 3.0, 0.0, 1.0}, FilterValueCase{"LanczosAtOne", 4, 3.0, 1.0, 0.0},
        FilterValueCase{"LanczosAtHalf", 4, 3.0, 0.5,
                        (std::sin(M_PI / 2) / (M_PI / 2)) * (std::sin(M_PI / 6) / (M_PI / 6))},
        FilterValueCase{"MitchellAtZero", 5, 3.0, 0.0, (6.0 - 2.0 / 3.0) / 6.0},
        FilterValueCase{"MitchellAtOne", 5, 3.0, 1.0, 1.0 / 18.0},
        FilterValueCase{"MitchellBeyondTwo", 5, 3.0, 2.5, 0.0},
        FilterValueCase{"GaussianAtOneAndHalf", 6, 2.8, 1.5, 0.5 * gauss(1) + 0.5 * gauss(2)},
        FilterValueCase{"GaussianAtThree", 6, 2.8, 3.0, 0.0},
        FilterValueCase{"ValueNineIsGaussian", 9, 2.8, 0.0, gauss(0)}),
    [](const testing::TestParamInfo<FilterValueCase>& i) { return std::string(i.param.name); });

TEST(ResizeFilters, StandardFilterAndNearestChoice)
{
    zuSmartPointer<zuStdFilterFun> f = newFilter<zuStdFilterFun>();
    EXPECT_DOUBLE_EQ(f->getSupport(), 1.0);
    EXPECT_DOUBLE_EQ(f->evaluate(0.5), 0.5);
    // NEAREST has no kernel, so createFilter returns null for it and a caller must be ready for
    // that; the pass still accepts this type and picks source pixels directly.
    EXPECT_FALSE(zuResizeImage::createFilter(zuResizeImage::NEAREST));
}

TEST(ResizeFilters, GaussianTableForSigmaPointEight)
{
    zuSmartPointer<zuGaussianFilterFun> g = newFilter<zuGaussianFilterFun>();
    EXPECT_DOUBLE_EQ(g->getSigma(), 0.8); // the field default 1.4 is replaced
    EXPECT_DOUBLE_EQ(g->getHWidth(), 2.8);
    // Entries 0 to 3 reach past the half width of 2.8, so a distance such as 2.5 has a table value
    // on both sides to interpolate between. With sigma 2 the half width is 6.5, and eight entries,
    // 0 to 7, cover it in the same way.
    ASSERT_EQ(g->getConstantsCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(g->getConstant(i), gauss(i), 1e-15) << i;
    g->setSigma(0.8); // unchanged sigma: nothing happens
    EXPECT_EQ(g->getConstantsCount(), 4);
    g->setSigma(2.0);
    EXPECT_DOUBLE_EQ(g->getHWidth(), 6.5);
    EXPECT_EQ(g->getConstantsCount(), 8);
    // A negative sigma leaves the previous value in force, here 2.0 from the call before.
    g->setSigma(-1.0); // refused
    EXPECT_DOUBLE_EQ(g->getSigma(), 2.0);
}

TEST(ResizeFilters, GaussianSmoothImageComesWithItsFilter)
{
    registerTestClasses();
    zuSmartPointer<zuGaussianSmoothImage> s = zuAdopt(zuGaussianSmoothImage::_instantiateFromPool(nullptr));
    auto* g = zuGaussianFilterFun::dynamicCast(s->getFilter());
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->getSigma(), 0.8);
    EXPECT_DOUBLE_EQ(g->getHWidth(), 2.8);
    // A count of 1 shows that the smoothing holds the sole reference to its filter; a higher count
    // would mean that a reference was left over from construction and the filter would outlive its
    // owner.
    EXPECT_EQ(g->getRefCount(), 1);
    // A smoothing keeps a uniform image and blurs an edge.
    zuSmartPointer<zuImage> src = makeImage(8, 8, 7, [](int x, int) {
        return std::array<uint8_t, 4>{uint8_t(x < 4 ? 0 : 200), 10, 20, 255};
    });
    // The destination starts as a copy of the source, which gives it the same size and format, so
    // apply filters at scale 1.
    zuSmartPointer<zuImage> dst = zuAdopt(src->copy());
    s->setSrc(src);
    s->setDest(dst);
    ASSERT_TRUE(s->apply());
    // Columns 3 and 4 are the two sides of the step from 0 to 200. Each window reaches across it,
    // so the dark side must rise and the bright side must fall, while green, equal everywhere,
    // stays at exactly 10.
    EXPECT_GT(pixel(dst, 3, 0)[0], 0);
    EXPECT_LT(pixel(dst, 4, 0)[0], 200);
    EXPECT_EQ(pixel(dst, 0, 0)[1], 10);
}

// ---- contributor lists ----

std::vector<std::pair<int, double>> entries(const zuZFilterWeightList* l)
{
    // Copies the used entries in list order, as pairs of source index and weight. Slots that are
    // allocated but not used are left out, so the result can be compared with a literal list.
    std::vector<std::pair<int, double>> out;
    for (int i = 0; i < l->getUsedCount(); ++i)
        out.emplace_back(l->get(i)->getPixel(), l->get(i)->getWeight());
    return out;
}

TEST(ResizeContributors, TriangleHalvingMirrorsAtTheBorder)
{
    zuSmartPointer<zuTriangleFilterFun> f = newFilter<zuTriangleFilterFun>();
    zuSmartPointer<zuZFilterWeightListList> lists =
        zuAdopt(zuZFilterWeightListList::_instantiateFromPool(nullptr));
    // The arguments are the destination size, then the source size. The scale is 2 / 4 = 0.5, so
    // the triangle's half width of 1 widens to 2 and the weights are multiplied by 0.5 to keep
    // their sum at 1. The centres are 0 and 2.
    EXPECT_TRUE(f->computeAxis(lists, 2, 4));
    ASSERT_EQ(lists->getCount(), 2);
    using E = std::vector<std::pair<int, double>>;
    // The window around centre 0 covers sources -2 to 2. Indices below zero are reflected around
    // pixel 0, so -2 becomes 2 and -1 becomes 1, and pixel 0 is not repeated. A source at distance
    // 1 weighs (1 - 0.5) * 0.5 = 0.25.
    EXPECT_EQ(entries(lists->get(0)), (E{{2, 0.0}, {1, 0.25}, {0, 0.5}, {1, 0.25}, {2, 0.0}}));
    // The upper border folds differently: the window covers 0 to 4, and index 4 becomes 3, so the
    // last pixel is repeated. The same source may thus occur twice in one list, and both entries
    // count.
    EXPECT_EQ(entries(lists->get(1)), (E{{0, 0.0}, {1, 0.25}, {2, 0.5}, {3, 0.25}, {3, 0.0}}));
}

TEST(ResizeContributors, BoxDoublingAndTriangleEnlarging)
{
    using E = std::vector<std::pair<int, double>>;
    zuSmartPointer<zuZFilterWeightListList> lists =
        zuAdopt(zuZFilterWeightListList::_instantiateFromPool(nullptr));
    EXPECT_TRUE(newFilter<zuBoxFilterFun>()->computeAxis(lists, 4, 2));
    ASSERT_EQ(lists->getCount(), 4);
    // Centres 0, 0.5, 1, 1.5 with a window of half width 0.5.
    EXPECT_EQ(entries(lists->get(0)), (E{{0, 1.0}, {1, 0.0}}));
    // Centre 0.5 lies halfway between sources 0 and 1. The half-open box gives the whole weight to
    // source 0, at distance 0.5, and nothing to source 1, at distance -0.5; if both ends counted,
    // the weights would sum to 2 before normalising.
    EXPECT_EQ(entries(lists->get(1)), (E{{0, 1.0}, {1, 0.0}}));
    EXPECT_EQ(entries(lists->get(2)), (E{{1, 1.0}, {1, 0.0}}));
    EXPECT_EQ(entries(lists->get(3)), (E{{1, 1.0}, {1, 0.0}}));
    // The same list object is used again for another filter, so computeAxis has to replace the
    // box's entries and not append to them.
    EXPECT_TRUE(newFilter<zuTriangleFilterFun>()->computeAxis(lists, 4, 2));
    // Centre 1.5 covers sources 1, 2 and 3 of a two-pixel axis. Index 2 folds to 1 and index 3 to
    // 0, so pixel 1 receives 0.5 twice and pixel 0 gets zero weight at distance 1.5.
    EXPECT_EQ(entries(lists->get(3)), (E{{1, 0.5}, {1, 0.5}, {0, 0.0}}));
}

TEST(ResizeContributors, GaussianHalvingWidensTheWindow)
{
    zuSmartPointer<zuZFilterWeightListList> lists =
        zuAdopt(zuZFilterWeightListList::_instantiateFromPool(nullptr));
    EXPECT_TRUE(newFilter<zuGaussianFilterFun>()->computeAxis(lists, 16, 32));
    // Centre 10 with half width 5.6: sources 4 .. 16.
    const auto e = entries(lists->get(5));
    // The window runs from 10 - 5.6 = 4.4 to 10 + 5.6 = 15.6, and its ends are taken at the
    // nearest integers, 4 and 16. That makes 13 entries, none of which meets a border of the
    // 32-pixel source.
    ASSERT_EQ(e.size(), 13u);
    EXPECT_EQ(e.front().first, 4);
    EXPECT_EQ(e.back().first, 16);
}

TEST(ResizeContributors, RenormalisationBounds)
{
    registerTestClasses();
    struct Case {
        std::vector<double> weights;
        bool normalised;
    };
    // normalize leaves a sum that is close enough to 1. The first case sums to 0.9999996 and must
    // keep its weights bit for bit; the second sums to 0.999 and the third to 1.2, and both are
    // scaled to 1.
    for (const Case& c : {Case{{0.5, 0.4999996}, false}, Case{{0.5, 0.499}, true}, Case{{0.6, 0.6}, true}}) {
        zuSmartPointer<zuZFilterWeightList> l = zuAdopt(zuZFilterWeightList::_instantiateFromPool(nullptr));
        EXPECT_TRUE(l->prepare(1.0));
        for (size_t i = 0; i < c.weights.size(); ++i) l->add(int(i), c.weights[i]);
        l->normalize();
        const double sum = l->get(0)->getWeight() + l->get(1)->getWeight();
        if (c.normalised) {
            EXPECT_NEAR(sum, 1.0, 1e-6) << c.weights[1];
        } else {
            // Compared exactly, since even a division by 0.9999996 would change this weight.
            EXPECT_EQ(l->get(1)->getWeight(), c.weights[1]);
        }
    }
}

TEST(ResizeContributors, ListsAreResetInPlaceAndGrowWhenNeeded)
{
    registerTestClasses();
    zuSmartPointer<zuZFilterWeightList> l = zuAdopt(zuZFilterWeightList::_instantiateFromPool(nullptr));
    EXPECT_TRUE(l->prepare(1.0));
    // A half width of 1 needs three slots: the centre and one on either side.
    EXPECT_EQ(l->getCount(), 3);
    zuZFilterWeight* first = l->get(0);
    // The fourth entry exceeds the three prepared slots, so add has to enlarge the list by itself.
    for (int i = 0; i < 4; ++i) l->add(i, 1.0);
    EXPECT_EQ(l->getUsedCount(), 4);
    // A second prepare empties the list but keeps the entry objects, as the unchanged first
    // pointer shows. The count returns to 3 and slot 2, which held 1.0, is back at 0, so no weight
    // of an earlier pixel can leak into the next one.
    EXPECT_TRUE(l->prepare(1.0));
    EXPECT_EQ(l->getUsedCount(), 0);
    EXPECT_EQ(l->get(0), first);
    EXPECT_EQ(l->getCount(), 3);
    EXPECT_EQ(l->get(2)->getWeight(), 0.0);
}

// ---- the resize pass ----

struct SizeCase {
    // One run of the pass: the source size w0 by h0, the settings, the resulting size w by h, and
    // whether the warning about sizes that are not powers of two is expected. The factor is used
    // for both axes.
    const char* name;
    int w0, h0;
    float factor;
    int maxWidth;
    uint32_t minWidth;
    bool powerOfTwo;
    int w, h;
    bool warned;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ResizeSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(ResizeSizes, NewSizeAndWarning)
{
    const SizeCase& c = GetParam();
    zuSmartPointer<zuResizeImage> pass = newResizePass();
    ASSERT_TRUE(pass);
    pass->setWidthFactor(c.factor);
    pass->setHeightFactor(c.factor);
    // A zero in the case means that the pass keeps its own default maximum; it is not passed on as
    // a limit of 0.
    if (c.maxWidth) pass->setMaxWidth(c.maxWidth);
    pass->setMinWidth(c.minWidth);
    pass->setUseNextPowerOfTwo(c.powerOfTwo);
    zuSmartPointer<zuImage> img = makeImage(c.w0, c.h0, 7, [](int x, int y) {
        return std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 7, 255};
    });
    const std::string out = captured([&] { pass->scale(img); });
    EXPECT_EQ(img->getWidth(), c.w);
    EXPECT_EQ(img->getHeight(), c.h);
    EXPECT_EQ(out.find("is not power of two") != std::string::npos, c.warned) << out;
    if (c.warned) {
        // The message must carry the new size, not the source size, and the image's name, which is
        // the "img" given by makeImage.
        const std::string line = "the new size of the image img is not power of two (" + std::to_string(c.w) +
                                 " " + std::to_string(c.h) + ")\n";
        EXPECT_NE(out.find(line), std::string::npos);
    }
}

// MaxWidth64 halves 512 to 256 and then caps it at 64, while the height is still just halved.
// PowerOfTwoRaised goes up, 300 to 512 and 200 to 256. NarrowerThanMinimum starts below the
// minimum of 32, so its width stays at 20 and only the height shrinks. ZeroBecomesOne computes 4 *
// 0.1 = 0.4, which would truncate to an empty image, and gets 1 instead.
INSTANTIATE_TEST_SUITE_P(
    Resize, ResizeSizes,
    testing::Values(SizeCase{"Defaults256", 256, 256, 0.5f, 0, 1, false, 128, 128, false},
                    SizeCase{"OnePixelStays", 1, 1, 0.5f, 0, 1, false, 1, 1, false},
                    SizeCase{"MaxWidth64", 512, 8, 0.5f, 64, 1, false, 64, 4, false},
                    SizeCase{"PowerOfTwoRaised", 300, 200, 1.0f, 0, 1, true, 512, 256, false},
                    SizeCase{"NotPowerOfTwoKept", 300, 200, 1.0f, 0, 1, false, 300, 200, true},
                    SizeCase{"NotPowerOfTwoHalved", 300, 200, 0.5f, 0, 1, false, 150, 100, true},
                    SizeCase{"NarrowerThanMinimum", 20, 64, 0.5f, 0, 32, false, 20, 32, true},
                    SizeCase{"ZeroBecomesOne", 4, 4, 0.1f, 0, 0, false, 1, 1, false}),
    [](const testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

class ResizeFilterTypes : public testing::TestWithParam<int> {};

// Weights may sum to slightly less or more than 1 and still be left alone by normalize, and a
// filtered value is rounded twice. The exact comparison holds the pass to returning equal
// contributors unchanged, for shrinking and for enlarging, and for NEAREST as well.
TEST_P(ResizeFilterTypes, UniformImageKeepsItsColourExactly)
{
    zuSmartPointer<zuResizeImage> pass = newResizePass();
    pass->setFilterType(GetParam());
    for (float factor : {0.5f, 2.0f}) {
        pass->setWidthFactor(factor);
        pass->setHeightFactor(factor);
        zuSmartPointer<zuImage> img = makeImage(12, 10, 7, [](int, int) {
            return std::array<uint8_t, 4>{1, 128, 254, 77};
        });
        // The new sizes, 6 by 5 and 24 by 20, are not powers of two, so the pass warns; capturing
        // keeps that text out of the test's output.
        captured([&] { pass->scale(img); });
        ASSERT_EQ(img->getWidth(), factor < 1 ? 6 : 24) << factor;
        for (int y = 0; y < img->getHeight(); ++y)
            for (int x = 0; x < img->getWidth(); ++x)
                ASSERT_EQ(pixel(img, x, y), (std::array<uint8_t, 4>{1, 128, 254, 77})) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Resize, ResizeFilterTypes, testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 9),
                         [](const testing::TestParamInfo<int>& i) {
                             return "Filter" + std::to_string(i.param);
                         });

// Red rises by 8 per column and green by 8 per row, which fits a byte up to index 31; on wider
// images they wrap. Blue is the product x * y modulo 256.
zuSmartPointer<zuImage> gradient(int w, int h, int format = 7)
{
    return makeImage(w, h, format, [](int x, int y) {
        return std::array<uint8_t, 4>{uint8_t(x * 8), uint8_t(y * 8), uint8_t((x * y) & 255), 255};
    });
}

TEST(ResizePass, FilterValueNineIsGaussianAndNearestSamples)
{
    zuSmartPointer<zuResizeImage> pass = newResizePass();
    zuSmartPointer<zuImage> a = gradient(32, 32), b = gradient(32, 32), n = gradient(32, 32);
    pass->setFilterType(9);
    pass->scale(a);
    pass->setFilterType(zuResizeImage::GAUSSIAN);
    pass->scale(b);
    // The sizes must agree before memcmp, which reads that many bytes from both images.
    ASSERT_EQ(a->getMemorySize(), b->getMemorySize());
    EXPECT_EQ(std::memcmp(a->getPixels(), b->getPixels(), a->getMemorySize()), 0);
    pass->setFilterType(zuResizeImage::NEAREST);
    pass->scale(n);
    ASSERT_EQ(n->getWidth(), 16);
    // At factor 0.5, nearest sampling takes pixel (6, 10) of the source for (3, 5): 6 * 8 = 48, 10
    // * 8 = 80 and 6 * 10 = 60.
    EXPECT_EQ(pixel(n, 3, 5), (std::array<uint8_t, 4>{48, 80, 60, 255}));
    EXPECT_EQ(pixel(b, 3, 5)[0], 48); // a symmetric kernel keeps a linear ramp
    // The two methods agree on the ramp inside the image but differ at the border: in column 0 the
    // Gaussian's reflected neighbours have red above 0, so it cannot return the sampled 0.
    EXPECT_NE(std::memcmp(b->getPixels(), n->getPixels(), n->getMemorySize()), 0);
}

TEST(ResizePass, TriangleEnlargingRepeatsTheLastPixel)
{
    zuSmartPointer<zuResizeImage> pass = newResizePass();
    pass->setFilterType(zuResizeImage::TRIANGLE);
    pass->setWidthFactor(2.0f);
    pass->setHeightFactor(1.0f);
    zuSmartPointer<zuImage> img = makeImage(2, 1, 7, [](int x, int) {
        return std::array<uint8_t, 4>{uint8_t(x ? 200 : 0), 0, 0, 255};
    });
    captured([&] { pass->scale(img); });
    ASSERT_EQ(img->getWidth(), 4);
    // The four centres are 0, 0.5, 1 and 1.5. The second takes half of each pixel, 100. The last
    // lies between pixel 1 and index 2, which folds back to pixel 1, so it stays at 200 and does
    // not fade.
    EXPECT_EQ(pixel(img, 0, 0)[0], 0);
    EXPECT_EQ(pixel(img, 1, 0)[0], 100);
    EXPECT_EQ(pixel(img, 2, 0)[0], 200);
    EXPECT_EQ(pixel(img, 3, 0)[0], 200);
}

TEST(ResizePass, PackedImageKeepsItsFormat)
{
    zuSmartPointer<zuResizeImage> pass = newResizePass();
    pass->setFilterType(zuResizeImage::LANCZOS3);
    zuSmartPointer<zuImage> img = gradient(16, 16, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_565_16);
    pass->scale(img);
    EXPECT_EQ(img->getFormat(), Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_565_16);
    EXPECT_EQ(img->getWidth(), 8);
    // Column 4 is centred on source column 8, whose red is 64. The accepted range of 60 to 84
    // leaves room for the five-bit red channel, whose steps are about 8.
    EXPECT_NEAR(pixel(img, 4, 0)[0], 72, 12);
}

TEST(ResizePass, VisitorSkipsMipmappedTexturesAndConfigureReadsTheFactor)
{
    zuSmartPointer<zuResizeImage> pass = newResizePass();
    auto reg = script("[OPTIMIZE]\n[resize]\nwidthHeightFactor = 0.25\n");
    pass->setRegistry(reg.get());
    // One key in the section sets both factors, which is why the width and the height are checked
    // separately.
    EXPECT_TRUE(pass->configure(reg->findSection("resize")));
    EXPECT_FLOAT_EQ(pass->getWidthFactor(), 0.25f);
    EXPECT_FLOAT_EQ(pass->getHeightFactor(), 0.25f);
    zuSmartPointer<Qel::Attrs::zuTextureAttr> tex =
        zuAdopt(Qel::Attrs::zuTextureAttr::_instantiateFromPool(nullptr));
    tex->setImage(gradient(16, 16));
    // The tag marks the texture as mipmapped, so the first visit must leave its image at 16. Once
    // setResizeMipmap(true) is set, the same texture is resized by 0.25 to 4.
    tex->setMipmapTag(1);
    pass->visitor(tex);
    EXPECT_EQ(tex->getImage(0)->getWidth(), 16);
    pass->setResizeMipmap(true);
    pass->visitor(tex);
    EXPECT_EQ(tex->getImage(0)->getWidth(), 4);
}

// ---- resampling order ----

// A filter whose weights are all zero: they sum to 0, are not renormalised,
// and only the rule that equal contributors give that pixel keeps a value.
class zuTestZeroFilterFun : public zuSerialFilterFun {
    ZU_DECLARE_CLASS(zuTestZeroFilterFun)
public:
    // The half width of 1.5 gives windows with several sources, so that both equal and differing
    // contributors occur. With differing ones the result is 0, with equal ones it is their pixel.
    void userConstruct() override { _hWidth = 1.5; }
    double evaluate(double) override { return 0.0; }
};
ZU_CLASS(zuTestZeroFilterFun, zuSerialFilterFun, ZU_CONCRETE)

// The resampling written plainly, column by column: each destination column
// filtered horizontally from every source row into a temporary column of
// bytes, which is then filtered vertically.
std::vector<uint8_t> columnByColumn(zuFilterFun* f, const zuImage* src, int dw, int dh)
{
    // The reference treats each byte of a pixel as one channel. It therefore suits formats with
    // whole-byte channels, not packed ones such as RGB 565.
    const int sw = src->getWidth(), sh = src->getHeight(), bpp = src->getBytesPerPixel();
    auto filterPixel = [bpp](uint8_t* out, const std::vector<const uint8_t*>& pixels,
                             const std::vector<double>& weights) {
        // If all contributors have identical bytes, the pixel is copied and the weights are
        // ignored. The comparison covers the whole pixel, so one differing channel sends every
        // channel through the weighted sum. The list must hold at least one contributor, since
        // pixels[0] is read.
        bool same = true;
        for (size_t k = 1; k < pixels.size() && same; ++k) same = std::memcmp(pixels[k], pixels[0], bpp) == 0;
        for (int ch = 0; ch < bpp; ++ch) {
            double sum = 0.0;
            for (size_t k = 0; k < pixels.size(); ++k) sum += weights[k] * pixels[k][ch];
            // Rounds to the nearest integer, halves upwards, and the clamp comes before the cast
            // to a byte. Kernels with negative lobes such as Lanczos overshoot at edges: a sum of
            // -3.2 gives -3 and is stored as 0, where an unclamped cast could wrap to a bright
            // value.
            const double v = std::floor(sum + 0.5);
            out[ch] = same ? pixels[0][ch] : uint8_t(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
        }
    };
    auto lists = [](zuZFilterWeightList* l, std::vector<int>& index, std::vector<double>& weight) {
        index.clear();
        weight.clear();
        // The list order is kept, because adding doubles in another order can change the last bits
        // of a sum and so, near a half, the rounded byte.
        for (int k = 0; k < l->getUsedCount(); ++k) {
            index.push_back(l->get(k)->getPixel());
            weight.push_back(l->get(k)->getWeight());
        }
    };
    zuSmartPointer<zuZFilterWeightListList> vertical =
        zuAdopt(zuZFilterWeightListList::_instantiateFromPool(nullptr));
    // The vertical lists do not depend on the column, so they are computed once; the horizontal
    // list is rebuilt for each destination column.
    EXPECT_TRUE(f->computeAxis(vertical, dh, sh));
    zuSmartPointer<zuZFilterWeightList> horizontal =
        zuAdopt(zuZFilterWeightList::_instantiateFromPool(nullptr));
    // When shrinking, the window widens by 1 / sx so that every source pixel is covered: 64 to 32
    // with a support of 3 gives 6. When enlarging, the support is used as it is.
    const double sx = double(dw) / double(sw), wx = sx < 1.0 ? f->getSupport() / sx : f->getSupport();
    std::vector<uint8_t> out(size_t(dw) * dh * bpp), column(size_t(sh) * bpp);
    std::vector<int> index;
    std::vector<double> weight;
    std::vector<const uint8_t*> pixels;
    double cx = 0.0;
    // The centre is advanced by adding 1 / sx and not computed as x / sx. For ratios such as 30 to
    // 11 the two can differ in the last bits, which is enough to alter a weight and then a byte.
    for (int x = 0; x < dw; ++x, cx += 1.0 / sx) {
        EXPECT_TRUE(horizontal->prepare(wx));
        f->computeContributors(horizontal, cx, wx, dw, sw);
        lists(horizontal, index, weight);
        for (int y = 0; y < sh; ++y) {
            pixels.clear();
            for (int i : index) pixels.push_back(src->getPixels() + (size_t(y) * sw + i) * bpp);
            filterPixel(column.data() + size_t(y) * bpp, pixels, weight);
        }
        // The vertical step reads the rounded bytes of the column, not the unrounded sums. Keeping
        // doubles between the two steps would give slightly different results. The output is
        // stored row by row although it is produced column by column.
        for (int y = 0; y < dh; ++y) {
            lists(vertical->get(y), index, weight);
            pixels.clear();
            for (int i : index) pixels.push_back(column.data() + size_t(i) * bpp);
            filterPixel(out.data() + (size_t(y) * dw + x) * bpp, pixels, weight);
        }
    }
    return out;
}

// A resampling from sw by sh to dw by dh, done by the filter's own filterImage and by
// columnByColumn, whose bytes must agree.
struct OrderCase {
    const char* name;
    int filter; // a FilterType, or -1 for the all-zero filter
    int format;
    int sw, sh, dw, dh;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class ResampleOrder : public testing::TestWithParam<OrderCase> {};

// Noise with flat patches (runs of equal pixels) and a hard edge.
zuSmartPointer<zuImage> patchyNoise(int w, int h, int format)
{
    // The start value is fixed and the state advances once per pixel, in makeImage's row order, so
    // each run gives the same image. Unsigned arithmetic makes the overflow wrap in a defined way.
    uint32_t state = 12345;
    return makeImage(w, h, format, [&](int x, int y) {
        state = state * 1664525u + 1013904223u;
        // Tiles of 5 by 4 pixels, every third one flat, are large enough for some windows to fall
        // wholly inside one colour and reach the equal-contributor rule. Beyond the middle the
        // channels jump to 0 or 255, which provokes overshoot and clamping.
        if ((x / 5 + y / 4) % 3 == 0) return std::array<uint8_t, 4>{200, 17, 90, 255};
        if (x > w / 2) return std::array<uint8_t, 4>{255, 0, 255, 0};
        return std::array<uint8_t, 4>{uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8), 128};
    });
}

TEST_P(ResampleOrder, SameBytesAsColumnByColumn)
{
    const OrderCase& c = GetParam();
    registerTestClasses();
    // The zero filter's class is defined in this test, so it is registered here, before an
    // instance is taken from the pool.
    zuTestZeroFilterFun::zezRegister();
    // Both branches must yield a pointer to the base class for the conditional to compile, hence
    // the explicit zuFilterFun in zuAdopt.
    zuSmartPointer<zuFilterFun> f =
        c.filter < 0 ? zuAdopt<zuFilterFun>(zuTestZeroFilterFun::_instantiateFromPool(nullptr))
                     : zuResizeImage::createFilter(c.filter, nullptr);
    zuSmartPointer<zuImage> src = patchyNoise(c.sw, c.sh, c.format);
    const std::vector<uint8_t> expected = columnByColumn(f, src, c.dw, c.dh);
    zuSmartPointer<zuImage> dst = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    // filterImage takes the target size from the destination, so that image must be allocated
    // beforehand, in the source's format.
    ASSERT_TRUE(dst->allocateImageMemory(c.dw, c.dh, c.format));
    ASSERT_TRUE(f->filterImage(dst, src));
    ASSERT_EQ(dst->getByteSize(), expected.size());
    // The casts to int make a failure print numbers instead of characters.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(int(dst->getPixels()[i]), int(expected[i])) << "byte " << i;
}

constexpr int kRgba = Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32;
constexpr int kRgb = Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24;
constexpr int kLa = Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_LA_88_16;
constexpr int kL = Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8;

// The cases mix channel counts, odd ratios and directions; GaussianMixedRgba shrinks from 30 to 11
// across while growing from 20 to 47 down. OneRowLanczosRgba has a single source row, so every
// vertical contributor has to fold onto row 0.
INSTANTIATE_TEST_SUITE_P(
    Resize, ResampleOrder,
    testing::Values(OrderCase{"LanczosHalvingRgba", zuResizeImage::LANCZOS3, kRgba, 64, 48, 32, 24},
                    OrderCase{"LanczosOddShrinkRgba", zuResizeImage::LANCZOS3, kRgba, 37, 23, 16, 11},
                    OrderCase{"MitchellEnlargingRgba", zuResizeImage::MITCHELL, kRgba, 13, 9, 40, 31},
                    OrderCase{"GaussianMixedRgba", zuResizeImage::GAUSSIAN, kRgba, 30, 20, 11, 47},
                    OrderCase{"BoxDoublingRgba", zuResizeImage::BOX, kRgba, 8, 8, 16, 16},
                    OrderCase{"TriangleShrinkRgb", zuResizeImage::TRIANGLE, kRgb, 33, 17, 10, 9},
                    OrderCase{"BellEnlargingLa", zuResizeImage::BELL, kLa, 9, 14, 21, 30},
                    OrderCase{"BSplineShrinkL", zuResizeImage::BSPLINE, kL, 41, 29, 13, 7},
                    OrderCase{"OneRowLanczosRgba", zuResizeImage::LANCZOS3, kRgba, 25, 1, 12, 3},
                    OrderCase{"ZeroWeightsRgba", -1, kRgba, 24, 20, 12, 10},
                    OrderCase{"ZeroWeightsRgb", -1, kRgb, 20, 24, 30, 12}),
    [](const testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

TEST(ResizePass, ResizedImageKeepsItsNameAndComponentOrder)
{
    zuSmartPointer<zuResizeImage> pass = newResizePass();
    pass->setFilterType(zuResizeImage::LANCZOS3);
    zuSmartPointer<zuImage> img = patchyNoise(20, 12, kRgba);
    img->setComponentOrder(Qel::Gfx::ZU_GFX_IMAGE_ORDER_BGRA);
    // The copy has the same bytes under the other component order. Equal pixels after both resizes
    // show that the order is carried over to the result and has no influence on the filtering.
    zuSmartPointer<zuImage> rgba = zuAdopt(img->copy());
    rgba->setComponentOrder(Qel::Gfx::ZU_GFX_IMAGE_ORDER_RGBA);
    captured([&] {
        pass->scale(img);
        pass->scale(rgba);
    });
    ASSERT_EQ(img->getWidth(), 10);
    EXPECT_STREQ(img->getName(), "img");
    EXPECT_EQ(img->getComponentOrder(), Qel::Gfx::ZU_GFX_IMAGE_ORDER_BGRA);
    for (int y = 0; y < img->getHeight(); ++y)
        for (int x = 0; x < img->getWidth(); ++x)
            ASSERT_EQ(pixel(img, x, y), pixel(rgba, x, y)) << x << "," << y;
}

// ---- growth the load's budget refuses ----

// The contributor lists of a resampling that the load's budget refuses stop
// it there: false, and no entry is written into lists that did not grow
// (before, the lists' entries were taken by index after a refused growth).
TEST(ResizeContributors, ARefusedGrowthStopsTheResampling)
{
    zuSmartPointer<zuFilterFun> filter = newFilter<zuTriangleFilterFun>();
    zuSmartPointer<zuImage> source = gradient(32, 32), destination = gradient(200, 200);
    // The budget is created after both images and is in force just inside the block below, so the
    // images' own memory is not charged to it. The 200 lists needed for one axis do not fit into
    // 1024.
    Qel::Core::zuLoadBudget budget(1024, "the setting maxModelMiB");
    {
        const Qel::Core::zuLoadBudget::Use counting(&budget);
        EXPECT_FALSE(filter->filterImage(destination, source));
    }
    EXPECT_TRUE(budget.refused());
}

// The resize pass under budgets from none to what it needs: each image is
// resized whole, or keeps its size with the budget refused.
TEST(ResizePass, AnImageIsResizedWholeOrKeepsItsSizeWithinTheBudget)
{
    zuSmartPointer<zuResizeImage> pass = newResizePass();
    pass->setFilterType(zuResizeImage::LANCZOS3);
    pass->setWidthFactor(2.0f);
    pass->setHeightFactor(2.0f);
    int resized = 0, kept = 0;
    // The bound climbs from 0 to 65536 in steps of 2048, so a refusal can strike at different
    // stages of the resize. Each round has a new image and a new budget, since both carry the
    // outcome of their round.
    for (uint64_t bound = 0; bound <= 64 * 1024; bound += 2048) {
        zuSmartPointer<zuImage> img = gradient(32, 32);
        Qel::Core::zuLoadBudget budget(bound, "the setting maxModelMiB");
        {
            const Qel::Core::zuLoadBudget::Use counting(&budget);
            captured([&] { pass->scale(img); });
        }
        // The width decides which outcome is checked, and the height must match it: an image of 64
        // by 32 would mean that the pass stopped halfway.
        if (img->getWidth() == 64) {
            EXPECT_EQ(img->getHeight(), 64) << bound;
            EXPECT_FALSE(budget.refused()) << bound;
            ++resized;
        } else {
            EXPECT_EQ(img->getWidth(), 32) << bound;
            EXPECT_EQ(img->getHeight(), 32) << bound;
            EXPECT_TRUE(budget.refused()) << bound;
            ++kept;
        }
    }
    // Both outcomes must have occurred, otherwise the range of bounds would have tested one branch
    // alone.
    EXPECT_GT(resized, 0);
    EXPECT_GT(kept, 0);
}

} // namespace
} // namespace optest
