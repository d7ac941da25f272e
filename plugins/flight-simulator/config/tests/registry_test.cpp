/*
 * Checks what the registry's typed accessors, the free as_* conversions and the variable table
 * return, and the exact wording of their errors. The Accessors tests parse one shared text into a
 * registry and query it by key. Most of those queries are rows of a table: each call is wrapped so
 * that its value or its error message comes back as a string, and one loop compares that string
 * with the expected one. The error texts quote keys and line numbers, so the shared text and the
 * table have to change together. The variable table test stands apart and uses plain local
 * variables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "cpl/util/death.h"
#include "cpl/util/registry.h"
#include "parse_helpers.h"

using namespace cpl::util;
using cpl_test::error_of;
using cpl_test::read_text;

namespace {

// The adjacent literals join into one string, and each \n ends a line, so the number at the right
// is the one that messages report. A line inserted in the middle shifts the expected text of the
// later keys; append new entries at the end instead. The key dt must stay absent, because two
// table rows expect it to be undefined.
const char* const kFixture = "n = 3.5\n"                      // 1
                             "neg = -1\n"                     // 2
                             "zero = 0\n"                     // 3
                             "i = 3\n"                        // 4
                             "half = 3.5\n"                   // 5
                             "s = 'text'\n"                   // 6
                             "id = word\n"                    // 7
                             "t = true\n"                     // 8
                             "tq = 'true'\n"                  // 9
                             "f = false\n"                    // 10
                             "one = 1\n"                      // 11
                             "l = [1 2 3]\n"                  // 12
                             "sl = ['a' b]\n"                 // 13
                             "e = f(1 'x')\n"                 // 14
                             "m = [[1 2] [3 4]]\n"            // 15
                             "mbad = [[1 2] [3]]\n"           // 16
                             "m5 = [[1 2 3 4 5] [1 2 3 4]]\n" // 17
                             "ragged = [[1] [2 3 4]]\n";      // 18

// GoogleTest builds a new fixture object for each test, so no test sees a registry that another
// one has used.
class Accessors : public ::testing::Test {
protected:
    // The defaults of read_text apply here: bracket syntax, and the input name "F" that appears in
    // the expected messages.
    void SetUp() override { read_text(reg, kFixture); }
    registry reg;
};

// Turns a result into comparable text, choosing the branch by the exact type. The choice must be
// made at compile time, since the last branch would not compile for a vector.
template <class T> std::string text_of(const T& v)
{
    std::ostringstream os;
    if constexpr (std::is_same_v<T, std::vector<double>>) {
        for (double d : v) os << d << ",";
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        for (const auto& s : v) os << s << ",";
    } else if constexpr (std::is_same_v<T, std::vector<std::vector<double>>>) {
        // A semicolon closes each row, so the text shows where rows end: [[1] [2 3 4]] becomes
        // "1,;2,3,4,;".
        for (const auto& row : v) {
            for (double d : row) os << d << ",";
            os << ";";
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        // Without this branch a stream would print a bool as 1 or 0.
        os << (v ? "true" : "false");
    } else {
        os << v;
    }
    return os.str();
}

struct AccessCase {
    const char* what;
    std::function<std::string(const registry&)> call;
    std::string expected; // the result as text, or the exact message
};

// Wraps an accessor call so that success and failure both yield a string. The callable is copied
// into the returned function, which can therefore outlive the argument. Only std::runtime_error
// becomes text; another exception type passes out and fails the test.
template <class F> std::function<std::string(const registry&)> result(F f)
{
    return [f](const registry& r) {
        try {
            return text_of(f(r));
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
    };
}

TEST_F(Accessors, ResultsAndExactMessages)
{
    // Used as an upper limit, this appears in the range message as 2.14748e+09, with six
    // significant digits.
    const int big = 2147483647;
    // Messages have two forms, with and without a leading "key", and the comparison is exact, so
    // keep whichever form a row has. For matrices, a column count of -1 accepts rows of differing
    // length, while -2 holds each row to the length of the first: mbad starts with two numbers, so
    // its one-number second row is reported as row 2, counting from 1.
    const AccessCase cases[] = {
        {"number", result([](auto& r) { return r.get_number("n"); }), "3.5"},
        {"number from string", result([](auto& r) { return r.get_number("s"); }),
         "s (line 6 in F): should be a number"},
        {"missing key", result([](auto& r) { return r.get_number("dt"); }), "key dt: not defined"},
        {"missing key, list", result([](auto& r) { return r.get_list("dt").size(); }), "key dt: not defined"},
        {"string", result([](auto& r) { return r.get_string("s"); }), "text"},
        {"bare identifier as string", result([](auto& r) { return r.get_string("id"); }), "word"},
        {"string from number", result([](auto& r) { return r.get_string("n"); }),
         "n (line 1 in F): should be a string"},
        {"positive", result([](auto& r) { return r.get_positive("n"); }), "3.5"},
        {"positive from zero", result([](auto& r) { return r.get_positive("zero"); }),
         "key zero (line 3 in F): should be > 0"},
        {"positive from string", result([](auto& r) { return r.get_positive("s"); }),
         "s (line 6 in F): should be a number"},
        {"non-negative from zero", result([](auto& r) { return r.get_non_negative("zero"); }), "0"},
        {"non-negative from negative", result([](auto& r) { return r.get_non_negative("neg"); }),
         "key neg (line 2 in F): should be >= 0"},
        {"bool bare", result([](auto& r) { return r.get_bool("t"); }), "true"},
        {"bool quoted", result([](auto& r) { return r.get_bool("tq"); }), "true"},
        {"bool false", result([](auto& r) { return r.get_bool("f"); }), "false"},
        {"bool from number", result([](auto& r) { return r.get_bool("one"); }),
         "one (line 11 in F): should be a string"},
        {"bool from other word", result([](auto& r) { return r.get_bool("id"); }),
         "key id (line 7 in F): should be true or false"},
        {"integer", result([=](auto& r) { return r.get_integer("i", 0, big); }), "3"},
        {"integer from fraction", result([=](auto& r) { return r.get_integer("half", 0, big); }),
         "half (line 5 in F): should be an integer"},
        {"integer below range", result([=](auto& r) { return r.get_integer("neg", 0, big); }),
         "neg (line 2 in F): should be between 0 and 2.14748e+09"},
        {"integer above range", result([](auto& r) { return r.get_integer("i", -1, 2); }),
         "i (line 4 in F): should be between -1 and 2"},
        {"integer from string", result([](auto& r) { return r.get_integer("s", 0, 9); }),
         "s (line 6 in F): should be a number"},
        {"list of any length", result([](auto& r) { return r.get_list("l").size(); }), "3"},
        {"list of exact length", result([](auto& r) { return r.get_list("l", 3).size(); }), "3"},
        {"list of wrong length", result([](auto& r) { return r.get_list("l", 2).size(); }),
         "key l (line 12 in F): should have 2 element(s)"},
        {"list from number", result([](auto& r) { return r.get_list("n").size(); }),
         "key n (line 1 in F): should be a list"},
        {"numbers", result([](auto& r) { return r.get_numbers("l", 3); }), "1,2,3,"},
        {"numbers with a string", result([](auto& r) { return r.get_numbers("sl"); }),
         "key sl (line 13 in F): should be a number"},
        {"numbers wrong length", result([](auto& r) { return r.get_numbers("l", 4); }),
         "key l (line 12 in F): should have 4 element(s)"},
        {"strings", result([](auto& r) { return r.get_strings("sl", 2); }), "a,b,"},
        {"strings with a number", result([](auto& r) { return r.get_strings("l"); }),
         "key l (line 12 in F): should be a string"},
        {"matrix", result([](auto& r) { return r.get_matrix("m", 2, 2); }), "1,2,;3,4,;"},
        {"matrix rows as long as the first", result([](auto& r) { return r.get_matrix("mbad", -1, -2); }),
         "key mbad (line 16 in F): row 2: should have 2 column(s)"},
        {"matrix fixed columns", result([](auto& r) { return r.get_matrix("m5", -1, 5); }),
         "key m5 (line 17 in F): row 2: should have 5 column(s)"},
        {"matrix any columns", result([](auto& r) { return r.get_matrix("ragged", 2, -1); }), "1,;2,3,4,;"},
        {"matrix row count", result([](auto& r) { return r.get_matrix("m", 3); }),
         "key m (line 15 in F): should have 3 row(s)"},
        {"matrix of numbers", result([](auto& r) { return r.get_matrix("l"); }),
         "key l (line 12 in F): row 1: should be a list"},
        {"matrix with a string", result([](auto& r) { return r.get_matrix("sl"); }),
         "key sl (line 13 in F): row 1: should be a list"},
        {"key description", result([](auto& r) { return r.key_description("half"); }),
         "key half (line 5 in F)"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed label tells which row
    // failed.
    for (const AccessCase& c : cases) EXPECT_EQ(c.call(reg), c.expected) << c.what;
}

TEST_F(Accessors, ExpressionsAndConversions)
{
    const expression& e = as_expression(reg.get("e"));
    EXPECT_EQ(e.name, "f");
    // This has to be an ASSERT: the next lines index both arguments, which must not happen if the
    // count is wrong.
    ASSERT_EQ(e.arguments.size(), 2u);
    EXPECT_EQ(as_number(e.arguments[0]), 1.0);
    EXPECT_EQ(as_string(e.arguments[1]), "x");
    // The free conversions see only a value, so their messages carry no key or line, unlike those
    // of the registry's accessors.
    EXPECT_EQ(error_of([&] { as_expression(reg.get("n")); }), "should be a expression");
    EXPECT_EQ(error_of([&] { as_list(reg.get("e")); }), "should be a list");
    EXPECT_EQ(error_of([&] { as_string(reg.get("l")); }), "should be a string");
    EXPECT_EQ(error_of([&] { as_numbers(reg.get("l"), 2); }), "should have 2 element(s)");
    // The -1 leaves the row count open; m has two columns, so its first row already fails the
    // demand for three.
    EXPECT_EQ(error_of([&] { as_matrix(reg.get("m"), -1, 3); }), "row 1: should have 3 column(s)");
}

// A count of -1 means any length, and anything lower breaks an assertion instead of giving a
// configuration error.
TEST_F(Accessors, CountBelowMinusOneIsAnInternalError)
{
    std::ostringstream sink;
    death quiet(&sink);
    // The handler is a local object installed by address, so it must be uninstalled before the
    // test returns.
    set_death(&quiet);
    const std::string error = error_of([&] { as_numbers(reg.get("l"), -2); });
    const std::string keyed = error_of([&] { reg.get_strings("sl", -3); });
    set_death(nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the text after the parenthesis is left open.
    EXPECT_EQ(error.rfind("Assertion failed: n >= -1 (", 0), 0u) << error;
    // An internal error is not dressed up as a problem of the key.
    EXPECT_EQ(keyed.rfind("Assertion failed: n >= -1 (", 0), 0u) << keyed;
    // The sink receives each message followed by a newline, in the order of the two calls above.
    EXPECT_EQ(sink.str(), error + "\n" + keyed + "\n");
}

// The table hands back the stored pointers, so a write through a looked-up one changes the
// caller's variable. The any_cast must name the exact pointer type that was entered.
TEST(VariableTable, LookupFindsEnteredNamesAndNamesTheMissingOne)
{
    variable_table vars;
    double x = 0;
    int flag = 1;
    vars.set("x", &x);
    vars.set("flag", &flag);
    *boost::any_cast<double*>(vars.lookup("x")) = 2.5;
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(boost::any_cast<int*>(vars.lookup("flag")), &flag);
    int other = 0;
    // Entering a name a second time replaces its pointer.
    vars.set("flag", &other);
    EXPECT_EQ(boost::any_cast<int*>(vars.lookup("flag")), &other);
    EXPECT_EQ(error_of([&] { vars.lookup("y"); }), "unknown variable: y");
}

} // namespace
