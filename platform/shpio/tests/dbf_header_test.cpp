// The shared .dbf header check: sound headers give their layout, damaged
// ones their reason.
#include "shpio/dbf_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using shpio::checkDbfHeader;
using shpio::DbfHeader;

namespace {

// A header with one character field NAME of `width` bytes and `records`
// records of 1 + width bytes.
std::string header(std::uint32_t records, int width = 10)
{
    // 65 bytes are the 32-byte fixed part, one 32-byte field descriptor and the closing '\r'.
    // Bytes 9 and 11, the high halves of the header and record lengths, stay zero.
    std::string h(65, '\0');
    h[0] = 3;
    std::memcpy(&h[4], &records, 4);
    h[8] = char(65);
    h[10] = char(1 + width);
    std::memcpy(&h[32], "NAME", 4);
    h[32 + 11] = 'C';
    h[32 + 16] = char(width);
    h[64] = '\r';
    return h;
}

struct Case {
    const char* name;
    std::string bytes;
    std::int64_t fileSize;
    const char* reason; // empty: sound
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DbfHeaderCases : public ::testing::TestWithParam<Case> {};

// Takes the header by value and returns the changed copy, so calls can be nested to damage several
// bytes.
std::string with(std::string h, size_t at, char value)
{
    h[at] = value;
    return h;
}

} // namespace

TEST_P(DbfHeaderCases, GivesTheReasonOrTheLayout)
{
    const Case& c = GetParam();
    DbfHeader h;
    EXPECT_EQ(checkDbfHeader(c.bytes, c.fileSize, true, h), c.reason);
    // The field starts at offset 1 because the first byte of a record is its deletion mark. A
    // refused header must leave no fields behind.
    if (*c.reason == '\0') {
        ASSERT_EQ(h.fields.size(), 1u);
        EXPECT_EQ(h.fields[0].name, "NAME");
        EXPECT_EQ(h.fields[0].offset, 1);
        EXPECT_EQ(h.fields[0].width, 10);
    } else {
        EXPECT_TRUE(h.fields.empty());
    }
}

// The sound file is 65 + 2 * 11 + 1 = 88 bytes: header, two records and an end mark. With three
// records claimed, 65 + 3 * 11 = 98 bytes are needed but 87 are given. A count of 0x80000000 is
// one more than a signed 32-bit integer holds. Clearing both bytes 10 and 11 makes the record
// length zero.
INSTANTIATE_TEST_SUITE_P(
    Headers, DbfHeaderCases,
    ::testing::Values(
        Case{"sound", header(2), 65 + 2 * 11 + 1, ""},
        Case{"short", header(2).substr(0, 20), 20, "the header is incomplete"},
        Case{"records_2_pow_31", header(0x80000000u), 1 << 20, "the record count is invalid"},
        Case{"records_past_the_end", header(3), 65 + 2 * 11, "the file is shorter than its 3 records"},
        Case{"no_width", with(header(0), 32 + 16, 0), 65, "field 1 has no width"},
        Case{"field_past_record", with(header(0), 10, 5), 65, "the fields do not fit the record length"},
        Case{"no_record_length", with(with(header(0), 10, 0), 11, 0), 65, "the record length is invalid"}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Goes through the check that opens the file itself, so a bad count and a path that cannot be
// opened must give different reasons.
TEST(DbfHeaderFile, ATableClaimingTwoBillionRecordsIsDamaged)
{
    DbfHeader h;
    EXPECT_EQ(shpio::checkDbfFile(std::string(SHPIO_TEST_DATA) + "/shp_dbf2g.dbf", h),
              "the record count is invalid");
    EXPECT_EQ(shpio::checkDbfFile(std::string(SHPIO_TEST_DATA) + "/missing.dbf", h), "it cannot be read");
}
