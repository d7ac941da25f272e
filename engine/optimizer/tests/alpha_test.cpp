// The alpha transform pass.
#include "opt_fixture.h"

namespace optest {
namespace {

using Qel::Gfx::zuImage;

// One call of the alpha formula: alpha is divided by scale, the quotient is cut toward zero,
// offset is added and the sum is clamped to 0..255.
struct AlphaCase {
    const char* name;
    int alpha;
    float scale;
    int offset;
    int expected;
};
void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.name; }

class AlphaValues : public testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaValues, ScaledOffsetAndClamped)
{
    const AlphaCase& c = GetParam();
    EXPECT_EQ(int(zuTransformAlpha::transform(uint8_t(c.alpha), c.scale, c.offset)), c.expected);
}

// DefaultHalf shows that the cut comes before the offset: 128 / -1.9921875 is -64.25, cut to -64,
// and with 128 that gives 64; cutting last would give 63. DefaultFull divides to exactly -128 and
// gives 0.
INSTANTIATE_TEST_SUITE_P(Alpha, AlphaValues,
                         testing::Values(AlphaCase{"DefaultZero", 0, -1.9921875f, 128, 128},
                                         AlphaCase{"DefaultHalf", 128, -1.9921875f, 128, 64},
                                         AlphaCase{"DefaultFull", 255, -1.9921875f, 128, 0},
                                         AlphaCase{"ClampedAbove", 200, 1.0f, 100, 255},
                                         AlphaCase{"ClampedBelow", 10, -1.0f, 0, 0},
                                         AlphaCase{"TruncatedTowardZero", 7, 2.0f, 0, 3}),
                         [](const testing::TestParamInfo<AlphaCase>& i) {
                             return std::string(i.param.name);
                         });

zuSmartPointer<zuImage> image(int format, int order)
{
    registerTestClasses();
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    EXPECT_TRUE(img->allocateImageMemory(2, 1, format));
    // With all bytes 0, an alpha byte that is transformed becomes 128 and any other byte written
    // by mistake would show as nonzero.
    std::memset(img->getPixels(), 0, img->getMemorySize());
    img->setComponentOrder(order);
    return img;
}

TEST(AlphaPass, OnlyTheAlphaByteOfThirtyTwoBitImagesChanges)
{
    // BGRA keeps alpha in byte 3; ARGB in byte 0.
    zuSmartPointer<zuImage> bgra =
        image(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, Qel::Gfx::ZU_GFX_IMAGE_ORDER_BGRA);
    // Both pixels are checked, at bytes 3 and 7, so a loop that stops after the first would fail.
    zuTransformAlpha::scale(bgra, -1.9921875f, 128);
    EXPECT_EQ((std::vector<uint8_t>(bgra->getPixels(), bgra->getPixels() + 8)),
              (std::vector<uint8_t>{0, 0, 0, 128, 0, 0, 0, 128}));
    zuSmartPointer<zuImage> argb =
        image(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, Qel::Gfx::ZU_GFX_IMAGE_ORDER_ARGB);
    zuTransformAlpha::scale(argb, -1.9921875f, 128);
    EXPECT_EQ(argb->getPixels()[0], 128);
    EXPECT_EQ(argb->getPixels()[3], 0);
    zuSmartPointer<zuImage> rgb =
        image(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, Qel::Gfx::ZU_GFX_IMAGE_ORDER_RGBA);
    zuTransformAlpha::scale(rgb, -1.9921875f, 128);
    // A 24-bit image has no alpha byte, so its two pixels stay 0.
    EXPECT_EQ((std::vector<uint8_t>(rgb->getPixels(), rgb->getPixels() + 6)), (std::vector<uint8_t>(6, 0)));
    // A null image must be accepted and do nothing; the check is that the call returns.
    zuTransformAlpha::scale(nullptr, 1.0f, 0);
}

TEST(AlphaPass, DefaultsAndConfigureRefusesScaleZero)
{
    zuSmartPointer<zuDefaultManager> m = newManager();
    m->getOptManager()->setVerbose();
    zuSmartPointer<zuOptBase> base = m->getOptInterface()->createOptBase(zuStringRef("zuTransformAlpha"));
    auto* pass = zuTransformAlpha::dynamicCast(base.get());
    ASSERT_TRUE(pass);
    EXPECT_FLOAT_EQ(pass->getScale(), -1.9921875f);
    EXPECT_EQ(pass->getOffset(), 128);
    EXPECT_TRUE(pass->configure(0));
    // The scale is a divisor, so 0 cannot be used and configure has to refuse it.
    pass->setScale(0.0f);
    // Starts as true so that the false expected below must come from configure.
    bool ok = true;
    EXPECT_EQ(captured([&] { ok = pass->configure(0); }),
              "warning: scale is not a number other than 0; zuTransformAlpha is not configured\n");
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace optest
