#pragma once
// Tokens and the lexer of the key = value configuration language.

#include <istream>
#include <string>

namespace cpl::util {

// The order fixes the codes used by the syntax record.
enum token {
    END_OF_FILE,       // 0
    LEFT_PARENTHESIS,  // 1
    RIGHT_PARENTHESIS, // 2
    LEFT_BRACE,        // 3
    RIGHT_BRACE,       // 4
    LEFT_BRACKET,      // 5
    RIGHT_BRACKET,     // 6
    STAR,              // 7, never produced
    SLASH,             // 8
    NUMBER_SIGN,       // 9
    PERCENT_SIGN,      // 10
    EQUALS_SIGN,       // 11
    COMMA,             // 12
    DOUBLE_QUOTE,      // 13, never produced
    SINGLE_QUOTE,      // 14, never produced
    STRING,            // 15
    IDENTIFIER,        // 16
    NUMBER,            // 17
    NO_TOKEN           // 18
};

// Name of a token kind as used in "... expected" messages.
const std::string& token_name(int t);

struct parser_style_t {
    int optional_commas; // 0: list elements need commas
    int list_open;       // token code opening a list; code + 1 closes it
    int call_open;       // token code opening an expression's arguments
};

struct lexer_style_t {
    // 0: // and /* */ comments; 1: # comments; 2: % and // comments
    int comment_style;
    // non-zero: "strings"; 0: 'strings'
    int quote_style;
};

struct syntax {
    parser_style_t parser_style;
    lexer_style_t lexer_style;
};

// Commas optional, [lists], f(arguments), % and // comments, 'strings'.
syntax bracket_syntax();

class lexer {
public:
    lexer(std::istream& is, const std::string& source_name, const lexer_style_t& style);

    token next_token();
    void push_back() { pushed_back_ = true; }
    // Takes the next token (read) or looks at the current one; throws
    // "<prefix><name> expected" when it is not of the given kind.
    void expect(token kind, bool read = true);

    token current() const { return current_; }
    const std::string& token_text() const { return text_; }
    double number_value() const { return number_; }
    int line() const { return line_; }
    const std::string& source_name() const { return source_; }
    // "<source>:<line>: "
    std::string error_prefix() const;

private:
    [[noreturn]] void fail(const std::string& message) const;
    template <class F> int from_buffer(F f);
    int get();
    int peek();
    void unget();
    void skip_line();
    void skip_block_comment();
    void read_string(char quote);

    std::istream& is_;
    int comment_style_;
    int quote_style_;
    token current_ = NO_TOKEN;
    std::string text_;
    double number_ = 0;
    int line_ = 1;
    std::string source_;
    bool pushed_back_ = false;
};

} // namespace cpl::util
