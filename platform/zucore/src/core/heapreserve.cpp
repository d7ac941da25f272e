#include <zucore/zuHeapReserve.h>
#include <zucore/zuProcessHeap.h>

#include <cstdlib>

#include <zucore/zuHugePages.h>
#include "sanitizers.h"
#include "smallblocks.h"

namespace Qel::Core {

zuHeapReserve::~zuHeapReserve() { std::free(_held); }

// Taken when the program chose it; small blocks are not carved under
// AddressSanitizer or valgrind, and the thread sanitizer's heap is its own as
// well.
bool zuHeapReserve::enabled()
{
    return zuProcessHeap::chosen().reserveAhead && zuSmallBlocks::enabled() && !ZU_UNDER_THREAD_SANITIZER;
}

void zuHeapReserve::takeStep()
{
    if (_failed || !enabled()) return;
    if (!_held) {
        // The C library maps a block this large on its own until a mapped
        // block of that size has been given back (it then raises its mapping
        // threshold to that size, as after any large block given back), and
        // a mapped block cannot serve small allocations once given back.
        void* volatile mapped = std::malloc(kStepBytes);
        std::free(mapped);
        _held = std::malloc(kStepBytes);
    }
    void* step = _held;
    _held = step ? std::malloc(kStepBytes) : nullptr;
    if (!step || !_held) {
        std::free(step);
        _failed = true;
        return;
    }
    zuPrepareHugePages(step, kStepBytes);
    const auto begin = reinterpret_cast<uintptr_t>(step);
    _watch.stepTaken(begin, begin + kStepBytes);
    std::free(step);
}

} // namespace Qel::Core
