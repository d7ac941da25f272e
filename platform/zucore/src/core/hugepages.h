// Memory asked to lie in huge pages, so that its first touch faults once per
// 2 MiB instead of once per 4 KiB page, or made present in huge pages at once.
#pragma once

#include <cstddef>

namespace Qel::Core {

constexpr size_t kHugePageBytes = size_t(2) << 20;

// Asks for huge pages for the whole huge pages inside a block not yet
// touched; they come at the first touch.
void zuAdviseHugePages(void* block, size_t bytes);

// Asks for huge pages for the whole huge pages inside [begin, begin + bytes)
// and makes them present and writable now, keeping their contents: for
// memory about to be written whole. Where the system cannot, the pages come
// at their first touch as before.
void zuPrepareHugePages(void* begin, size_t bytes);

} // namespace Qel::Core
