// Pixel codec shared by the image operations and the file codecs.
#pragma once

#include <zucore/zuImage.h>

#include <string>
#include <vector>

namespace Qel::Gfx {

struct zuImageCodec {
    // All pixels as RGBA bytes; false for formats that are not converted or
    // pixel memory that does not fit the size.
    static bool decode(const zuImage* img, std::vector<uint8_t>& rgba);
    // RGBA bytes to `format` (a new colour table for indexed formats).
    static bool encode(const std::vector<uint8_t>& rgba, int w, int h, int format, int order,
                       std::vector<uint8_t>& out, Qel::Core::zuSmartPointer<zuClut>& clut, std::string& why);
    // Replaces the pixels (tight rows), format and size.
    // The pixels count against the load in use on the thread (refused:
    // false, the image as it was), unless `counted` says the caller counted
    // them already (a decoder, from the file's header).
    static bool setPixels(zuImage* img, int format, int w, int h, std::vector<uint8_t>& bytes,
                          bool counted = false);
    // The same, the image taking `block` itself (which is left empty).
    static void adoptPixels(zuImage* img, int format, int w, int h, Qel::Core::zuMemoryRef<uint8_t>& block);
    // The image read from the bytes of a file, its type told by the
    // extension of `nameForType`; `changeable`, when not null, is `bytes`
    // itself, which the reader may then change. False (with a report) when
    // the bytes cannot be read; the image is then as it was.
    static bool loadBytes(zuImage* img, const unsigned char* bytes, size_t size, const char* nameForType,
                          unsigned char* changeable);
};

// Decoded file content: the pixels in `pixels`, or (PNG) in `block`, pixel
// memory that the image can take as it is.
struct zuDecodedImage {
    int format = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // tight rows from the top
    Qel::Core::zuMemoryRef<uint8_t> block{};
    std::vector<uint8_t> palette; // RGBA entries for indexed images
    std::string error;
    // Set by the caller: the reader stops once the header gave the size and
    // format it checks, with no pixels read or memory taken for them.
    bool headerOnly = false;

    zuDecodedImage() = default;
    zuDecodedImage(const zuDecodedImage&) = delete;
    zuDecodedImage& operator=(const zuDecodedImage&) = delete;
    ~zuDecodedImage();
    // Bytes of pixels held.
    size_t pixelBytes() const { return block._data ? size_t(block._count) : pixels.size(); }
};

// Whether a decoder or an image operation stops where it is: the load in
// use on the thread was canceled, or its budget refused a count (`why`
// says which). Decoders look at it by rows or blocks as they go.
bool zuDecodeStopped(std::string& why);

// `changeable`, when not null, is `data` itself, which the reader may then
// change.
bool zuDecodePNG(const unsigned char* data, size_t size, zuDecodedImage& out,
                 unsigned char* changeable = nullptr);
bool zuDecodeJPEG(const unsigned char* data, size_t size, zuDecodedImage& out);
bool zuDecodeTGA(const unsigned char* data, size_t size, zuDecodedImage& out);
bool zuEncodeJPEG(const zuDecodedImage& in, int quality, std::string& out);
bool zuEncodeTGA(const zuDecodedImage& in, std::string& out);

} // namespace Qel::Gfx
