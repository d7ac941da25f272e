// A map from object addresses to 32-bit numbers in one flat table (open
// addressing, linear probing): no allocation per entry, for the walks that
// number every object of a graph. Null is never a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qel::Core {

class zuObjectIndexMap {
public:
    // Room for `count` entries without growing.
    void reserve(size_t count)
    {
        size_t capacity = 16;
        while (capacity < 2 * count) capacity *= 2;
        if (capacity > _slots.size()) rehash(capacity);
    }
    size_t size() const { return _size; }

    // The number stored for `key`, or null.
    const uint32_t* find(const void* key) const
    {
        if (_slots.empty() || !key) return nullptr;
        for (size_t i = slotOf(key);; i = (i + 1) & _mask) {
            const Slot& s = _slots[i];
            if (s.key == key) return &s.value;
            if (!s.key) return nullptr;
        }
    }
    bool contains(const void* key) const { return find(key) != nullptr; }

    // Stores `value` for `key` unless the key is there already; answers
    // whether it was stored.
    bool insert(const void* key, uint32_t value)
    {
        if (!key) return false;
        if (2 * (_size + 1) > _slots.size()) rehash(_slots.empty() ? 16 : 2 * _slots.size());
        for (size_t i = slotOf(key);; i = (i + 1) & _mask) {
            Slot& s = _slots[i];
            if (s.key == key) return false;
            if (!s.key) {
                s.key = key;
                s.value = value;
                ++_size;
                return true;
            }
        }
    }

private:
    struct Slot {
        const void* key = nullptr;
        uint32_t value = 0;
    };

    size_t slotOf(const void* key) const
    {
        // Fibonacci hashing of the address without its alignment bits.
        const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(key)) >> 4) * 0x9E3779B97F4A7C15ull;
        return size_t(h >> 32) & _mask;
    }

    void rehash(size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(_slots);
        _slots.assign(capacity, Slot{});
        _mask = capacity - 1;
        _size = 0;
        for (const Slot& s : old)
            if (s.key) insert(s.key, s.value);
    }

    std::vector<Slot> _slots;
    size_t _mask = 0;
    size_t _size = 0;
};

} // namespace Qel::Core
