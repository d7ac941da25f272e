#pragma once
// Reads a list of numbers (the text of a "float_array", "p" or another list
// of integers or reals) straight into the element's array: the same values
// the DOM's own token-by-token reading gives, at a fraction of its cost.
#include <cstddef>
#include <string_view>

class daeElement;
class daeMetaAttribute;

namespace Qel::Core {
class zuLoadContext;
}

namespace collada {

// The numbers of one list read between two looks at the load's cancel: a
// few milliseconds of reading.
inline constexpr std::size_t kNumbersBetweenCancelLooks = std::size_t(1) << 16;

// The characters that part a list's tokens: blanks, tabs, carriage returns
// and line feeds.
inline bool isListBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the load was canceled, looked at before the first item of a list
// and every kNumbersBetweenCancelLooks items after it (`index` counts the
// items; between the looks the answer is false): the one pace at which the
// lists' readers look at the cancel.
bool listCanceledAt(std::size_t index, const Qel::Core::zuLoadContext* load);

// Calls `take` with each run of `text` between list blanks (a
// std::string_view), looking at the cancel of
// `load` as listCanceledAt paces it; false when a look found the load
// canceled (the tokens from there on are not taken).
template <class Take>
bool takeListTokens(std::string_view text, const Qel::Core::zuLoadContext* load, Take take)
{
    std::size_t i = 0, index = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && isListBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < n && !isListBlank(text[i])) ++i;
        if (i == start) break;
        if (listCanceledAt(index++, load)) return false;
        take(text.substr(start, i - start));
    }
    return true;
}

enum class NumberListRead {
    kRead,         // the array holds the list's numbers
    kLeftToTheDom, // not a list of plain numbers: the array is empty or untouched
    kCanceled,     // the load was canceled: the array is empty or untouched
};

// Sets the array `value` of `element` from `text` when the array holds
// numbers and every token of `text` is a plain, finite decimal number in
// range (kRead); otherwise leaves the array empty or untouched
// (kLeftToTheDom: the caller then lets the DOM read the text, which knows
// every other spelling). The cancel of `load` (when given) is looked at
// before the first number and every kNumbersBetweenCancelLooks numbers: a
// canceled load stops the list there (kCanceled).
NumberListRead readNumberList(daeElement* element, daeMetaAttribute* value, std::string_view text,
                              const Qel::Core::zuLoadContext* load = nullptr);
// Reads `text` into the value `value` of `element` token by token as the
// DOM reads it, by the value's type (which knows every spelling
// readNumberList leaves to it: not-a-number, hexadecimal, names, booleans,
// references): a list item by item, up to the first token its type cannot
// read; one value set by each token in turn. A canceled `load` stops the
// text at a look (takeListTokens): an array is emptied (kCanceled);
// otherwise kRead.
NumberListRead readListThroughTheDom(daeElement* element, daeMetaAttribute* value, std::string_view text,
                                     const Qel::Core::zuLoadContext* load = nullptr);
// The runs of text between list blanks.
std::size_t countListTokens(std::string_view text);

} // namespace collada
