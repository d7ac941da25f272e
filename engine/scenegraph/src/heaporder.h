// The order rules of the binary min-heaps that know each element's place:
// entry 0 unused, the elements at positions 1 to count - 1, the children of
// position p at 2p and 2p + 1. `Slots` gives count(), key(p), swap(a, b)
// (exchanges two entries and records their new positions) and pop() (drops
// the last entry). The rules of zuHeap, for the progressive-mesh builder.
#pragma once

#include <cstdint>

namespace Qel::Sg::heaporder {

// Moves the entry at p towards the root while its key is strictly below
// its parent's.
template <class Slots> void siftUp(Slots& s, uint32_t p)
{
    if (p >= s.count()) return;
    while (p > 1) {
        const uint32_t q = p / 2;
        if (!(s.key(p) < s.key(q))) return;
        s.swap(p, q);
        p = q;
    }
}

// Moves the entry at p towards the leaves while its key is strictly above a
// child's (the smaller child; the left one on a tie).
template <class Slots> void siftDown(Slots& s, uint32_t p)
{
    const uint32_t n = s.count();
    while (p >= 1 && p < n) {
        const uint32_t l = 2 * p, r = 2 * p + 1;
        uint32_t c;
        if (l < n && s.key(p) > s.key(l))
            c = (r < n && s.key(r) < s.key(l)) ? r : l;
        else if (r < n && s.key(p) > s.key(r))
            c = r;
        else
            return;
        s.swap(p, c);
        p = c;
    }
}

// Takes the least entry out: the last entry moves to the top and sinks.
template <class Slots> void removeTop(Slots& s)
{
    const uint32_t n = s.count();
    if (n <= 1) return;
    if (n > 2) s.swap(1, n - 1);
    s.pop();
    siftDown(s, 1);
}

// Takes the entry at p out: the last entry moves into its place and goes
// down, or up when it is below its new parent.
template <class Slots> void removeAt(Slots& s, uint32_t p)
{
    const uint32_t last = s.count() - 1;
    if (p != last) s.swap(p, last);
    s.pop();
    if (p != last) {
        siftDown(s, p);
        siftUp(s, p);
    }
}

// After the key at p changed: up when below its parent's, else down.
template <class Slots> void rekeyAt(Slots& s, uint32_t p)
{
    if (p > 1 && s.key(p) < s.key(p / 2))
        siftUp(s, p);
    else
        siftDown(s, p);
}

} // namespace Qel::Sg::heaporder
