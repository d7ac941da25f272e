// The image conversion pass: script keys, the alpha test, the messages and
// results of each conversion path, statistics and reset.
#include "opt_fixture.h"

#include <zucore/zuDirectory.h>

#include <fstream>

namespace optest {
namespace {

using Qel::Gfx::zuImage;
namespace Fmt = Qel::Gfx;

// The manager sits in a static so that it outlives this call while the caller works with the pass.
// A later call replaces it, so each test asks for its own pass and takes one at a time.
zuSmartPointer<zuConvertImage> newConvertPass()
{
    static zuSmartPointer<zuDefaultManager> manager;
    manager = newManager();
    manager->getOptManager()->setVerbose();
    zuSmartPointer<zuOptBase> pass = manager->getOptInterface()->createOptBase(zuStringRef("zuConvertImage"));
    EXPECT_TRUE(pass);
    // The manager hands back the base type found by name. The cast gives tests the setters and
    // convertImage of the concrete pass.
    return zuSmartPointer<zuConvertImage>(zuConvertImage::dynamicCast(pass.get()));
}

// A w x h image of the format filled from RGBA pixels (cycled).
zuSmartPointer<zuImage> image(const char* name, int format, int w, int h,
                              std::vector<std::vector<uint8_t>> pixels)
{
    registerTestClasses();
    std::vector<uint8_t> rgba;
    // Pixels repeat in row order by the modulo, so one entry fills the whole image and four
    // entries on a width of 4 give four plain columns. The list must not be empty, and each entry
    // needs four bytes because the load below reads w * h * 4.
    for (int i = 0; i < w * h; ++i) {
        const std::vector<uint8_t>& p = pixels[size_t(i) % pixels.size()];
        rgba.insert(rgba.end(), p.begin(), p.end());
    }
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    EXPECT_TRUE(img->loadBuffer(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, w, h, rgba.data()));
    if (name) img->setName(name);
    // The RGBA pixels loaded above are replaced here, so for this format the pixels argument has
    // no effect on the final content. Two bytes per pixel make 32 bytes for a 4 x 4 image.
    if (format == Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_5553_16) {
        // Not made by conversion: the bytes are taken as they are.
        std::vector<uint8_t> raw(size_t(w) * size_t(h) * 2, 0x5A);
        EXPECT_TRUE(img->loadBuffer(format, w, h, raw.data(), 1));
    } else if (format != Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) {
        // Other formats start from the RGBA pixels and go through the image's own conversion, so
        // the stored values are already reduced to what the format can hold.
        EXPECT_TRUE(img->convert(format));
    }
    return img;
}

// Few enough colours for either palette size, which is why the palettized cases expect both errors
// to be exactly 0.
const std::vector<std::vector<uint8_t>> kFour = {
    {204, 34, 36, 255}, {36, 202, 36, 255}, {36, 34, 204, 255}, {124, 122, 124, 255}};

// One call of convertImage on a 4 x 4 image: what is set up, the exact text printed and the format
// left behind. In a refused case formatAfter equals the starting format.
struct MessageCase {
    const char* name;
    // Null leaves the image without a name, which the include list treats differently from a name
    // that is not listed.
    const char* imageName;
    int imageFormat;
    int target;
    std::vector<std::vector<uint8_t>> pixels;
    // May be null, in which case the pass runs with its defaults.
    std::function<void(zuConvertImage*)> setup;
    const char* output;
    int formatAfter;
};
// Makes the test framework print the case name instead of a dump of the object's bytes when a case
// fails.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// The flag decides how the whole list is read: true keeps the listed images from being converted,
// false converts only the listed ones.
void listed(zuConvertImage* p, const char* entry, bool exclude)
{
    p->getImageList()->append(Qel::Core::zuStringObj(entry));
    p->setIsExclude(exclude);
}

class ConvertMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(ConvertMessages, OutputAndResult)
{
    const MessageCase& c = GetParam();
    zuSmartPointer<zuConvertImage> pass = newConvertPass();
    ASSERT_TRUE(pass);
    // The setup has to come before convertImage, which reads the list, the alpha settings and the
    // other options during the call.
    if (c.setup) c.setup(pass);
    zuSmartPointer<zuImage> img = image(c.imageName, c.imageFormat, 4, 4, c.pixels);
    // The whole captured text is compared, so an extra, missing or reordered message fails the
    // case as much as a wrong one.
    EXPECT_EQ(captured([&] { pass->convertImage(img, c.target, 100); }), c.output);
    // Checked apart from the text, so that a message claiming a conversion and an image left as it
    // was cannot pass together.
    EXPECT_EQ(img->getFormat(), c.formatAfter);
}

const std::vector<std::vector<uint8_t>> kOpaque = {{10, 20, 30, 255}};

// Sizes follow from 16 pixels: 32 bpp gives 64 bytes, 16 bpp gives 32, and 4 bpp gives 8; the
// palette is not counted. The entry b.png matches maps/b.png, so the directory is ignored while
// case is not. An empty include list refuses a named image but lets an unnamed one through.
// FormatNotConverted switches off the smaller-format check, which would otherwise end the 16 to 32
// bpp request with its own message. The DXT case from RGB reports the original 48 bytes, not those
// of the intermediate RGBA image.
INSTANTIATE_TEST_SUITE_P(
    Convert, ConvertMessages,
    testing::Values(
        MessageCase{"AlreadySmaller", "a.png", Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_565_16, 7, kOpaque, nullptr,
                    "Image (a.png) is already using a smaller image format\n", 10},
        MessageCase{"Excluded", "maps/b.png", 7, 10, kOpaque,
                    [](zuConvertImage* p) { listed(p, "b.png", true); },
                    "Image (maps/b.png) excluded from conversion\n", 7},
        MessageCase{"ExcludeIsCaseSensitive", "B.png", 7, 10, kOpaque,
                    [](zuConvertImage* p) { listed(p, "b.png", true); },
                    "converted B.png from (64 bytes) (32 bpp) to format 10 (32 bytes)(16 bpp)\n", 10},
        MessageCase{"NotIncluded", "c.png", 7, 10, kOpaque, [](zuConvertImage* p) { p->setIsExclude(false); },
                    "Image (c.png) not included in conversion\n", 7},
        MessageCase{"UnnamedWithIncludeList", nullptr, 7, 10, kOpaque,
                    [](zuConvertImage* p) { listed(p, "c.png", false); },
                    "Image not included in conversion because it has no name\n", 7},
        MessageCase{"UnnamedWithEmptyIncludeList", nullptr, 7, 10, kOpaque,
                    [](zuConvertImage* p) { p->setIsExclude(false); },
                    "converted  from (64 bytes) (32 bpp) to format 10 (32 bytes)(16 bpp)\n", 10},
        MessageCase{"AlphaNotPreserved",
                    "d.png",
                    7,
                    8,
                    {{1, 2, 3, 128}},
                    [](zuConvertImage* p) {
                        // With one target bit only alpha 0 and 255 can be restored, so the pixel
                        // alpha of 128 makes the pass leave the image alone.
                        p->setPreserveAlpha(true);
                        p->setTargetAlphaBits(1);
                    },
                    "Not converting image d.png to preserve alpha values.\n",
                    7},
        MessageCase{"AlphaPreserved",
                    "d.png",
                    7,
                    8,
                    {{1, 2, 3, 0}, {1, 2, 3, 255}},
                    [](zuConvertImage* p) {
                        // The same settings as the refused case, but alphas of 0 and 255 both fit
                        // in one bit, so the conversion goes ahead.
                        p->setPreserveAlpha(true);
                        p->setTargetAlphaBits(1);
                    },
                    "converted d.png from (64 bytes) (32 bpp) to format 8 (32 bytes)(16 bpp)\n",
                    8},
        MessageCase{"DXTFromRGBGoesThroughRGBA", "e.png", 5, 14, kOpaque, nullptr,
                    "converted e.png from (48 bytes) (24 bpp) to format 14 (8 bytes)(4 bpp)\n", 14},
        MessageCase{"DXT3", "e.png", 7, 15, kOpaque, nullptr,
                    "converted e.png from (64 bytes) (32 bpp) to format 15 (16 bytes)(8 bpp)\n", 15},
        MessageCase{"FormatNotConverted", "f.png", Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_5553_16, 7, kOpaque,
                    [](zuConvertImage* p) { p->setConvertIfSmaller(false); },
                    "NOT converted (f.png) from format (12) to format (7)\n", 12},
        MessageCase{"NoImplicitRGBAForDXT", "g.png", Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_5553_16, 14, kOpaque,
                    nullptr,
                    "Cannot do implicit converion to RGBA_32 from format (12).\n"
                    "   This Conversion is required for subsequent DXT conversion.\n"
                    "NOT converted (g.png) from format (12) to format (14)\n",
                    12},
        MessageCase{"Palettized", "h.png", 7, 0x10000, kFour, nullptr,
                    "palettization: paletteColorsCount (6), l2Error = (0). lInfinity error = (0), image name "
                    "(h.png)\nconverted h.png from (64 bytes) (32 bpp) to format 65536 (16 bytes)(8 bpp)\n",
                    0x10000},
        MessageCase{"EightToFourBits", "i.png", 0x10000, 0x10001, kFour, nullptr,
                    "palettization: paletteColorsCount (6), l2Error = (0). lInfinity error = (0), image name "
                    "(i.png)\nconverted i.png from (16 bytes) (8 bpp) to format 65537 (8 bytes)(4 bpp)\n",
                    0x10001},
        MessageCase{"LuminanceIsNotPalettized", "j.png", 0, 0x10000, kOpaque, nullptr,
                    "NOT converted (j.png) from format (0) to format (65536)\n", 0}),
    [](const testing::TestParamInfo<MessageCase>& i) { return std::string(i.param.name); });

// The error is first measured with the quantizer itself and then used as the limit for the pass,
// so the test holds no fixed error value that a change in the quantizer would break.
TEST(ConvertPass, PalettizationThresholdBoundsTheLargestError)
{
    // A gradient to 16 colours: its largest error E is accepted with
    // threshold E and refused with E - 1.
    std::vector<std::vector<uint8_t>> ramp;
    // 64 different colours, one per pixel of the 8 x 8 image, cannot fit in 16 palette entries, so
    // some error is certain. The last step gives 252, 3 and 126, so no channel wraps around.
    for (int i = 0; i < 64; ++i) ramp.push_back({uint8_t(i * 4), uint8_t(255 - i * 4), uint8_t(i * 2), 255});
    zuSmartPointer<zuImage> probe = image("k.png", 7, 8, 8, ramp);
    zuSmartPointer<zuQuantizeImage> q = zuAdopt(zuQuantizeImage::_instantiate());
    float l2 = 0, lInf = 0;
    ASSERT_GT(q->quantize(probe, 0x10001, true, l2, lInf), 0);
    // Keeps the lower threshold used next from going negative: an error above 1 truncates to at
    // least 1, and one less is at least 0.
    ASSERT_GT(lInf, 1.0f);

    zuSmartPointer<zuConvertImage> pass = newConvertPass();
    // If the error were 12, a threshold of 11 refuses the palette here and 12 accepts it below, so
    // the limit itself is still allowed.
    pass->setPalettizationThreshold(int(lInf) - 1);
    // Each attempt gets a new image from the same ramp, because a conversion changes its image in
    // place and the errors must be those of the probe.
    zuSmartPointer<zuImage> refused = image("k.png", 7, 8, 8, ramp);
    const std::string out = captured([&] { pass->convertImage(refused, 0x10001, 100); });
    // rfind with position 0 matches only at the start of the text, so this is a prefix test. The
    // colour count and the errors that follow are left out because they depend on the quantizer.
    EXPECT_EQ(out.rfind("probable bad palettization: paletteColorsCount (", 0), 0u) << out;
    EXPECT_NE(out.find("NOT converted (k.png) from format (7) to format (65537)\n"), std::string::npos);
    EXPECT_EQ(refused->getFormat(), 7);

    // The same pass is used again, so only the threshold differs between the refusal and the
    // acceptance.
    pass->setPalettizationThreshold(int(lInf));
    zuSmartPointer<zuImage> accepted = image("k.png", 7, 8, 8, ramp);
    EXPECT_EQ(captured([&] { pass->convertImage(accepted, 0x10001, 100); }).rfind("palettization:", 0), 0u);
    EXPECT_EQ(accepted->getFormat(), 0x10001);
}

// One question to isAlphaPreserved: whether all the alphas come back unchanged after being cut to
// the given number of bits.
struct AlphaTestCase {
    const char* name;
    int bits;
    int format;
    std::vector<uint8_t> alphas;
    bool kept;
};
void PrintTo(const AlphaTestCase& c, std::ostream* os) { *os << c.name; }

class ConvertAlphaTest : public testing::TestWithParam<AlphaTestCase> {};

TEST_P(ConvertAlphaTest, AlphaSurvivesTheBits)
{
    const AlphaTestCase& c = GetParam();
    std::vector<std::vector<uint8_t>> px;
    for (uint8_t a : c.alphas) px.push_back({9, 9, 9, a});
    // One row with one pixel per alpha value. The colour is the same throughout, so alpha alone
    // decides the answer.
    zuSmartPointer<zuImage> img = image("a", c.format, int(c.alphas.size()), 1, px);
    EXPECT_EQ(zuConvertImage::isAlphaPreserved(c.bits, img), c.kept);
}

// A value survives when cutting it to the bits and repeating them gives it back. With four bits
// 0x11 becomes 1 and returns as 0x11, while 0x12 also becomes 1 and so is lost. With zero bits
// only 255 survives, so a single 254 fails. Formats 5 and 8 pass because they hold no more alpha
// than is asked for.
INSTANTIATE_TEST_SUITE_P(
    Convert, ConvertAlphaTest,
    testing::Values(AlphaTestCase{"NoAlphaBits", 0, 5, {255}, true},
                    AlphaTestCase{"FewerBitsThanKept", 4, 8, {0, 255}, true},
                    AlphaTestCase{"ZeroBitsOpaque", 0, 7, {255, 255}, true},
                    AlphaTestCase{"ZeroBitsTranslucent", 0, 7, {255, 254}, false},
                    AlphaTestCase{"OneBitExtremes", 1, 7, {0, 255}, true},
                    AlphaTestCase{"OneBitHalf", 1, 7, {0, 128, 255}, false},
                    AlphaTestCase{"FourBitsReplicated", 4, 7, {0x00, 0x11, 0x22, 0xFF}, true},
                    AlphaTestCase{"FourBitsNotReplicated", 4, 7, {0x11, 0x12}, false}),
    [](const testing::TestParamInfo<AlphaTestCase>& i) { return std::string(i.param.name); });

TEST(ConvertPass, ConfigureReadsTheKeys)
{
    // The inner block closes the stream, so the list is written to disk before configure opens it.
    TempFolder dir;
    {
        std::ofstream list(dir.file("list.txt"));
        list << "textures/a.png\n# comment\nb.png\n";
    }
    zuSmartPointer<zuConvertImage> pass = newConvertPass();
    auto reg = script("[OPTIMIZE]\n[c]\nformat = RGBA_5551_16\norder = DX\npreserveAlpha = TRUE\n"
                      "imageListFilename = " +
                      dir.file("list.txt") + "\nisExclude = include\npalettizationThreshold = 50\n");
    // The pass gets a plain pointer, so reg has to stay alive while it is used, and it must be set
    // before configure looks up the section.
    pass->setRegistry(reg.get());
    const int section = reg->findSection("c");
    EXPECT_TRUE(pass->configure(section));
    EXPECT_EQ(pass->getFormat(), 8);
    EXPECT_EQ(pass->getOrder(), 101);
    EXPECT_TRUE(pass->getPreserveAlpha());
    // No key in the script gives this number. A new pass starts at 8 bits, and the 1 comes from
    // the chosen format, which has one alpha bit.
    EXPECT_EQ(pass->getTargetAlphaBits(), 1u);
    EXPECT_FALSE(pass->getIsExclude());
    // Three lines were written but two entries are expected: the comment line is skipped, and
    // textures/a.png is stored as a.png, without its directory.
    ASSERT_EQ(pass->getImageList()->getCount(), 2);
    EXPECT_EQ((*pass->getImageList())[0].str(), "a.png");
    EXPECT_EQ((*pass->getImageList())[1].str(), "b.png");

    // The same names in the format table.
    EXPECT_EQ(zuConvertImage::formatFromName("dxt3"), 15);
    EXPECT_EQ(zuConvertImage::formatFromName("x_4"), 0x10001);
    EXPECT_EQ(zuConvertImage::formatFromName("tiled_la_44_8_gamecube"), 25);
    // The bit count at the end is part of the name. A shortened name gives -1 and is not matched
    // to the nearest format.
    EXPECT_EQ(zuConvertImage::formatFromName("rgba_8888"), -1);
}

struct RefusalCase {
    const char* name;
    const char* key;
    const char* value;
    const char* message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ConvertRefusals : public testing::TestWithParam<RefusalCase> {};

// The script holds just one bad key, so the message and the false result can come from nothing
// else.
TEST_P(ConvertRefusals, UnknownNamesRefuseThePass)
{
    zuSmartPointer<zuConvertImage> pass = newConvertPass();
    auto reg = script(std::string("[OPTIMIZE]\n[c]\n") + GetParam().key + " = " + GetParam().value + "\n");
    pass->setRegistry(reg.get());
    // Starts as true so that the false expected below must have been returned by configure.
    bool ok = true;
    EXPECT_EQ(captured([&] { ok = pass->configure(reg->findSection("c")); }), GetParam().message);
    EXPECT_FALSE(ok);
}

// An unknown format says which names the pass takes, as an unknown order does.
#define CONVERT_FORMAT_NAMES                                                                                 \
    "(L_8, A_8, LA_44_8, LA_88_16, RGB_332_8, RGB_888_24, RGBA_2222_8, RGBA_8888_32, RGBA_5551_16, "         \
    "RGBA_4444_16, RGB_565_16, RGBA_3328_16, RGBA_5553_16, DXT1, DXT3, TILED_RGBA_5553_16_GAMECUBE, "        \
    "TILED_RGB_565_16_GAMECUBE, TILED_L_8_GAMECUBE, TILED_LA_88_16_GAMECUBE, TILED_LA_44_8_GAMECUBE, X_8, "  \
    "X_4)"
// Values are reported in lower case, so RGBA_9999 appears as rgba_9999. A format is accepted by
// name only: 7 is refused although the other tests pass that number straight to convertImage.
INSTANTIATE_TEST_SUITE_P(
    Convert, ConvertRefusals,
    testing::Values(
        RefusalCase{"Format", "format", "RGBA_9999",
                    "Format rgba_9999 not recognized " CONVERT_FORMAT_NAMES "\n"},
        RefusalCase{"FormatByItsNumber", "format", "7", "Format 7 not recognized " CONVERT_FORMAT_NAMES "\n"},
        RefusalCase{"Order", "order", "OpenGL", "order opengl not recognized (DEFAULT, DX, PSX2)\n"}),
    [](const testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST(ConvertPass, RunOverADirectoryReportsSavingsAndResets)
{
    zuSmartPointer<zuConvertImage> pass = newConvertPass();
    // These defaults are read before anything is set, and the end of the test expects the pass to
    // come back to them.
    EXPECT_EQ(pass->getFormat(), 8);
    EXPECT_EQ(pass->getTargetAlphaBits(), 8u);
    pass->setFormat(10);
    // Differs from the default of 100, so the check after the run can tell a reset from a value
    // that was never touched.
    pass->setPalettizationThreshold(3);
    zuSmartPointer<Qel::Core::zuDirectory> dir = zuAdopt(Qel::Core::zuDirectory::_instantiate());
    zuSmartPointer<zuImage> a = image("a.png", 7, 4, 4, kOpaque), b = image("b.png", 7, 2, 2, kOpaque);
    dir->addObject(a, "a");
    dir->addObject(b, "b");
    // Both images go from 32 to 16 bpp: 64 - 32 and 16 - 8 bytes save 32 and 8, which gives the
    // reported total of 40.
    const std::string out = captured([&] { EXPECT_TRUE(pass->applyToDirectory(dir)); });
    EXPECT_EQ(out, "converted a.png from (64 bytes) (32 bpp) to format 10 (32 bytes)(16 bpp)\n"
                   "converted b.png from (16 bytes) (32 bpp) to format 10 (8 bytes)(16 bpp)\n"
                   "total savings of image size = (40)\n");
    // The total goes back to 0 after it is reported, so a later run does not add to the savings of
    // this one.
    EXPECT_EQ(pass->getTotalSizeSavings(), 0);
    EXPECT_EQ(pass->getFormat(), 8);
    EXPECT_EQ(pass->getPalettizationThreshold(), 100);
    EXPECT_EQ(pass->getTargetAlphaBits(), 8u);
}

TEST(ConvertPass, ScriptPalettizesTheImagesOfAGraph)
{
    auto manager = newManager();
    zuSmartPointer<zuGroup> root = make<zuGroup>("root");
    std::vector<zuSmartPointer<zuImage>> images = {image("a.png", 7, 4, 4, kFour),
                                                   image("b.png", 5, 4, 4, kFour)};
    // Hangs each image below the root as the scene holds it: image in texture, texture in bind
    // attribute, attribute in an attribute set. The pass has to follow this chain to find the
    // images.
    for (zuImage* img : images) {
        zuSmartPointer<Qel::Attrs::zuTextureAttr> tex = zuAdopt(Qel::Attrs::zuTextureAttr::_instantiate());
        tex->setImage(img, 0);
        zuSmartPointer<Qel::Attrs::zuTextureBindAttr> bind =
            zuAdopt(Qel::Attrs::zuTextureBindAttr::_instantiate());
        bind->setTexture(tex);
        zuSmartPointer<Qel::Sg::zuAttrSet> set = make<Qel::Sg::zuAttrSet>("set");
        set->appendAttr(bind);
        root->appendChild(set);
    }
    auto registry = script("[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuConvertImage\n"
                           "format = X_4\nisExclude = include\nimageListFilename =\n");
    // The manager takes a plain pointer, so the registry variable must hold the script until apply
    // has returned.
    manager->getOptManager()->setRegistry(registry.get());
    manager->getOptManager()->setVerbose();
    zuSmartPointer<zuNode> node(root.get());
    bool ok = false;
    const std::string out =
        captured([&] { ok = manager->getOptManager()->apply(node, Qel::Core::zuOutsideLoads); });
    EXPECT_TRUE(ok) << out;
    // An include list that stays empty leaves every named image alone.
    EXPECT_NE(out.find("Image (a.png) not included in conversion\n"), std::string::npos) << out;
    // The refused run must leave the image as it was, since the second run works on the same graph
    // and its savings are counted from the original sizes.
    EXPECT_EQ(images[0]->getFormat(), 7);

    // Without the two list keys no image is filtered out, which also shows that the include
    // setting of the first script is not carried over.
    registry =
        script("[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuConvertImage\nformat = X_4\n");
    manager->getOptManager()->setRegistry(registry.get());
    const std::string second =
        captured([&] { ok = manager->getOptManager()->apply(node, Qel::Core::zuOutsideLoads); });
    EXPECT_TRUE(ok) << second;
    EXPECT_EQ(images[0]->getFormat(), 0x10001);
    EXPECT_EQ(images[1]->getFormat(), 0x10001);
    EXPECT_NE(second.find("converted b.png from (48 bytes) (24 bpp) to format 65537 (8 bytes)(4 bpp)\n"),
              std::string::npos)
        << second;
    // 4 x 4 pixels at 4 bpp take 8 bytes, so the images save 64 - 8 = 56 and 48 - 8 = 40 bytes, 96
    // together.
    EXPECT_NE(second.find("total savings of image size = (96)\n"), std::string::npos) << second;
}

} // namespace
} // namespace optest
