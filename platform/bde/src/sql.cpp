/*
 * Turns the text of one SELECT into SQLite text in two passes. lex() cuts the text into tokens
 * closed by an End token and refuses characters outside the language; translateQuery() then walks
 * the tokens and writes each one out anew, as a listed keyword or function, a quoted name, a
 * string, a number or an operator. Names after FROM take their own path through fileNameOf() and
 * the resolveTable callback. The order of the clauses is not checked here. Refused text raises an
 * EDatabaseError.
 */
#include "sql.h"

#include "bde/dataset.h"
#include "bde/table.h"

#include <win/language.h>

#include <QSet>

#include <vector>

namespace bde::detail {

namespace {

QString tr(const char* s) { return win::translated(s); }

enum class Tok { Word, Number, String, Quoted, Op, End };

struct Token {
    Tok kind;
    QString text;
};

[[noreturn]] void invalid(const QString& why)
{
    throw EDatabaseError(tr("Invalid SQL statement: %1.").arg(why));
}

// ASCII only: an accented letter outside quotes ends the word and is then refused by lex() as an
// unexpected character.
bool isWordChar(QChar c)
{
    char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (!isDigit(c)) return false;
    return !s.isEmpty();
}

std::vector<Token> lex(const QString& text)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(text[j])) ++j;
            QString w = text.mid(i, j - i);
            // Only a run made of digits alone is a number; 12abc and 1e5 come out as words.
            if (allDigits(w)) {
                // 12.5 is one number.
                if (j + 1 < n && text[j] == u'.' && isDigit(text[j + 1])) {
                    qsizetype k = j + 1;
                    while (k < n && isDigit(text[k])) ++k;
                    w = text.mid(i, k - i);
                    j = k;
                }
                out.push_back({Tok::Number, w});
            } else {
                out.push_back({Tok::Word, w});
            }
            i = j;
            continue;
        }
        // ".5" becomes 0.5, but after a word or a quoted name the dot separates two parts, so T.5
        // gives T, a dot and 5.
        if (c == u'.' && i + 1 < n && isDigit(text[i + 1]) &&
            (out.empty() || (out.back().kind != Tok::Word && out.back().kind != Tok::Quoted))) {
            qsizetype k = i + 1;
            while (k < n && isDigit(text[k])) ++k;
            out.push_back({Tok::Number, QStringLiteral("0") + text.mid(i, k - i)});
            i = k;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            QString s;
            qsizetype j = i + 1;
            bool closed = false;
            // A doubled quote stands for one: 'D''Oeste' yields D'Oeste. Only the kind of quote
            // that opened the text can close it; the other kind is plain text inside.
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        s.append(c);
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                s.append(text[j]);
                ++j;
            }
            if (!closed) invalid(tr("unterminated quoted text"));
            out.push_back({c == u'\'' ? Tok::String : Tok::Quoted, s});
            i = j + 1;
            continue;
        }
        // Tried before the single characters: "<=" read as two tokens would be written out as "<
        // =".
        static const char* const ops2[] = {"<>", "!=", "<=", ">=", "||"};
        bool matched = false;
        for (const char* op : ops2) {
            if (i + 1 < n && text[i] == QLatin1Char(op[0]) && text[i + 1] == QLatin1Char(op[1])) {
                out.push_back({Tok::Op, QString::fromLatin1(op)});
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (QStringLiteral("=<>+-*/(),.").contains(c)) {
            // Comments are not part of the language.
            if ((c == u'-' && i + 1 < n && text[i + 1] == u'-') ||
                (c == u'/' && i + 1 < n && text[i + 1] == u'*'))
                invalid(tr("comments are not allowed"));
            out.push_back({Tok::Op, QString(c)});
            ++i;
            continue;
        }
        // A semicolon ends up here too, so a second statement cannot follow the first.
        invalid(tr("unexpected character '%1'").arg(c));
    }
    // With this closing token the translator can look at toks[i + 1] from any other token without
    // checking the size, and an empty text still has a front token.
    out.push_back({Tok::End, {}});
    return out;
}

const QSet<QString>& keywords()
{
    static const QSet<QString> k = {
        "SELECT", "DISTINCT", "ALL",    "FROM", "WHERE", "AND",  "OR", "NOT",     "ORDER", "BY",     "ASC",
        "DESC",   "GROUP",    "HAVING", "AS",   "IS",    "NULL", "IN", "BETWEEN", "LIKE",  "ESCAPE",
    };
    return k;
}

const QSet<QString>& functions()
{
    static const QSet<QString> f = {
        "MIN", "MAX", "COUNT", "SUM", "AVG", "UPPER", "LOWER", "TRIM", "ABS",
    };
    return f;
}

// Words that end the FROM list.
bool endsFromList(const Token& t)
{
    if (t.kind == Tok::End) return true;
    // The list of a nested SELECT ends at its closing parenthesis.
    if (t.kind == Tok::Op && t.text == QLatin1String(")")) return true;
    if (t.kind != Tok::Word) return false;
    QString u = t.text.toUpper();
    return u == QLatin1String("WHERE") || u == QLatin1String("ORDER") || u == QLatin1String("GROUP") ||
           u == QLatin1String("HAVING");
}

std::string quoteIdentifier(const QString& s)
{
    return "\"" + s.toStdString() + "\""; // checked identifiers hold no quote
}

std::string quoteString(const QString& s)
{
    // Doubles again the quotes that lex() made single: D'Oeste goes out as 'D''Oeste'. Working
    // byte by byte holds for UTF-8, where no byte of a longer character equals a quote.
    std::string out = "'";
    for (char ch : s.toStdString()) {
        out.push_back(ch);
        if (ch == '\'') out.push_back('\'');
    }
    out.push_back('\'');
    return out;
}

// Returns the name unchanged or raises: at most one dot is accepted, so "a.b.c" is refused.
QString fileNameOf(const QString& s)
{
    // "x" or "x.ext" with plain names only: no folder can be named.
    QStringList parts = s.split(QLatin1Char('.'));
    if (parts.size() > 2 || !IsValidIdentifier(parts[0]) ||
        (parts.size() == 2 && !IsValidIdentifier(parts[1])))
        invalid(tr("'%1' is not a valid table name").arg(s));
    return s;
}

} // namespace

std::string translateQuery(const QString& text,
                           const std::function<std::string(const QString&)>& resolveTable,
                           const std::function<bool(const QString&)>& isTableFile)
{
    std::vector<Token> toks = lex(text);
    if (toks.front().kind != Tok::Word || toks.front().text.toUpper() != QLatin1String("SELECT"))
        invalid(tr("only SELECT statements can be run"));
    std::string out;
    // The blank keeps neighbouring tokens from running together; SQLite accepts it around a dot as
    // well, as in "T" . "F".
    auto put = [&out](const std::string& s) {
        if (!out.empty()) out.push_back(' ');
        out += s;
    };
    std::size_t i = 0;
    while (toks[i].kind != Tok::End) {
        const Token& t = toks[i];
        switch (t.kind) {
        case Tok::Word: {
            QString u = t.text.toUpper();
            if (u == QLatin1String("FROM")) {
                put("FROM");
                ++i;
                // table [alias] {, table [alias]}
                // One table name at toks[at] ("x", "x.ext" or quoted); empty when none.
                auto tableNameAt = [&toks](std::size_t& at) -> QString {
                    // Moves `at` past the name it reads and leaves it where it was when there is
                    // none.
                    if (toks[at].kind == Tok::Quoted) return fileNameOf(toks[at++].text);
                    if (toks[at].kind != Tok::Word && toks[at].kind != Tok::Number) return QString();
                    QString n = toks[at++].text;
                    if (toks[at].kind == Tok::Op && toks[at].text == QLatin1String(".") &&
                        (toks[at + 1].kind == Tok::Word || toks[at + 1].kind == Tok::Number)) {
                        n += QLatin1Char('.') + toks[at + 1].text;
                        at += 2;
                    }
                    return fileNameOf(n);
                };
                while (true) {
                    QString name = tableNameAt(i);
                    if (name.isEmpty()) invalid(tr("a table name is missing after FROM"));
                    // "a.dbf, b.dbf" naming one file of the folder stays that file.
                    while (isTableFile && toks[i].kind == Tok::Op && toks[i].text == QLatin1String(",")) {
                        std::size_t next = i + 1;
                        // With a file called "a.dbf, b.dbf", name is "a.dbf" and part is "b.dbf";
                        // the joined name exists, so both become one table and i moves behind
                        // them. Otherwise i stays on the comma, which then separates two tables. A
                        // part in double quotes is not joined.
                        const QString part = toks[next].kind == Tok::Word || toks[next].kind == Tok::Number
                                                 ? tableNameAt(next)
                                                 : QString();
                        const QString joined = name + QLatin1String(", ") + part;
                        if (part.isEmpty() || !isTableFile(joined)) break;
                        name = joined;
                        i = next;
                    }
                    // Written out exactly as returned, so any quoting the name needs has to come
                    // from the callback.
                    put(resolveTable(name));
                    if (toks[i].kind == Tok::Word && toks[i].text.toUpper() == QLatin1String("AS")) ++i;
                    // A listed keyword is not taken as an alias. JOIN is not listed, so in "FROM x
                    // JOIN y" it becomes the alias of x, and y then raises the error below.
                    if (toks[i].kind == Tok::Word && !endsFromList(toks[i]) &&
                        !keywords().contains(toks[i].text.toUpper())) {
                        put("AS " + quoteIdentifier(toks[i].text));
                        ++i;
                    }
                    if (toks[i].kind == Tok::Op && toks[i].text == QLatin1String(",")) {
                        out += ",";
                        ++i;
                        continue;
                    }
                    if (!endsFromList(toks[i]))
                        invalid(tr("unexpected '%1' after the table list").arg(toks[i].text));
                    break;
                }
                // i already stands on the token that ended the list; the increment at the end of
                // the loop would skip it.
                continue;
            }
            // Tested before the functions, because keywords such as IN and AND may stand before a
            // parenthesis too. COUNT or MIN without a parenthesis reaches the last branch and is
            // written as a quoted name.
            if (keywords().contains(u)) {
                put(u.toStdString());
            } else if (toks[i + 1].kind == Tok::Op && toks[i + 1].text == QLatin1String("(")) {
                if (!functions().contains(u))
                    throw EDatabaseError(tr("Function '%1' is not supported.").arg(t.text));
                put(u.toStdString());
            } else {
                put(quoteIdentifier(t.text));
            }
            break;
        }
        case Tok::Number: put(t.text.toStdString()); break;
        case Tok::String: put(quoteString(t.text)); break;
        case Tok::Quoted:
            // Outside the FROM list, double quotes hold a field name, not a string value.
            if (!IsValidIdentifier(t.text)) invalid(tr("'%1' is not a valid field name").arg(t.text));
            put(quoteIdentifier(t.text));
            break;
        case Tok::Op: put(t.text.toStdString()); break;
        case Tok::End: break;
        }
        ++i;
    }
    return out;
}

} // namespace bde::detail
