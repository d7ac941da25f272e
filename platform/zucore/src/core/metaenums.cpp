// Meta enums: the names and values of an enumeration field.
#include "internal.h"

#include <cstring>
#include <strings.h>

namespace Qel::Core {

// The two lists grow in step, so one index pairs a name with its value. Null names or values leave
// the enum without members.
zuMetaEnum* zuMetaEnum::createMetaEnum(const char* name, const char* const* names, const int* values,
                                       int count)
{
    auto* e = new zuMetaEnum();
    e->_name = name ? name : "";
    for (int i = 0; i < count && names && values; ++i) {
        e->_names.emplace_back(names[i] ? names[i] : "");
        e->_values.push_back(values[i]);
    }
    return e;
}

const char* zuMetaEnum::getMemberName(int i) const
{
    return (i >= 0 && i < getCount()) ? _names[size_t(i)].c_str() : nullptr;
}
int zuMetaEnum::getMemberValue(int i) const { return (i >= 0 && i < getCount()) ? _values[size_t(i)] : 0; }

// The first matching name wins. On failure the caller's value is left untouched.
zuResult zuMetaEnum::getEnumValue(const char* name, int& value) const
{
    if (!name) return kFailure;
    for (size_t i = 0; i < _names.size(); ++i)
        if (_names[i] == name) {
            value = _values[i];
            return kSuccess;
        }
    return kFailure;
}

// With values A=1 and B=1, looking up 1 gives A, the earlier entry; an unknown value gives null.
const char* zuMetaEnum::getEnumName(int value) const
{
    for (size_t i = 0; i < _values.size(); ++i)
        if (_values[i] == value) return _names[i].c_str();
    return nullptr;
}

// Built on the first call and shared by later callers, so a caller must not delete it.
zuMetaEnum* zuMetaEnum::getGenericMetaEnum()
{
    static zuMetaEnum* e = createMetaEnum("zuGenericEnum", nullptr, nullptr, 0);
    return e;
}

} // namespace Qel::Core
