/*
 * Forwards the huge page size, boundary and advice calls to the core library, adding no logic of
 * its own.
 */
#include "win/huge_pages.h"

#include <zucore/zuHugePages.h>

namespace win {

std::size_t HugePageBytes() { return Qel::Core::kHugePageBytes; }

std::uintptr_t HugePageBoundary(std::uintptr_t address) { return Qel::Core::zuHugePageBoundary(address); }

void AdviseHugePages(const void* p, std::size_t bytes) { Qel::Core::zuAdviseHugePages(p, bytes); }

} // namespace win
