/*
 * Turns formula text into a tree of nodes, prints the tree back as text, shifts its references and
 * computes its value. parseFormula() runs a Lexer and a recursive descent Parser, which store
 * nodes in one vector and link them by index. formulaText() and evaluateFormula() walk that vector
 * from the root, both using leftOperatorChain() to take long runs of operators in a loop.
 * Malformed text throws EF1BookError, while unknown names and references off the sheet become
 * error nodes, which evaluate to an error value. Cell contents come only through the CellSource
 * passed to the evaluation.
 */
#include "f1book/formula.h"

#include "win/text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace f1book {

namespace {

struct FuncInfo {
    Func func;
    const char* name;
    int excelIndex;
    int minArgs;
    int maxArgs;
};

// One row per function, used for parsing, printing and the Excel index. A new function needs a row
// here and a case in Evaluator::call(). The two numbers at the end are the argument limits that
// Parser::call() enforces, so IF takes 2 or 3.
constexpr FuncInfo kFuncs[] = {
    {Func::Sum, "SUM", 4, 1, 30}, {Func::Average, "AVERAGE", 5, 1, 30}, {Func::Min, "MIN", 6, 1, 30},
    {Func::Max, "MAX", 7, 1, 30}, {Func::Stdev, "STDEV", 12, 1, 30},    {Func::Var, "VAR", 46, 1, 30},
    {Func::Abs, "ABS", 24, 1, 1}, {Func::Round, "ROUND", 27, 2, 2},     {Func::If, "IF", 1, 2, 3},
};

const FuncInfo& info(Func f)
{
    for (const auto& i : kFuncs)
        if (i.func == f) return i;
    // A function without a row gets the first one, so it would print as SUM.
    return kFuncs[0];
}

// ---- Lexer ---------------------------------------------------------------------

enum class Tok { Number, String, Ident, ErrorLit, Op, LParen, RParen, Sep, Colon, End };

struct Token {
    Tok kind = Tok::End;
    QString text;
    double number = 0;
    int pos = 0;
};

// Splits the text into tokens on demand, one for each next(). It keeps a reference to the text,
// which must therefore outlive it; parseFormula() holds the string in a local for that long.
class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}
    // Outside function arguments "0,5" is a number with a decimal comma;
    // inside them the comma separates arguments.
    bool commaDecimal = true;

    // The comma's meaning is settled while a number is being scanned, so commaDecimal must be set
    // before the call that reads the number. At the end of the text it returns an End token,
    // however often it is called.
    Token next()
    {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
        Token t;
        t.pos = i_;
        if (i_ >= s_.size()) return t;
        const QChar c = s_[i_];
        // A point starts a number only with a digit behind it: ".5" is a number, a lone "." is
        // refused as an unexpected character.
        if (c.isDigit() || (c == '.' && i_ + 1 < s_.size() && s_[i_ + 1].isDigit())) return number(t);
        if (c == '"') return string(t);
        if (c == '#') return errorLit(t);
        if (c.isLetter() || c == '$' || c == '_') {
            // Takes in "$" and digits, so "$A$1" arrives as one token for parseRef() to take
            // apart. The colon is not included: "A1:B2" comes as three tokens.
            int j = i_;
            while (j < s_.size() &&
                   (s_[j].isLetterOrNumber() || s_[j] == '$' || s_[j] == '_' || s_[j] == '.'))
                ++j;
            t.kind = Tok::Ident;
            t.text = s_.mid(i_, j - i_);
            i_ = j;
            return t;
        }
        ++i_;
        switch (c.unicode()) {
        case '(': t.kind = Tok::LParen; return t;
        case ')': t.kind = Tok::RParen; return t;
        // Comma and semicolon are equal as argument separators. Outside a call neither has a
        // place, and the parser rejects it as leftover text.
        case ',':
        case ';': t.kind = Tok::Sep; return t;
        case ':': t.kind = Tok::Colon; return t;
        case '+':
        case '-':
        case '*':
        case '/':
        case '^':
        case '=':
            t.kind = Tok::Op;
            t.text = c;
            return t;
        case '<':
            t.kind = Tok::Op;
            t.text = "<";
            if (i_ < s_.size() && (s_[i_] == '=' || s_[i_] == '>')) t.text += s_[i_++];
            return t;
        case '>':
            t.kind = Tok::Op;
            t.text = ">";
            if (i_ < s_.size() && s_[i_] == '=') t.text += s_[i_++];
            return t;
        default: throw EF1BookError(QStringLiteral("Fórmula inválida: caractere '%1' inesperado").arg(c));
        }
    }

private:
    // Reads digits, at most one decimal sign and an exponent. A decimal sign counts only when a
    // digit follows, so outside a call "1,234,5" gives 1.234 and then a separator.
    Token number(Token t)
    {
        QString digits;
        bool point = false;
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c.isDigit()) {
                digits += c;
            } else if (!point && (c == '.' || (c == ',' && commaDecimal)) && i_ + 1 < s_.size() &&
                       s_[i_ + 1].isDigit()) {
                point = true;
                digits += '.';
            } else if ((c == 'E' || c == 'e') && i_ + 1 < s_.size() &&
                       (s_[i_ + 1].isDigit() || ((s_[i_ + 1] == '+' || s_[i_ + 1] == '-') &&
                                                 i_ + 2 < s_.size() && s_[i_ + 2].isDigit()))) {
                // Reached only when a digit, or a sign and a digit, follows the E. In "2E3" it
                // belongs to the number, making 2000; in "2E" the number ends at 2 and E becomes a
                // name.
                digits += 'e';
                ++i_;
                if (s_[i_] == '+' || s_[i_] == '-') digits += s_[i_++];
                while (i_ < s_.size() && s_[i_].isDigit()) digits += s_[i_++];
                break;
            } else {
                break;
            }
            ++i_;
        }
        t.kind = Tok::Number;
        const QByteArray b = digits.toLatin1();
        t.number = std::strtod(b.constData(), nullptr);
        return t;
    }

    // Reads up to the closing quote. Two quotes in a row stand for one inside the text, so "a""b"
    // between its outer quotes yields a"b. Text that ends before the closing quote throws.
    Token string(Token t)
    {
        ++i_;
        QString out;
        for (;;) {
            if (i_ >= s_.size())
                throw EF1BookError(QStringLiteral("Fórmula inválida: texto sem aspas finais"));
            if (s_[i_] == '"') {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
                    out += '"';
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            out += s_[i_++];
        }
        t.kind = Tok::String;
        t.text = out;
        return t;
    }

    Token errorLit(Token t)
    {
        // These must stay the same texts that errorText() gives, since the parser passes the
        // matched name to errorFromText(). The name is stored in this spelling whatever case was
        // typed.
        static const char* names[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
        for (const char* n : names) {
            const QString name = QString::fromLatin1(n);
            if (s_.mid(i_, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                t.kind = Tok::ErrorLit;
                t.text = name;
                i_ += name.size();
                return t;
            }
        }
        throw EF1BookError(QStringLiteral("Fórmula inválida: valor de erro desconhecido"));
    }

    const QString& s_;
    int i_ = 0;
};

// ---- Parser --------------------------------------------------------------------

bool parseRef(const QString& text, int maxRow, int maxCol, CellRef& out, bool& inRange)
{
    // False means the text does not have the shape of a reference at all. A well-formed one off
    // the sheet still returns true with inRange false, so the caller can tell #REF! from an
    // unknown name. The limits on letters and digits also keep both numbers well within an int.
    static const QRegularExpression re(QStringLiteral("^(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    int col = 0;
    // Letters are digits from 1 to 26 in base 26: "AB" is 1 * 26 + 2 = 28. columnName() is the
    // inverse.
    for (QChar ch : m.captured(2)) col = col * 26 + (ch.toUpper().unicode() - 'A' + 1);
    const int row = m.captured(4).toInt();
    out.colAbs = !m.captured(1).isEmpty();
    out.rowAbs = !m.captured(3).isEmpty();
    out.row = row;
    out.col = col;
    inRange = row >= 1 && row <= maxRow && col >= 1 && col <= maxCol;
    return true;
}

// Each method from comparison() down to primary() handles one level of precedence, loosest first.
// It expects tok_ to be the first token of its part, leaves tok_ on the first token after it and
// returns the index of the node it made. Operands are added before their operator, so the root
// comes last. An object parses once, as parse() moves the result out.
class Parser {
public:
    Parser(const QString& text, int maxRow, int maxCol) : lex_(text), maxRow_(maxRow), maxCol_(maxCol)
    {
        tok_ = lex_.next();
    }

    Formula parse()
    {
        if (tok_.kind == Tok::End) fail(QStringLiteral("fórmula vazia"));
        f_.root = comparison();
        // An expression may end early without an error, as in "1 2"; this check is what refuses
        // the rest.
        if (tok_.kind != Tok::End) fail(QStringLiteral("sobra texto após a expressão"));
        return std::move(f_);
    }

private:
    [[noreturn]] void fail(const QString& why)
    {
        throw EF1BookError(QStringLiteral("Fórmula inválida: %1").arg(why));
    }
    // Sets the comma's meaning for the token about to be read. Code that changes callDepth_ must
    // therefore do so before calling this, not after.
    void advance()
    {
        lex_.commaDecimal = callDepth_ == 0;
        tok_ = lex_.next();
    }
    bool isOp(const char* op) const { return tok_.kind == Tok::Op && tok_.text == QLatin1String(op); }

    int add(FormulaNode n)
    {
        f_.nodes.push_back(std::move(n));
        return int(f_.nodes.size()) - 1;
    }
    int binary(FormulaNode::Op op, int l, int r)
    {
        FormulaNode n;
        n.kind = FormulaNode::Kind::Binary;
        n.op = op;
        n.args = {l, r};
        return add(std::move(n));
    }

    // Comparisons group from the left like the arithmetic levels below: "1<2=TRUE" compares the
    // result of 1<2 with TRUE.
    int comparison()
    {
        int l = additive();
        for (;;) {
            FormulaNode::Op op;
            if (isOp("="))
                op = FormulaNode::Op::Eq;
            else if (isOp("<>"))
                op = FormulaNode::Op::Ne;
            else if (isOp("<"))
                op = FormulaNode::Op::Lt;
            else if (isOp("<="))
                op = FormulaNode::Op::Le;
            else if (isOp(">"))
                op = FormulaNode::Op::Gt;
            else if (isOp(">="))
                op = FormulaNode::Op::Ge;
            else
                return l;
            advance();
            l = binary(op, l, additive());
        }
    }
    int additive()
    {
        int l = multiplicative();
        while (isOp("+") || isOp("-")) {
            const auto op = isOp("+") ? FormulaNode::Op::Add : FormulaNode::Op::Sub;
            advance();
            l = binary(op, l, multiplicative());
        }
        return l;
    }
    int multiplicative()
    {
        int l = power();
        while (isOp("*") || isOp("/")) {
            const auto op = isOp("*") ? FormulaNode::Op::Mul : FormulaNode::Op::Div;
            advance();
            l = binary(op, l, power());
        }
        return l;
    }
    // Operands are unary(), so a sign binds tighter than the power: "-2^2" is (-2)^2 = 4. Repeated
    // powers group from the left: "2^3^2" is 8^2 = 64.
    int power()
    {
        int l = unary();
        while (isOp("^")) {
            advance();
            l = binary(FormulaNode::Op::Pow, l, unary());
        }
        return l;
    }
    int unary()
    {
        // Nesting is bounded so that parsing and evaluating stay shallow.
        struct Depth {
            int& d;
            explicit Depth(int& v) : d(v) { ++d; }
            ~Depth() { --d; }
        } depth(depth_);
        if (depth_ > kMaxNesting) fail(QStringLiteral("expressão aninhada demais"));
        if (isOp("-") || isOp("+")) {
            const bool neg = isOp("-");
            advance();
            FormulaNode n;
            n.kind = neg ? FormulaNode::Kind::Neg : FormulaNode::Kind::Plus;
            n.args = {unary()};
            return add(std::move(n));
        }
        return primary();
    }
    int primary()
    {
        FormulaNode n;
        switch (tok_.kind) {
        case Tok::Number:
            n.kind = FormulaNode::Kind::Number;
            n.number = tok_.number;
            advance();
            return add(std::move(n));
        case Tok::String:
            n.kind = FormulaNode::Kind::Text;
            n.text = tok_.text;
            advance();
            return add(std::move(n));
        case Tok::ErrorLit:
            n.kind = FormulaNode::Kind::Error;
            // The result needs no check, because the lexer lets through only names that
            // errorFromText() knows.
            errorFromText(tok_.text, n.error);
            advance();
            return add(std::move(n));
        case Tok::LParen: {
            advance();
            // Parentheses stay in the tree as a node of their own. print() adds none by itself, so
            // without this node "(1+2)*3" would print as "1+2*3".
            n.kind = FormulaNode::Kind::Paren;
            n.args = {comparison()};
            if (tok_.kind != Tok::RParen) fail(QStringLiteral("falta ')'"));
            advance();
            return add(std::move(n));
        }
        case Tok::Ident: return identifier();
        default:
            fail(tok_.kind == Tok::End ? QStringLiteral("expressão incompleta")
                                       : QStringLiteral("operando esperado"));
        }
    }

    // The token after the name decides: "(" makes a call, ":" after a reference makes a range.
    // What is left is TRUE, FALSE or an unknown name, which is accepted as a #NAME? node rather
    // than refused.
    int identifier()
    {
        const QString name = tok_.text;
        advance();
        if (tok_.kind == Tok::LParen) return call(name);
        FormulaNode n;
        bool inRange = false;
        if (parseRef(name, maxRow_, maxCol_, n.a, inRange)) {
            bool ok = inRange;
            if (tok_.kind == Tok::Colon) {
                advance();
                if (tok_.kind != Tok::Ident) fail(QStringLiteral("intervalo incompleto"));
                bool inRange2 = false;
                if (!parseRef(tok_.text, maxRow_, maxCol_, n.b, inRange2))
                    fail(QStringLiteral("intervalo inválido"));
                advance();
                ok = ok && inRange2;
                n.kind = FormulaNode::Kind::Range;
            } else {
                n.kind = FormulaNode::Kind::Ref;
            }
            // One end off the sheet spoils the whole range. The typed address is not printed
            // again: the node shows as #REF!.
            if (!ok) {
                n.kind = FormulaNode::Kind::Error;
                n.error = ErrorCode::Ref;
            }
            return add(std::move(n));
        }
        if (name.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            n.kind = FormulaNode::Kind::Bool;
            n.number = name.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ? 1 : 0;
            return add(std::move(n));
        }
        n.kind = FormulaNode::Kind::Error;
        // The name is not stored in n.text, because print() takes a text on an error node for the
        // name of an unknown function and would add parentheses.
        n.error = ErrorCode::Name;
        return add(std::move(n));
    }

    int call(const QString& name)
    {
        // Raised before the token after "(" is read and lowered before the one after ")", so the
        // comma separates exactly between them. "SUM(1,5)+1,5" is thus 1 + 5 + 1.5 = 7.5.
        ++callDepth_;
        advance(); // '('
        std::vector<int> args;
        // An empty list gets through here; for a known function the count check below refuses it.
        // An argument left out between two separators fails in primary(), which expects an
        // operand.
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                args.push_back(comparison());
                if (tok_.kind == Tok::Sep) {
                    advance();
                    continue;
                }
                break;
            }
        }
        if (tok_.kind != Tok::RParen) fail(QStringLiteral("falta ')' em %1").arg(name));
        --callDepth_;
        advance();
        FormulaNode n;
        // The arguments are parsed before the name is looked up, so a syntax error inside an
        // unknown function is still reported.
        for (const auto& fi : kFuncs) {
            if (name.compare(QLatin1String(fi.name), Qt::CaseInsensitive) == 0) {
                if (int(args.size()) < fi.minArgs || int(args.size()) > fi.maxArgs)
                    fail(QStringLiteral("número de argumentos errado em %1").arg(QLatin1String(fi.name)));
                n.kind = FormulaNode::Kind::Call;
                n.func = fi.func;
                n.args = std::move(args);
                return add(std::move(n));
            }
        }
        n.kind = FormulaNode::Kind::Error;
        n.error = ErrorCode::Name;
        n.text = name; // kept so that the formula prints as typed
        n.args = std::move(args);
        return add(std::move(n));
    }

    Lexer lex_;
    Token tok_;
    int maxRow_, maxCol_;
    int callDepth_ = 0;
    int depth_ = 0;
    static constexpr int kMaxNesting = 200;
    Formula f_;
};

// ---- Printing ------------------------------------------------------------------

QString refText(const CellRef& r)
{
    return (r.colAbs ? "$" : "") + columnName(r.col) + (r.rowAbs ? "$" : "") + QString::number(r.row);
}

QString numberText(double v)
{
    // Fifteen significant digits keep binary tails out of the text: 0.1 prints as 0.1, not
    // 0.10000000000000001. The decimal sign is a point, which cannot be mistaken for the comma
    // between arguments.
    QString s = QString::number(v, 'g', 15);
    return s;
}

// Appends node i and everything below it to out, in a form the parser can read again. Spaces and
// the case of function names are not kept.
void print(const Formula& f, int i, QString& out)
{
    const FormulaNode& n = f.nodes[size_t(i)];
    using K = FormulaNode::Kind;
    switch (n.kind) {
    case K::Number: out += numberText(n.number); break;
    case K::Text: out += '"' + QString(n.text).replace('"', "\"\"") + '"'; break;
    case K::Bool: out += n.number != 0 ? "TRUE" : "FALSE"; break;
    case K::Error:
        // A text on an error node marks a call to a function that kFuncs lacks; other error nodes
        // print as their error text.
        if (!n.text.isEmpty()) { // unknown function
            out += n.text + '(';
            for (size_t k = 0; k < n.args.size(); ++k) {
                if (k) out += ',';
                print(f, n.args[k], out);
            }
            out += ')';
        } else {
            out += errorText(n.error);
        }
        break;
    case K::Ref: out += refText(n.a); break;
    case K::Range: out += refText(n.a) + ':' + refText(n.b); break;
    case K::Neg:
        out += '-';
        print(f, n.args[0], out);
        break;
    case K::Plus:
        out += '+';
        print(f, n.args[0], out);
        break;
    case K::Paren:
        out += '(';
        print(f, n.args[0], out);
        out += ')';
        break;
    case K::Binary: {
        // Indexed by the numeric value of FormulaNode::Op, so the order must follow that enum.
        static const char* ops[] = {"+", "-", "*", "/", "^", "=", "<>", "<", "<=", ">", ">="};
        const std::vector<int> chain = leftOperatorChain(f, i);
        // The chain runs from the last operator to the first, hence the innermost left operand
        // first and then the loop backwards. For "1+2-3" it holds minus, plus and prints 1, then
        // +2, then -3.
        print(f, f.nodes[size_t(chain.back())].args[0], out);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const FormulaNode& op = f.nodes[size_t(*it)];
            out += QLatin1String(ops[int(op.op)]);
            print(f, op.args[1], out);
        }
        break;
    }
    case K::Call:
        out += QLatin1String(info(n.func).name) + '(';
        for (size_t k = 0; k < n.args.size(); ++k) {
            if (k) out += ',';
            print(f, n.args[k], out);
        }
        out += ')';
        break;
    }
}

// ---- Evaluation ----------------------------------------------------------------

bool toNumber(const Value& v, double& out, ErrorCode& err)
{
    switch (v.type) {
    case Value::Type::Empty: out = 0; return true;
    case Value::Type::Number:
    case Value::Type::Bool: out = v.number; return true;
    case Value::Type::Error: err = v.error; return false;
    case Value::Type::Text:
        if (win::TryStrToFloat(v.text, out)) return true;
        err = ErrorCode::Value;
        return false;
    }
    return false;
}

// Order of mixed types in comparisons: numbers < texts < logical values.
int typeRank(const Value& v)
{
    switch (v.type) {
    case Value::Type::Text: return 1;
    case Value::Type::Bool: return 2;
    // Blanks and errors would rank as numbers, but compare() replaces blanks first and binary()
    // returns errors before comparing.
    default: return 0;
    }
}

// Computes nodes by index without changing the formula. Errors travel as values, not exceptions.
// Both the formula and the cell source are held by reference and must outlive the object.
class Evaluator {
public:
    Evaluator(const Formula& f, CellSource& src) : f_(f), src_(src) {}

    Value eval(int i)
    {
        const FormulaNode& n = f_.nodes[size_t(i)];
        using K = FormulaNode::Kind;
        switch (n.kind) {
        case K::Number: return Value::num(n.number);
        case K::Text: return Value::str(n.text);
        case K::Bool: return Value::boolean(n.number != 0);
        case K::Error: return Value::err(n.error);
        // May come back as Empty. That is passed up unchanged, because a comparison, an aggregate
        // and the final result treat a blank differently.
        case K::Ref: return src_.cellValue(n.a.row, n.a.col);
        // A range has no single value. Aggregates do not come this way: collect() recognizes the
        // node and reads its cells itself.
        case K::Range: return Value::err(ErrorCode::Value);
        case K::Paren:
        // A plus sign converts nothing, so text stays text; the minus below forces a number.
        case K::Plus: return eval(n.args[0]);
        case K::Neg: {
            double x;
            ErrorCode e = ErrorCode::Value;
            if (!toNumber(eval(n.args[0]), x, e)) return Value::err(e);
            return Value::num(-x);
        }
        case K::Binary: return chain(i);
        case K::Call: return call(n);
        }
        return Value::err(ErrorCode::Value);
    }

private:
    // An operator chain, its first operand first and then each operator in
    // turn with its right operand.
    Value chain(int i)
    {
        // A loop instead of recursion, so a sum of thousands of terms does not use up the stack.
        // "10-4-3" starts with 10, becomes 6 and then 3.
        const std::vector<int> operators = leftOperatorChain(f_, i);
        Value result = eval(f_.nodes[size_t(operators.back())].args[0]);
        for (auto it = operators.rbegin(); it != operators.rend(); ++it) {
            const FormulaNode& n = f_.nodes[size_t(*it)];
            result = binary(n, result, eval(n.args[1]));
        }
        return result;
    }

    static Value binary(const FormulaNode& n, const Value& l, const Value& r)
    {
        // With errors on both sides the left one wins, and this holds for comparisons too.
        if (l.isError()) return l;
        if (r.isError()) return r;
        using O = FormulaNode::Op;
        // Relies on the enum listing all comparison operators from Eq on, after the arithmetic
        // ones.
        if (n.op >= O::Eq) return Value::boolean(compare(n.op, l, r));
        double x, y;
        ErrorCode e = ErrorCode::Value;
        if (!toNumber(l, x, e) || !toNumber(r, y, e)) return Value::err(e);
        double z = 0;
        switch (n.op) {
        case O::Add: z = x + y; break;
        case O::Sub: z = x - y; break;
        case O::Mul: z = x * y; break;
        case O::Div:
            if (y == 0) return Value::err(ErrorCode::Div0);
            z = x / y;
            break;
        case O::Pow:
            // Zero to a negative power is a division by zero and gets that error rather than the
            // general one below.
            if (x == 0 && y < 0) return Value::err(ErrorCode::Div0);
            z = std::pow(x, y);
            break;
        default: break;
        }
        // Catches overflow and results that are not real numbers, such as (-8)^0.5, which std::pow
        // returns as NaN.
        if (!std::isfinite(z)) return Value::err(ErrorCode::Num);
        return Value::num(z);
    }

    static bool compare(FormulaNode::Op op, Value l, Value r)
    {
        // An empty cell compares as 0 against numbers and as "" against texts.
        if (l.type == Value::Type::Empty) l = r.type == Value::Type::Text ? Value::str({}) : Value::num(0);
        // By now l is no longer blank. When both sides were, l has become 0 and r follows it, so
        // two blank cells are equal.
        if (r.type == Value::Type::Empty) r = l.type == Value::Type::Text ? Value::str({}) : Value::num(0);
        int c;
        // The type decides before the content does: 99 < "1" holds because a number ranks below a
        // text. Texts compare without regard to case.
        if (typeRank(l) != typeRank(r))
            c = typeRank(l) < typeRank(r) ? -1 : 1;
        else if (l.type == Value::Type::Text)
            c = l.text.compare(r.text, Qt::CaseInsensitive);
        else
            c = l.number < r.number ? -1 : (l.number > r.number ? 1 : 0);
        using O = FormulaNode::Op;
        switch (op) {
        case O::Eq: return c == 0;
        case O::Ne: return c != 0;
        case O::Lt: return c < 0;
        case O::Le: return c <= 0;
        case O::Gt: return c > 0;
        case O::Ge: return c >= 0;
        default: return false;
        }
    }

    // Numbers of the aggregate's arguments: from ranges and references only
    // numbers count (texts, logical values and blanks are skipped); a direct
    // argument must be a number or convertible to one.
    bool collect(const FormulaNode& n, std::vector<double>& out, ErrorCode& err)
    {
        for (int a : n.args) {
            const FormulaNode& arg = f_.nodes[size_t(a)];
            if (arg.kind == FormulaNode::Kind::Range || arg.kind == FormulaNode::Kind::Ref) {
                const CellRef& p = arg.a;
                // A single reference is handled as a range of one cell, so both follow the same
                // rule for skipping.
                const CellRef& q = arg.kind == FormulaNode::Kind::Range ? arg.b : arg.a;
                bool failed = false;
                // The corners may be typed in any order: "B5:A1" reads rows 1 to 5 and columns 1
                // to 2. The callback cannot stop the walk, so after the first error it ignores the
                // remaining cells and keeps that error.
                src_.forEachInRange(std::min(p.row, q.row), std::min(p.col, q.col), std::max(p.row, q.row),
                                    std::max(p.col, q.col), [&](const Value& v) {
                                        if (failed) return;
                                        if (v.type == Value::Type::Number)
                                            out.push_back(v.number);
                                        else if (v.type == Value::Type::Error) {
                                            failed = true;
                                            err = v.error;
                                        }
                                    });
                if (failed) return false;
            } else {
                // Written directly, text and logical values do count: SUM("5",TRUE) is 6, while
                // the same values in referenced cells add nothing.
                const Value v = eval(a);
                double x;
                if (!toNumber(v, x, err)) return false;
                // A blank can still arrive here, for instance from a reference in parentheses. It
                // is left out so that it does not lower an average.
                if (v.type != Value::Type::Empty) out.push_back(x);
            }
        }
        return true;
    }

    // Sample variance, dividing by n - 1, or its square root for STDEV. For 2, 4 and 6 the mean is
    // 4, the squares add up to 8, the variance is 4 and the root 2. Fewer than two numbers give
    // #DIV/0!.
    static Value variance(const std::vector<double>& xs, bool root)
    {
        if (xs.size() < 2) return Value::err(ErrorCode::Div0);
        double mean = 0;
        for (double x : xs) mean += x;
        mean /= double(xs.size());
        double ss = 0;
        for (double x : xs) ss += (x - mean) * (x - mean);
        const double var = ss / double(xs.size() - 1);
        return Value::num(root ? std::sqrt(var) : var);
    }

    Value call(const FormulaNode& n)
    {
        switch (n.func) {
        // Only the branch chosen is evaluated, so an error in the other one does not show. A blank
        // condition counts as false; text is refused even if it looks like a number. Without a
        // third argument, a false condition gives FALSE.
        case Func::If: {
            const Value c = eval(n.args[0]);
            if (c.isError()) return c;
            if (c.type == Value::Type::Text) return Value::err(ErrorCode::Value);
            const bool yes = c.number != 0;
            if (yes) return result(eval(n.args[1]));
            if (n.args.size() > 2) return result(eval(n.args[2]));
            return Value::boolean(false);
        }
        case Func::Abs:
        case Func::Round: {
            double x;
            ErrorCode e = ErrorCode::Value;
            if (!toNumber(eval(n.args[0]), x, e)) return Value::err(e);
            if (n.func == Func::Abs) return Value::num(std::fabs(x));
            double d;
            if (!toNumber(eval(n.args[1]), d, e)) return Value::err(e);
            // The digit count is cut toward zero, so 1.9 means 1. Negative counts round to the
            // left of the point: ROUND(1250,-2) is 1300.
            return Value::num(roundHalfAway(x, int(std::trunc(d))));
        }
        default: break;
        }
        // The functions left are aggregates. They share one list of numbers, and the first error
        // met while collecting it becomes the result.
        std::vector<double> xs;
        ErrorCode e = ErrorCode::Value;
        if (!collect(n, xs, e)) return Value::err(e);
        switch (n.func) {
        case Func::Sum: {
            double s = 0;
            for (double x : xs) s += x;
            return Value::num(s);
        }
        case Func::Average: {
            if (xs.empty()) return Value::err(ErrorCode::Div0);
            double s = 0;
            for (double x : xs) s += x;
            return Value::num(s / double(xs.size()));
        }
        // With no numbers to compare, MIN and MAX give 0, whereas AVERAGE reports #DIV/0!.
        case Func::Min: return Value::num(xs.empty() ? 0 : *std::min_element(xs.begin(), xs.end()));
        case Func::Max: return Value::num(xs.empty() ? 0 : *std::max_element(xs.begin(), xs.end()));
        case Func::Stdev: return variance(xs, true);
        case Func::Var: return variance(xs, false);
        default: return Value::err(ErrorCode::Value);
        }
    }

    // A branch of IF that is a plain reference to an empty cell gives 0.
    static Value result(Value v)
    {
        if (v.type == Value::Type::Empty) return Value::num(0);
        return v;
    }

    const Formula& f_;
    CellSource& src_;
};

} // namespace

QString errorText(ErrorCode e)
{
    switch (e) {
    case ErrorCode::Null: return QStringLiteral("#NULL!");
    case ErrorCode::Div0: return QStringLiteral("#DIV/0!");
    case ErrorCode::Value: return QStringLiteral("#VALUE!");
    case ErrorCode::Ref: return QStringLiteral("#REF!");
    case ErrorCode::Name: return QStringLiteral("#NAME?");
    case ErrorCode::Num: return QStringLiteral("#NUM!");
    case ErrorCode::NA: return QStringLiteral("#N/A");
    }
    return QStringLiteral("#VALUE!");
}

// Compares with the texts of errorText(), so the two stay in step. The case does not matter, and
// out is left alone when nothing matches.
bool errorFromText(const QString& text, ErrorCode& out)
{
    for (ErrorCode e : {ErrorCode::Null, ErrorCode::Div0, ErrorCode::Value, ErrorCode::Ref, ErrorCode::Name,
                        ErrorCode::Num, ErrorCode::NA}) {
        if (text.compare(errorText(e), Qt::CaseInsensitive) == 0) {
            out = e;
            return true;
        }
    }
    return false;
}

// Accepts the text with or without its leading "=". References are checked against maxRow and
// maxCol here, once; the tree keeps #REF! for those outside even if the sheet grows later.
Formula parseFormula(const QString& text, int maxRow, int maxCol)
{
    // Excel's limit; it also bounds the depth of operator chains.
    constexpr int kMaxLength = 8192;
    if (text.size() > kMaxLength) throw EF1BookError(QStringLiteral("Fórmula inválida: longa demais"));
    QString t = text.trimmed();
    if (t.startsWith('=')) t.remove(0, 1);
    return Parser(t, maxRow, maxCol).parse();
}

// Lists the operators met by going down the left operands, outermost first. "1+2*3-4" gives minus,
// plus; the product is a right operand and starts a chain of its own, and parentheses end a chain.
// The list is empty when node i is not a binary operator, so callers may use back() only after
// checking the kind.
std::vector<int> leftOperatorChain(const Formula& f, int i)
{
    std::vector<int> chain;
    while (f.nodes[size_t(i)].kind == FormulaNode::Kind::Binary) {
        chain.push_back(i);
        i = f.nodes[size_t(i)].args[0];
    }
    return chain;
}

// The text comes without a leading "=", and is empty for a formula that has no root.
QString formulaText(const Formula& f)
{
    QString out;
    if (f.root >= 0) print(f, f.root, out);
    return out;
}

// Works on a copy and moves only the parts of a reference not fixed by "$". Shifted by 2 rows and
// 1 column, "A1+$B$1" becomes "B3+$B$1". Nodes are changed in place, so the indexes linking them
// stay valid.
Formula shiftFormula(const Formula& f, int dRow, int dCol, int maxRow, int maxCol)
{
    Formula g = f;
    auto move = [&](CellRef& r) {
        if (!r.rowAbs) r.row += dRow;
        if (!r.colAbs) r.col += dCol;
        return r.row >= 1 && r.row <= maxRow && r.col >= 1 && r.col <= maxCol;
    };
    for (FormulaNode& n : g.nodes) {
        bool ok = true;
        if (n.kind == FormulaNode::Kind::Ref)
            ok = move(n.a);
        else if (n.kind == FormulaNode::Kind::Range)
            ok = move(n.a) & move(n.b);
        else
            continue;
        // A reference pushed off the sheet becomes #REF! for good; shifting the result back does
        // not restore it.
        if (!ok) {
            n.kind = FormulaNode::Kind::Error;
            n.error = ErrorCode::Ref;
        }
    }
    return g;
}

Value evaluateFormula(const Formula& f, CellSource& src)
{
    if (f.root < 0) return Value::err(ErrorCode::Value);
    Value v = Evaluator(f, src).eval(f.root);
    if (v.type == Value::Type::Empty) v = Value::num(0); // "=A1" of an empty A1 shows 0
    return v;
}

QString funcName(Func f) { return QLatin1String(info(f).name); }
int funcExcelIndex(Func f) { return info(f).excelIndex; }

// Column letters have no zero digit, hence the col - 1 in both steps. For 28, 27 % 26 = 1 gives B
// and 27 / 26 = 1 is left, which gives A: "AB". Zero or less yields an empty string.
QString columnName(int col)
{
    QString s;
    while (col > 0) {
        const int r = (col - 1) % 26;
        s.prepend(QChar('A' + r));
        col = (col - 1) / 26;
    }
    return s;
}

double roundHalfAway(double v, int digits)
{
    if (!std::isfinite(v)) return v;
    // Keeps the power of ten finite and above zero, so the division below stays meaningful.
    digits = std::clamp(digits, -308, 308);
    // Go through 15 significant digits first, so that 2.675 (stored as
    // 2.67499999...) rounds to 2.68 as the user expects.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const double clean = std::strtod(buf, nullptr);
    const double p = std::pow(10.0, digits);
    double scaled = clean * p;
    // The multiplication can bring a tail back: 1.005 * 100 comes out as 100.49999999999999.
    // Cleaned again it is 100.5, which rounds to 101 and gives 1.01.
    std::snprintf(buf, sizeof buf, "%.14e", scaled);
    scaled = std::strtod(buf, nullptr);
    const double r = std::round(scaled) / p; // std::round is half away from zero
    // If scaling overflowed, the value is returned unrounded; a number that large has no digits at
    // that place to round.
    return std::isfinite(r) ? r : v;
}

} // namespace f1book
