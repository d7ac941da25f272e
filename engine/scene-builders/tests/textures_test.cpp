// Textures of a scene: loading once per identifier from files or pixels in
// memory, power-of-two copies, filters and wrap modes, the white texture,
// sharing of equal images and textures, and the shared blend, mip-map,
// coordinate-source and render-state attributes.
#include "exp_fixture.h"

#include <cstring>

namespace exptest {
namespace {

using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Gfx::zuImage;

// Pixels in memory of a kind: byte i is i * 7 + seed.
std::vector<uint8_t> pixels(int width, int height, int bytes, int seed = 0)
{
    std::vector<uint8_t> p(size_t(width) * size_t(height) * size_t(bytes));
    // The cast keeps the low eight bits: byte 37 is 259 with seed 0 and is stored as 3. As 7 is
    // odd, no value repeats within 256 bytes, so rows read at a wrong offset show up in a
    // comparison.
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + size_t(seed));
    return p;
}

// The record stores the address of the vector's bytes and does not own them, so the vector must
// outlive each use of the record. The name "memory" is the one the finished image is expected to
// carry.
zuImpTexture record(const std::vector<uint8_t>& p, int width, int height, int kind = zuImpTexture::kRGBA32)
{
    zuImpTexture t;
    t.pixels = p.data();
    t.width = width;
    t.height = height;
    t.pixelType = kind;
    t.setName("memory");
    return t;
}

zuTextureAttr* textureOf(zuImpTextureMapBuilder* pool, const char* id)
{
    // A new identifier object is made for each lookup, so a hit shows that the pool compares the
    // text and not the object. The raw pointer returned relies on the pool still holding the
    // binding once the local reference is gone.
    zuSmartPointer<zuTextureBindAttr> bind = pool->getTexBind(zuImpMakeStringId(id).get());
    return bind ? bind->getTexture() : nullptr;
}

zuImage* imageOf(zuImpTextureMapBuilder* pool, const char* id)
{
    zuTextureAttr* t = textureOf(pool, id);
    // An unknown identifier gives null here as well, so callers can assert on the result before
    // they read the image.
    return t ? t->getImage(0) : nullptr;
}

// An RGBA image of width x height whose pixels are (x, y, seed, 255).
zuSmartPointer<zuImage> picture(int width, int height, int seed)
{
    std::vector<uint8_t> p(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows follow each other without gaps at four bytes a pixel. In a picture 4 wide,
            // pixel (1, 2) starts at (2 * 4 + 1) * 4 = 36.
            uint8_t* q = &p[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // The seed fills the third byte of every pixel, so two pictures of one size but with
            // seeds 1 and 2 differ everywhere, while equal seeds give equal bytes.
            q[0] = uint8_t(x), q[1] = uint8_t(y), q[2] = uint8_t(seed), q[3] = 255;
        }
    auto image = make<zuImage>("picture");
    image->loadBuffer(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, width, height, p.data(), 4);
    return image;
}

// ---- the filter table ---------------------------------------------------------------------

struct FilterRow {
    // Plain integers and not the enum types, so that a row can hold values such as 5, 7 or 9 that
    // the filter must refuse.
    int mipmapMode, minification, mipmapFilter;
    int expected;
    // The complete texts in the order they are reported. An empty list means that the row must
    // raise no warning at all.
    std::vector<std::string> warnings;
};
void PrintTo(const FilterRow& r, std::ostream* os)
{
    *os << "mode" << r.mipmapMode << "_min" << r.minification << "_mip" << r.mipmapFilter;
}

class MinificationTable : public ::testing::TestWithParam<FilterRow> {};

TEST_P(MinificationTable, GivesTheFilterValueAndItsWarnings)
{
    // Created before the filter, so that a report from any of the calls below is caught.
    ReportRecorder reports;
    auto f = make<zuImpTextureFilter>();
    f->setMipmapMode(zuImpTextureFilter::MipMapMode(GetParam().mipmapMode));
    f->setMinificationFilter(zuImpTextureFilter::FilterMode(GetParam().minification));
    f->setMipmapFilter(zuImpTextureFilter::FilterMode(GetParam().mipmapFilter));
    EXPECT_EQ(f->getMinificationFilterType(), GetParam().expected);
    // The sizes are asserted first, since the loop indexes both lists by the same i.
    ASSERT_EQ(reports.reports().size(), GetParam().warnings.size());
    for (size_t i = 0; i < GetParam().warnings.size(); ++i)
        EXPECT_EQ(reports.reports()[i].text, GetParam().warnings[i]);
}

// A bad mipmap filter brings both texts, kMip first, even if the minification value is valid: the
// row {1, 1, 7} gives 0 with the two warnings.
const std::string kMin = "Filter type for minification not supported";
const std::string kMip = "Filter type for mipmap not supported";

// Without mip-maps (mode 0) the result is the minification value, and the mipmap filter is
// ignored. Modes 1 and 2 agree and give 2 + 2 * minification + mipmap filter, so {1, 1, 0} gives 4
// and {2, 0, 1} gives 3. An unsupported value gives 0 and a warning.
INSTANTIATE_TEST_SUITE_P(EachRow, MinificationTable,
                         ::testing::Values(FilterRow{0, 0, 1, 0, {}}, FilterRow{0, 1, 0, 1, {}},
                                           FilterRow{0, 5, 0, 0, {kMin}}, FilterRow{1, 0, 0, 2, {}},
                                           FilterRow{1, 0, 1, 3, {}}, FilterRow{1, 1, 0, 4, {}},
                                           FilterRow{1, 1, 1, 5, {}}, FilterRow{2, 1, 1, 5, {}},
                                           FilterRow{2, 0, 1, 3, {}}, FilterRow{1, 1, 7, 0, {kMip, kMin}},
                                           FilterRow{2, 9, 0, 0, {kMin}},
                                           FilterRow{3, 1, 1, 0, {"Mipmap type not supported"}}),
                         [](const ::testing::TestParamInfo<FilterRow>& i) {
                             // The three inputs together differ in every row, which keeps the test
                             // names unique. They must not be negative, since a minus sign is not
                             // allowed in a test name.
                             const FilterRow& r = i.param;
                             return "mode" + std::to_string(r.mipmapMode) + "_min" +
                                    std::to_string(r.minification) + "_mip" + std::to_string(r.mipmapFilter);
                         });

TEST(TextureFilter, DefaultsAndMagnification)
{
    ReportRecorder reports;
    auto f = make<zuImpTextureFilter>();
    // In the table above, 1 comes only from mode 0 with minification 1, so a new filter starts
    // without mip-maps.
    EXPECT_EQ(f->getMinificationFilterType(), 1);
    EXPECT_EQ(f->getMagnificationFilterType(), 1);
    f->setMagnificationFilter(zuImpTextureFilter::Nearest);
    EXPECT_EQ(f->getMagnificationFilterType(), 0);
    // 4 is outside the supported values. Nearest already gave 0, so the recorded warning is what
    // shows that the new value was refused.
    f->setMagnificationFilter(zuImpTextureFilter::FilterMode(4));
    EXPECT_EQ(f->getMagnificationFilterType(), 0);
    EXPECT_TRUE(reports.saw("Filter type for magnification not supported"));
    auto blend = make<zuImpBlendType>();
    EXPECT_EQ(blend->getSourceFunction(), 4);
    EXPECT_EQ(blend->getDestinationFunction(), 5);
    // Additive blending replaces the destination function, 5 by default, with 1.
    blend->makeAdditiveBlending();
    EXPECT_EQ(blend->getDestinationFunction(), 1);
}

TEST(TextureRecord, FileNameIsAlsoTheNameAndCopiesCountTheFilter)
{
    zuImpTexture file("maps/bark.png");
    EXPECT_STREQ(file.fileName.c_str(), "maps/bark.png");
    EXPECT_STREQ(file.name.c_str(), "maps/bark.png");
    EXPECT_EQ(file.pixelType, zuImpTexture::kRGBA32);
    auto filter = make<zuImpTextureFilter>();
    file.filter = filter;
    // Both the local pointer and the record hold the filter by now, so the test measures changes
    // from this count and not absolute numbers.
    const int before = filter->getRefCount();
    {
        zuImpTexture copy = file;
        EXPECT_EQ(filter->getRefCount(), before + 1);
        zuImpTexture assigned;
        // Goes through assignment, while the line that made copy went through the copy
        // constructor. Each path must add one reference of its own, hence before + 1 and then
        // before + 2.
        assigned = copy;
        EXPECT_EQ(filter->getRefCount(), before + 2);
        EXPECT_STREQ(assigned.fileName.c_str(), "maps/bark.png");
    }
    // Both records ended with the block and must have given their references back. A higher count
    // would mean a leaked filter, a lower one a filter released too often.
    EXPECT_EQ(filter->getRefCount(), before);
}

// ---- textures from pixels ------------------------------------------------------------------

struct SizeCase {
    // The kind is the record's pixelType, which also decides how many bytes each pixel takes in
    // the input.
    int width, height, kind;
    int expectedWidth, expectedHeight, format;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height << "_kind" << c.kind; }

class PixelTextures : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PixelTextures, BecomePowerOfTwoImagesOfTheirKind)
{
    const SizeCase& c = GetParam();
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    // Four bytes a pixel for kind 1, three for kind 2 and one for kind 3. The buffer is sized from
    // this, so a new kind in the table needs its byte count here too, or the record would describe
    // more or fewer bytes than exist.
    const int bytes = c.kind == 1 ? 4 : c.kind == 2 ? 3 : 1;
    std::vector<uint8_t> p = pixels(c.width, c.height, bytes);
    zuImpTexture t = record(p, c.width, c.height, c.kind);
    ASSERT_TRUE(pool->addTextureMap(t, zuImpMakeStringId("tex")));
    zuImage* image = imageOf(pool, "tex");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), c.expectedWidth);
    EXPECT_EQ(image->getHeight(), c.expectedHeight);
    EXPECT_EQ(image->getFormat(), c.format);
    EXPECT_STREQ(image->getName(), "memory");
    // Enlarged images hold computed pixels, so bytes are compared only where the size stayed the
    // same. For the 4x4 case of kind 2, a row is 12 bytes and the whole image 48, with no padding
    // in between.
    if (c.width == c.expectedWidth && c.height == c.expectedHeight) {
        // Copied unchanged: the rows as given.
        ASSERT_EQ(image->getMemorySize(), p.size());
        EXPECT_EQ(std::memcmp(image->getPixels(), p.data(), p.size()), 0);
    }
}

// Each side goes up to the next power of two on its own: 3x5 becomes 4x8 and 100x60 becomes
// 128x64, while 1, 2, 4 and 64 stay. The last number follows the kind: 7 for kind 1, 5 for kind 2
// and 0 for kind 3.
INSTANTIATE_TEST_SUITE_P(Sizes, PixelTextures,
                         ::testing::Values(SizeCase{1, 1, 1, 1, 1, 7}, SizeCase{2, 2, 1, 2, 2, 7},
                                           SizeCase{3, 5, 2, 4, 8, 5}, SizeCase{100, 60, 1, 128, 64, 7},
                                           SizeCase{64, 64, 3, 64, 64, 0}, SizeCase{4, 4, 2, 4, 4, 5}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) {
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height) +
                                    "_kind" + std::to_string(i.param.kind);
                         });

TEST(PixelTextureRows, ThreeByteRowsOfWidthThreeArePaddedToTwelveBytes)
{
    zuImpTexture t;
    // Two rows of 3 * 3 = 9 bytes, 18 in all, packed without padding. Nine is not a multiple of
    // four, which is what makes the stored rows longer than the given ones.
    std::vector<uint8_t> p = pixels(3, 2, 3);
    t = record(p, 3, 2, zuImpTexture::kRGB24);
    // Called directly and not through the pool, so the image keeps its width of 3. The pool would
    // raise it to 4, and single pixels could no longer be matched with input bytes.
    zuSmartPointer<zuImage> image = zuImpTextureMapBuilder::imageFromPixels(t);
    ASSERT_NE(image, nullptr);
    // The second row starts with byte 9 of the packed input.
    uint8_t rgba[4];
    ASSERT_TRUE(image->getPixel(0, 1, rgba));
    EXPECT_EQ(rgba[0], p[9]);
    EXPECT_EQ(rgba[2], p[11]);
    ASSERT_TRUE(image->getPixel(2, 1, rgba));
    // Pixel (2, 1) starts at 9 + 2 * 3 = 15, so its third byte is number 17, the last one given.
    // Rows copied with the wrong length would miss it.
    EXPECT_EQ(rgba[2], p[17]);
}

TEST(PixelTextureRows, BadRecordsMakeNoTexture)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    std::vector<uint8_t> p = pixels(2, 2, 4);
    // Each record has one fault and is otherwise usable: a kind that does not exist, a null pixel
    // pointer (set on the next line) and a width of zero.
    zuImpTexture unknownKind = record(p, 2, 2, 9), noPixels = record(p, 2, 2), zeroWide = record(p, 0, 2);
    noPixels.pixels = nullptr;
    EXPECT_FALSE(pool->addTextureMap(unknownKind, zuImpMakeStringId("a")));
    EXPECT_FALSE(pool->addTextureMap(noPixels, zuImpMakeStringId("b")));
    EXPECT_FALSE(pool->addTextureMap(zeroWide, zuImpMakeStringId("c")));
    // A refused record must leave no entry behind, or its identifier would count as taken and a
    // later good texture under it would be ignored.
    EXPECT_EQ(pool->getTextureCount(), 0);
}

TEST(TextureAttribute, TakesTheRecordsFilterMipMapsAndWrapModes)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    std::vector<uint8_t> p = pixels(2, 2, 4);
    zuImpTexture t = record(p, 2, 2);
    t.filter = make<zuImpTextureFilter>();
    // This mode needs two values of its own, L and K. The pool keeps them in a separate mip-map
    // attribute, which is checked further down.
    t.filter->setMipmapMode(zuImpTextureFilter::AutoGeneratedMipMapWithLAndK);
    t.filter->setMipmapL(2);
    t.filter->setMipmapK(0.5f);
    t.filter->setMagnificationFilter(zuImpTextureFilter::Nearest);
    t.wrapS = 1;
    t.wrapT = 7;
    zuSmartPointer<zuImpStringId> id = zuImpMakeStringId("lk");
    ASSERT_TRUE(pool->addTextureMap(t, id));
    zuTextureAttr* texture = textureOf(pool, "lk");
    // By the rule of the filter table this is 2 + 2 * 1 + 0: the default minification of 1 and a
    // mipmap filter of 0.
    EXPECT_EQ(texture->getMinFilter(), 4);
    EXPECT_EQ(texture->getMagFilter(), 0);
    EXPECT_TRUE(texture->getMipmapped());
    // The numbers are not passed through as they are: 1 in the record becomes 0 in the attribute,
    // and the default in the attribute is 1.
    EXPECT_EQ(texture->getWrapS(), 0);
    EXPECT_EQ(texture->getWrapT(), 1); // 7 leaves the default
    ASSERT_NE(pool->getMipMap(id), nullptr);
    // Asking by identifier and asking by the pair (2, 0.5) must give the same object, so textures
    // with equal values share one attribute.
    EXPECT_EQ(pool->getMipMap(id), pool->getMipMap(2, 0.5f));
    EXPECT_EQ(pool->getMipMap(id)->getK(), 0.5f);
    // An unknown identifier and a null one both answer null and create nothing a caller could
    // mistake for a match.
    EXPECT_EQ(pool->getMipMap(zuImpMakeStringId("none").get()), nullptr);
    EXPECT_EQ(pool->getMipMap(nullptr), nullptr);

    // No filter and no wrap modes are set here, which shows the defaults: wrap mode 1 and no
    // mip-maps.
    zuImpTexture plain = record(p, 2, 2);
    ASSERT_TRUE(pool->addTextureMap(plain, zuImpMakeStringId("plain")));
    EXPECT_EQ(textureOf(pool, "plain")->getWrapS(), 1);
    EXPECT_FALSE(textureOf(pool, "plain")->getMipmapped());
}

TEST(TexturePool, FirstTextureUnderAnIdentifierStaysAndNothingIsLoadedAgain)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    // The two pictures differ in size, so the width alone tells which of them the pool kept.
    std::vector<uint8_t> p = pixels(2, 2, 4), q = pixels(4, 4, 4, 3);
    zuImpTexture first = record(p, 2, 2), second = record(q, 4, 4);
    ASSERT_TRUE(pool->addTextureMap(first, zuImpMakeStringId("same")));
    zuImpTexture missingFile("/no/such/file.png");
    // Adding succeeds although the file does not exist, so the identifier must be looked up before
    // the file is opened. True means that a texture is there under this identifier, not that this
    // record was loaded.
    EXPECT_TRUE(pool->addTextureMap(missingFile, zuImpMakeStringId("same")));
    EXPECT_TRUE(pool->addTextureMap(second, zuImpMakeStringId("same")));
    EXPECT_EQ(imageOf(pool, "same")->getWidth(), 2);
    EXPECT_EQ(pool->getTextureCount(), 1);
    EXPECT_TRUE(pool->getTextureMap(zuImpMakeStringId("same").get()));
    EXPECT_EQ(pool->getTexBind(nullptr), nullptr);
    // The pool holds one texture, so 0 is the one valid index. Both the index just past the end
    // and a negative one must give null.
    EXPECT_EQ(pool->getTexBind(1), nullptr);
    EXPECT_EQ(pool->getTexBind(-1), nullptr);
    EXPECT_NE(pool->getTexBind(0), nullptr);
}

TEST(TexturePool, FilesLoadWithTheirSizeAndMissingFilesFail)
{
    TempFolder folder;
    picture(5, 3, 1)->saveAsPNG(folder.file("bark.png").c_str());
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    zuImpTexture file(folder.file("bark.png").c_str());
    ASSERT_TRUE(pool->addTextureMap(file, zuImpMakeStringId("bark")));
    // Adding writes the size found in the file back into the record, which is why the record is
    // not const. It is the file's own size of 5x3, while the stored image is enlarged to 8x4.
    EXPECT_EQ(file.width, 5);
    EXPECT_EQ(file.height, 3);
    EXPECT_EQ(imageOf(pool, "bark")->getWidth(), 8);
    EXPECT_EQ(imageOf(pool, "bark")->getHeight(), 4);
    // An image from a file is named by its full path, whereas one from memory takes the record's
    // name.
    EXPECT_STREQ(imageOf(pool, "bark")->getName(), folder.file("bark.png").c_str());
    EXPECT_TRUE(zuImpTextureMapBuilder::canLoad(folder.file("bark.png").c_str()));

    ReportRecorder quiet;
    zuImpTexture missing(folder.file("gone.png").c_str());
    EXPECT_FALSE(pool->addTextureMap(missing, zuImpMakeStringId("gone")));
    // The failed load must not occupy the identifier, so that a later attempt can still load the
    // file.
    EXPECT_FALSE(pool->getTextureMap(zuImpMakeStringId("gone").get()));
}

TEST(TexturePool, TheWhiteTextureIsOneWhitePixelMadeOnce)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    zuSmartPointer<zuTextureBindAttr> white = pool->getWhiteTexture();
    ASSERT_NE(white, nullptr);
    // The second call must return the same binding, so materials without a picture of their own
    // can share it.
    EXPECT_EQ(pool->getWhiteTexture(), white);
    zuImage* image = white->getTexture()->getImage(0);
    EXPECT_STREQ(image->getName(), "SingleWhitePixel");
    EXPECT_EQ(image->getWidth(), 1);
    EXPECT_EQ(image->getFormat(), 7);
    EXPECT_EQ(std::memcmp(image->getPixels(), "\xFF\xFF\xFF\xFF", 4), 0);
    // The white texture is an ordinary entry under its own name. As the first texture under an
    // identifier stays, this name cannot be given to another picture afterwards.
    EXPECT_EQ(pool->getTexBind(zuImpMakeStringId("SingleWhitePixel").get()), white);
}

// ---- sharing equal images ----------------------------------------------------------------

// Saves a picture under each name and adds each as a texture of its own
// identifier; answers whether the first two share one image.
bool shareImages(const std::vector<std::pair<std::string, int>>& files)
{
    TempFolder folder;
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    std::vector<zuImage*> images;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = folder.file(files[i].first);
        // The names contain folders such as "a/", which must exist before the picture can be saved
        // there.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        picture(4, 4, files[i].second)->save(path.c_str());
        zuImpTexture t(path.c_str());
        EXPECT_TRUE(pool->addTextureMap(t, zuImpMakeStringId(("id" + std::to_string(i)).c_str())));
        images.push_back(imageOf(pool, ("id" + std::to_string(i)).c_str()));
    }
    // Compared while the root still holds the pool. After its release, an equal address would
    // prove nothing, since memory can be reused.
    return images[0] == images[1];
}

TEST(TextureUnification, EqualNamesWithEqualPixelsShareOneImage)
{
    // Folder and extension do not count: both paths reduce to "wood", and the pixels are equal.
    EXPECT_TRUE(shareImages({{"a/wood.tga", 1}, {"b/wood.png", 1}}));
    EXPECT_FALSE(shareImages({{"a/wood.tga", 1}, {"b/wood.png", 2}})); // another picture, same name
    // The comparison of names is case-sensitive, so "Wood" and "wood" stay apart in spite of equal
    // pixels.
    EXPECT_FALSE(shareImages({{"a/Wood.tga", 1}, {"b/wood.tga", 1}}));
    // Equal pixels are not enough either. Both the name and the content have to match.
    EXPECT_FALSE(shareImages({{"a/oak.png", 1}, {"b/pine.png", 1}}));
}

TEST(TextureUnification, AlikeTexturesShareOneTextureAttribute)
{
    TempFolder folder;
    picture(4, 4, 1)->save(folder.file("wood.png").c_str());
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    zuImpTexture a(folder.file("wood.png").c_str()), b(folder.file("wood.png").c_str());
    b.wrapS = 1;
    // Copied before a is added, so c starts from the same path and settings and carries nothing
    // that loading writes into a record.
    zuImpTexture c = a;
    ASSERT_TRUE(pool->addTextureMap(a, zuImpMakeStringId("first")));
    ASSERT_TRUE(pool->addTextureMap(b, zuImpMakeStringId("clamped")));
    ASSERT_TRUE(pool->addTextureMap(c, zuImpMakeStringId("again")));
    EXPECT_EQ(textureOf(pool, "again"), textureOf(pool, "first"));
    EXPECT_NE(textureOf(pool, "clamped"), textureOf(pool, "first"));
    // Sharing works on two levels. The different wrap mode calls for a second texture attribute,
    // but both attributes still refer to one image.
    EXPECT_EQ(imageOf(pool, "clamped"), imageOf(pool, "first"));
    // Three identifiers lead to two distinct textures: "first" and "again" share one, and
    // "clamped" has its own.
    EXPECT_EQ(pool->getTextureInfo()->getCount(), 2);
}

// ---- the other shared attributes ---------------------------------------------------------

TEST(SharedAttributes, BlendFunctionsAndMipMapsOnePerValue)
{
    auto root = rootWithGroups({});
    zuImpTextureMapBuilder* pool = root->getTextureMapPool();
    // The first two are separate objects with equal values, so a shared result shows that the pool
    // compares values and not addresses.
    auto normal = make<zuImpBlendType>(), alsoNormal = make<zuImpBlendType>(),
         additive = make<zuImpBlendType>();
    additive->makeAdditiveBlending();
    auto f = pool->getBlendFunction(normal);
    EXPECT_EQ(f->getSource(), 4);
    EXPECT_EQ(f->getDestination(), 5);
    EXPECT_EQ(pool->getBlendFunction(alsoNormal), f);
    EXPECT_NE(pool->getBlendFunction(additive), f);
    normal->makeAdditiveBlending(); // the pooled key keeps its own copy
    // Had the pool kept normal itself as the key, the entry would now read as additive and this
    // lookup would no longer find f.
    EXPECT_EQ(pool->getBlendFunction(alsoNormal), f);
    EXPECT_EQ(pool->getMipMap(1, 0.5f), pool->getMipMap(1, 0.5f));
    // K is the same in both calls, so L alone must be enough to tell two entries apart.
    EXPECT_NE(pool->getMipMap(1, 0.5f), pool->getMipMap(2, 0.5f));
}

TEST(SharedAttributes, TextureSourcesAreKeyedByTheirPair)
{
    auto root = rootWithGroups({});
    zuImpTextureSourceBuilder* sources = root->getTextureSourcePool();
    // The identifier packs the pair into one number, coordinate set + 1024 * unit: 1 + 1024 * 3 =
    // 3073.
    EXPECT_EQ(zuImpTextureSourceBuilder::getIdentifier(1, 3), 3073);
    // Both pairs pack into the same number, 2 + 1024 * 1 = 1026 and 1026 + 1024 * 0 = 1026. They
    // must still give two sources, so the packed number alone cannot serve as the key.
    auto a = sources->getTextureSource(2, 1), b = sources->getTextureSource(1026, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getUnit(), 1);
    EXPECT_EQ(a->getCoordSet(), 2);
    EXPECT_EQ(b->getCoordSet(), 1026);
    EXPECT_EQ(sources->getTextureSource(2, 1), a);
    EXPECT_EQ(sources->getSphereTexGen()->getSource(), 2);
    EXPECT_EQ(sources->getCameraTexGen()->getSource(), 1);
    EXPECT_EQ(sources->getSphereTexGen(), sources->getSphereTexGen());
}

TEST(SharedAttributes, RenderStatesAreMadeOnceWithTheirValues)
{
    auto root = rootWithGroups({});
    zuImpAttrBuilder* a = root->getAttributePool();
    EXPECT_EQ(root->getAttributePool(), a);
    struct Mode {
        // The getters return different attribute types. Each lambda converts its result to the
        // common base, and as it captures nothing it can be stored as a plain function pointer.
        Qel::Attrs::zuAttr* (*get)(zuImpAttrBuilder*);
        int value;
    };
    const Mode modes[] = {
        {[](zuImpAttrBuilder* b) -> Qel::Attrs::zuAttr* { return b->getAmbientDiffuseMaterialMode(); }, 3},
        {[](zuImpAttrBuilder* b) -> Qel::Attrs::zuAttr* { return b->getEmissiveMaterialMode(); }, 5},
        {[](zuImpAttrBuilder* b) -> Qel::Attrs::zuAttr* { return b->getNoMaterialMode(); }, 0},
        {[](zuImpAttrBuilder* b) -> Qel::Attrs::zuAttr* { return b->getFillPolygonMode(); }, 0},
        {[](zuImpAttrBuilder* b) -> Qel::Attrs::zuAttr* { return b->getLinePolygonMode(); }, 1},
        {[](zuImpAttrBuilder* b) -> Qel::Attrs::zuAttr* { return b->getPointPolygonMode(); }, 2},
        {[](zuImpAttrBuilder* b) -> Qel::Attrs::zuAttr* { return b->getSmoothShadingMode(); }, 1},
        {[](zuImpAttrBuilder* b) -> Qel::Attrs::zuAttr* { return b->getFacetedShadingMode(); }, 0},
    };
    for (const Mode& m : modes) {
        Qel::Attrs::zuAttr* first = m.get(a);
        EXPECT_EQ(m.get(a), first);
        // None of the expected values is negative, so if no cast below matches, the comparison
        // fails instead of passing by accident.
        int value = -1;
        // Each cast gives null for an attribute of another class, so the value is taken from the
        // one that fits. A new kind of attribute in the table needs its own cast here.
        if (auto* mm = Qel::Attrs::zuMaterialModeAttr::dynamicCast(first)) value = mm->getMode();
        if (auto* pm = Qel::Attrs::zuPolygonModeAttr::dynamicCast(first)) value = pm->getMode();
        if (auto* sm = Qel::Attrs::zuShadeModelAttr::dynamicCast(first)) value = sm->getModel();
        EXPECT_EQ(value, m.value);
    }
    EXPECT_EQ(a->getBackFaceCullingEnable(), a->getBackFaceCullingEnable());
    EXPECT_EQ(a->getVertexBlendEnable()->getState(), 1);
    // There is one attribute for each texture unit: asking again for unit 2 gives the same object,
    // while unit 3 has another.
    EXPECT_EQ(a->getTextureMatrixEnable(2), a->getTextureMatrixEnable(2));
    EXPECT_NE(a->getTextureMatrixEnable(2), a->getTextureMatrixEnable(3));
    EXPECT_EQ(a->getTextureMatrixEnable(3)->getUnit(), 3);
    EXPECT_TRUE(a->getTextureMatrixEnable(3)->getState());
    // Enabling and disabling one unit must be separate objects. With a shared one, the second
    // request would change the state for everything already using the first.
    EXPECT_FALSE(a->getTextureMatrixDisable(3)->getState());
    zuImpTextureMapBuilder* t = root->getTextureMapPool();
    EXPECT_EQ(t->getTextureEnable(), t->getTextureEnable());
    EXPECT_TRUE(t->getTextureEnable()->getState());
    EXPECT_FALSE(t->getTextureDisable()->getState());
    EXPECT_TRUE(t->getBlendEnable()->getState());
    // The getter of the texture pool takes no unit, in contrast to the attribute pool's getter
    // above, and is likewise expected to make its attribute once.
    EXPECT_EQ(t->getTextureMatrixEnable(), t->getTextureMatrixEnable());
}

} // namespace
} // namespace exptest
