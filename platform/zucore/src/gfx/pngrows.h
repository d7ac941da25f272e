// The direct way of reading a PNG file's pixels: the image data chunks
// inflated in one pass straight into the image's memory, the row filters
// undone there in place.
#pragma once

#include <zucore/zuMemoryPool.h>

#include <cstddef>
#include <cstdint>

namespace Qel::Gfx {

// An image the direct reader can take: 8 bits a sample, not interlaced,
// rows kept as the file holds them (no transparency to expand).
struct zuPngRowsLayout {
    uint32_t width = 0, height = 0;
    unsigned pixelBytes = 0;        // 1 to 4
    size_t rowBytes = 0;            // width * pixelBytes
    uint32_t longestOtherChunk = 0; // the longest chunk other than IDAT the reader accepts
};

// The pixels of the PNG file `file` (of `size` bytes, its chunks checked to
// lie within it) whose image data starts with the chunk at byte
// `firstImageChunk`: tight rows from the top, in a block of
// height * rowBytes bytes. An empty block when the file is not one the
// direct reader takes whole: a CRC, compressed stream, filter or chunk that
// is wrong, unusual or out of place, data after the stream, no IEND. The
// file is then read the step-by-step way, which gives the same pixels or
// tells what is wrong. `changeableFile`, when not null, is the file's own
// memory (at `file`), which the reader may then change: the image data of
// several chunks is moved together there instead of copied (the file is put
// back as it was when the reader gives up).
Qel::Core::zuMemoryRef<uint8_t> zuReadPngRows(const unsigned char* file, size_t size, size_t firstImageChunk,
                                              const zuPngRowsLayout& layout,
                                              unsigned char* changeableFile = nullptr);

} // namespace Qel::Gfx
