/*
 * Recursive descent parser for statements of the form key = value. parse_statement() reads one
 * statement per call, and parse_value_at() and parse_list_at() call each other for nested lists
 * and expressions, building the values in place. One token of lookahead is enough: a token that
 * turns out to belong to the next step is pushed back to the lexer.
 */
#include "cpl/util/parser.h"

#include <stdexcept>

namespace cpl::util {

namespace {

// A value at depth d opens level d + 1.
void check_depth(const lexer& lex, int depth)
{
    // Depth counts the levels already open, starting at 0 for a statement's value. With a limit of
    // 256, the 256th nested opening arrives with depth 255 and passes, and the next one is
    // refused, which bounds the recursion.
    if (depth >= MAX_NESTING_DEPTH) {
        throw std::runtime_error(lex.error_prefix() + "lists and expressions nested more than " +
                                 std::to_string(MAX_NESTING_DEPTH) + " deep");
    }
}

} // namespace

parser::parser(lexer& lex, const parser_style_t& style)
    : lex_(lex), optional_commas_(style.optional_commas), list_open_(style.list_open),
      call_open_(style.call_open)
{}

bool parser::parse_statement(std::string& key, boost::any& value, int& line, std::string& source_name)
{
    if (!more_) return false;
    if (lex_.next_token() != IDENTIFIER) {
        // The token that ends the statements stays available to the caller, who decides whether it
        // is acceptable.
        lex_.push_back();
        more_ = false;
        return false;
    }
    key = lex_.token_text();
    line = lex_.line();
    source_name = lex_.source_name();
    lex_.expect(EQUALS_SIGN, true);
    parse_value(value);
    return true;
}

void parser::parse_value(boost::any& value) { parse_value_at(value, 0); }

void parser::parse_list(token closing, std::vector<boost::any>& list) { parse_list_at(closing, list, 1); }

void parser::parse_value_at(boost::any& value, int depth)
{
    const token t = lex_.next_token();
    if (t == NUMBER) {
        value = lex_.number_value();
        return;
    }
    if (t == STRING) {
        value = lex_.token_text();
        return;
    }
    const bool opens_list = (t == list_open_);
    if (t == IDENTIFIER) {
        // Copied before the next token is read, since another identifier or string would overwrite
        // the lexer's text.
        std::string name = lex_.token_text();
        if (lex_.next_token() != call_open_) {
            lex_.push_back();
            value = std::move(name);
            return;
        }
        check_depth(lex_, depth);
        value = expression{std::move(name), {}};
        // The closing token is taken as the opening one plus 1, which relies on the enumeration
        // placing each right-hand bracket directly after its left-hand partner.
        parse_list_at(static_cast<token>(call_open_ + 1), boost::any_cast<expression>(&value)->arguments,
                      depth + 1);
        return;
    }
    if (opens_list) {
        check_depth(lex_, depth);
        value = std::vector<boost::any>();
        parse_list_at(static_cast<token>(list_open_ + 1), *boost::any_cast<std::vector<boost::any>>(&value),
                      depth + 1);
        return;
    }
    throw std::runtime_error(lex_.error_prefix() + "number, string, identifier or list expected");
}

void parser::parse_list_at(token closing, std::vector<boost::any>& list, int depth)
{
    if (lex_.next_token() == closing) return;
    lex_.push_back();
    for (;;) {
        // Once past a separator a value is required, so "[1, 2,]" fails on the closing bracket.
        list.emplace_back();
        parse_value_at(list.back(), depth);
        const token t = lex_.next_token();
        if (t == closing) return;
        if (!optional_commas_) {
            lex_.expect(COMMA, false);
        } else if (t != COMMA) {
            lex_.push_back();
        }
    }
}

} // namespace cpl::util
