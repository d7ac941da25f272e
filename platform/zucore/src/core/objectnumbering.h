// Objects numbered 0, 1, 2... in the order they are first added, for the
// walk that numbers every object of a file: the objects in order, and a
// flat table (open addressing, linear probing) of 8 bytes a slot that holds
// each object's number and a tag of its address, the address itself read
// from the objects in order. Null is never numbered. Large tables lie in
// huge pages.
#pragma once

#include "internal.h"

#include <zucore/zuAddressSet.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qel::Core {

class zuObject;

class zuObjectNumbering {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Room for `count` objects without growing.
    void reserve(size_t count)
    {
        if (count > _objects.capacity()) growObjects(count);
        size_t capacity = kSmallestTable;
        while (!roomFor(count, capacity)) capacity *= 2;
        if (capacity > _slots.size()) rebuild(capacity);
    }

    size_t size() const { return _objects.size(); }
    const std::vector<zuObject*>& objects() const { return _objects; }

    // The number of `o`, or kNone.
    uint32_t find(const void* o) const
    {
        if (_slots.empty() || !o) return kNone;
        const uint64_t h = hashOf(o);
        const uint32_t tag = tagOf(h);
        for (size_t i = slotOf(h);; i = (i + 1) & _mask) {
            const Slot& s = _slots[i];
            if (!s.numberAfter) return kNone;
            if (s.tag == tag && _objects[s.numberAfter - 1] == o) return s.numberAfter - 1;
        }
    }
    bool contains(const void* o) const { return find(o) != kNone; }

    // Gives `o` the next number unless it has one; answers whether it was
    // numbered now.
    bool add(zuObject* o)
    {
        if (!o) return false;
        if (!roomFor(_objects.size() + 1, _slots.size()))
            rebuild(_slots.empty() ? kSmallestTable : 2 * _slots.size());
        const uint64_t h = hashOf(o);
        const uint32_t tag = tagOf(h);
        for (size_t i = slotOf(h);; i = (i + 1) & _mask) {
            Slot& s = _slots[i];
            if (!s.numberAfter) {
                if (_objects.size() == _objects.capacity()) growObjects(2 * _objects.size() + kSmallestTable);
                _objects.push_back(o);
                s.tag = tag;
                s.numberAfter = uint32_t(_objects.size());
                return true;
            }
            if (s.tag == tag && _objects[s.numberAfter - 1] == o) return false;
        }
    }

private:
    // A slot's number plus one (0: an empty slot) and the tag of its object.
    struct Slot {
        uint32_t numberAfter = 0;
        uint32_t tag = 0;
    };
    static constexpr size_t kSmallestTable = 16;

    // At most three quarters of the slots are taken.
    static bool roomFor(size_t count, size_t capacity) { return 4 * count <= 3 * capacity; }

    // The address's hash: the top bits choose the slot, the low ones make
    // the tag.
    static uint64_t hashOf(const void* o) { return zuHashAddress(o); }
    static uint32_t tagOf(uint64_t h) { return uint32_t(h); }
    size_t slotOf(uint64_t h) const { return size_t(h >> 32) & _mask; }

    // A table of `capacity` slots (a power of two) holding every object.
    void rebuild(size_t capacity)
    {
        std::vector<Slot> slots;
        slots.reserve(capacity);
        zuAdviseHugePages(slots.data(), capacity * sizeof(Slot));
        slots.assign(capacity, Slot{});
        _slots.swap(slots);
        _mask = capacity - 1;
        for (size_t k = 0; k < _objects.size(); ++k) {
            const uint64_t h = hashOf(_objects[k]);
            size_t i = slotOf(h);
            while (_slots[i].numberAfter) i = (i + 1) & _mask;
            _slots[i] = Slot{uint32_t(k + 1), tagOf(h)};
        }
    }

    // Room for `capacity` objects, asked to lie in huge pages before the
    // objects are copied in.
    void growObjects(size_t capacity)
    {
        std::vector<zuObject*> objects;
        objects.reserve(capacity);
        zuAdviseHugePages(objects.data(), capacity * sizeof(zuObject*));
        objects.assign(_objects.begin(), _objects.end());
        _objects.swap(objects);
    }

    std::vector<zuObject*> _objects;
    std::vector<Slot> _slots;
    size_t _mask = 0;
};

} // namespace Qel::Core
