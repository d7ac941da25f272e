// The .shp and .shx header check: the file length a header claims must cover
// the header and lie within the bytes on disk.
#include "shpio/shape_header.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

using shpio::checkShapeHeader;
using shpio::ShapeFileHeader;
using shpio::ShapeFileKind;

namespace {

// A 100-byte header claiming `words` 16-bit words.
std::string header(std::uint32_t words)
{
    std::string h(100, '\0');
    h[2] = char(0x27); // the file code 9994, big-endian
    h[3] = char(0x0A);
    // Stores the count big-endian in bytes 24 to 27: the shifts are 24, 16, 8 and 0, and the cast
    // keeps the low eight bits. 604045312 is 0x24010000, so the bytes become 24 01 00 00.
    for (int i = 0; i < 4; ++i) h[size_t(24 + i)] = char(words >> (24 - 8 * i));
    h[28] = char(0xE8); // version 1000, little-endian
    h[29] = char(0x03);
    h[32] = 5; // polygons
    return h;
}

// One row of the table. The size on disk is given apart from the bytes, so a row can stand for a
// 200-byte file while holding only its header.
struct Case {
    const char* name;
    std::string bytes;
    std::int64_t fileSize;
    ShapeFileKind kind;
    const char* reason;      // empty: sound
    std::int64_t fileLength; // when sound
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would dump the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ShapeHeaderCases : public ::testing::TestWithParam<Case> {};

TEST_P(ShapeHeaderCases, GivesTheReasonOrTheLength)
{
    const Case& c = GetParam();
    ShapeFileHeader h;
    EXPECT_EQ(checkShapeHeader(c.bytes, c.fileSize, c.kind, h), c.reason);
    // Checked for refused headers too: their rows expect 0, so a claimed length must not leak out
    // along with a reason.
    EXPECT_EQ(h.fileLength, c.fileLength);
}

constexpr auto kShp = ShapeFileKind::Shapes;
constexpr auto kShx = ShapeFileKind::Index;

// Lengths are claimed in 16-bit words: 50 words are the 100-byte header, and an index record adds
// 4 words (8 bytes). So 50 + 4 * 3 claims 124 bytes, and one record more claims 132, too many for
// 124. 0xFFFFFFFF words are 8589934590 bytes, which needs 64-bit arithmetic. The row names become
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Headers, ShapeHeaderCases,
    ::testing::Values(
        Case{"shx_sound", header(50 + 4 * 3), 124, kShx, "", 124},
        Case{"shx_empty_set", header(50), 100, kShx, "", 100},
        Case{"shp_bytes_after_the_claim", header(60), 200, kShp, "", 120},
        Case{"short", header(50).substr(0, 60), 60, kShx, "the header is incomplete", 0},
        Case{"shx_claims_1200mb", header(604045312u), 100, kShx,
             "the file is shorter than its 151011315 records", 0},
        Case{"shx_one_record_more", header(50 + 4 * 4), 124, kShx, "the file is shorter than its 4 records",
             0},
        Case{"shp_claims_more", header(61), 120, kShp,
             "the file is shorter than its header says (122 bytes, 120 present)", 0},
        Case{"shp_claims_4g_words", header(0xFFFFFFFFu), 100, kShp,
             "the file is shorter than its header says (8589934590 bytes, 100 present)", 0},
        Case{"claim_inside_the_header", header(49), 100, kShx, "the file length in the header is invalid", 0},
        Case{"claim_zero", header(0), 100, kShp, "the file length in the header is invalid", 0}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(ShapeHeaderFile, ReadsTheHeaderAndTheSizeFromDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath("set.shx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string bytes = header(604045312u);
    f.write(bytes.data(), qint64(bytes.size()));
    // Closing flushes QFile's buffer; the check below opens the file by its path and must find all
    // 100 bytes there.
    f.close();
    ShapeFileHeader h;
    EXPECT_EQ(shpio::checkShapeFile(path.toStdString(), kShx, h),
              "the file is shorter than its 151011315 records");
    EXPECT_EQ(shpio::checkShapeFile(QDir(dir.path()).filePath("none.shx").toStdString(), kShx, h),
              "it cannot be read");
}

} // namespace
