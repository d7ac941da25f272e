/*
 * One process-wide set of choices decides whether glibc's malloc is asked how many free bytes it
 * holds or told to return them.
 */
#include <zucore/zuProcessHeap.h>

#include <malloc.h>

namespace Qel::Core {

namespace {

zuProcessHeap::Choices& choices()
{
    static zuProcessHeap::Choices c;
    return c;
}

} // namespace

void zuProcessHeap::choose(const Choices& c) { choices() = c; }

void zuProcessHeap::chooseForLargeModels() { choose({true, true, true}); }

const zuProcessHeap::Choices& zuProcessHeap::chosen() { return choices(); }

bool zuProcessHeap::hasFreeRoom(size_t bytes)
{
    if (!chosen().smallBlocksFromFreeHeap) return false;
    const struct mallinfo2 heap = ::mallinfo2();
    // A total that may be scattered: no single free chunk need hold `bytes`.
    return heap.fordblks >= bytes;
}

void zuProcessHeap::giveBackFreed()
{
    // Zero asks for no spare room at the heap's top.
    if (chosen().giveBackAfterLargeWork) ::malloc_trim(0);
}

} // namespace Qel::Core
