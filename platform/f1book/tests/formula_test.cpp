#include "f1book/files.h"
#include "f1book/sheet.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace f1book;

namespace {

// A1..A3 = 1, 2, 6; A4 = "abc"; B1 = 0; B2 = "3,5" as text; C2 = 1/0.
class FormulaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.setNumber(1, 1, 1);
        s.setNumber(2, 1, 2);
        s.setNumber(3, 1, 6);
        s.setText(4, 1, "abc");
        s.setNumber(1, 2, 0);
        s.setText(2, 2, "3,5");
        s.setFormula(2, 3, "=1/0");
    }
    Value eval(const QString& f)
    {
        s.setFormula(20, 20, f);
        return s.value(20, 20);
    }
    Sheet s;
};

struct NumCase {
    const char* formula;
    double expected;
};

TEST_F(FormulaTest, NumericResults)
{
    const NumCase cases[] = {
        {"=1+2*3", 7},
        {"=(1+2)*3", 9},
        {"=-A1+A2", 1},
        {"=2^3", 8},
        {"=-2^2", 4},
        {"=10-4-3", 3},
        {"=12/4/3", 1},
        {"=SUM(A1:A3)", 9},
        {"=SUM(A1:A5)", 9}, // text and blanks in a range are skipped
        {"=SUM(A3:A1)", 9}, // reversed range
        {"=SUM(A1,A2,10)", 13},
        {"=SUM(A1:A3 )", 9}, // blank before ")" as the statistics window writes it
        {"=AVERAGE(A1:A3)", 3},
        {"=MIN(A1:A3)", 1},
        {"=MAX(A1:A3)", 6},
        {"=MIN(E4:E29 )", 0}, // no numbers at all
        {"=VAR(A1:A3)", 7},
        {"=STDEV(A1:A3)", std::sqrt(7.0)},
        {"=ABS(-3)", 3},
        {"=ROUND(2.675,2)", 2.68},
        {"=ROUND(-2.5,0)", -3},
        {"=ROUND(1234,-2)", 1200},
        {"=ROUND(3.14159;2)", 3.14},
        {"=B2*2", 7}, // numeric text with a decimal comma converts
        {"=A1*0,5", 0.5},
        {"=(0,5+1)*2", 3},
        {"=SUM(1,5)", 6}, // inside arguments the comma separates
        {"=$A$1+A$2+$A3", 9},
        {"=IF(A1>0,10,20)", 10},
        {"=IF(A1>5,10,20)", 20},
        {"=A9", 0}, // an empty cell shows 0
        {"=sum(a1:a2)", 3},
    };
    for (const auto& c : cases) {
        const Value v = eval(c.formula);
        ASSERT_EQ(v.type, Value::Type::Number) << c.formula;
        EXPECT_NEAR(v.number, c.expected, 1e-9) << c.formula;
    }
}

TEST_F(FormulaTest, TextLogicalAndErrorResults)
{
    struct Case {
        const char* formula;
        QString text; // as the cell shows it
        CellType type;
    };
    const Case cases[] = {
        {"=IF(A1>0,\"pos\",\"neg\")", "pos", CellType::FormulaText},
        {"=\"di\"\"to\"", "di\"to", CellType::FormulaText},
        {"=A1<A2", "TRUE", CellType::FormulaLogical},
        {"=\"a\"=\"A\"", "TRUE", CellType::FormulaLogical},
        {"=IF(A1>5,1)", "FALSE", CellType::FormulaLogical},
        {"=A1/B1", "#DIV/0!", CellType::FormulaError},
        {"=SUM(A1:A3)/0", "#DIV/0!", CellType::FormulaError},
        {"=AVERAGE(E4:E29)", "#DIV/0!", CellType::FormulaError},
        {"=STDEV(A1)", "#DIV/0!", CellType::FormulaError},
        {"=A4*2", "#VALUE!", CellType::FormulaError},
        {"=SUM(C1:C3)", "#DIV/0!", CellType::FormulaError}, // an error in a range spreads
        {"=C2+1", "#DIV/0!", CellType::FormulaError},
        {"=FOO(1)", "#NAME?", CellType::FormulaError},
        {"=ZZ1+1", "#REF!", CellType::FormulaError},    // column beyond the sheet
        {"=A99999+1", "#REF!", CellType::FormulaError}, // row beyond the sheet
    };
    for (const auto& c : cases) {
        eval(c.formula);
        EXPECT_EQ(s.text(20, 20), c.text) << c.formula;
        EXPECT_EQ(s.type(20, 20), c.type) << c.formula;
    }
}

TEST_F(FormulaTest, MalformedFormulasAreRefusedAndTheCellKept)
{
    s.setNumber(5, 5, 42);
    const QString deep = "=" + QString(5000, '(') + "1" + QString(5000, ')');
    const QString deepMinus = "=" + QString(100000, '-') + "1";
    const QString longChain = "=1" + QString("+1").repeated(50000);
    for (const QString& bad : {QString("=1+"), QString("=(1"), QString("=SUM(1"), QString("=1 2"),
                               QString("=\"abc"), QString("=ROUND(1)"), QString("=@"), QString("=A1:"),
                               QString("=IF(1)"), deep, deepMinus, longChain}) {
        EXPECT_THROW(s.setFormula(5, 5, bad), EF1BookError) << bad.left(20).toStdString();
        EXPECT_EQ(s.number(5, 5), 42) << bad.left(20).toStdString();
    }
}

TEST_F(FormulaTest, CanonicalText)
{
    s.setFormula(1, 5, "= sum( a1 : $b$2 ) + 0,5*-A1");
    EXPECT_EQ(s.formula(1, 5), "SUM(A1:$B$2)+0.5*-A1");
    EXPECT_EQ(s.entry(1, 5), "=SUM(A1:$B$2)+0.5*-A1");
    s.setFormula(1, 5, "MIN(E4:E29 )");
    EXPECT_EQ(s.formula(1, 5), "MIN(E4:E29)");
}

TEST_F(FormulaTest, RecalculatesWhenACellChanges)
{
    s.setFormula(1, 4, "=A1*2+SUM(A1:A3)");
    EXPECT_EQ(s.number(1, 4), 11);
    s.setNumber(1, 1, 10);
    EXPECT_EQ(s.number(1, 4), 38);
    s.clearRange(3, 1, 3, 1, ClearAll);
    EXPECT_EQ(s.number(1, 4), 32);
}

TEST_F(FormulaTest, CircularReferenceGivesAnError)
{
    s.setFormula(1, 6, "=G1+1");
    s.setFormula(1, 7, "=F1");
    EXPECT_EQ(s.type(1, 6), CellType::FormulaError);
    s.setNumber(1, 7, 4);
    EXPECT_EQ(s.number(1, 6), 5);
}

TEST_F(FormulaTest, LongChainsEvaluateWithoutDeepRecursion)
{
    const int n = 5000;
    s.setNumber(1, 8, 1);
    for (int r = 2; r <= n; ++r) s.setFormula(r, 8, QStringLiteral("=H%1+1").arg(r - 1));
    EXPECT_EQ(s.number(n, 8), n);
    // And a chain running upwards.
    s.setNumber(n, 9, 1);
    for (int r = n - 1; r >= 1; --r) s.setFormula(r, 9, QStringLiteral("=I%1+1").arg(r + 1));
    EXPECT_EQ(s.number(1, 9), n);
    // The longest operator chain a formula can hold: evaluated, shown and
    // written to a workbook (as its value, too long for a stored formula)
    // without one call per operator.
    const QString chain = "1" + QString("+1").repeated(4000);
    s.setFormula(1, 10, "=" + chain);
    EXPECT_EQ(s.number(1, 10), 4001);
    EXPECT_EQ(s.formula(1, 10), chain);
    EXPECT_FALSE(xlsBytes(s).isEmpty());
}

// A formula cell keeps its formula and last result behind one pointer: a copy
// shares the formula and computes its own result; a cell written over holds
// no formula.
TEST_F(FormulaTest, CopiedFormulaCellSharesTheFormulaNotTheResult)
{
    s.setNumber(1, 1, 2);
    s.setFormula(1, 2, "=A1*3");
    EXPECT_EQ(s.number(1, 2), 6);
    const Cell& source = *s.find(1, 2);
    EXPECT_NE(source.formula.generation(), 0u);
    Cell copy = source;
    ASSERT_TRUE(copy.formula);
    EXPECT_EQ(&*copy.formula, &*source.formula);
    EXPECT_EQ(copy.formula.generation(), 0u);
    const Cell& same = copy;
    copy = same;
    EXPECT_EQ(&*copy.formula, &*source.formula);
    copy = Cell();
    EXPECT_FALSE(copy.formula);
    s.setText(1, 2, "t");
    EXPECT_FALSE(s.find(1, 2)->formula);
    EXPECT_EQ(s.formula(1, 2), "");
    EXPECT_EQ(s.type(1, 2), CellType::Text);
}

TEST_F(FormulaTest, FillDownMovesRelativeReferencesOnly)
{
    s.setFormula(1, 4, "=A1+$A$1+B$1");
    s.setNumberFormat(1, 4, "0,00");
    s.fillDown(1, 4, 3, 4);
    EXPECT_EQ(s.formula(2, 4), "A2+$A$1+B$1");
    EXPECT_EQ(s.formula(3, 4), "A3+$A$1+B$1");
    EXPECT_EQ(s.number(3, 4), 7);
    EXPECT_EQ(s.numberFormat(3, 4), "0,00");
    // A reference pushed off the sheet becomes #REF!.
    s.setFormula(16383, 4, "=A16384");
    s.fillDown(16383, 4, 16384, 4);
    EXPECT_EQ(s.formula(16384, 4), "#REF!");
    EXPECT_EQ(s.type(16384, 4), CellType::FormulaError);
}

TEST_F(FormulaTest, FillDownOfConstantsAndBlanks)
{
    s.setNumber(10, 1, 5);
    s.setText(10, 2, "x");
    s.setNumber(11, 3, 9); // below an empty top cell: emptied
    s.fillDown(10, 1, 12, 3);
    EXPECT_EQ(s.number(12, 1), 5);
    EXPECT_EQ(s.text(12, 2), "x");
    EXPECT_EQ(s.type(11, 3), CellType::Empty);
}

} // namespace
