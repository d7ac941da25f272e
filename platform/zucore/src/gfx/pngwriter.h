// The PNG file writer: pixels to the bytes of a PNG file.
#pragma once

#include <zucore/zuImage.h>

#include <cstdint>
#include <string>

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

// The bytes of a PNG file of 8 bits a channel holding the pixels; false
// for another format, no pixels or memory that could not be had.
bool zuEncodePNG(const zuPngPixels& in, std::string& out);

} // namespace Qel::Gfx
