// PNG files written by the engine, read back by libpng's own reader without
// transformations: every colour type keeps its exact pixels, its colour type
// and 8 bits a channel; palettes with and without transparency; odd widths
// and single rows; data longer than one IDAT chunk; images converted on the
// way; encodings made on several threads at once.
#include <zucore/zuImage.h>
#include <zucore/zuPngEncoding.h>
#include <zucore/zuReport.h>

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Qel::Core;
using namespace Qel::Gfx;

namespace {

// What libpng reads from a file, as the file holds it.
struct PngContent {
    // -1 means nothing was read; 0 would not do, since it is the colour type of grey.
    int colourType = -1, bitDepth = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // tight rows
    std::vector<uint8_t> palette; // RGB entries
    std::vector<uint8_t> alphas;  // tRNS entries
    // Counted from the raw bytes by countIdatChunks, because libpng joins the image data and does
    // not show where the chunks end.
    int idatChunks = 0;
    // Empty after a full read. When it is set, the other members hold only what was read before
    // the error.
    std::string error;
};

// The position in a file held in memory. The string is not owned and must outlive the read; at
// never passes its size.
struct ReadState {
    const std::string* bytes;
    size_t at;
};

void readBytes(png_structp png, png_bytep out, png_size_t n)
{
    auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
    // The space left is found by subtraction, which cannot overflow because at stays within the
    // size. png_error does not return, so the copy below never runs past the end.
    if (n > s->bytes->size() - s->at) png_error(png, "file ends early");
    std::memcpy(out, s->bytes->data() + s->at, n);
    s->at += n;
}

// Puts the message into the string handed over when the read struct was made, then jumps back to
// the setjmp in readWithLibpng. libpng does not allow an error function to return.
void readError(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Steps from chunk to chunk by the stored lengths without checking CRCs. It begins after the
// 8-byte signature and adds 12 for length, type and CRC, so an IHDR of 13 bytes at 8 is followed
// by the next chunk at 33.
int countIdatChunks(const std::string& bytes)
{
    int n = 0;
    // The loop needs the 8 bytes of length and type to be there; a length that leads past the end
    // simply ends the count.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        // Widened before the shift, as a byte above 127 moved up by 24 would not fit in an int.
        const size_t length = size_t(b[0]) << 24 | size_t(b[1]) << 16 | size_t(b[2]) << 8 | b[3];
        n += std::memcmp(b + 4, "IDAT", 4) == 0;
        at += 12 + length;
    }
    return n;
}

// Reads the whole file with no transformations set, so the pixels come back just as they are
// stored. On an error the result is returned early with its error text set.
PngContent readWithLibpng(const std::string& bytes)
{
    PngContent c;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c.error, &readError, nullptr);
    png_infop info = png_create_info_struct(png);
    ReadState state{&bytes, 0};
    // Returns 0 when first called and something else after readError has jumped here. It must come
    // before the first read, or an error would have nowhere to go.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return c;
    }
    png_set_read_fn(png, &state, &readBytes);
    png_read_info(png, info);
    c.width = int(png_get_image_width(png, info));
    c.height = int(png_get_image_height(png, info));
    c.colourType = png_get_color_type(png, info);
    c.bitDepth = png_get_bit_depth(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    // Gives 0 for a file without a palette, which leaves the list empty.
    if (png_get_PLTE(png, info, &palette, &entries))
        for (int i = 0; i < entries; ++i)
            c.palette.insert(c.palette.end(), {palette[i].red, palette[i].green, palette[i].blue});
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr)) c.alphas.assign(alphas, alphas + alphaCount);
    const size_t rowBytes = png_get_rowbytes(png, info);
    c.pixels.resize(rowBytes * size_t(c.height));
    std::vector<png_bytep> rows(size_t(c.height));
    // libpng writes through these pointers, so pixels must not be resized from here until the
    // image is read.
    for (int y = 0; y < c.height; ++y) rows[size_t(y)] = c.pixels.data() + size_t(y) * rowBytes;
    png_read_image(png, rows.data());
    // Reads on to IEND, so damage after the image data is reported too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    c.idatChunks = countIdatChunks(bytes);
    return c;
}

// A failed encoding is noted but does not stop the caller, which then gets whatever bytes there
// are and fails on reading them.
std::string encoded(const zuImage* image)
{
    zuPngEncoding encoding(image);
    EXPECT_TRUE(encoding.encode());
    return encoding.getBytes();
}

// An image of `format` whose bytes mix smooth runs and noise, so that rows
// take different filters; indexed images get `entries` colours.
zuSmartPointer<zuImage> testImage(int format, int width, int height, int entries = 0,
                                  bool transparent = false)
{
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiate());
    EXPECT_TRUE(image->allocateImageMemory(width, height, format));
    // The seed comes from the size and format, so the same arguments always give the same image.
    std::mt19937 random(unsigned(width * 131 + height * 7 + format));
    uint8_t* p = image->getPixels();
    for (size_t i = 0; i < image->getByteSize(); ++i) {
        const uint8_t smooth = uint8_t(i * 3 / 7), noisy = uint8_t(random());
        // Bytes go in runs of 97, the first of each three being noise: 0 to 96, then 291 to 387.
        // In the smooth runs the value rises by 3 every 7 bytes.
        p[i] = (i / 97) % 3 == 0 ? noisy : smooth;
        // Keeps each index inside the colour table. With no entries, an indexed image keeps its
        // raw bytes and gets no table, which the test of converted images uses.
        if (entries > 0) p[i] = uint8_t(p[i] % entries);
    }
    if (entries > 0) {
        zuSmartPointer<zuClut> clut = zuAdopt(zuClut::_instantiate());
        clut->configure(entries);
        // Alphas step by 37 modulo 256: entry 0 gets 0, entry 1 gets 37, entry 7 gets 259 - 256 =
        // 3. As 37 is odd, up to 256 entries all differ.
        for (int i = 0; i < entries; ++i)
            clut->setEntry(i, uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 11),
                           transparent ? uint8_t(i * 37 % 256) : uint8_t(255));
        image->setClut(clut);
    }
    return image;
}

TEST(PngWriter, ColourTypesReadBackExactly)
{
    struct Case {
        const char* name;
        int format;
        int width, height;
        // 0 for formats without a palette, which also skips the palette checks below.
        int entries;
        bool transparent;
        int colourType;
    };
    // The narrow and single-row sizes matter because their pixels lack a left neighbour, a row
    // above or both, which filters have to treat as zero.
    const Case cases[] = {
        {"grey 17x9", ZU_GFX_TEXTURE_FORMAT_L_8, 17, 9, 0, false, PNG_COLOR_TYPE_GRAY},
        {"grey and alpha 5x6", ZU_GFX_TEXTURE_FORMAT_LA_88_16, 5, 6, 0, false, PNG_COLOR_TYPE_GRAY_ALPHA},
        {"RGB 33x20", ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 33, 20, 0, false, PNG_COLOR_TYPE_RGB},
        {"RGBA 64x48", ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 64, 48, 0, false, PNG_COLOR_TYPE_RGB_ALPHA},
        {"RGBA 1x1", ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 1, 1, 0, false, PNG_COLOR_TYPE_RGB_ALPHA},
        {"RGBA 1 wide", ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 1, 13, 0, false, PNG_COLOR_TYPE_RGB_ALPHA},
        {"RGB 3 wide", ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 3, 11, 0, false, PNG_COLOR_TYPE_RGB},
        {"RGBA one row", ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 301, 1, 0, false, PNG_COLOR_TYPE_RGB_ALPHA},
        {"grey one row 3 wide", ZU_GFX_TEXTURE_FORMAT_L_8, 3, 1, 0, false, PNG_COLOR_TYPE_GRAY},
        {"palette opaque", ZU_GFX_TEXTURE_FORMAT_X_8, 19, 7, 200, false, PNG_COLOR_TYPE_PALETTE},
        {"palette transparent", ZU_GFX_TEXTURE_FORMAT_X_8, 3, 5, 256, true, PNG_COLOR_TYPE_PALETTE},
        {"palette one row 1 wide", ZU_GFX_TEXTURE_FORMAT_X_8, 1, 1, 2, true, PNG_COLOR_TYPE_PALETTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuSmartPointer<zuImage> image = testImage(c.format, c.width, c.height, c.entries, c.transparent);
        // These formats are expected to be encoded straight from the image's own memory; the test
        // of converted images expects the opposite for its formats.
        EXPECT_TRUE(zuPngEncoding::readsInPlace(image));
        const PngContent back = readWithLibpng(encoded(image));
        // Checked first, and fatal, since the other members mean little after an error and this
        // one shows libpng's own message.
        ASSERT_EQ(back.error, "");
        EXPECT_EQ(back.colourType, c.colourType);
        EXPECT_EQ(back.bitDepth, 8);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        ASSERT_EQ(back.pixels.size(), image->getByteSize());
        EXPECT_EQ(std::memcmp(back.pixels.data(), image->getPixels(), image->getByteSize()), 0);
        if (c.entries == 0) continue;
        ASSERT_EQ(back.palette.size(), size_t(3 * c.entries));
        // Compares red, green and blue only. The entry's fourth byte is its alpha, which a PNG
        // keeps apart in tRNS and which is compared below.
        for (int i = 0; i < c.entries; ++i)
            EXPECT_EQ(std::memcmp(&back.palette[size_t(3 * i)], image->getClut()->getEntry(i), 3), 0) << i;
        if (!c.transparent) {
            EXPECT_TRUE(back.alphas.empty());
            continue;
        }
        // PNG allows the list to stop after the last entry that isn't opaque. Here the last entry
        // is never opaque (alpha 37 with 2 entries, 219 with 256), so one alpha for each entry is
        // right.
        ASSERT_EQ(back.alphas.size(), size_t(c.entries));
        for (int i = 0; i < c.entries; ++i)
            EXPECT_EQ(back.alphas[size_t(i)], image->getClut()->getEntry(i)[3]);
    }
}

TEST(PngWriter, ImagesConvertedOnTheWay)
{
    // BGRA order comes out as RGBA; a packed format as RGBA; an indexed
    // image without a colour table as one black entry.
    zuSmartPointer<zuImage> bgra = testImage(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 9, 4);
    bgra->setComponentOrder(ZU_GFX_IMAGE_ORDER_BGRA);
    zuSmartPointer<zuImage> packed = testImage(ZU_GFX_TEXTURE_FORMAT_RGB_565_16, 7, 3);
    for (zuImage* image : {bgra.get(), packed.get()}) {
        SCOPED_TRACE(image == bgra.get() ? "bgra" : "rgb565");
        EXPECT_FALSE(zuPngEncoding::readsInPlace(image));
        // A copy is converted so that the encoder still gets the image in its first form. The
        // expected pixels come from zuImage's own conversion, so this checks that the encoder
        // agrees with it, not that the conversion is right.
        zuSmartPointer<zuImage> expected = zuAdopt(image->copy());
        expected->setComponentOrder(ZU_GFX_IMAGE_ORDER_RGBA);
        ASSERT_TRUE(expected->convert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
        const PngContent back = readWithLibpng(encoded(image));
        ASSERT_EQ(back.error, "");
        EXPECT_EQ(back.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
        ASSERT_EQ(back.pixels.size(), expected->getByteSize());
        EXPECT_EQ(std::memcmp(back.pixels.data(), expected->getPixels(), expected->getByteSize()), 0);
    }
    zuSmartPointer<zuImage> noTable = testImage(ZU_GFX_TEXTURE_FORMAT_X_8, 4, 4);
    // The file is to have a single palette entry, so the pixels are set to index 0, the one index
    // that exists in it.
    std::memset(noTable->getPixels(), 0, noTable->getByteSize());
    const PngContent back = readWithLibpng(encoded(noTable));
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.palette, std::vector<uint8_t>({0, 0, 0}));
    EXPECT_TRUE(back.alphas.empty());

    // No pixels: nothing to encode, and saving reports.
    zuSmartPointer<zuImage> empty = zuAdopt(zuImage::_instantiate());
    zuPngEncoding none(empty);
    EXPECT_FALSE(none.encode());
    EXPECT_TRUE(none.getBytes().empty());
    // Saving is expected to fail and report, so the report is swallowed here and the previous
    // handler put back after it.
    zuReportHandler previous = zuSetReportHandler([](int, const char*) { return 0; });
    EXPECT_FALSE(none.save("/no/such/folder/empty.png"));
    zuSetReportHandler(previous);
}

TEST(PngWriter, LongDataSpansSeveralChunks)
{
    // Noise hardly compresses: 1.2 MB of pixels need more than one chunk.
    zuSmartPointer<zuImage> noise = zuAdopt(zuImage::_instantiate());
    // 1024 * 300 * 4 = 1,228,800 bytes of pixels.
    ASSERT_TRUE(noise->allocateImageMemory(1024, 300, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    std::mt19937 random(3);
    for (size_t i = 0; i < noise->getByteSize(); ++i) noise->getPixels()[i] = uint8_t(random());
    const PngContent back = readWithLibpng(encoded(noise));
    ASSERT_EQ(back.error, "");
    // Asks for at least two rather than an exact number, so the encoder's chunk size may change
    // without breaking the test.
    EXPECT_GE(back.idatChunks, 2);
    ASSERT_EQ(back.pixels.size(), noise->getByteSize());
    EXPECT_EQ(std::memcmp(back.pixels.data(), noise->getPixels(), noise->getByteSize()), 0);
}

TEST(PngWriter, EncodingsOnSeveralThreadsAtOnce)
{
    // The same image and different images, each encoding on its own thread,
    // give the bytes of an encoding made alone.
    zuSmartPointer<zuImage> images[] = {testImage(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 200, 150),
                                        testImage(ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 120, 90),
                                        testImage(ZU_GFX_TEXTURE_FORMAT_X_8, 64, 64, 100, true)};
    constexpr int kThreadsPerImage = 3;
    // Held by pointer because each thread works on its own encoding, made before the first thread
    // starts.
    std::vector<std::unique_ptr<zuPngEncoding>> encodings;
    for (const auto& image : images)
        for (int t = 0; t < kThreadsPerImage; ++t)
            encodings.push_back(std::make_unique<zuPngEncoding>(image));
    std::vector<std::thread> threads;
    // Captures a reference to the vector's element, so encodings must not grow or shrink until the
    // threads have been joined. The result of encode is not looked at here; isEncoded tells it
    // later.
    for (auto& e : encodings) threads.emplace_back([&e] { e->encode(); });
    // The results may be read only after the joins, which make the threads' writes visible here.
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < encodings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(encodings[i]->isEncoded());
        // Encodings stand in groups of three to an image, so 0 to 2 belong to image 0 and 3 to 5
        // to image 1. The bytes to compare with are made here, with no other encoding running.
        EXPECT_EQ(encodings[i]->getBytes(), encoded(images[i / kThreadsPerImage]));
    }
}

} // namespace
