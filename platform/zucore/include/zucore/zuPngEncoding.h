// The bytes of an image's PNG file, made apart from writing the file so
// that the slow step, the compression, can run on another thread.
//
// The constructor takes what the file needs from the image, on the thread
// that owns the image: the pixels of an image that a PNG file holds as
// they are (8-bit grey, grey and alpha, RGB or RGBA in RGBA order, 8-bit
// indexed) are read later in place, so the image must stay alive and
// unchanged until encode() has run; other images are converted to RGBA on
// a copy that the encoding keeps. encode() touches no object (no counts,
// no reports), so encodings of different or the same images may run on
// several threads at once. save() writes the file as zuImage::saveAsPNG
// does (which makes and writes an encoding at once). Encodings made one
// after the other on one thread may share a zuPngScratch: its memory and
// compressor are then taken from the system once, not for every image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qel::Gfx {

class zuImage;

// Working memory of PNG encodings on one thread (one thread at a time).
class zuPngScratch {
public:
    zuPngScratch();
    ~zuPngScratch();
    zuPngScratch(const zuPngScratch&) = delete;
    zuPngScratch& operator=(const zuPngScratch&) = delete;

    // The memory kept between encodings (the largest image's), and letting
    // it go.
    size_t getHeldBytes() const;
    void releaseMemory();

    struct Parts; // the writer's
    Parts& getParts() { return *_parts; }

private:
    std::unique_ptr<Parts> _parts;
};

class zuPngEncoding {
public:
    explicit zuPngEncoding(const zuImage* image);
    // Whether the encoding of `image` reads its pixels in place (nothing is
    // converted, nothing can be reported when it is made).
    static bool readsInPlace(const zuImage* image);
    zuPngEncoding(const zuPngEncoding&) = delete;
    zuPngEncoding& operator=(const zuPngEncoding&) = delete;

    // Makes the bytes (once; later calls give the first answer), working in
    // `scratch` when given. False when the image has no pixels a PNG file
    // can hold, or memory ran out.
    bool encode(zuPngScratch* scratch = nullptr);
    bool isEncoded() const { return _encoded; }
    // The PNG file's bytes after a successful encode(); empty otherwise.
    const std::string& getBytes() const { return _bytes; }
    // Writes the bytes (encoded first when they were not) as the file, whole
    // or not at all (zuWriteWholeFile); when that fails, reports "cannot save
    // image "<name>" as PNG file: "<file>" <why>" and answers false.
    bool save(const char* fileName);

private:
    int _format = 0;
    int _width = 0, _height = 0;
    const uint8_t* _pixels = nullptr; // the image's own memory or _converted
    std::vector<uint8_t> _converted;
    std::vector<uint8_t> _palette; // RGBA entries of an indexed image
    std::string _imageName;
    bool _usable = false; // the image gave pixels a PNG file holds
    bool _encoded = false, _succeeded = false;
    std::string _bytes;
};

} // namespace Qel::Gfx
