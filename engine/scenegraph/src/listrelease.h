// Emptying a data list down to no storage, shared by the sequence sources.
#pragma once

#include <zucore/zuLists.h>

namespace Qel::Sg {

// Empties a list: count and capacity 0 (the list object stays).
inline void releaseList(Qel::Core::zuDataList* l)
{
    l->setCount(0);
    l->setCapacity(0);
}

} // namespace Qel::Sg
