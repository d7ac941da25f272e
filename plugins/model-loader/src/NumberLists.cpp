#include "NumberLists.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <dae.h>
#include <dae/daeMetaAttribute.h>
#include <type_traits>

namespace collada {
namespace {

bool isListBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

std::size_t countListTokens(std::string_view text)
{
    std::size_t count = 0;
    bool inToken = false;
    for (char c : text) {
        const bool blank = isListBlank(c);
        if (!blank && !inToken) ++count;
        inToken = !blank;
    }
    return count;
}

namespace {

// Parses the blank-separated tokens of `text` as T into the array sized to
// their count; false (and the array emptied) at the first token that is not
// wholly a number of T's range.
template <class T> bool readInto(daeArray& array, std::string_view text)
{
    if (array.getElementSize() != sizeof(T)) return false;
    const std::size_t count = countListTokens(text);
    array.setCount(0);
    array.setCount(count);
    const char* at = text.data();
    const char* const end = at + text.size();
    for (std::size_t i = 0; i < count; ++i) {
        while (isListBlank(*at)) ++at;
        T number{};
        std::from_chars_result r;
        if constexpr (std::is_floating_point_v<T>)
            r = std::from_chars(at, end, number, std::chars_format::general);
        else
            r = std::from_chars(at, end, number);
        // Not-a-number and infinities are left to the DOM, which warns of them.
        bool finite = true;
        if constexpr (std::is_floating_point_v<T>) finite = std::isfinite(number);
        if (r.ec != std::errc() || r.ptr == at || (r.ptr < end && !isListBlank(*r.ptr)) || !finite) {
            array.setCount(0);
            return false;
        }
        std::memcpy(array.getRaw(i), &number, sizeof(T));
        at = r.ptr;
    }
    return true;
}

} // namespace

bool readNumberList(daeElement* element, daeMetaAttribute* value, std::string_view text)
{
    if (!element || !value || !value->isArrayAttribute() || !value->getType()) return false;
    auto* array = reinterpret_cast<daeArray*>(value->get(element));
    if (!array) return false;
    switch (value->getType()->getTypeEnum()) {
    case daeAtomicType::DoubleType: return readInto<double>(*array, text);
    case daeAtomicType::FloatType: return readInto<float>(*array, text);
    case daeAtomicType::LongType: return readInto<std::int64_t>(*array, text);
    case daeAtomicType::ULongType: return readInto<std::uint64_t>(*array, text);
    case daeAtomicType::IntType: return readInto<std::int32_t>(*array, text);
    case daeAtomicType::UIntType: return readInto<std::uint32_t>(*array, text);
    default: return false;
    }
}

} // namespace collada
