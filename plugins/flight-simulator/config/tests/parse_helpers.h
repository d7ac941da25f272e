#pragma once
// Reads configuration text the way a file is read, with "F" as its name.

#include <sstream>
#include <string>

#include "cpl/util/lexer.h"
#include "cpl/util/registry.h"

namespace cpl_test {

inline void read_text(cpl::util::registry& reg, const std::string& text,
                      const cpl::util::syntax& syn = cpl::util::bracket_syntax(),
                      bool refuse_redefinition = true)
{
    std::istringstream is(text);
    cpl::util::lexer lex(is, "F", syn.lexer_style);
    reg.read_from_lexer(lex, syn.lexer_style, syn.parser_style, refuse_redefinition);
    lex.expect(cpl::util::END_OF_FILE, true);
}

// The message of the std::runtime_error that f throws, or "no error".
template <class F> std::string error_of(F f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace cpl_test
