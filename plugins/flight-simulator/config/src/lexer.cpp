/*
 * Splits a character stream into tokens for the parser. next_token() skips white space and
 * comments, returns the token kind and keeps it in current_, with the text in text_ or the value
 * in number_. Characters are taken through get() and peek(), which turn a failing buffer into a
 * read error. The style given at construction decides which comment and quote characters are
 * active. line_ counts the newlines consumed so far, and every message from fail() starts with the
 * source name and that line.
 */
#include "cpl/util/lexer.h"

#include <stdexcept>

#include "cpl/util/death.h"

namespace cpl::util {

namespace {

// Character classes are plain ASCII: a byte with the high bit set is
// never white space, a letter or a digit, whatever the locale.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

const std::string& token_name(int t)
{
    // Indexed by token value, so the order here has to follow the token enumeration exactly.
    static const std::string names[NO_TOKEN] = {"end of file",
                                                "left parenthesis",
                                                "right parenthesis",
                                                "left brace",
                                                "right brace",
                                                "left bracket",
                                                "right bracket",
                                                "`*'",
                                                "`/'",
                                                "`#'",
                                                "`%'",
                                                "`='",
                                                "comma",
                                                "double quote",
                                                "single quote",
                                                "character string",
                                                "identifier",
                                                "number"};
    check_invariant(t >= 0 && t < NO_TOKEN, "t < NO_TOKEN", __FILE__, __LINE__);
    return names[t];
}

// Commas optional, lists in brackets and calls in parentheses; comments start with % or //, and
// strings stand in single quotes.
syntax bracket_syntax() { return syntax{{1, LEFT_BRACKET, LEFT_PARENTHESIS}, {2, 0}}; }

lexer::lexer(std::istream& is, const std::string& source_name, const lexer_style_t& style)
    : is_(is), comment_style_(style.comment_style), quote_style_(style.quote_style), source_(source_name)
{}

std::string lexer::error_prefix() const { return source_ + ":" + std::to_string(line_) + ": "; }

void lexer::fail(const std::string& message) const { throw std::runtime_error(error_prefix() + message); }

// Characters come straight from the stream buffer: a sentry per
// character would cost more than the rest of the lexer. A buffer that
// throws (a failing device) is a read error.
template <class F> int lexer::from_buffer(F f)
{
    std::streambuf* buf = is_.rdbuf();
    if (is_.bad()) fail("read error");
    // Reading a number that ends the input leaves eofbit set on the stream, so the next call has
    // to answer end of file here without going to the buffer.
    if (!buf || !is_.good()) return std::char_traits<char>::eof();
    try {
        return f(buf);
    } catch (...) {
        // Marking the stream bad makes later reads fail at the check above instead of trying the
        // buffer again.
        is_.setstate(std::ios::badbit);
        fail("read error");
    }
}

int lexer::get()
{
    return from_buffer([](std::streambuf* b) { return b->sbumpc(); });
}

int lexer::peek()
{
    return from_buffer([](std::streambuf* b) { return b->sgetc(); });
}

// Steps back one character, so it may only follow a get() that returned a real character and not
// end of file.
void lexer::unget() { is_.rdbuf()->sungetc(); }

void lexer::expect(token kind, bool read)
{
    if (read) next_token();
    if (current_ != kind) fail(token_name(kind) + " expected");
}

void lexer::skip_line()
{
    for (;;) {
        const int c = get();
        if (c == std::char_traits<char>::eof()) return;
        if (c == '\n') {
            ++line_;
            return;
        }
    }
}

void lexer::skip_block_comment()
{
    for (;;) {
        const int c = get();
        if (c == std::char_traits<char>::eof()) return;
        if (c == '\n') {
            ++line_;
        } else if (c == '*' && peek() == '/') {
            get();
            return;
        }
    }
}

void lexer::read_string(char quote)
{
    text_.clear();
    for (;;) {
        const int c = get();
        // The newline is not counted in line_ before failing, so the message names the line the
        // string is on.
        if (c == std::char_traits<char>::eof() || c == '\n') fail("unterminated string");
        if (c == quote) return;
        if (c != '\\') {
            text_ += static_cast<char>(c);
            continue;
        }
        // End of file right after a backslash matches none of the escapes and is reported as a bad
        // escape sequence.
        const int e = get();
        if (e == quote) {
            text_ += quote;
        } else if (e == 'n') {
            text_ += '\n';
        } else if (e == '\\') {
            text_ += '\\';
        } else {
            fail("bad escape sequence");
        }
    }
}

token lexer::next_token()
{
    // After a push back the same token is returned again; text_ and number_ still hold its
    // contents because nothing has been read since.
    if (pushed_back_) {
        pushed_back_ = false;
        return current_;
    }
    constexpr int eof = std::char_traits<char>::eof();
    for (;;) {
        const int c = get();
        if (c == eof) return current_ = END_OF_FILE;
        if (is_space(c)) {
            if (c == '\n') ++line_;
            continue;
        }
        switch (c) {
        case '#':
        case '%':
            if ((c == '#' && comment_style_ == 1) || (c == '%' && comment_style_ == 2)) {
                skip_line();
                continue;
            }
            return current_ = (c == '#') ? NUMBER_SIGN : PERCENT_SIGN;
        case '/': {
            // Only peeked, so that a slash that starts no comment leaves the next character for
            // the following call.
            const int n = peek();
            if (n == eof) return current_ = SLASH;
            // Under style 1 this test fails, and "//" comes out as two SLASH tokens.
            if (n == '/' && comment_style_ != 1) {
                get();
                skip_line();
                continue;
            }
            if (n == '*' && comment_style_ == 0) {
                get();
                skip_block_comment();
                continue;
            }
            return current_ = SLASH;
        }
        case '(': return current_ = LEFT_PARENTHESIS;
        case ')': return current_ = RIGHT_PARENTHESIS;
        case '{': return current_ = LEFT_BRACE;
        case '}': return current_ = RIGHT_BRACE;
        case '[': return current_ = LEFT_BRACKET;
        case ']': return current_ = RIGHT_BRACKET;
        case '=': return current_ = EQUALS_SIGN;
        case ',': return current_ = COMMA;
        default: break;
        }
        const char active = quote_style_ ? '"' : '\'';
        const char other = quote_style_ ? '\'' : '"';
        if (c == active) {
            read_string(active);
            return current_ = STRING;
        }
        if (c == other) {
            fail(std::string("unknown input character: ") + other);
        }
        // The first character is put back so that the stream extraction sees the whole number,
        // sign included. A lone "-" passes this test and then fails in the extraction.
        if (is_digit(c) || c == '.' || c == '+' || c == '-') {
            unget();
            if (!(is_ >> number_)) fail("error reading floating point value");
            return current_ = NUMBER;
        }
        if (is_letter(c)) {
            text_.assign(1, static_cast<char>(c));
            for (;;) {
                const int d = get();
                if (d == eof) break;
                if (is_letter(d) || is_digit(d) || d == '_') {
                    text_ += static_cast<char>(d);
                } else {
                    // The character that ends the name belongs to the next token; in "x=1" the "="
                    // must still be there to read.
                    unget();
                    break;
                }
            }
            return current_ = IDENTIFIER;
        }
        fail(std::string("bad character in input (") + static_cast<char>(c) + ")");
    }
}

} // namespace cpl::util
