// Emptying a data list down to no storage, shared by the sequence sources.
#pragma once

#include <zucore/zuLists.h>

namespace Qel::Sg {

// Empties a list: count and capacity 0 (the list object stays).
inline void releaseList(Qel::Core::zuDataList* l)
{
    l->truncate(0);
    (void)l->setCapacity(0); // giving the block back cannot be refused
}

} // namespace Qel::Sg
