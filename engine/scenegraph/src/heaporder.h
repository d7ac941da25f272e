// The order rules of the binary min-heaps that know each element's place:
// entry 0 unused, the elements at positions 1 to count - 1, the children of
// position p at 2p and 2p + 1. The rules of zuHeap, for the progressive-mesh
// builder.
//
// `Slots` gives count(), key(p), hold(p) (the entry at p taken aside, with
// its key as `.key`), fill(hole, from) (the entry at `from` moves into the
// hole and records its new position), settle(p, held) (the entry taken
// aside goes to p) and pop() (drops the last entry). A sift moves the
// entries it passes once each and places the sifting entry at the end, as
// the exchanges of one step at a time would; slots may also implement
// fill as such an exchange (the held entry then travels with the hole and
// settle has nothing left to do).
#pragma once

#include <cstdint>

namespace Qel::Sg::heaporder {

// Moves the entry at p towards the root while its key is strictly below
// its parent's.
template <class Slots> void siftUp(Slots& s, uint32_t p)
{
    if (p >= s.count()) return;
    const auto held = s.hold(p);
    while (p > 1) {
        const uint32_t q = p / 2;
        if (!(held.key < s.key(q))) break;
        s.fill(p, q);
        p = q;
    }
    s.settle(p, held);
}

// Moves the entry at p towards the leaves while its key is strictly above a
// child's (the smaller child; the left one on a tie).
template <class Slots> void siftDown(Slots& s, uint32_t p)
{
    const uint32_t n = s.count();
    if (p < 1 || p >= n) return;
    const auto held = s.hold(p);
    for (;;) {
        const uint32_t l = 2 * p, r = 2 * p + 1;
        uint32_t c;
        if (l < n && held.key > s.key(l))
            c = (r < n && s.key(r) < s.key(l)) ? r : l;
        else if (r < n && held.key > s.key(r))
            c = r;
        else
            break;
        s.fill(p, c);
        p = c;
    }
    s.settle(p, held);
}

// Takes the least entry out: the last entry moves to the top and sinks.
template <class Slots> void removeTop(Slots& s)
{
    const uint32_t n = s.count();
    if (n <= 1) return;
    if (n > 2) s.fill(1, n - 1);
    s.pop();
    siftDown(s, 1);
}

// Takes the entry at p out: the last entry moves into its place and goes
// down, or up when it is below its new parent.
template <class Slots> void removeAt(Slots& s, uint32_t p)
{
    const uint32_t last = s.count() - 1;
    if (p != last) s.fill(p, last);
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
