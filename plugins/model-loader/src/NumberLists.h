#pragma once
// Reads a list of numbers (the text of a "float_array", "p" or another list
// of integers or reals) straight into the element's array: the same values
// the DOM's own token-by-token reading gives, at a fraction of its cost.
#include <string_view>

class daeElement;
class daeMetaAttribute;

namespace collada {

// Sets the array `value` of `element` from `text` and returns true when the
// array holds numbers and every token of `text` is a plain, finite decimal number
// in range; otherwise returns false with the array empty or untouched (the
// caller then lets the DOM read the text, which knows every other spelling).
bool readNumberList(daeElement* element, daeMetaAttribute* value, std::string_view text);
// The runs of text between blanks, tabs, carriage returns and line feeds.
std::size_t countListTokens(std::string_view text);

} // namespace collada
