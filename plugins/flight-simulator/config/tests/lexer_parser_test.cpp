#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "cpl/util/death.h"
#include "cpl/util/lexer.h"
#include "cpl/util/parser.h"
#include "cpl/util/registry.h"
#include "parse_helpers.h"

using namespace cpl::util;
using cpl_test::error_of;
using cpl_test::read_text;

namespace {

// A compact picture of a value: numbers as streamed, 'strings', [lists],
// name(arguments).
std::string show(const boost::any& v)
{
    // The pointer form of any_cast gives null for another type instead of throwing, so the types
    // can be tried one after another. Lists and arguments recurse, and a value of some other type
    // shows as "?".
    std::ostringstream os;
    if (const double* d = boost::any_cast<double>(&v)) {
        os << *d;
    } else if (const std::string* s = boost::any_cast<std::string>(&v)) {
        os << "'" << *s << "'";
    } else if (const auto* l = boost::any_cast<std::vector<boost::any>>(&v)) {
        os << "[";
        for (std::size_t i = 0; i < l->size(); ++i) os << (i ? " " : "") << show((*l)[i]);
        os << "]";
    } else if (const expression* e = boost::any_cast<expression>(&v)) {
        os << e->name << "(";
        for (std::size_t i = 0; i < e->arguments.size(); ++i) os << (i ? " " : "") << show(e->arguments[i]);
        os << ")";
    } else {
        os << "?";
    }
    return os.str();
}

// Every entry as key=value@line, in key order.
std::string dump(const registry& reg)
{
    std::string out;
    for (const auto& [key, e] : reg.entries()) {
        if (!out.empty()) out += "; ";
        const std::string& loc = e.location; // "(line N in F)"
        out += key + "=" + show(e.value) + "@" + loc.substr(6, loc.find(' ', 6) - 6);
    }
    return out;
}

// One row of the table. Whether expected is a dump or an error message depends on how the read
// ends, so a case needs no separate flag.
struct Case {
    const char* name;
    syntax syn;
    std::string text;
    std::string expected; // dump of the store, or the exact error message
};

// A case shows as the start of its input text in test lists and failure
// messages (its name is the test's name): quoted, escaped, on one line.
void PrintTo(const Case& c, std::ostream* os)
{
    constexpr std::size_t kShownLength = 20;
    std::string shown;
    std::size_t i = 0;
    // The limit is tested before each character and escapes are not cut, so a four-character hex
    // escape added at length 19 gives 23.
    for (; i < c.text.size() && shown.size() < kShownLength; ++i) {
        const unsigned char ch = static_cast<unsigned char>(c.text[i]);
        if (ch == '\n') {
            shown += "\\n";
        } else if (ch == '\r') {
            shown += "\\r";
        } else if (ch == '\\') {
            shown += "\\\\";
        } else if (ch < 0x20 || ch >= 0x7F) {
            // Room for the backslash, the x, two hex digits and the terminating null.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(ch));
            shown += hex;
        } else {
            // Only printable ASCII gets here, so the output does not depend on the terminal's
            // encoding.
            shown += char(ch);
        }
    }
    *os << '"' << shown << (i < c.text.size() ? "\"..." : "\"");
}

// Objects at namespace scope in one file are initialised in order of definition, so the styles
// have to stand before the table that copies them.
const syntax BRACKET = bracket_syntax();
const syntax C_STYLE = {{0, LEFT_BRACKET, LEFT_PARENTHESIS}, {0, 1}};    // commas, //, /* */, "
const syntax HASH_STYLE = {{1, LEFT_BRACE, LEFT_PARENTHESIS}, {1, 0}};   // {lists}, #
const syntax PERCENT_DQ = {{1, LEFT_BRACKET, LEFT_PARENTHESIS}, {2, 1}}; // %, "

// nested(2) gives "x = [[]]": depth counts the brackets, and the innermost list is empty.
std::string nested(int depth) { return "x = " + std::string(depth, '[') + std::string(depth, ']'); }

// The tests run on the text alone, so line numbers in the expected strings count the newlines
// written in it. Values show the place of their key: in "c = [1\n2]" the entry carries the line of
// c, while an error inside a value carries the line the lexer has reached.
const Case kCases[] = {
    // Good input.
    {"empty", BRACKET, "", ""},
    {"only comments", BRACKET, "% one\n// two\n%", ""},
    {"identifier value", BRACKET, "x = foo", "x='foo'@1"},
    {"expression", BRACKET, "x = foo(1 'a' [2 3])", "x=foo(1 'a' [2 3])@1"},
    {"empty expression", BRACKET, "x = foo ( )", "x=foo()@1"},
    {"optional commas", BRACKET, "x = [1 2, 3]", "x=[1 2 3]@1"},
    {"empty list", BRACKET, "x = []", "x=[]@1"},
    {"nested lists", BRACKET, "m = [[1 2] [3 -4.5e1]]", "m=[[1 2] [3 -45]]@1"},
    {"number forms", BRACKET, "a = .5 b = +3 c = 1e3 d = -0.25", "a=0.5@1; b=3@1; c=1000@1; d=-0.25@1"},
    {"escaped quote", BRACKET, "x = 'it\\'s'", "x='it's'@1"},
    {"newline and backslash escapes", BRACKET, "x = 'a\\nb\\\\c'", "x='a\nb\\c'@1"},
    {"other quote inside string", BRACKET, "x = 'say \"hi\"'", "x='say \"hi\"'@1"},
    {"identifier at end of file", BRACKET, "x = abc_", "x='abc_'@1"},
    {"number at end of file", BRACKET, "x = 12", "x=12@1"},
    {"statements on lines", BRACKET, "a = 1\n\n  b = x\n% c\nc = [1\n2]\n", "a=1@1; b='x'@3; c=[1 2]@5"},
    {"crlf line ends", BRACKET, "a = 1\r\nb = 'x'\r\n\r\nc = 2\r\n", "a=1@1; b='x'@2; c=2@4"},
    {"comment after value", BRACKET, "a = 1 % c\nb = [1 // c\n 2]", "a=1@1; b=[1 2]@2"},
    {"deepest nesting allowed", BRACKET, nested(MAX_NESTING_DEPTH),
     "x=" + std::string(MAX_NESTING_DEPTH - 1, '[') + "[]" + std::string(MAX_NESTING_DEPTH - 1, ']') + "@1"},
    {"style 0 comments", C_STYLE, "a = 1 // c\n/* multi\nline */ b = \"s\"", "a=1@1; b='s'@3"},
    {"style 0 unterminated block comment", C_STYLE, "a = 1 /* never\nclosed", "a=1@1"},
    {"style 0 commas", C_STYLE, "x = [1, 2, \"a\"]", "x=[1 2 'a']@1"},
    {"style 1 comments", HASH_STYLE, "# c\na = {1 2} # c\nb = 3", "a=[1 2]@2; b=3@3"},
    {"style 2 double quotes", PERCENT_DQ, "a = \"it's\" % c\n// c\nb = 2", "a='it's'@1; b=2@3"},

    // Bad input: the exact messages.
    {"bad escape", BRACKET, "x = 'a\\tb'", "F:1: bad escape sequence"},
    {"escape at end of file", BRACKET, "x = 'a\\", "F:1: bad escape sequence"},
    {"string to end of line", BRACKET, "\nx = 'abc\n'", "F:2: unterminated string"},
    {"string to end of file", BRACKET, "x = 'abc", "F:1: unterminated string"},
    {"other quote character", BRACKET, "x = \"a\"", "F:1: unknown input character: \""},
    {"apostrophe under double quotes", PERCENT_DQ, "x = 'a'", "F:1: unknown input character: '"},
    {"trailing comma", BRACKET, "x = [1, 2,]", "F:1: number, string, identifier or list expected"},
    {"two commas", BRACKET, "x = [1,,2]", "F:1: number, string, identifier or list expected"},
    {"unclosed list", BRACKET, "x = [1 2", "F:1: number, string, identifier or list expected"},
    {"missing equals", BRACKET, "x\n3", "F:2: `=' expected"},
    {"missing value", BRACKET, "x =", "F:1: number, string, identifier or list expected"},
    {"slash starts no statement", BRACKET, "x = 1\ny = 2 /* c */", "F:2: end of file expected"},
    {"slash is no value", BRACKET, "x = /* c */ 1", "F:1: number, string, identifier or list expected"},
    {"lone star", BRACKET, "x = *", "F:1: bad character in input (*)"},
    {"underscore starts no identifier", BRACKET, "_x = 1", "F:1: bad character in input (_)"},
    {"high-bit byte", BRACKET, "x = \xE9", "F:1: bad character in input (\xE9)"},
    {"lone sign", BRACKET, "x = -", "F:1: error reading floating point value"},
    {"stray value", BRACKET, "x = 1 2", "F:1: end of file expected"},
    {"redefinition", BRACKET, "x = 1\n\n\nx = 2", "x redefined (line 1 in F)"},
    {"failure line inside a value", BRACKET, "x = [1\n2\n@]", "F:3: bad character in input (@)"},
    {"too deep", BRACKET, nested(MAX_NESTING_DEPTH + 1),
     "F:1: lists and expressions nested more than 256 deep"},
    {"too deep in expressions", BRACKET,
     "x = " +
         [] {
             std::string s;
             // Runs from 0 to the limit inclusive, giving one call more than is allowed, so
             // expressions are held to the same limit as lists.
             for (int i = 0; i <= MAX_NESTING_DEPTH; ++i) s += "f(";
             return s + std::string(MAX_NESTING_DEPTH + 1, ')');
         }(),
     "F:1: lists and expressions nested more than 256 deep"},
    {"commas required", C_STYLE, "x = [1 2]", "F:1: comma expected"},
    {"hash is a token in style 0", C_STYLE, "x = #", "F:1: number, string, identifier or list expected"},
    {"double slash is two tokens in style 1", HASH_STYLE, "x = 1 // c", "F:1: end of file expected"},
    {"percent is a token in style 1", HASH_STYLE, "# c\nx = %",
     "F:2: number, string, identifier or list expected"},
};

class ParseTable : public ::testing::TestWithParam<Case> {};

TEST_P(ParseTable, StoresValuesOrFailsWithExactMessage)
{
    const Case& c = GetParam();
    registry reg;
    const std::string error = error_of([&] { read_text(reg, c.text, c.syn); });
    // "no error" is the text for a read that threw nothing; only then is the registry dumped,
    // otherwise the message itself is compared.
    EXPECT_EQ(error == "no error" ? dump(reg) : error, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Language, ParseTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    // GoogleTest accepts only letters, digits and underscores in these names, so "crlf line ends"
    // becomes "crlf_line_ends". Case names have to stay distinct after this change.
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(Parse, FailureKeepsEarlierStatementsAndStoresNoHalfStatement)
{
    registry reg;
    // The unclosed list swallows "c" and stops at "=".
    EXPECT_EQ(error_of([&] { read_text(reg, "a = 1\nb = [2 3\nc = 4"); }),
              "F:3: number, string, identifier or list expected");
    EXPECT_EQ(dump(reg), "a=1@1");
}

// The last argument turns off the refusal, so the second statement replaces both the value and the
// location.
TEST(Parse, RedefinitionAllowedKeepsTheLaterValueAndPlace)
{
    registry reg;
    read_text(reg, "dt = 1\ndt = 2", bracket_syntax(), false);
    EXPECT_EQ(dump(reg), "dt=2@2");
}

// The parser reads the bracket to learn that the statements are over and pushes it back. The
// caller must then get that same bracket first, followed by the untouched rest of the input.
TEST(Parse, ReadFromLexerLeavesTheEndingTokenForTheCaller)
{
    std::istringstream is("a = 1 b = 2 ] rest");
    const syntax syn = bracket_syntax();
    lexer lex(is, "F", syn.lexer_style);
    registry reg;
    reg.read_from_lexer(lex, syn.lexer_style, syn.parser_style, true);
    EXPECT_EQ(dump(reg), "a=1@1; b=2@1");
    EXPECT_EQ(lex.next_token(), RIGHT_BRACKET);
    EXPECT_EQ(lex.next_token(), IDENTIFIER);
    EXPECT_EQ(lex.token_text(), "rest");
}

// The numbers 5 and 1 are the token values of the left bracket and the left parenthesis, so this
// also guards the numbering that the parser's step from an opening to a closing token depends on.
TEST(Lexer, BracketSyntaxFields)
{
    const syntax s = bracket_syntax();
    EXPECT_EQ(s.parser_style.optional_commas, 1);
    EXPECT_EQ(s.parser_style.list_open, 5);
    EXPECT_EQ(s.parser_style.call_open, 1);
    EXPECT_EQ(s.lexer_style.comment_style, 2);
    EXPECT_EQ(s.lexer_style.quote_style, 0);
}

// Checks names at both ends of the table and in between, where a missing or swapped entry would
// shift them.
TEST(Lexer, TokenNamesAndTheirBound)
{
    EXPECT_EQ(token_name(END_OF_FILE), "end of file");
    EXPECT_EQ(token_name(STAR), "`*'");
    EXPECT_EQ(token_name(PERCENT_SIGN), "`%'");
    EXPECT_EQ(token_name(STRING), "character string");
    EXPECT_EQ(token_name(NUMBER), "number");
    std::ostringstream sink;
    // Takes the assertion message, which would otherwise go to std::cerr during the test run.
    death quiet(&sink);
    set_death(&quiet);
    const std::string error = error_of([] { token_name(NO_TOKEN); });
    set_death(nullptr);
    // rfind with position 0 tests for a prefix; the rest of the message holds a file path and a
    // line, which may vary.
    EXPECT_EQ(error.rfind("Assertion failed: t < NO_TOKEN (", 0), 0u) << error;
}

// With false, expect() checks the token already read, so the second call succeeds on the same "=".
// The third reads on to the comma and fails.
TEST(Lexer, ExpectWithoutReadingLooksAtTheCurrentToken)
{
    std::istringstream is("= ,");
    lexer lex(is, "src", bracket_syntax().lexer_style);
    lex.expect(EQUALS_SIGN, true);
    EXPECT_NO_THROW(lex.expect(EQUALS_SIGN, false));
    EXPECT_EQ(error_of([&] { lex.expect(IDENTIFIER, true); }), "src:1: identifier expected");
}

TEST(Lexer, ReadErrorIsReported)
{
    // A buffer whose read fails as a device would.
    struct failing_buf : std::streambuf {
        // The buffer has no characters, so the first read calls underflow at once. The lexer has
        // to turn this exception into its own message with source and line.
        int_type underflow() override { throw std::ios_base::failure("device"); }
    } buf;
    std::istream is(&buf);
    lexer lex(is, "F", bracket_syntax().lexer_style);
    EXPECT_EQ(error_of([&] { lex.next_token(); }), "F:1: read error");
}

} // namespace
