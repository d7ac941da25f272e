// Class-wide attributes of the effect shaders: made once from the default
// pool, released and cleared again when the last shader goes.
#pragma once

#include <zucore/zuObject.h>

namespace Qel::Sg {

// The slot's object, made when the slot is empty.
template <class T> T* zuMakeShared(T*& slot)
{
    if (!slot) slot = T::_instantiateFromPool(nullptr);
    return slot;
}

// A shared on/off attribute of a unit, made when the slot is empty.
template <class T> T* zuMakeSharedState(T*& slot, bool on, int unit = 0)
{
    if (!slot) {
        zuMakeShared(slot)->setState(on);
        slot->setUnit(uint16_t(unit));
    }
    return slot;
}

// Releases the slot's object and clears the slot.
template <class T> void zuDropShared(T*& slot)
{
    if (slot) Qel::Core::zuObject::release(slot);
    slot = nullptr;
}

} // namespace Qel::Sg
