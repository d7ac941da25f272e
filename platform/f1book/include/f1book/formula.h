// Cell formulas as users type them: numbers, texts in quotes, A1 references
// (relative and $absolute), ranges, + - * / ^, unary minus, comparisons,
// parentheses and the functions SUM, AVERAGE, MIN, MAX, STDEV, VAR, ABS,
// ROUND and IF.
//
// Numbers in a formula take '.' as decimal point; outside function arguments
// a ',' between two digits is read as a decimal comma too ("A1*0,5").
// Function arguments are separated by ',' or ';'. The canonical text uses
// '.' and ','.
#pragma once

#include "f1book/value.h"

#include <QString>

#include <functional>
#include <vector>

namespace f1book {

struct CellRef {
    int row = 0; // 1-based
    int col = 0; // 1-based
    bool rowAbs = false;
    bool colAbs = false;
};

enum class Func : std::uint8_t { Sum, Average, Min, Max, Stdev, Var, Abs, Round, If };

struct FormulaNode {
    enum class Kind : std::uint8_t {
        Number,
        Text,
        Bool,
        Error,
        Ref,
        Range,
        Neg,
        Plus,
        Binary,
        Call,
        Paren,
    };
    enum class Op : std::uint8_t { Add, Sub, Mul, Div, Pow, Eq, Ne, Lt, Le, Gt, Ge };

    Kind kind = Kind::Number;
    Op op = Op::Add;
    Func func = Func::Sum;
    double number = 0;
    QString text;
    ErrorCode error = ErrorCode::Value;
    CellRef a, b;          // Ref uses a; Range uses a..b
    std::vector<int> args; // children (operands or arguments)
};

struct Formula {
    std::vector<FormulaNode> nodes;
    int root = -1;
};

// What a formula reads from its sheet.
class CellSource {
public:
    virtual ~CellSource() = default;
    virtual int maxRow() const = 0;
    virtual int maxCol() const = 0;
    virtual Value cellValue(int row, int col) = 0;
    // Calls `fn` for each non-empty cell of the block, in any order.
    virtual void forEachInRange(int r1, int c1, int r2, int c2,
                                const std::function<void(const Value&)>& fn) = 0;
};

// Parses a formula (with or without a leading '='). Throws EF1BookError when
// the text is not a formula. References beyond maxRow/maxCol parse as #REF!.
Formula parseFormula(const QString& text, int maxRow, int maxCol);

// The canonical text, without '='.
QString formulaText(const Formula& f);

// The operator nodes met from node `i` down the left operands, `i` first, as
// long as they are operators. Operator chains ("1+1+...+1") lean left and
// may be thousands of operators long, so walkers step along this list
// instead of recursing once per operator; the last node's left operand
// starts the chain.
std::vector<int> leftOperatorChain(const Formula& f, int i);

// The formula as copied `dRow` rows and `dCol` columns away: relative
// references move, absolute ones stay; a reference pushed off the sheet
// becomes #REF!.
Formula shiftFormula(const Formula& f, int dRow, int dCol, int maxRow, int maxCol);

Value evaluateFormula(const Formula& f, CellSource& src);

// Function name and its number in Excel's function table.
QString funcName(Func f);
int funcExcelIndex(Func f);

// "A", "B", ... "IV" for 1, 2, ... 256.
QString columnName(int col);

// Round half away from zero to `digits` decimals (negative: tens, hundreds...).
double roundHalfAway(double v, int digits);

} // namespace f1book
