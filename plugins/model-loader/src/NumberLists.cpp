#include "collada/NumberLists.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <dae.h>
#include <dae/daeAtomicType.h>
#include <dae/daeElement.h>
#include <dae/daeMetaAttribute.h>
#include <type_traits>
#include <zucore/zuLoadContext.h>

namespace collada {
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

bool listCanceledAt(std::size_t index, const Qel::Core::zuLoadContext* load)
{
    return index % kNumbersBetweenCancelLooks == 0 && load && load->canceled();
}

namespace {

// Parses the blank-separated tokens of `text` as T into the array sized to
// their count; the array emptied at the first token that is not wholly a
// number of T's range, or at a look at the cancel that finds the load
// canceled.
template <class T>
NumberListRead readInto(daeArray& array, std::string_view text, const Qel::Core::zuLoadContext* load)
{
    if (array.getElementSize() != sizeof(T)) return NumberListRead::kLeftToTheDom;
    const std::size_t count = countListTokens(text);
    array.setCount(0);
    array.setCount(count);
    const char* at = text.data();
    const char* const end = at + text.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (listCanceledAt(i, load)) {
            array.setCount(0);
            return NumberListRead::kCanceled;
        }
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
            return NumberListRead::kLeftToTheDom;
        }
        std::memcpy(array.getRaw(i), &number, sizeof(T));
        at = r.ptr;
    }
    return NumberListRead::kRead;
}

} // namespace

NumberListRead readNumberList(daeElement* element, daeMetaAttribute* value, std::string_view text,
                              const Qel::Core::zuLoadContext* load)
{
    constexpr NumberListRead kOther = NumberListRead::kLeftToTheDom;
    if (!element || !value || !value->isArrayAttribute() || !value->getType()) return kOther;
    auto* array = reinterpret_cast<daeArray*>(value->get(element));
    if (!array) return kOther;
    switch (value->getType()->getTypeEnum()) {
    case daeAtomicType::DoubleType: return readInto<double>(*array, text, load);
    case daeAtomicType::FloatType: return readInto<float>(*array, text, load);
    case daeAtomicType::LongType: return readInto<std::int64_t>(*array, text, load);
    case daeAtomicType::ULongType: return readInto<std::uint64_t>(*array, text, load);
    case daeAtomicType::IntType: return readInto<std::int32_t>(*array, text, load);
    case daeAtomicType::UIntType: return readInto<std::uint32_t>(*array, text, load);
    default: return kOther;
    }
}

NumberListRead readListThroughTheDom(daeElement* element, daeMetaAttribute* value, std::string_view text,
                                     const Qel::Core::zuLoadContext* load)
{
    if (!element || !value) return NumberListRead::kRead;
    std::string token;
    daeAtomicType* type = value->getType();
    auto* array = value->isArrayAttribute() ? reinterpret_cast<daeArray*>(value->get(element)) : nullptr;
    if (!array || !type) {
        // One value: each token sets it in turn, as the DOM reads one.
        const bool whole = takeListTokens(text, load, [&](std::string_view run) {
            token.assign(run);
            value->stringToMemory(element, token.c_str());
        });
        return whole ? NumberListRead::kRead : NumberListRead::kCanceled;
    }
    // A list: read as the DOM's own list reading reads it (the array
    // cleared, then one item a token, up to the first token its type cannot
    // read), with the looks at the cancel between the tokens.
    array->clear();
    bool readable = true;
    const bool whole = takeListTokens(text, load, [&](std::string_view run) {
        if (!readable) return;
        token.assign(run);
        const std::size_t at = array->getCount();
        array->setCount(at + 1);
        readable = type->stringToMemory(token.data(), array->getRaw(at));
    });
    if (!whole) {
        array->clear();
        return NumberListRead::kCanceled;
    }
    type->setDocument(*array, element->getDocument());
    return NumberListRead::kRead;
}

} // namespace collada
