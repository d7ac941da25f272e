// The PNG file writer: pixels to the bytes of a PNG file.
#pragma once

#include <zucore/zuImage.h>
#include <zucore/zuPngEncoding.h>

#include <cstdint>
#include <memory>
#include <string>

struct libdeflate_compressor;

namespace Qel::Gfx {

// Pixels to write: tight rows from the top in RGBA component order, of
// format L_8, LA_88_16, RGB_888_24, RGBA_8888_32 or X_8 (with
// `paletteEntries` RGBA entries at `palette`). The memory stays the caller's.
struct zuPngPixels {
    int format = 0;
    int width = 0, height = 0;
    const uint8_t* pixels = nullptr;
    const uint8_t* palette = nullptr;
    size_t paletteEntries = 0;
};

// Memory kept between encodings: taken when a larger size is asked for,
// never cleared.
class zuPngBuffer {
public:
    // At least `bytes` bytes; null when they could not be had.
    uint8_t* reserve(size_t bytes);
    size_t getCapacity() const { return _capacity; }
    void release()
    {
        _data.reset();
        _capacity = 0;
    }

private:
    std::unique_ptr<uint8_t[]> _data;
    size_t _capacity = 0;
};

struct zuPngScratch::Parts {
    zuPngBuffer filtered;   // the rows with their filter bytes
    zuPngBuffer candidates; // one row through each filter, and zeros
    zuPngBuffer stream;     // the compressed rows
    struct CompressorDeleter {
        void operator()(libdeflate_compressor* c) const;
    };
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
};

// The bytes of a PNG file of 8 bits a channel holding the pixels; false
// for another format, no pixels or memory that could not be had.
bool zuEncodePNG(const zuPngPixels& in, std::string& out, zuPngScratch& scratch);

} // namespace Qel::Gfx
