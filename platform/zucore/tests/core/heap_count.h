// Counts the blocks of the global heap (operator new and delete) while a
// HeapCount lives, for tests that check that work leaves no memory behind.
// The program's operator new and delete are replaced to count; one
// HeapCount at a time.
#pragma once

namespace tc {

class HeapCount {
public:
    HeapCount();  // starts counting at zero
    ~HeapCount(); // stops counting
    HeapCount(const HeapCount&) = delete;
    HeapCount& operator=(const HeapCount&) = delete;

    // Blocks allocated minus blocks freed since the start, on any thread.
    long live() const;
};

} // namespace tc
