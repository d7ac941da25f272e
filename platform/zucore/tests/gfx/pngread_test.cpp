// PNG files read: 8-bit rows of every filter type and pixel size, their
// image data in one chunk or split over many; files whose image data is
// damaged or unusual are read as libpng reads them (the same pixels or the
// same error).
#include <zucore/zuImage.h>
#include <zucore/zuReport.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace Qel::Core;
using namespace Qel::Gfx;

// Named apart from the other image tests (which may be compiled in one unit
// with these).
namespace pngread {

// These are the numbers the PNG format itself uses for colour types: makePng writes them unchanged
// into the header chunk and also picks the bytes per pixel from them.
constexpr int kColourGrey = 0, kColourRgb = 2, kColourPalette = 3, kColourGreyAlpha = 4, kColourRgba = 6;
// madeUpRows takes palette indices modulo this number and makePng writes as many PLTE entries, so
// no pixel points past the palette. Both follow when it changes.
constexpr int kPaletteEntries = 4;
constexpr int kFullWindowBits = 15;
constexpr uint8_t kFilterNone = 0, kFilterSub = 1, kFilterUp = 2, kFilterAverage = 3, kFilterPaeth = 4;
// The first number after the five filter types PNG defines. It is also the last index of the table
// of predictions in filterRows, which clamps larger numbers to it.
constexpr uint8_t kUnknownFilter = 5;

// Shared by keepReport, which writes it, and the tests that look in it for an error text. It holds
// just the latest message, so a second report replaces the first.
std::string lastReport;
int keepReport(int, const char* message)
{
    lastReport = message ? message : "";
    return 0;
}
// Keeps reports for the length of a scope. The destructor puts the old handler back even when a
// failed ASSERT or an early return leaves the test function, so later tests don't inherit this
// handler.
struct KeptReport {
    zuReportHandler old;
    KeptReport() : old(zuSetReportHandler(&keepReport)) { lastReport.clear(); }
    ~KeptReport() { zuSetReportHandler(old); }
};

// PNG stores its numbers with the highest byte first, so the shift starts at 24: a width of 37
// becomes the bytes 0, 0, 0, 37.
void putBigEndian(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
}

// Builds one whole chunk: length, type, data, CRC. The length counts the data alone while the CRC
// covers type and data, so an empty IEND still takes 12 bytes. Exactly four characters of the type
// are read.
std::string chunk(const char* type, const std::string& data, bool wrongCrc = false)
{
    std::string c;
    putBigEndian(c, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    c += body;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    // Flipping one bit is certain to give a CRC that does not match, whatever the data is.
    putBigEndian(c, wrongCrc ? crc ^ 1u : crc);
    return c;
}

// Chooses whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. Ties go to
// a, then b, and the order of the comparisons must stay, because a decoder breaks ties the same
// way. With a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b is
// taken.
uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Rows of made-up pixels: runs and gradients with noise, so that every
// filter finds something to predict.
std::vector<uint8_t> madeUpRows(int width, int height, unsigned pixelBytes, bool palette)
{
    std::vector<uint8_t> rows(size_t(width) * height * pixelBytes);
    // The fixed start value makes the same pixels on each run, so a failure can be repeated.
    uint32_t noise = 12345;
    for (size_t i = 0; i < rows.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        const size_t x = i % (size_t(width) * pixelBytes), y = i / (size_t(width) * pixelBytes);
        // About three bytes in ten are noise; the others climb by 7 along the row and by 3 from
        // row to row, wrapping at 256. Byte 2 of row 1 is 2 * 7 + 1 * 3 = 17 when it is not noise.
        const uint8_t v = (noise >> 16) % 10 < 3 ? uint8_t(noise >> 24) : uint8_t(x * 7 + y * 3);
        rows[i] = palette ? v % kPaletteEntries : v;
    }
    return rows;
}

// The rows filtered, row y with filters[y % filters.size()].
std::string filterRows(const std::vector<uint8_t>& rows, size_t rowBytes, unsigned bpp,
                       const std::vector<uint8_t>& filters)
{
    std::string out;
    // The first row has no row above it, and PNG filters treat the missing one as zeros.
    const std::vector<uint8_t> zeros(rowBytes, 0);
    // Each row comes out as one filter byte and then rowBytes filtered bytes. makePng counts on
    // this rowBytes + 1 step when it overwrites a filter byte.
    for (size_t y = 0; y * rowBytes < rows.size(); ++y) {
        const uint8_t* row = rows.data() + y * rowBytes;
        const uint8_t* prior = y ? row - rowBytes : zeros.data();
        const uint8_t filter = filters[y % filters.size()];
        out.push_back(char(filter));
        for (size_t i = 0; i < rowBytes; ++i) {
            // The neighbours come from the unfiltered rows, not from the output, because a reader
            // has already restored them when it undoes the filter. Left means the same channel one
            // pixel back, hence the step of bpp; before the first pixel it counts as 0.
            const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
            // Indexed by filter type. The average is worked out in int, so 200 and 100 give 150
            // with no wrap at 256. The last 0 serves the unknown filter, whose bytes go out
            // unchanged.
            const int predicted[] = {0, a, b, (a + b) / 2, paeth(a, b, c), 0};
            // The difference is kept modulo 256, and the reader's addition wraps back: 10
            // predicted as 20 is stored as 246, and 246 + 20 gives 10 again.
            out.push_back(char(row[i] - predicted[std::min<int>(filter, kUnknownFilter)]));
        }
    }
    return out;
}

std::string zlibStream(const std::string& data, int windowBits, int level = Z_DEFAULT_COMPRESSION)
{
    z_stream z{};
    // A positive windowBits asks for the zlib wrapping, a header before the data and an Adler-32
    // checksum after it. The changes to the stream's checksum in makePng rely on those last four
    // bytes.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // The output has the size deflateBound gave, so a single call with Z_FINISH must reach the end
    // of the stream.
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// What is done to an otherwise sound file.
enum class Change {
    None,
    WrongCrcOfMiddleImageChunk,
    UnknownFilterType,
    // The header keeps the full height, while the stream is complete and correctly checksummed but
    // holds one row fewer.
    RowMissing,
    RowMore,
    WrongStreamChecksum,
    StreamChecksumCut,
    BytesAfterStream,
    EmptyImageChunkAfterData,
    SmallWindow,
    StoredBlocks,
    NoEnd,
    WrongEndCrc,
    // Chunk names may hold letters only, so the digit makes the name itself invalid.
    DigitInChunkNameAfterData,
    // The small first letter of tEXt marks a chunk that a reader may skip.
    AncillaryChunkWithWrongCrcAfterData,
    // The capital first letter of ABCD marks a chunk that is needed to show the image.
    UnknownCriticalChunkAfterData,
};

// pixels holds the width by height the header promises, even when the change takes a row out of
// the stream or adds one. For the extra row that makes it the expected result.
struct PngFile {
    std::string bytes;
    std::vector<uint8_t> pixels; // what it holds
};

// Goes from pixels to filtered rows, to a zlib stream, to chunks, and applies the change at the
// stage where it belongs. Checksums made at later stages then fit the changed bytes, so a reader
// meets just the one fault: an unknown filter byte, say, sits in a stream whose Adler-32 and chunk
// CRCs are right.
PngFile makePng(int width, int height, int colourType, const std::vector<uint8_t>& filters, size_t chunkBytes,
                Change change = Change::None)
{
    const unsigned bpp = colourType == kColourRgba        ? 4
                         : colourType == kColourRgb       ? 3
                         : colourType == kColourGreyAlpha ? 2
                                                          : 1;
    const size_t rowBytes = size_t(width) * bpp;
    PngFile png;
    png.pixels = madeUpRows(width, height, bpp, colourType == kColourPalette);
    std::vector<uint8_t> rowsToWrite = png.pixels;
    if (change == Change::RowMissing) rowsToWrite.resize(rowsToWrite.size() - rowBytes);
    // The repeated last row is taken from png.pixels because a vector must not be given a range of
    // itself to insert.
    if (change == Change::RowMore)
        rowsToWrite.insert(rowsToWrite.end(), png.pixels.end() - rowBytes, png.pixels.end());
    std::string filtered = filterRows(rowsToWrite, rowBytes, bpp, filters);
    // Hits the filter byte of the middle row. At 31 x 17 RGBA a row takes 1 + 124 bytes, so row 8
    // starts at 8 * 125 = 1000.
    if (change == Change::UnknownFilterType) filtered[(height / 2) * (rowBytes + 1)] = char(kUnknownFilter);
    std::string stream =
        zlibStream(filtered, change == Change::SmallWindow ? 9 : kFullWindowBits,
                   change == Change::StoredBlocks ? Z_NO_COMPRESSION : Z_DEFAULT_COMPRESSION);
    // The last byte belongs to the Adler-32, so the compressed pixels themselves stay intact.
    if (change == Change::WrongStreamChecksum) stream.back() = char(stream.back() ^ 1);
    if (change == Change::StreamChecksumCut) stream.resize(stream.size() - 4);
    // The length is given because the text begins with a zero byte and would otherwise count as
    // empty. The bytes are added before the split, so they lie inside IDAT chunks with right CRCs.
    if (change == Change::BytesAfterStream) stream += std::string("\0\1\2", 3);

    std::string header;
    putBigEndian(header, uint32_t(width));
    putBigEndian(header, uint32_t(height));
    // Bit depth and colour type, then zeros for the compression, filter and interlace methods: the
    // rows are not interlaced.
    header += std::string{char(8), char(colourType), 0, 0, 0};
    png.bytes = "\x89PNG\r\n\x1a\n" + chunk("IHDR", header);
    if (colourType == kColourPalette) {
        std::string palette;
        for (int i = 0; i < 3 * kPaletteEntries; ++i) palette.push_back(char(i * 20));
        png.bytes += chunk("PLTE", palette);
    }
    // Rounds up, so 250 bytes in chunks of 100 make three pieces; substr cuts the last one to the
    // 50 bytes left.
    const size_t pieces = chunkBytes ? (stream.size() + chunkBytes - 1) / chunkBytes : 1;
    const size_t pieceBytes = chunkBytes ? chunkBytes : stream.size();
    for (size_t i = 0; i < pieces; ++i)
        png.bytes += chunk("IDAT", stream.substr(i * pieceBytes, pieceBytes),
                           change == Change::WrongCrcOfMiddleImageChunk && i == pieces / 2);
    if (change == Change::EmptyImageChunkAfterData) png.bytes += chunk("IDAT", "");
    if (change == Change::DigitInChunkNameAfterData) png.bytes += chunk("te1t", "a");
    // The length of 12 covers the keyword, the zero byte that ends it and the text: 7 + 1 + 4.
    if (change == Change::AncillaryChunkWithWrongCrcAfterData)
        png.bytes += chunk("tEXt", std::string("Comment\0text", 12), true);
    if (change == Change::UnknownCriticalChunkAfterData) png.bytes += chunk("ABCD", "x");
    if (change != Change::NoEnd) png.bytes += chunk("IEND", "", change == Change::WrongEndCrc);
    return png;
}

// ---- rows of every filter type and pixel size ----

struct RowsCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    std::string name;
    int colourType;
    int format;
    std::vector<uint8_t> filters;
    size_t chunkBytes; // 0: all image data in one chunk
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class PngRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(PngRows, ReadAsWritten)
{
    const RowsCase& c = GetParam();
    const PngFile png = makePng(37, 23, c.colourType, c.filters, c.chunkBytes);
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(img->loadFromMemory(png.bytes.data(), png.bytes.size(), "rows.png"));
    EXPECT_EQ(img->getFormat(), c.format);
    // This has to stop the test on a mismatch, since memcmp then reads that many bytes from both
    // sides.
    ASSERT_EQ(img->getByteSize(), png.pixels.size());
    EXPECT_EQ(std::memcmp(img->getPixels(), png.pixels.data(), png.pixels.size()), 0);
}

std::vector<RowsCase> rowsCases()
{
    struct Colour {
        const char* name;
        int type, format;
    };
    const Colour colours[] = {{"grey", kColourGrey, ZU_GFX_TEXTURE_FORMAT_L_8},
                              {"greyalpha", kColourGreyAlpha, ZU_GFX_TEXTURE_FORMAT_LA_88_16},
                              {"rgb", kColourRgb, ZU_GFX_TEXTURE_FORMAT_RGB_888_24},
                              {"rgba", kColourRgba, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32},
                              {"palette", kColourPalette, ZU_GFX_TEXTURE_FORMAT_X_8}};
    struct Filters {
        const char* name;
        std::vector<uint8_t> types;
    };
    // The mixed set starts with Paeth, so its first row uses a filter that looks at a row above
    // which isn't there. Its five types repeat down the 23 rows of the test image.
    const Filters filterSets[] = {
        {"none", {kFilterNone}},
        {"sub", {kFilterSub}},
        {"up", {kFilterUp}},
        {"average", {kFilterAverage}},
        {"paeth", {kFilterPaeth}},
        {"mixed", {kFilterPaeth, kFilterNone, kFilterAverage, kFilterUp, kFilterSub}}};
    std::vector<RowsCase> cases;
    // Five colours, six filter sets and two ways of splitting give 60 cases, with names such as
    // rgb_paeth_split.
    for (const Colour& colour : colours)
        for (const Filters& filters : filterSets)
            for (size_t chunkBytes : {size_t(0), size_t(100)})
                cases.push_back(
                    {std::string(colour.name) + "_" + filters.name + (chunkBytes ? "_split" : "_whole"),
                     colour.type, colour.format, filters.types, chunkBytes});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFilterAndPixelSize, PngRows, ::testing::ValuesIn(rowsCases()),
                         [](const ::testing::TestParamInfo<RowsCase>& info) { return info.param.name; });

// ---- damaged or unusual image data ----

struct ChangeCase {
    const char* name;
    Change change;
    const char* error; // null: read, with the image's pixels
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class PngChanges : public ::testing::TestWithParam<ChangeCase> {};

// Read from memory, or from a file (whose bytes the reader may move about
// in its own copy, and must put back when it leaves the file to libpng).
void expectReadAsLibpngReadsIt(const ChangeCase& c, bool fromFile)
{
    // The filtered data is 17 * 125 = 2125 bytes, more than the 512-byte window of the
    // small-window case. Stored without compression it needs several chunks of 200 bytes.
    const PngFile png = makePng(31, 17, kColourRgba, {kFilterAverage, kFilterPaeth}, 200, c.change);
    // Must be in place before the image is loaded, or the report would go to the old handler.
    KeptReport kept;
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    bool read;
    if (fromFile) {
        // The case name in the path keeps the cases from overwriting each other's files.
        const std::string path = ::testing::TempDir() + "pngread_" + c.name + ".png";
        // The temporary stream is closed at the end of this statement, so the bytes are written
        // out before load opens the file. Binary mode keeps the line-end bytes in the PNG
        // signature as they are.
        std::ofstream(path, std::ios::binary) << png.bytes;
        read = img->load(path.c_str());
        // Removed before the checks, so that a failing one leaves no file behind.
        std::remove(path.c_str());
    } else {
        read = img->loadFromMemory(png.bytes.data(), png.bytes.size(), "changed.png");
    }
    if (c.error) {
        EXPECT_FALSE(read);
        // Looks for the text anywhere in the message, as the report may say more around it.
        EXPECT_NE(lastReport.find(c.error), std::string::npos) << lastReport;
        return;
    }
    ASSERT_TRUE(read) << lastReport;
    ASSERT_EQ(img->getByteSize(), png.pixels.size());
    EXPECT_EQ(std::memcmp(img->getPixels(), png.pixels.data(), png.pixels.size()), 0);
}

TEST_P(PngChanges, ReadFromMemoryAsLibpngReadsThem) { expectReadAsLibpngReadsIt(GetParam(), false); }
TEST_P(PngChanges, ReadFromAFileAsLibpngReadsThem) { expectReadAsLibpngReadsIt(GetParam(), true); }

// Each case runs twice, from memory and from a file. A fault after the last pixel can still fail
// the read, as a wrong stream checksum or a missing IEND does, while spare bytes, a spare row or a
// broken tEXt chunk must not change the result.
INSTANTIATE_TEST_SUITE_P(
    ImageData, PngChanges,
    ::testing::Values(
        ChangeCase{"sound", Change::None, nullptr},
        ChangeCase{"wrong_crc_of_a_middle_image_chunk", Change::WrongCrcOfMiddleImageChunk,
                   "IDAT: CRC error"},
        ChangeCase{"unknown_filter_type", Change::UnknownFilterType, "bad adaptive filter value"},
        ChangeCase{"a_row_missing", Change::RowMissing, "Not enough image data"},
        ChangeCase{"a_row_more", Change::RowMore, nullptr},
        ChangeCase{"wrong_stream_checksum", Change::WrongStreamChecksum, "incorrect data check"},
        ChangeCase{"stream_checksum_cut", Change::StreamChecksumCut, "Not enough image data"},
        ChangeCase{"bytes_after_the_stream", Change::BytesAfterStream, nullptr},
        ChangeCase{"empty_image_chunk_after_the_data", Change::EmptyImageChunkAfterData, nullptr},
        ChangeCase{"small_window", Change::SmallWindow, nullptr},
        ChangeCase{"stored_blocks", Change::StoredBlocks, nullptr},
        ChangeCase{"no_end", Change::NoEnd, "file ends early"},
        ChangeCase{"wrong_end_crc", Change::WrongEndCrc, "IEND: CRC error"},
        ChangeCase{"digit_in_a_chunk_name_after_the_data", Change::DigitInChunkNameAfterData,
                   "invalid chunk type"},
        ChangeCase{"ancillary_chunk_with_a_wrong_crc_after_the_data",
                   Change::AncillaryChunkWithWrongCrcAfterData, nullptr},
        ChangeCase{"unknown_critical_chunk_after_the_data", Change::UnknownCriticalChunkAfterData, nullptr}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

} // namespace pngread
