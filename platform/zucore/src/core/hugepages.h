// Memory made ready in huge pages at once, instead of one fault per 4 KiB
// page at its first touch.
#pragma once

#include <cstddef>

namespace Qel::Core {

constexpr size_t kHugePageBytes = size_t(2) << 20;

// Advises the whole huge pages inside [begin, begin + bytes) to be huge pages
// and makes them present and writable now, keeping their contents. Where the
// system cannot, the pages come at their first touch as before.
void zuPrepareHugePages(void* begin, size_t bytes);

} // namespace Qel::Core
