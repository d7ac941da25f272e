#include "cpl/util/registry.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "cpl/util/death.h"
#include "cpl/util/file.h"
#include "cpl/util/parser.h"

namespace cpl::util {

namespace {

using list_t = std::vector<boost::any>;

[[noreturn]] void should_be_a(const char* kind)
{
    throw std::runtime_error(std::string("should be a ") + kind);
}

void check_length(const list_t& list, int n, const char* what)
{
    // A negative n accepts a list of any length.
    if (n >= 0 && list.size() != static_cast<std::size_t>(n)) {
        throw std::runtime_error("should have " + std::to_string(n) + " " + what);
    }
}

// Runs f; a std::runtime_error from it comes out as "<prefix>: <text>".
template <class F> decltype(auto) with_prefix(const std::string& prefix, F f)
{
    try {
        return f();
    } catch (const fatal_error&) {
        // A fatal error passes through unchanged, so its message gets no prefix and its type and
        // status survive.
        throw;
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(prefix + ": " + e.what());
    }
}

// Written as the standard stream writes a double by default.
std::string stream_double(double v)
{
    // The default precision is six significant digits, so 1000000 comes out as 1e+06 in range
    // messages.
    std::ostringstream os;
    os << v;
    return os.str();
}

} // namespace

double as_number(const boost::any& value)
{
    if (const double* d = boost::any_cast<double>(&value)) return *d;
    should_be_a("number");
}

std::string as_string(const boost::any& value)
{
    if (const std::string* s = boost::any_cast<std::string>(&value)) return *s;
    should_be_a("string");
}

// Returns a reference into value, which has to outlive it.
const list_t& as_list(const boost::any& value)
{
    if (const list_t* l = boost::any_cast<list_t>(&value)) return *l;
    should_be_a("list");
}

const expression& as_expression(const boost::any& value)
{
    if (const expression* e = boost::any_cast<expression>(&value)) return *e;
    should_be_a("expression");
}

// Here n is the exact length wanted, or -1 for any. The first element that is not a number makes
// the whole conversion fail.
std::vector<double> as_numbers(const boost::any& value, int n)
{
    check_invariant(n >= -1, "n >= -1", __FILE__, __LINE__);
    const list_t& list = as_list(value);
    check_length(list, n, "element(s)");
    std::vector<double> result;
    result.reserve(list.size());
    for (const boost::any& element : list) result.push_back(as_number(element));
    return result;
}

std::vector<std::string> as_strings(const boost::any& value, int n)
{
    check_invariant(n >= -1, "n >= -1", __FILE__, __LINE__);
    const list_t& list = as_list(value);
    check_length(list, n, "element(s)");
    std::vector<std::string> result;
    result.reserve(list.size());
    for (const boost::any& element : list) result.push_back(as_string(element));
    return result;
}

std::vector<std::vector<double>> as_matrix(const boost::any& value, int rows, int cols)
{
    check_invariant(rows >= -1, "rows >= -1", __FILE__, __LINE__);
    check_invariant(cols >= -2, "cols >= -2", __FILE__, __LINE__);
    const list_t& list = as_list(value);
    check_length(list, rows, "row(s)");
    std::vector<std::vector<double>> result;
    result.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Rows are numbered from 1 in messages, and the text nests: a string in the second row
        // gives "row 2: should be a number".
        result.push_back(with_prefix("row " + std::to_string(i + 1), [&] {
            std::vector<double> row = as_numbers(list[i], -1);
            int wanted = cols;
            // With cols of -2 the first row may have any width and sets it for the others: in [[1
            // 2] [3]] row 2 fails with "should have 2 column(s)". With -1 the rows may differ in
            // width. front() is used only from the second row on, when result is not empty.
            if (cols == -2) wanted = i == 0 ? -1 : static_cast<int>(result.front().size());
            if (wanted >= 0 && row.size() != static_cast<std::size_t>(wanted)) {
                throw std::runtime_error("should have " + std::to_string(wanted) + " column(s)");
            }
            return row;
        }));
    }
    return result;
}

registry::~registry() = default;

void registry::read_from_lexer(lexer& lex, const lexer_style_t&, const parser_style_t& ps,
                               bool refuse_redefinition)
{
    parser p(lex, ps);
    std::string key;
    std::string source;
    int line = 0;
    for (;;) {
        // A fresh value for each statement, stored only once the statement has parsed completely.
        // A failure therefore leaves the earlier entries in place and adds nothing of the broken
        // one.
        boost::any value;
        if (!p.parse_statement(key, value, line, source)) return;
        std::string where = "(line " + std::to_string(line) + " in " + source + ")";
        const auto it = entries_.find(key);
        if (it == entries_.end()) {
            entries_.emplace(key, entry{std::move(value), std::move(where)});
        } else if (refuse_redefinition) {
            // The location is that of the existing definition, not of the one being refused.
            throw std::runtime_error(key + " redefined " + it->second.location);
        } else {
            it->second = entry{std::move(value), std::move(where)};
        }
    }
}

void registry::read_from_file(const std::string& file_name, const lexer_style_t& ls, const parser_style_t& ps,
                              bool refuse_redefinition)
{
    std::string found;
    // No search folders are passed, so the name is tried exactly as given.
    file::owning_istream is = open_file(file_name, {}, found);
    // Set only after the file has opened; a failed open keeps the previous name.
    file_name_ = file_name;
    lexer lex(is, file_name, ls);
    read_from_lexer(lex, ls, ps, refuse_redefinition);
    // read_from_lexer() stops at the first token that cannot start a statement and pushes it back.
    // Reading it again here turns anything but the end of the file into an error.
    lex.expect(END_OF_FILE, true);
}

const registry::entry& registry::find(const std::string& key) const
{
    const auto it = entries_.find(key);
    if (it == entries_.end()) throw std::runtime_error("key " + key + ": not defined");
    return it->second;
}

const boost::any& registry::get(const std::string& key) const { return find(key).value; }

const std::string& registry::location(const std::string& key) const { return find(key).location; }

std::string registry::key_description(const std::string& key) const
{
    return "key " + key + " " + location(key);
}

double registry::get_number(const std::string& key) const
{
    const entry& e = find(key);
    return with_prefix(key + " " + e.location, [&] { return as_number(e.value); });
}

std::string registry::get_string(const std::string& key) const
{
    const entry& e = find(key);
    return with_prefix(key + " " + e.location, [&] { return as_string(e.value); });
}

double registry::get_positive(const std::string& key) const
{
    const double v = get_number(key);
    // Written as a negated comparison so that NaN, for which every ordering test is false, is
    // refused too.
    if (!(v > 0)) throw std::runtime_error(key_description(key) + ": should be > 0");
    return v;
}

double registry::get_non_negative(const std::string& key) const
{
    const double v = get_number(key);
    if (!(v >= 0)) throw std::runtime_error(key_description(key) + ": should be >= 0");
    return v;
}

// Accepts exactly the texts true and false. Bare words and quoted strings are both stored as
// std::string, so x = true and x = 'true' read the same.
bool registry::get_bool(const std::string& key) const
{
    const std::string s = get_string(key);
    if (s == "true") return true;
    if (s == "false") return false;
    throw std::runtime_error(key_description(key) + ": should be true or false");
}

int registry::get_integer(const std::string& key, int lo, int hi) const
{
    const entry& e = find(key);
    return with_prefix(key + " " + e.location, [&] {
        const double v = as_number(e.value);
        // The range comes first: it rejects NaN and infinities, and it keeps the later cast within
        // what int can hold. With limits 0 and 10, 12 fails here, while 2.5 passes and is then
        // refused as not an integer.
        if (!(v >= lo && v <= hi)) {
            throw std::runtime_error("should be between " + stream_double(lo) + " and " + stream_double(hi));
        }
        const double t = std::trunc(v);
        if (t != v) throw std::runtime_error("should be an integer");
        return static_cast<int>(t);
    });
}

const list_t& registry::get_list(const std::string& key, int n) const
{
    check_invariant(n >= -1, "n >= -1", __FILE__, __LINE__);
    const entry& e = find(key);
    // The explicit return type keeps this a reference to the stored list. Without it the lambda
    // would return a copy, and get_list() would hand back a reference to a temporary. The
    // reference ends when the entry is redefined.
    return with_prefix(key_description(key), [&]() -> const list_t& {
        const list_t& list = as_list(e.value);
        check_length(list, n, "element(s)");
        return list;
    });
}

std::vector<double> registry::get_numbers(const std::string& key, int n) const
{
    const entry& e = find(key);
    return with_prefix(key_description(key), [&] { return as_numbers(e.value, n); });
}

std::vector<std::string> registry::get_strings(const std::string& key, int n) const
{
    const entry& e = find(key);
    return with_prefix(key_description(key), [&] { return as_strings(e.value, n); });
}

std::vector<std::vector<double>> registry::get_matrix(const std::string& key, int rows, int cols) const
{
    const entry& e = find(key);
    return with_prefix(key_description(key), [&] { return as_matrix(e.value, rows, cols); });
}

const boost::any& variable_table::lookup(const std::string& name) const
{
    const auto it = table_.find(name);
    if (it == table_.end()) throw std::runtime_error("unknown variable: " + name);
    return it->second;
}

} // namespace cpl::util
