#pragma once
// The parser of the configuration language: statements key = value.

#include <string>
#include <vector>

#include <boost/any.hpp>

#include "cpl/util/lexer.h"
#include "cpl/util/value.h"

namespace cpl::util {

// Lists and expressions nest at most this deep; deeper input is an error
// rather than a stack overflow.
constexpr int MAX_NESTING_DEPTH = 256;

class parser {
public:
    parser(lexer& lex, const parser_style_t& style);

    // False when no statement begins; the token that ended the statements
    // is left pushed back.
    bool parse_statement(std::string& key, boost::any& value, int& line, std::string& source_name);
    void parse_value(boost::any& value);
    void parse_list(token closing, std::vector<boost::any>& list);

private:
    void parse_value_at(boost::any& value, int depth);
    void parse_list_at(token closing, std::vector<boost::any>& list, int depth);

    lexer& lex_;
    int optional_commas_;
    int list_open_;
    int call_open_;
    bool more_ = true;
};

} // namespace cpl::util
