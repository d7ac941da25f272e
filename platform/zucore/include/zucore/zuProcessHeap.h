// The C library's heap as the engine may use it, for a program's main to
// choose: only a program's main tunes the process heap, and the libraries and
// plug-ins use what it chose. Until main chooses, nothing here touches the
// heap: the small blocks take their runs from regions of huge pages only,
// a long run of small allocations takes no heap reserve (zuHeapReserve), and
// freed memory stays with the heap.
//
// The viewer host and zuopt choose all of it (chooseForLargeModels); a test
// that measures one of the means chooses it for itself.
#pragma once

#include <cstddef>

namespace Qel::Core {

class zuProcessHeap {
public:
    struct Choices {
        // Small-block runs are taken from the heap while it holds free
        // memory (memory a parsed document gave back is used again), else
        // cut from regions of huge pages.
        bool smallBlocksFromFreeHeap = false;
        // A long run of small allocations takes heap memory made ready
        // ahead in huge pages (zuHeapReserve).
        bool reserveAhead = false;
        // Memory freed after a large piece of work (a model imported) goes
        // back to the system before the next one (giveBackFreed).
        bool giveBackAfterLargeWork = false;
    };

    // For a program's main, before it loads anything.
    static void choose(const Choices& choices);
    // All of the above: the choice of the programs that load large models.
    static void chooseForLargeModels();
    static const Choices& chosen();

    // For the libraries. Whether the heap holds at least `bytes` of free
    // memory; false unless main chose smallBlocksFromFreeHeap.
    static bool hasFreeRoom(size_t bytes);
    // Gives the heap's freed memory back to the system, when main chose
    // giveBackAfterLargeWork.
    static void giveBackFreed();
};

} // namespace Qel::Core
