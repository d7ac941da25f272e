/*
 * Allocates with malloc and frees with free, ignoring the manager argument.
 */
#include "nuvra/memory.h"

#include <cstdlib>
#include <new>

namespace nuvra {

void* doNew(std::size_t size, MemoryManager*)
{
    // malloc(0) may return null, which would look like a failure.
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void doDelete(void* block, MemoryManager*) { std::free(block); }

} // namespace nuvra
