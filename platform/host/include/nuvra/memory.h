#pragma once
// The host's allocator. Every object that crosses a plug-in boundary is
// allocated here, so that a library can free what another one made.
#include <cstddef>

namespace nuvra {

class MemoryManager;

// A size of 0 is served as 1 byte; throws std::bad_alloc when memory runs out.
void* doNew(std::size_t size, MemoryManager* mm = nullptr);
void doDelete(void* block, MemoryManager* mm = nullptr);

// Base for classes whose instances must come from the host's allocator.
struct HostAllocated {
    static void* operator new(std::size_t size) { return doNew(size); }
    static void operator delete(void* block) { doDelete(block); }
};

} // namespace nuvra
