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
// The runs of text between blanks, tabs, carriage returns and line feeds.
std::size_t countListTokens(std::string_view text);

} // namespace collada
