// A vertex's list of triangles or edges in the progressive-mesh builder:
// up to six numbers kept in the list itself, more in storage taken from a
// memory resource. A vertex of a mesh has about six of each, so that most
// lists are read from the vertex's record with no other memory touched.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <utility>

namespace Qel::Sg::mrm {

// The storage a list grows into is never given back one list at a time:
// all of it goes with the resource (a monotonic buffer), so that a list
// has no destructor and moves as plain bytes.
class zuMrmList {
public:
    static constexpr uint32_t kInPlace = 6;

    int* begin() { return inPlace() ? _items.inPlace : _items.outside; }
    int* end() { return begin() + _size; }
    const int* begin() const { return inPlace() ? _items.inPlace : _items.outside; }
    const int* end() const { return begin() + _size; }
    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    int& back() { return begin()[_size - 1]; }
    void clear() { _size = 0; }

    // Room for `count` numbers; storage outside the list comes from `storage`.
    void reserve(size_t count, std::pmr::memory_resource& storage)
    {
        if (count <= _capacity) return;
        int* moved = static_cast<int*>(storage.allocate(count * sizeof(int), alignof(int)));
        std::copy(begin(), end(), moved);
        _items.outside = moved;
        _capacity = uint32_t(count);
    }
    void push_back(int value, std::pmr::memory_resource& storage)
    {
        if (_size == _capacity) reserve(2 * size_t(_capacity), storage);
        begin()[_size++] = value;
    }
    // `count` numbers, those past the old size unset.
    void resize(size_t count, std::pmr::memory_resource& storage)
    {
        reserve(count, storage);
        _size = uint32_t(count);
    }
    void insert(const int* at, int value, std::pmr::memory_resource& storage)
    {
        const size_t place = size_t(at - begin());
        push_back(value, storage);
        int* items = begin();
        std::copy_backward(items + place, items + _size - 1, items + _size);
        items[place] = value;
    }
    void erase(int* at)
    {
        std::copy(at + 1, end(), at);
        --_size;
    }
    void swap(zuMrmList& other) { std::swap(*this, other); }

private:
    bool inPlace() const { return _capacity <= kInPlace; }

    uint32_t _size = 0;
    uint32_t _capacity = kInPlace;
    union Items {
        int inPlace[kInPlace];
        int* outside;
    } _items{};
};

} // namespace Qel::Sg::mrm
