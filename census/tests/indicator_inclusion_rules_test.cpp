// The inclusion's rules as values: what a column of cells is stored as (the
// slot's flag, ×100 truncated on the decimal text, the no-value code), the
// records-against-rows check, the field widths and the dictionary lines.
#include "common/IndicatorInclusion.h"

#include <gtest/gtest.h>

namespace census::test {
namespace {

// Shorthand for a numeric cell. The constants after it stand for cells without a usable number,
// and their 0 must not reach the stored column once the slot holds something.
InclusionCell num(double v) { return {InclusionCell::Number, v}; }
const InclusionCell kEmpty{};
const InclusionCell kText{InclusionCell::Text, 0};
const InclusionCell kFormulaText{InclusionCell::FormulaText, 0};
const InclusionCell kError{InclusionCell::FormulaError, 0};

// One slot's column: its cells, the stored values and the flag.
struct SlotCase {
    const char* name;
    std::vector<InclusionCell> cells;
    // One stored value per cell, in row order; the test stops at a length mismatch before it
    // indexes both lists.
    std::vector<double> stored;
    // 1 when the column is stored as it is, 0 when it is stored ×100.
    int flag;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in SlotCase's
// namespace; failures then show the case name instead of raw bytes.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class InclusionSlots : public ::testing::TestWithParam<SlotCase> {};

// The column goes into slot 3; the other slots stay empty and store 0.
TEST_P(InclusionSlots, StoreTheirValues)
{
    const SlotCase& c = GetParam();
    std::vector<InclusionRow> rows(c.cells.size());
    // Index 2 is slot 3, since rows count their slots from 0.
    for (size_t i = 0; i < c.cells.size(); ++i) rows[i][2] = c.cells[i];
    const InclusionValues v = ComputeInclusionValues(rows);
    ASSERT_EQ(v.rows.size(), c.stored.size());
    for (size_t i = 0; i < c.stored.size(); ++i) {
        // Exact comparison is intended: 3.0000000000000004 counts as whole and must be stored
        // unrounded.
        EXPECT_EQ(v.rows[i][2], c.stored[i]) << "row " << i;
        EXPECT_EQ(v.rows[i][0], 0);
        EXPECT_EQ(v.rows[i][4], 0);
    }
    EXPECT_EQ(v.wholeFlags[2], c.flag);
    EXPECT_EQ(v.wholeFlags[0], 1);
}

const double kNo = kNoValueCode;
// One decimal cell scales the whole column, so 0.5, 2, 3 become 50, 200, 300 with flag 0. The
// no-value code is not scaled along with them. An empty cell takes that code when another cell of
// its column holds something, even text, but a wholly empty column stores 0. The case names become
// test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    , InclusionSlots,
    ::testing::Values(
        SlotCase{"HalfTwoThree", {num(0.5), num(2), num(3)}, {50, 200, 300}, 0},
        SlotCase{"TwoThreeFour", {num(2), num(3), num(4)}, {2, 3, 4}, 1},
        SlotCase{"NegativeTruncatedTowardZero", {num(-0.257), num(1)}, {-25, 100}, 0},
        SlotCase{"OneNineNineNine", {num(1.999)}, {199}, 0},
        SlotCase{"PointTwoNineOnItsDecimalText", {num(0.29), num(0.57), num(1.15)}, {29, 57, 115}, 0},
        SlotCase{"NoValueCells", {num(2), kError, kText, kFormulaText, kEmpty}, {2, kNo, kNo, kNo, kNo}, 1},
        SlotCase{"NoValueCodeStaysInADecimalSlot", {num(0.5), kError}, {50, kNo}, 0},
        SlotCase{"OnlyTextIsStillASlotWithValues", {kText, kEmpty}, {kNo, kNo}, 1},
        SlotCase{"EmptySlot", {kEmpty, kEmpty}, {0, 0}, 1},
        SlotCase{"SumArtefactIsDecimal", {num(0.1 + 0.2)}, {30}, 0},
        SlotCase{"NearWholeIsWhole", {num(3.0000000000000004)}, {3.0000000000000004}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InclusionValues, TruncationOnTheDecimalText)
{
    // In binary, 0.29 * 100 is 28.999999999999996, which would truncate to 28; working on the
    // decimal text gives 29.
    EXPECT_EQ(HundredfoldTruncated(0.29), 29);
    // Truncation goes toward zero: -25.7 becomes -25, where rounding down would give -26.
    EXPECT_EQ(HundredfoldTruncated(-0.257), -25);
    EXPECT_EQ(HundredfoldTruncated(-0.004), 0);
    EXPECT_EQ(HundredfoldTruncated(12345.678), 1234567);
    // The result is past the 64-bit integer range, so the function cannot go through such an
    // integer.
    EXPECT_EQ(HundredfoldTruncated(1.5e20), 1.5e22);
    EXPECT_EQ(HundredfoldTruncated(0), 0);
    EXPECT_TRUE(IsWholeValue(1e20));
    EXPECT_FALSE(IsWholeValue(-0.5));
}

TEST(InclusionRows, RecordsMustTakeTheRowsInOrder)
{
    const QStringList rows = {"11", "12", "13"};
    EXPECT_FALSE(InclusionRowsRefusal({"11", "12", "13"}, rows));
    // Records past the last row are allowed (their slots become 0).
    EXPECT_FALSE(InclusionRowsRefusal({"11", "12 ", "13", "14"}, rows));
    const std::optional<QString> fewer = InclusionRowsRefusal({"11", "12"}, rows);
    ASSERT_TRUE(fewer);
    EXPECT_TRUE(fewer->contains(QStringLiteral("2 registros"))) << fewer->toStdString();
    // The second record meets the second row, and items start at sheet row 4, so the message names
    // row 5.
    const std::optional<QString> swapped = InclusionRowsRefusal({"11", "13", "12"}, rows);
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(swapped->contains(QStringLiteral("linha 5"))) << swapped->toStdString();
}

TEST(InclusionRows, ValuesMustFitTheirFields)
{
    InclusionValues v;
    v.rows = {{1, 2, 3, 4, 5}, {1, 2, 3, 123456, 5}};
    std::array<int, 5> widths{18, 18, 18, 9, 18};
    const std::array<int, 5> decimals{0, 0, 0, 2, 0};
    EXPECT_FALSE(FieldWidthRefusal(v, widths, decimals)); // "123456.00"
    // "123456.00" takes nine characters with its point and two decimals, so width 8 is one short.
    widths[3] = 8;
    const std::optional<QString> refusal = FieldWidthRefusal(v, widths, decimals);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(QStringLiteral("indicador 4 na linha 5"))) << refusal->toStdString();
    EXPECT_TRUE(FitsNumericField(kNoValueCode, 18, 0));
    // The code has 14 digits; a point and two decimals make 17, which is why 16 fails next.
    EXPECT_TRUE(FitsNumericField(kNoValueCode, 17, 2));
    EXPECT_FALSE(FitsNumericField(kNoValueCode, 16, 2));
    // The minus sign takes a place too: "-25" fills three, "-250" needs four.
    EXPECT_TRUE(FitsNumericField(-25, 3, 0));
    EXPECT_FALSE(FitsNumericField(-250, 3, 0));
}

TEST(IndicatorDictionary, LinesHaveFixedColumns)
{
    const QByteArray line = IndicatorDictionaryLine(QStringLiteral("Razão"), QStringLiteral("%"), 0, 2);
    // 243 is 199 for the name, 40 for the unit, 1 for the whole flag and 3 for the slot number.
    ASSERT_EQ(line.size(), 243);
    // The name is written in Latin-1, one byte per letter; UTF-8 would give ã two bytes and shift
    // the columns behind it.
    EXPECT_EQ(line.left(5), QByteArray("Raz\xe3o"));
    EXPECT_EQ(line.mid(199, 2), QByteArray("% "));
    EXPECT_EQ(line.mid(239), QByteArray("0002"));
    // A name of exactly 199 characters gets no blank; longer ones are cut,
    // and a long unit too.
    const QString name199(199, QLatin1Char('n'));
    EXPECT_EQ(IndicatorDictionaryLine(name199, QStringLiteral("u"), 1, 1).mid(198, 3), QByteArray("nu "));
    const QByteArray cut =
        IndicatorDictionaryLine(name199 + QStringLiteral("xyz"), QString(45, QLatin1Char('u')), 1, 5);
    ASSERT_EQ(cut.size(), 243);
    EXPECT_EQ(cut.mid(198, 2), QByteArray("nu"));
    // Index 238 is the unit's last place: 45 letters were cut to 40, and flag and number kept
    // their columns.
    EXPECT_EQ(cut.mid(238), QByteArray("u1005"));
    EXPECT_TRUE(IndicatorDictionaryLine(QString(), QStringLiteral("kg"), 1, 3).isEmpty());
    // Named slots are counted, not the position of the last one, which would give 3.
    EXPECT_EQ(NamedIndicatorCount({"a", "", "c", "", ""}), 2);
}

} // namespace
} // namespace census::test
