#pragma once
// What the textures of one import may decode to: the pixel bytes taken so
// far against the most allowed (the importer setting maxTextureMiB), so
// that a small document cannot make the loader decode gigabytes of images.
#include <cstddef>
#include <cstdint>

namespace collada {

class TextureBudget {
public:
    explicit TextureBudget(std::size_t most = 0) : limit(most) {}

    // Whether `bytes` more stay within the limit.
    bool fits(std::size_t bytes) const { return bytes <= limit && taken <= limit - bytes; }
    // Counts `bytes` as decoded (whether or not they fit).
    void take(std::size_t bytes) { taken = bytes > SIZE_MAX - taken ? SIZE_MAX : taken + bytes; }
    std::size_t used() const { return taken; }
    std::size_t most() const { return limit; }

private:
    std::size_t limit;
    std::size_t taken = 0;
};

} // namespace collada
