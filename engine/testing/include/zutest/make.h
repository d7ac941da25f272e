// Engine objects made by class, as the engine core makes them.
#pragma once

#include <zucore/zuNamedObject.h>
#include <zucore/zuObject.h>

#include <type_traits>

namespace zutest {

// A new object of class T (from the default pool), held; a named object
// takes `name` when one is given.
template <class T> Qel::Core::zuSmartPointer<T> make(const char* name = nullptr)
{
    Qel::Core::zuSmartPointer<T> object = Qel::Core::zuAdopt(T::_instantiate());
    if constexpr (std::is_base_of_v<Qel::Core::zuNamedObject, T>)
        if (name) object->setName(name);
    return object;
}

} // namespace zutest
