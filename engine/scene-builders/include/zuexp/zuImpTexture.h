// The texture record: a plain value (copied by value) that an importer
// fills to hand one texture to the texture map builder (addTextureMap):
// either an image file to load, or pixels in memory with their kind and
// size, plus the wrap modes and an optional filter.
#pragma once

#include <zuexp/zuImpTextureFilter.h>

namespace Qel::Exp {

struct zuImpTexture {
    // Pixel kinds of pixels in memory.
    enum PixelType { kRGBA32 = 1, kRGB24 = 2, kLuminance8 = 3 };

    zuImpTexture() = default;
    // File name and name set to the text.
    explicit zuImpTexture(const char* file) { setFileName(file), setName(file); }

    void setName(const char* n) { name = n ? zuStringRef(n) : zuStringRef(); }
    void setFileName(const char* n) { fileName = n ? zuStringRef(n) : zuStringRef(); }

    // Image file to load; when set, width and height are taken from the
    // loaded image.
    zuStringRef fileName;
    // Name given to the image.
    zuStringRef name;
    // Pixels in memory: 1 four bytes, 2 three bytes, 3 one byte per pixel.
    int pixelType = kRGBA32;
    int width = 0;
    int height = 0;
    // Rows packed without padding; not owned.
    const void* pixels = nullptr;
    // 0 or 1, mapped to the texture's wrap modes; other values leave them.
    int wrapS = 0;
    int wrapT = 0;
    // Minification, magnification and mip-map settings; none: a default
    // filter. The record holds a count on it.
    zuSmartPointer<zuImpTextureFilter> filter;
};

} // namespace Qel::Exp
