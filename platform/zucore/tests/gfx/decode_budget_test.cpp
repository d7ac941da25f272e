// What an image decoder or conversion holds beside the pixels it makes is
// counted against the load in use, before it is taken; decoders hold the
// pixels once, and stop where they are when the load is canceled.
#include <zucore/zuImage.h>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuLoadContext.h>
#include "../quiet_reports.h"

#include <gtest/gtest.h>
#include <png.h>
// jpeglib.h needs the standard types declared first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Qel::Core;
using namespace Qel::Gfx;

namespace {

// RGB pixels that neither compress to nothing nor to noise.
std::vector<uint8_t> patternPixels(int side)
{
    std::vector<uint8_t> rgb(size_t(side) * size_t(side) * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &rgb[(size_t(y) * size_t(side) + size_t(x)) * 3];
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t((x ^ y) & 0xF0);
            p[2] = uint8_t(y * 3);
        }
    return rgb;
}

// A JPEG file of the pattern, progressive or baseline, written by libjpeg.
std::string jpegFile(int side, bool progressive)
{
    const std::vector<uint8_t> rgb = patternPixels(side);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(side);
    cinfo.image_height = JDIMENSION(side);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(cinfo.next_scanline) * size_t(side) * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// A run-length coded 24-bit TGA of the pattern, rows from the bottom.
std::string rleTgaFile(int side)
{
    const std::vector<uint8_t> rgb = patternPixels(side);
    std::string out(18, '\0');
    out[2] = 10;
    out[12] = char(side & 0xFF), out[13] = char(side >> 8);
    out[14] = char(side & 0xFF), out[15] = char(side >> 8);
    out[16] = 24;
    // Raw packets of up to 128 pixels, in rows from the bottom.
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; x += 128) {
            const int n = std::min(128, side - x);
            out += char(n - 1);
            for (int k = 0; k < n; ++k) {
                const uint8_t* p = &rgb[(size_t(y) * size_t(side) + size_t(x + k)) * 3];
                out += char(p[2]), out += char(p[1]), out += char(p[0]);
            }
        }
    return out;
}

void appendPngBytes(png_structp png, png_bytep data, png_size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// An RGB PNG of the pattern, interlaced or not, written by libpng.
std::string pngFile(int side, bool interlaced)
{
    const std::vector<uint8_t> rgb = patternPixels(side);
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &appendPngBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(static_cast<size_t>(side));
    for (int y = 0; y < side; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(&rgb[size_t(y) * size_t(side) * 3]);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A figure of the process's memory in bytes: "VmRSS:" what it holds now,
// "VmHWM:" the most it held since the peak was set back to what it holds
// (clearResidentPeak).
uint64_t statusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10) * 1024;
    return 0;
}
bool clearResidentPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

constexpr int kSide = 2000;
constexpr uint64_t kPixelBytes = uint64_t(kSide) * kSide * 3;
// A progressive image keeps the coefficients of the whole image: two bytes a
// sample, and libjpeg's default sampling keeps one and a half samples a pixel.
constexpr uint64_t kCoefficientBytes = uint64_t(kSide) * kSide * 3;

struct FileCase {
    const char* name;
    std::string (*make)();
    const char* nameForType;
    uint64_t workingBytes; // what the decoder may hold beside the pixels
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

const FileCase kFiles[] = {
    {"ProgressiveJpeg", [] { return jpegFile(kSide, true); }, "image.jpeg", kCoefficientBytes},
    {"BaselineJpeg", [] { return jpegFile(kSide, false); }, "image.jpg", 0},
    {"RunLengthTga", [] { return rleTgaFile(kSide); }, "image.tga", 0},
    {"InterlacedPng", [] { return pngFile(kSide, true); }, "image.png", 0},
    {"Png", [] { return pngFile(kSide, false); }, "image.png", 0},
};

class DecodedFiles : public testing::TestWithParam<FileCase> {};

// A decoder takes the pixels once, in the image's own memory, and beside
// them only what it counts as working memory (the slack: libraries' own
// rows, tables and the allocator's pages).
TEST_P(DecodedFiles, HoldThePixelsOnceBesideWhatTheDecoderCounts)
{
    if (kUnderSanitizer) GTEST_SKIP() << "a sanitizer's shadow memory is part of the peak";
    const std::string file = GetParam().make();
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiate());
    if (!clearResidentPeak()) GTEST_SKIP() << "the resident peak cannot be set back here";
    const uint64_t before = statusBytes("VmRSS:");
    ASSERT_TRUE(image->loadFromMemory(file.data(), file.size(), GetParam().nameForType));
    const uint64_t peak = statusBytes("VmHWM:");
    ASSERT_EQ(image->getWidth(), kSide);
    constexpr uint64_t kSlackBytes = 3 << 20;
    EXPECT_LE(peak - before, kPixelBytes + GetParam().workingBytes + kSlackBytes)
        << "the decoder held " << (peak - before) << " bytes for " << kPixelBytes << " bytes of pixels";
}

// Canceled, the load's decoders stop where they are with the reason, and the
// image is as it was.
TEST_P(DecodedFiles, StopAtTheLoadsCancel)
{
    zutest::QuietReports quiet;
    const std::string file = GetParam().make();
    std::atomic<bool> cancel{true};
    zuLoadContext load(64 * zuLoadBudget::kBytesPerMiB);
    load.setCancelFlag(&cancel);
    const zuLoadContext::Use loading(&load);
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiate());
    EXPECT_FALSE(image->loadFromMemory(file.data(), file.size(), GetParam().nameForType));
    EXPECT_EQ(image->getWidth(), 0);
    EXPECT_EQ(load.budget().count(zuLoadBudget::kWorkingBytes), 0u) << "the working memory is given back";
}

INSTANTIATE_TEST_SUITE_P(Decoders, DecodedFiles, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

// A progressive JPEG keeps the coefficients of the whole image while it is
// read: counted when libjpeg asks for them, so a load whose pixels fit but
// whose decoding does not is refused there, naming the setting; a baseline
// one of the same size fits, and its working memory is given back.
TEST(DecodeBudget, ProgressiveJpegCountsItsCoefficientsBeforeTakingThem)
{
    zutest::QuietReports quiet;
    const uint64_t bound = 16 * zuLoadBudget::kBytesPerMiB;
    ASSERT_LT(kPixelBytes, bound);
    ASSERT_GT(kPixelBytes + kCoefficientBytes, bound);
    {
        zuLoadBudget budget(bound, "the importer setting maxModelMiB");
        const zuLoadBudget::Use counting(&budget);
        const std::string file = jpegFile(kSide, true);
        zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiate());
        EXPECT_FALSE(image->loadFromMemory(file.data(), file.size(), "image.jpeg"));
        EXPECT_TRUE(budget.refused());
        EXPECT_NE(budget.refusalText().find("(the importer setting maxModelMiB)"), std::string::npos)
            << budget.refusalText();
        EXPECT_NE(budget.refusalText().find("of working memory of decoders and passes"), std::string::npos)
            << budget.refusalText();
        EXPECT_EQ(budget.count(zuLoadBudget::kWorkingBytes), 0u) << "given back when the decoder stopped";
    }
    zuLoadBudget budget(bound, "the importer setting maxModelMiB");
    const zuLoadBudget::Use counting(&budget);
    const std::string file = jpegFile(kSide, false);
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiate());
    EXPECT_TRUE(image->loadFromMemory(file.data(), file.size(), "image.jpg"));
    EXPECT_FALSE(budget.refused()) << budget.refusalText();
    EXPECT_EQ(budget.count(zuLoadBudget::kWorkingBytes), 0u);
    EXPECT_EQ(budget.count(zuLoadBudget::kPixelBytes), kPixelBytes);
}

// A conversion counts its RGBA copy, the converted bytes and the new pixels
// before it builds them: refused, it builds nothing and the image is as it
// was. A DXT1 image of 1024 x 1024 takes 512 KiB and 4 MiB as RGBA.
TEST(DecodeBudget, ConversionsCountWhatTheyBuildBeforeBuildingIt)
{
    zutest::QuietReports quiet;
    constexpr int kDxtSide = 1024;
    const std::vector<uint8_t> blocks(size_t(kDxtSide / 4) * size_t(kDxtSide / 4) * 8, 0x55);
    zuLoadBudget budget(6 * zuLoadBudget::kBytesPerMiB, "the setting maxModelMiB");
    const zuLoadBudget::Use counting(&budget);
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(image->loadBuffer(ZU_GFX_TEXTURE_FORMAT_DXT1, kDxtSide, kDxtSide, blocks.data()));
    EXPECT_FALSE(image->convert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    EXPECT_TRUE(budget.refused());
    EXPECT_EQ(image->getFormat(), ZU_GFX_TEXTURE_FORMAT_DXT1);
    EXPECT_EQ(image->getMemorySize(), blocks.size());
    EXPECT_EQ(budget.count(zuLoadBudget::kPixelBytes), blocks.size()) << "no converted pixels were counted";
    EXPECT_EQ(budget.count(zuLoadBudget::kWorkingBytes), 0u);
}

// A conversion of a canceled load stops with the reason.
TEST(DecodeBudget, ConversionsStopAtTheLoadsCancel)
{
    zutest::QuietReports quiet;
    constexpr int kDxtSide = 256;
    const std::vector<uint8_t> blocks(size_t(kDxtSide / 4) * size_t(kDxtSide / 4) * 8, 0x55);
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(image->loadBuffer(ZU_GFX_TEXTURE_FORMAT_DXT1, kDxtSide, kDxtSide, blocks.data()));
    std::atomic<bool> cancel{true};
    zuLoadContext load(64 * zuLoadBudget::kBytesPerMiB);
    load.setCancelFlag(&cancel);
    const zuLoadContext::Use loading(&load);
    EXPECT_FALSE(image->convert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    EXPECT_EQ(image->getFormat(), ZU_GFX_TEXTURE_FORMAT_DXT1);
    cancel = false;
    ASSERT_TRUE(image->convert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    cancel = true;
    EXPECT_FALSE(image->convert(ZU_GFX_TEXTURE_FORMAT_DXT1)) << "the blocks are not made";
    EXPECT_EQ(image->getFormat(), ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
}

} // namespace
