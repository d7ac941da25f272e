#include "f1book/sheet.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

using namespace f1book;

namespace {

TEST(SheetFormats, BrazilianTexts)
{
    struct Case {
        QString picture;
        double value;
        QString text;
    };
    const Case cases[] = {
        {"### ### ##0,00", 1234567.891, "1 234 567,89"},
        {"### ### ##0,00", 0.5, "0,50"},
        {"### ### ##0,00", -1234.5, "-1 234,50"},
        {"## ### ### ##0", 1234567, "1 234 567"},
        {"## ### ### ##0", 5, "5"},
        {"##########0", 1234567.4, "1234567"},
        {"## ### ##0.000", std::sqrt(7.0), "2,646"},
        {"## ### ##0.000", 3, "3,000"},
        {kPresetDecimalFormat, 12.345, "12,35"},
        {"", 3.5, "3,5"},
        {"", 1234567, "1234567"},
    };
    Sheet s;
    for (const auto& c : cases) {
        s.setNumber(1, 1, c.value);
        s.setNumberFormat(1, 1, c.picture);
        EXPECT_EQ(s.text(1, 1), c.text) << c.picture.toStdString() << " " << c.value;
        EXPECT_EQ(s.number(1, 1), c.value); // the format changes the text only
    }
}

TEST(SheetCells, TextNumberAndEntry)
{
    Sheet s;
    s.setText(1, 1, "12,50"); // stored as written
    EXPECT_EQ(s.type(1, 1), CellType::Text);
    EXPECT_EQ(s.text(1, 1), "12,50");
    EXPECT_EQ(s.number(1, 1), 12.5); // read with the decimal comma
    s.setText(1, 2, "São Paulo");
    EXPECT_EQ(s.number(1, 2), 0);

    struct Case {
        QString typed;
        CellType type;
        QString text;
        QString entry;
    };
    const Case cases[] = {
        {"3,5", CellType::Number, "3,5", "3,5"},
        {"-0,25", CellType::Number, "-0,25", "-0,25"},
        {"abc", CellType::Text, "abc", "abc"},
        {"=2*3", CellType::FormulaNumber, "6", "=2*3"},
        {"=\"a\"", CellType::FormulaText, "a", "=\"a\""},
        {"=1/0", CellType::FormulaError, "#DIV/0!", "=1/0"},
        {"=", CellType::Text, "=", "="},
        {"", CellType::Empty, "", ""},
    };
    for (const auto& c : cases) {
        s.setEntry(2, 1, c.typed);
        EXPECT_EQ(s.type(2, 1), c.type) << c.typed.toStdString();
        EXPECT_EQ(s.text(2, 1), c.text) << c.typed.toStdString();
        EXPECT_EQ(s.entry(2, 1), c.entry) << c.typed.toStdString();
    }
}

TEST(SheetCells, OutsideTheSheetIsAnError)
{
    Sheet s;
    EXPECT_THROW(s.setNumber(0, 1, 1), EF1BookError);
    EXPECT_THROW(s.setText(1, 257, "x"), EF1BookError);
    EXPECT_THROW(s.text(16385, 1), EF1BookError);
    s.setMaxRow(65536);
    EXPECT_NO_THROW(s.setNumber(65536, 1, 1));
    EXPECT_EQ(s.lastRow(), 65536);
}

TEST(SheetClear, KindsOfClearing)
{
    struct Case {
        int kind;
        bool valueLeft, formatLeft;
    };
    for (const Case& c :
         {Case{ClearFormats, true, false}, Case{ClearValues, false, true}, Case{ClearAll, false, false}}) {
        Sheet s;
        s.setNumber(2, 2, 1234.5);
        s.setNumberFormat(2, 2, "### ### ##0,00");
        s.clearRange(1, 1, 3, 3, c.kind);
        EXPECT_EQ(s.type(2, 2) == CellType::Number, c.valueLeft) << c.kind;
        EXPECT_EQ(!s.numberFormat(2, 2).isEmpty(), c.formatLeft) << c.kind;
        EXPECT_EQ(s.cellCount(), c.valueLeft || c.formatLeft ? 1u : 0u);
    }
    Sheet s;
    EXPECT_THROW(s.clearRange(1, 1, 2, 2, 7), EF1BookError);
}

TEST(SheetClear, HugeRangesCostOnlyThePresentCells)
{
    Sheet s;
    s.setMaxRow(Sheet::kLimitRow);
    s.setMaxCol(Sheet::kLimitCol);
    for (int r = 1; r <= 300; ++r)
        for (int c = 1; c <= 5; ++c) s.setNumber(r * 1000, c * 100, r);
    // Rows 1..1048576 x columns 1..16384: would never end if it walked the block.
    s.clearRange(3000, 1, Sheet::kLimitRow, Sheet::kLimitCol, ClearAll);
    EXPECT_EQ(s.lastRow(), 2000);
    EXPECT_EQ(s.lastCol(), 500);
    s.clearRange(1, 1, Sheet::kLimitRow, Sheet::kLimitCol, ClearAll);
    EXPECT_EQ(s.cellCount(), 0u);
    EXPECT_EQ(s.lastRow(), 0);
    EXPECT_EQ(s.lastCol(), 0);
}

TEST(SheetClear, LastUsedRowAndColumnFollowTheCells)
{
    Sheet s;
    s.setText(5, 2, "a");
    s.setNumber(3, 7, 1);
    EXPECT_EQ(s.lastRow(), 5);
    EXPECT_EQ(s.lastCol(), 7);
    s.setText(5, 2, ""); // emptying one cell
    EXPECT_EQ(s.lastRow(), 3);
    s.clearRange(3, 3, 3, 256, ClearAll);
    EXPECT_EQ(s.lastCol(), 0);
}

// Sorting: rows of the block move, cells outside it stay.
class SheetSort : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.clear();
        // rows 2..6: code (col 1), name (col 2), untouched col 3
        const char* names[] = {"Bola", "ábaco", "Casa", "abacaxi", ""};
        const double codes[] = {30, 10, 50, 20, 0};
        for (int i = 0; i < 5; ++i) {
            if (i < 4) s.setNumber(i + 2, 1, codes[i]);
            if (*names[i]) s.setText(i + 2, 2, QString::fromUtf8(names[i]));
            s.setNumber(i + 2, 3, i + 2);
        }
        s.setText(6, 1, "texto"); // text sorts after numbers
        s.setText(1, 1, "Código");
    }
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 1; r <= 7; ++r) out << s.text(r, c);
        return out;
    }
    Sheet s;
};

TEST_F(SheetSort, ByKeyColumnsAndDirections)
{
    struct Case {
        std::vector<int> keys;
        QStringList col1, col2;
    };
    const Case cases[] = {
        {{1},
         {"Código", "10", "20", "30", "50", "texto", ""},
         {"", "ábaco", "abacaxi", "Bola", "Casa", "", ""}},
        {{-1},
         {"Código", "texto", "50", "30", "20", "10", ""},
         {"", "", "Casa", "Bola", "abacaxi", "ábaco", ""}},
        // accents and case count only to break ties: "abacaxi" < "ábaco" < "Bola"
        {{2},
         {"Código", "20", "10", "30", "50", "texto", ""},
         {"", "abacaxi", "ábaco", "Bola", "Casa", "", ""}},
        {{-2, 1},
         {"Código", "50", "30", "10", "20", "texto", ""},
         {"", "Casa", "Bola", "ábaco", "abacaxi", "", ""}},
    };
    for (const auto& c : cases) {
        SetUp();
        s.sort(2, 1, 7, 2, true, c.keys);
        EXPECT_EQ(column(1), c.col1) << c.keys[0];
        EXPECT_EQ(column(2), c.col2) << c.keys[0];
        EXPECT_EQ(column(3), (QStringList{"", "2", "3", "4", "5", "6", ""})) << "column 3 never moves";
    }
}

TEST_F(SheetSort, MovedFormulasKeepPointingAtTheirRow)
{
    s.setFormula(2, 2, "=A2*2");
    s.setFormula(3, 2, "=A3*2");
    s.sort(2, 1, 3, 2, true, {1});
    EXPECT_EQ(s.formula(2, 2), "A2*2");
    EXPECT_EQ(s.number(2, 2), 20);
    EXPECT_EQ(s.number(3, 2), 60);
}

TEST_F(SheetSort, ByColumnsAndBadKeys)
{
    Sheet t;
    t.setNumber(1, 1, 3);
    t.setNumber(1, 2, 1);
    t.setNumber(1, 3, 2);
    t.setText(2, 1, "c");
    t.setText(2, 2, "a");
    t.setText(2, 3, "b");
    t.sort(1, 1, 2, 3, false, {1});
    EXPECT_EQ(t.text(2, 1), "a");
    EXPECT_EQ(t.text(2, 3), "c");
    EXPECT_THROW(t.sort(1, 1, 2, 3, false, {5}), EF1BookError);
    EXPECT_THROW(s.sort(2, 1, 6, 2, true, {3}), EF1BookError);
}

} // namespace
