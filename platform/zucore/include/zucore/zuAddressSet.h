// A set of addresses in one flat table (open addressing, linear probing):
// no allocation per entry and 8 bytes a slot, for the walks that must meet
// each object of a large graph once. Null is never held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qel::Core {

// Fibonacci hashing of an address without its alignment bits: its top bits
// are well mixed, for choosing a slot.
inline uint64_t zuHashAddress(const void* p)
{
    return (uint64_t(reinterpret_cast<uintptr_t>(p)) >> 4) * 0x9E3779B97F4A7C15ull;
}

class zuAddressSet {
public:
    // Room for `count` addresses without growing.
    void reserve(size_t count)
    {
        size_t capacity = kSmallestTable;
        while (!roomFor(count, capacity)) capacity *= 2;
        if (capacity > _slots.size()) rehash(capacity);
    }
    size_t size() const { return _size; }

    bool contains(const void* p) const
    {
        if (_slots.empty() || !p) return false;
        for (size_t i = slotOf(p);; i = (i + 1) & _mask) {
            if (_slots[i] == p) return true;
            if (!_slots[i]) return false;
        }
    }

    // Adds `p`; answers whether it was not held before.
    bool insert(const void* p)
    {
        if (!p) return false;
        if (!roomFor(_size + 1, _slots.size())) rehash(_slots.empty() ? kSmallestTable : 2 * _slots.size());
        for (size_t i = slotOf(p);; i = (i + 1) & _mask) {
            if (_slots[i] == p) return false;
            if (!_slots[i]) {
                _slots[i] = p;
                ++_size;
                return true;
            }
        }
    }

private:
    static constexpr size_t kSmallestTable = 16;

    // At most half the slots are taken.
    static bool roomFor(size_t count, size_t capacity) { return 2 * count <= capacity; }

    size_t slotOf(const void* p) const { return size_t(zuHashAddress(p) >> 32) & _mask; }

    void rehash(size_t capacity)
    {
        std::vector<const void*> old(capacity, nullptr);
        old.swap(_slots);
        _mask = capacity - 1;
        _size = 0;
        for (const void* p : old)
            if (p) insert(p);
    }

    std::vector<const void*> _slots;
    size_t _mask = 0;
    size_t _size = 0;
};

} // namespace Qel::Core
