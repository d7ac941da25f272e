#pragma once
// The store of a configuration file and typed access to its values.

#include <map>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "cpl/util/lexer.h"
#include "cpl/util/value.h"

namespace cpl::util {

// Conversions of one value; each throws "should be a <kind>".
double as_number(const boost::any& value);
std::string as_string(const boost::any& value);
const std::vector<boost::any>& as_list(const boost::any& value);
const expression& as_expression(const boost::any& value);
// n >= 0: exactly n elements; n == -1: any length.
std::vector<double> as_numbers(const boost::any& value, int n = -1);
std::vector<std::string> as_strings(const boost::any& value, int n = -1);
// rows as n above; cols >= 0 exact, -1 any, -2 all rows as long as the first.
std::vector<std::vector<double>> as_matrix(const boost::any& value, int rows = -1, int cols = -1);

class registry {
public:
    struct entry {
        boost::any value;
        std::string location;
    };

    virtual ~registry();
    // Reads statements from a lexer the caller made (which keeps its own
    // style); the token that ended them stays pushed back.
    virtual void read_from_lexer(lexer& lex, const lexer_style_t& ls, const parser_style_t& ps,
                                 bool refuse_redefinition = true);
    virtual void read_from_file(const std::string& file_name, const lexer_style_t& ls,
                                const parser_style_t& ps, bool refuse_redefinition = true);

    const boost::any& get(const std::string& key) const;
    const std::string& location(const std::string& key) const;
    std::string key_description(const std::string& key) const;

    double get_number(const std::string& key) const;
    std::string get_string(const std::string& key) const;
    double get_positive(const std::string& key) const;
    double get_non_negative(const std::string& key) const;
    bool get_bool(const std::string& key) const;
    int get_integer(const std::string& key, int lo, int hi) const;
    const std::vector<boost::any>& get_list(const std::string& key, int n = -1) const;
    std::vector<double> get_numbers(const std::string& key, int n = -1) const;
    std::vector<std::string> get_strings(const std::string& key, int n = -1) const;
    std::vector<std::vector<double>> get_matrix(const std::string& key, int rows = -1, int cols = -1) const;

    const std::map<std::string, entry>& entries() const { return entries_; }
    const std::string& file_name() const { return file_name_; }

private:
    const entry& find(const std::string& key) const;

    std::map<std::string, entry> entries_;
    std::string file_name_;
};

// Named values that binding files refer to (addresses of simulator
// quantities, put here by their owners).
class variable_table {
public:
    const boost::any& lookup(const std::string& name) const;
    // Enters or replaces a name.
    void set(const std::string& name, const boost::any& value) { table_[name] = value; }
    const std::map<std::string, boost::any>& table() const { return table_; }

private:
    std::map<std::string, boost::any> table_;
};

} // namespace cpl::util
