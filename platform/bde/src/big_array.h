// A growing array of plain values for large query results, in memory of the
// system's own placed in huge pages once large (the engine core's helper);
// `clear` keeps the memory for the next result.
#pragma once

#include <zucore/zuHugePages.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace bde::detail {

template <typename T> class BigArray {
public:
    void clear() { n_ = 0; }
    std::size_t size() const { return n_; }
    void reserve(std::size_t n) { block_.grow(n * sizeof(T)); }
    void push_back(const T& v)
    {
        if ((n_ + 1) * sizeof(T) > block_.size())
            block_.grow(std::max<std::size_t>(block_.size() * 2, std::size_t(1) << 16));
        data()[n_++] = v;
    }
    void append(const T* p, std::size_t n)
    {
        if (n == 0) return; // an empty text adds nothing (and the memory may not exist yet)
        if ((n_ + n) * sizeof(T) > block_.size())
            block_.grow(std::max<std::size_t>(block_.size() * 2, (n_ + n) * sizeof(T) + (1 << 16)));
        std::memcpy(data() + n_, p, n * sizeof(T));
        n_ += n;
    }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T* data() const { return static_cast<T*>(block_.data()); }

private:
    Qel::Core::zuPageBlock block_;
    std::size_t n_ = 0;
};

} // namespace bde::detail
