#include "f1book/sheet.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <functional>
#include <memory>
#include <cstdint>
#include <map>
#include <random>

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

// Cells given one picture share it: another picture for one cell, one
// cleared and one filled down leave the others' pictures as written, with
// pictures alternating, in a fill and cell by cell.
TEST(SheetFormats, CellsGivenOnePictureKeepTheirOwn)
{
    const QString hundredths = QStringLiteral("### ### ##0,00"), whole = QStringLiteral("## ### ### ##0");
    Sheet s;
    s.fillRows(1, 6, [&](int r, Sheet::RowFill& row) {
        row.setNumber(1, r);
        row.setNumberFormat(1, r % 3 ? hundredths : whole);
    });
    s.setNumberFormat(2, 1, QStringLiteral("0"));
    s.clearRange(4, 1, 4, 1, ClearFormats);
    s.fillDown(5, 1, 6, 1);
    s.setNumber(7, 1, 7);
    s.setNumberFormat(7, 1, hundredths);
    QStringList pictures, texts;
    for (int r = 1; r <= 7; ++r) {
        pictures << s.numberFormat(r, 1);
        texts << s.text(r, 1);
    }
    EXPECT_EQ(pictures, (QStringList{hundredths, "0", whole, "", hundredths, hundredths, hundredths}));
    EXPECT_EQ(texts, (QStringList{"1,00", "2", "3", "4", "5,00", "5,00", "7,00"}));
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

// Every present cell of a sheet as text (row, column, kind, number, text,
// format), then the counts.
QStringList cellsOf(const Sheet& s)
{
    QStringList out;
    s.forEachCell([&](int r, int c, const Cell& cell) {
        out << QStringLiteral("%1,%2:%3 %4 [%5] {%6}")
                   .arg(r)
                   .arg(c)
                   .arg(int(cell.kind))
                   .arg(cell.number)
                   .arg(cell.text, cell.format.text());
    });
    out << QStringLiteral("count %1 last %2,%3").arg(s.cellCount()).arg(s.lastRow()).arg(s.lastCol());
    return out;
}

// A row keeps a few cells in place and more in a vector: cells written,
// emptied and cleared in any column order, against a plain map of the same
// writes.
TEST(SheetRows, CellsInAnyColumnOrderMatchAPlainMap)
{
    constexpr int kCols = 9;
    Sheet s;
    std::map<std::pair<int, int>, QString> model;
    std::mt19937 rng(7);
    for (int step = 0; step < 3000; ++step) {
        const int r = 1 + int(rng() % 3), c = 1 + int(rng() % kCols);
        if (step % 53 == 0) { // a row cleared from column c on
            s.clearRange(r, c, r, kCols, ClearAll);
            std::erase_if(model, [&](const auto& m) { return m.first.first == r && m.first.second >= c; });
        } else if (rng() % 3 == 0) {
            s.setText(r, c, {});
            model.erase({r, c});
        } else {
            s.setText(r, c, QString::number(step));
            model[{r, c}] = QString::number(step);
        }
        QStringList seen, expected;
        s.forEachCell([&](int row, int col, const Cell& cell) {
            seen << QStringLiteral("%1,%2=%3").arg(row).arg(col).arg(cell.text);
        });
        for (const auto& [at, text] : model)
            expected << QStringLiteral("%1,%2=%3").arg(at.first).arg(at.second).arg(text);
        ASSERT_EQ(seen, expected) << "step " << step;
        ASSERT_EQ(s.cellCount(), model.size()) << "step " << step;
    }
}

// Writes made cell by cell, to compare fillRows with.
struct RowWrite {
    enum Kind { Text, Number, Format } kind;
    int col;
    QString text;
    double number = 0;
};

void writeCellByCell(Sheet& s, int r, const std::vector<RowWrite>& writes)
{
    for (const RowWrite& w : writes) {
        if (w.kind == RowWrite::Text) s.setText(r, w.col, w.text);
        if (w.kind == RowWrite::Number) s.setNumber(r, w.col, w.number);
        if (w.kind == RowWrite::Format) s.setNumberFormat(r, w.col, w.text);
    }
}

void writeInFill(Sheet::RowFill& row, const std::vector<RowWrite>& writes)
{
    for (const RowWrite& w : writes) {
        if (w.kind == RowWrite::Text) row.setText(w.col, w.text);
        if (w.kind == RowWrite::Number) row.setNumber(w.col, w.number);
        if (w.kind == RowWrite::Format) row.setNumberFormat(w.col, w.text);
    }
}

struct FillCase {
    const char* name;
    std::vector<RowWrite> writes; // the same for every row of the block
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class SheetFillRows : public ::testing::TestWithParam<FillCase> {
protected:
    // Rows 3..7 already hold cells, some in the columns the block writes.
    static void prefill(Sheet& s)
    {
        for (int r = 3; r <= 7; r += 2) {
            s.setText(r, 1, QStringLiteral("old %1").arg(r));
            s.setNumber(r, 5, r);
            s.setNumberFormat(r, 3, QStringLiteral("0,00"));
        }
        s.setText(12, 2, QStringLiteral("below"));
    }
};

TEST_P(SheetFillRows, SameCellsAsWritingCellByCell)
{
    const FillCase& c = GetParam();
    Sheet byCell, filled;
    prefill(byCell);
    prefill(filled);
    // Rows among present ones, then past the last one (12).
    for (int r = 2; r <= 15; ++r) writeCellByCell(byCell, r, c.writes);
    filled.fillRows(2, 14, [&](int r, Sheet::RowFill& row) {
        EXPECT_GE(r, 2);
        writeInFill(row, c.writes);
    });
    EXPECT_EQ(cellsOf(filled), cellsOf(byCell));
    EXPECT_EQ(filled.text(4, 3), byCell.text(4, 3));
    EXPECT_EQ(filled.lastRow(), byCell.lastRow());
    // Rows written after the block, before and past it, land as cell by cell.
    for (Sheet* s : {&filled, &byCell}) {
        s->setText(1, 2, QStringLiteral("above"));
        s->setText(20, 1, QStringLiteral("after"));
    }
    EXPECT_EQ(cellsOf(filled), cellsOf(byCell));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SheetFillRows,
    ::testing::Values(
        FillCase{"ItemsRow",
                 {{RowWrite::Text, 1, "3550308"},
                  {RowWrite::Text, 2, "Setor"},
                  {RowWrite::Format, 3, "### ### ##0,00"},
                  {RowWrite::Number, 3, {}, 1234.5}}},
        FillCase{"RightToLeftPastTheRowsRoom",
                 {{RowWrite::Number, 6, {}, 6},
                  {RowWrite::Number, 4, {}, 4},
                  {RowWrite::Text, 2, "b"},
                  {RowWrite::Text, 1, "a"},
                  {RowWrite::Number, 3, {}, 3}}},
        FillCase{
            "TextOverNumberKeepsTheFormat",
            {{RowWrite::Format, 3, "0,00"}, {RowWrite::Number, 3, {}, -1}, {RowWrite::Text, 3, "código"}}},
        FillCase{"EmptyingDropsCellsAndRows",
                 {{RowWrite::Text, 1, ""}, {RowWrite::Format, 3, ""}, {RowWrite::Text, 5, ""}}},
        FillCase{"FormatAloneKeepsACell", {{RowWrite::Format, 4, "0"}, {RowWrite::Text, 4, ""}}},
        FillCase{"NothingWritten", {}}),
    [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

TEST(SheetFillRowsErrors, RowsOutsideFailBeforeWritingAColumnOutsideStopsThere)
{
    Sheet s;
    s.setMaxRow(100);
    const auto write = [](int, Sheet::RowFill& row) { row.setText(1, QStringLiteral("x")); };
    EXPECT_THROW(s.fillRows(95, 10, write), EF1BookError);
    EXPECT_THROW(s.fillRows(0, 3, write), EF1BookError);
    EXPECT_EQ(s.cellCount(), 0u);
    EXPECT_NO_THROW(s.fillRows(5, 0, write));

    // Rows 1..3 written, row 4 stops at its bad column: what was written
    // stays and is counted.
    EXPECT_THROW(s.fillRows(1, 6,
                            [](int r, Sheet::RowFill& row) {
                                row.setText(2, QStringLiteral("y"));
                                if (r == 4) row.setNumber(Sheet::kDefaultMaxCol + 1, 1);
                            }),
                 EF1BookError);
    EXPECT_EQ(s.cellCount(), 4u);
    EXPECT_EQ(s.lastRow(), 4);
    EXPECT_EQ(s.lastCol(), 2);
    EXPECT_EQ(s.text(4, 2), "y");
}

// ---- Rows made when read ---------------------------------------------------------

// Rows as the items sheet writes them: a code, a name and a formatted value
// (a text in every third row); rows 7k + 3 hold nothing. Every source of
// this kind writes the same cells in every row it writes, so one replaces
// another (when it says so).
class ItemRows final : public Sheet::RowSource {
public:
    explicit ItemRows(QString tag, bool replacing = true) : tag_(std::move(tag)), replacing_(replacing) {}

    void write(int r, Sheet::RowFill& row) const override
    {
        ++writes;
        if (r % 7 == 3) return;
        row.setText(1, tag_ + QString::number(r));
        row.setText(2, QStringLiteral("Setor"));
        row.setNumberFormat(3, QStringLiteral("### ##0,00"));
        row.setNumber(3, r * 1.5);
        if (r % 3 == 0) row.setText(3, QStringLiteral("código ") + tag_);
    }
    bool replaces(const RowSource& earlier) const override
    {
        return replacing_ && dynamic_cast<const ItemRows*>(&earlier) != nullptr;
    }

    mutable int writes = 0;

private:
    QString tag_;
    bool replacing_;
};

// Every cell as the sheet's readers see it, cell by cell.
QStringList cellTexts(const Sheet& s)
{
    QStringList out;
    for (int r = 1; r <= std::min(50, s.maxRow()); ++r)
        for (int c = 1; c <= std::min(6, s.maxCol()); ++c)
            if (s.type(r, c) != CellType::Empty || !s.numberFormat(r, c).isEmpty())
                out << QStringLiteral("%1,%2:%3 %4 {%5}")
                           .arg(r)
                           .arg(c)
                           .arg(int(s.type(r, c)))
                           .arg(s.text(r, c), s.numberFormat(r, c));
    return out;
}

struct DemandCase {
    const char* name;
    std::function<void(Sheet&)> before; // cells already there
    // The changes made to the filled sheet; `onDemand` tells which sheet.
    std::function<void(Sheet&, bool onDemand)> after;
};

void PrintTo(const DemandCase& c, std::ostream* os) { *os << c.name; }

class SheetRowsOnDemand : public ::testing::TestWithParam<DemandCase> {};

// Rows 5..40 kept as their source read and change as the rows fillRows
// writes: every cell, the counts, the last row and column, a formula over
// them, before and after each change.
TEST_P(SheetRowsOnDemand, SameCellsAsTheRowsFillRowsWrites)
{
    const DemandCase& c = GetParam();
    Sheet written, onDemand;
    const auto source = std::make_shared<ItemRows>(QStringLiteral("a"));
    for (Sheet* s : {&written, &onDemand}) {
        s->setText(2, 1, QStringLiteral("above"));
        s->setText(45, 2, QStringLiteral("below"));
        if (c.before) c.before(*s);
    }
    written.fillRows(5, 36, [&](int r, Sheet::RowFill& row) { source->write(r, row); });
    onDemand.fillRowsOnDemand(5, 36, source);
    EXPECT_EQ(cellsOf(onDemand), cellsOf(written));
    EXPECT_EQ(cellTexts(onDemand), cellTexts(written));
    if (c.after) {
        c.after(written, false);
        c.after(onDemand, true);
    }
    EXPECT_EQ(cellsOf(onDemand), cellsOf(written));
    EXPECT_EQ(cellTexts(onDemand), cellTexts(written));
    if (written.maxCol() < 3) return;
    for (Sheet* s : {&written, &onDemand})
        s->setFormula(1, 1, QStringLiteral("SUM(C1:C%1)").arg(std::min(50, s->maxRow())));
    EXPECT_EQ(onDemand.text(1, 1), written.text(1, 1));
}

void fillAgain(Sheet& s, int first, int count, std::shared_ptr<const Sheet::RowSource> source, bool onDemand)
{
    if (onDemand)
        s.fillRowsOnDemand(first, count, std::move(source));
    else
        s.fillRows(first, count, [&](int r, Sheet::RowFill& row) { source->write(r, row); });
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SheetRowsOnDemand,
    ::testing::Values(
        DemandCase{"NoChange", {}, {}},
        DemandCase{"CellsAlreadyInTheBlock",
                   [](Sheet& s) {
                       s.setText(6, 5, QStringLiteral("kept"));
                       s.setNumber(9, 1, 7);
                   },
                   {}},
        DemandCase{"TextWrittenIntoARow", {}, [](Sheet& s, bool) { s.setText(12, 2, QStringLiteral("x")); }},
        DemandCase{"CellAndFormatEmptied",
                   {},
                   [](Sheet& s, bool) {
                       s.setText(13, 1, {});
                       s.setNumberFormat(14, 3, {});
                       s.setText(14, 3, {});
                   }},
        DemandCase{"WholeRowsCleared",
                   {},
                   [](Sheet& s, bool) { s.clearRange(10, 1, 20, Sheet::kDefaultMaxCol, ClearAll); }},
        DemandCase{"LastRowsCleared", {}, [](Sheet& s, bool) { s.clearRange(30, 1, 60, 3, ClearAll); }},
        DemandCase{
            "ValuesOfAColumnCleared", {}, [](Sheet& s, bool) { s.clearRange(1, 3, 50, 3, ClearValues); }},
        DemandCase{"FormatsCleared", {}, [](Sheet& s, bool) { s.clearRange(8, 1, 9, 4, ClearFormats); }},
        DemandCase{"SortedByValueDescending", {}, [](Sheet& s, bool) { s.sort(5, 1, 40, 3, true, {-3}); }},
        DemandCase{"FilledDown", {}, [](Sheet& s, bool) { s.fillDown(8, 1, 12, 3); }},
        DemandCase{"RowsWrittenOver",
                   {},
                   [](Sheet& s, bool) {
                       s.fillRows(10, 5,
                                  [](int r, Sheet::RowFill& row) { row.setText(2, QString::number(r)); });
                   }},
        DemandCase{"FewerRows", {}, [](Sheet& s, bool) { s.setMaxRow(25); }},
        DemandCase{"FewerColumns", {}, [](Sheet& s, bool) { s.setMaxCol(2); }},
        DemandCase{"AllCleared", {}, [](Sheet& s, bool) { s.clear(); }},
        DemandCase{"ReplacedByRowsOfTheSameKind",
                   {},
                   [](Sheet& s, bool onDemand) {
                       fillAgain(s, 5, 36, std::make_shared<ItemRows>(QStringLiteral("b")), onDemand);
                   }},
        DemandCase{"WrittenOverByRowsThatDoNotReplace",
                   {},
                   [](Sheet& s, bool onDemand) {
                       fillAgain(s, 5, 36, std::make_shared<ItemRows>(QStringLiteral("b"), false), onDemand);
                   }},
        DemandCase{"OverlappedByRowsOfTheSameKind",
                   {},
                   [](Sheet& s, bool onDemand) {
                       fillAgain(s, 20, 30, std::make_shared<ItemRows>(QStringLiteral("b")), onDemand);
                   }}),
    [](const ::testing::TestParamInfo<DemandCase>& i) { return std::string(i.param.name); });

// A row is made from its source each time it is read (the last one made is
// kept while it is read again), and stored once it changes: then the
// source is asked no more.
TEST(SheetRowsOnDemandStorage, RowsAreMadeWhenReadAndStoredOnceChanged)
{
    Sheet s;
    const auto source = std::make_shared<ItemRows>(QStringLiteral("a"));
    s.fillRowsOnDemand(1, 1000, source);
    EXPECT_EQ(source->writes, 1000); // each row once, to count its cells
    EXPECT_EQ(s.cellCount(), 3u * (1000 - 143));
    EXPECT_EQ(s.lastRow(), 1000);

    EXPECT_EQ(s.text(13, 1), "a13");
    EXPECT_EQ(s.text(13, 3), "19,50");
    EXPECT_EQ(source->writes, 1001);
    EXPECT_EQ(s.text(14, 2), "Setor");
    EXPECT_EQ(source->writes, 1002);
    EXPECT_EQ(s.type(10, 1), CellType::Empty); // a row the source leaves empty

    s.setText(13, 4, QStringLiteral("x")); // row 13 is stored with its cells
    EXPECT_EQ(source->writes, 1003);
    EXPECT_EQ(s.text(13, 1), "a13");
    EXPECT_EQ(s.text(14, 1), "a14");
    EXPECT_EQ(s.text(13, 4), "x");
    EXPECT_EQ(source->writes, 1004); // row 14 made again, row 13 read as stored
    EXPECT_EQ(s.cellCount(), 3u * (1000 - 143) + 1);

    // Rows cleared whole go without being made; the last row follows.
    s.clearRange(990, 1, 1000, Sheet::kDefaultMaxCol, ClearAll);
    EXPECT_EQ(s.lastRow(), 989);
    s.clearRange(1, 1, 1000, Sheet::kDefaultMaxCol, ClearAll);
    EXPECT_EQ(s.cellCount(), 0u);
    EXPECT_EQ(s.lastRow(), 0);
    EXPECT_EQ(source.use_count(), 1); // the sheet let the source go
}

// Rows of a source that replaces the one before take its place without
// making its rows: the sheet lets the first source go.
TEST(SheetRowsOnDemandStorage, ASourceThatReplacesTheRowsTakesTheirPlace)
{
    Sheet s;
    const auto first = std::make_shared<ItemRows>(QStringLiteral("a"));
    const auto second = std::make_shared<ItemRows>(QStringLiteral("b"));
    s.fillRowsOnDemand(1, 1000, first);
    s.fillRowsOnDemand(1, 1000, second);
    EXPECT_EQ(first->writes, 1000);
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second->writes, 1000);
    EXPECT_EQ(s.text(13, 1), "b13");
    EXPECT_EQ(s.cellCount(), 3u * (1000 - 143));
}

// A source writing outside the sheet fails as fillRows does: rows outside
// before anything is written, a column outside at its row, the rows before
// it written.
TEST(SheetRowsOnDemandStorage, WritesOutsideTheSheetFailAsFillRowsDoes)
{
    struct Outside final : Sheet::RowSource {
        void write(int r, Sheet::RowFill& row) const override
        {
            row.setText(2, QStringLiteral("y"));
            if (r == 4) row.setNumber(Sheet::kDefaultMaxCol + 1, 1);
        }
    };
    Sheet s;
    s.setMaxRow(100);
    EXPECT_THROW(s.fillRowsOnDemand(95, 10, std::make_shared<ItemRows>(QStringLiteral("a"))), EF1BookError);
    EXPECT_EQ(s.cellCount(), 0u);
    EXPECT_THROW(s.fillRowsOnDemand(1, 6, std::make_shared<Outside>()), EF1BookError);
    EXPECT_EQ(s.cellCount(), 4u);
    EXPECT_EQ(s.lastRow(), 4);
    EXPECT_EQ(s.lastCol(), 2);
    EXPECT_EQ(s.text(4, 2), "y");
}

// The row map's nodes come from blocks: many rows cost a few blocks, freed
// nodes are used again, and the blocks go once every node is back.
TEST(NodePool, BlocksServeManyNodesAndGoWhenAllAreBack)
{
    NodePool pool;
    {
        std::map<int, double, std::less<int>, NodePoolAllocator<std::pair<const int, double>>> m{
            NodePoolAllocator<std::pair<const int, double>>(pool)};
        for (int i = 0; i < 5000; ++i) m.emplace(i, i);
        EXPECT_EQ(pool.blockCount(), 3u); // blocks of 1024, 2048 and 4096 nodes
        for (int i = 0; i < 2500; ++i) m.erase(i);
        pool.releaseIfUnused(); // nodes still in use: kept
        EXPECT_EQ(pool.blockCount(), 3u);
        for (int i = 10000; i < 12500; ++i) m.emplace(i, i);
        EXPECT_EQ(pool.blockCount(), 3u); // the freed nodes served again
        EXPECT_EQ(m.size(), 5000u);
        EXPECT_EQ(m.begin()->second, 2500);
        EXPECT_EQ(m.rbegin()->second, 12499);
    }
    pool.releaseIfUnused();
    EXPECT_EQ(pool.blockCount(), 0u);

    // Past the largest block: blocks of 1024 to 65536 nodes, then 65536 again;
    // every node keeps its value and its alignment.
    {
        std::map<int, double, std::less<int>, NodePoolAllocator<std::pair<const int, double>>> m{
            NodePoolAllocator<std::pair<const int, double>>(pool)};
        for (int i = 0; i < 150000; ++i) m.emplace(i, i);
        EXPECT_EQ(pool.blockCount(), 8u);
        int wrong = 0;
        for (const auto& [key, value] : m)
            if (value != key || reinterpret_cast<std::uintptr_t>(&value) % alignof(double) != 0) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    pool.releaseIfUnused();
    EXPECT_EQ(pool.blockCount(), 0u);

    Sheet s; // a sheet emptied and filled again
    for (int round = 0; round < 2; ++round) {
        s.fillRows(1, 3000, [](int r, Sheet::RowFill& row) { row.setNumber(1, r); });
        EXPECT_EQ(s.number(3000, 1), 3000);
        s.clear();
        EXPECT_EQ(s.lastRow(), 0);
    }
}

} // namespace
