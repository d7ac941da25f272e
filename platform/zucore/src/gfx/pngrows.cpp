#include "gfx/pngrows.h"

#include "core/internal.h"
#include "gfx/blocks.h"
#include "gfx/imageinternal.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <libdeflate.h>

namespace Qel::Gfx {

using Qel::Core::zuMemoryPool;
using Qel::Core::zuMemoryRef;

// The reader's steps, named apart from those of the other image files
// (which may be compiled in one unit with these).
namespace pngrows {
namespace {

constexpr size_t kChunkHeaderBytes = 8, kChunkCrcBytes = 4;
constexpr size_t kChunkFrameBytes = kChunkHeaderBytes + kChunkCrcBytes;
constexpr uint32_t kLargestChunkLength = 0x7FFFFFFFu;
// The first byte of a zlib stream of deflate data with a 32 KiB window;
// streams with smaller windows are left to the step-by-step reader, whose
// inflate checks distances against the window the stream names.
constexpr unsigned char kZlibDeflate32K = 0x78;
// libpng's allowance for the zlib and deflate framing of an IDAT chunk: a
// fixed part and so much a block of at most kDeflateBlockRowBytes.
constexpr uint64_t kIdatFixedOverhead = 6, kIdatBlockOverhead = 5;
constexpr uint64_t kDeflateBlockRowBytes = 32566;

enum FilterType : uint8_t { kFilterNone, kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth };

uint32_t bigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct Chunk {
    const unsigned char* type = nullptr;
    const unsigned char* data = nullptr;
    uint32_t length = 0;
    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
    // Critical chunks have an upper-case first letter.
    bool critical() const { return (type[0] & 0x20) == 0; }
    uint32_t storedCrc() const { return bigEndian32(data + length); }
    uint32_t computedCrc() const { return uint32_t(libdeflate_crc32(0, type, 4 + size_t(length))); }
};

// The chunk at byte `at` when it lies whole within the file and its name is
// four letters.
bool chunkAt(const unsigned char* file, size_t size, size_t at, Chunk& chunk)
{
    if (at > size || size - at < kChunkHeaderBytes) return false;
    chunk.length = bigEndian32(file + at);
    chunk.type = file + at + 4;
    chunk.data = chunk.type + 4;
    return chunk.length <= kLargestChunkLength && uint64_t(chunk.length) + kChunkFrameBytes <= size - at &&
           std::all_of(chunk.type, chunk.type + 4, isLetter);
}

// The longest IDAT chunk libpng reads for this image: what its rows and
// filter bytes take compressed at worst, and at least the longest other chunk.
uint64_t longestImageChunk(const zuPngRowsLayout& layout)
{
    const uint64_t rowFactor = uint64_t(layout.rowBytes) + 1;
    uint64_t limit = uint64_t(layout.height) * rowFactor;
    limit +=
        kIdatFixedOverhead + kIdatBlockOverhead * (limit / std::min(rowFactor, kDeflateBlockRowBytes) + 1);
    limit = std::min<uint64_t>(limit, kLargestChunkLength);
    return std::max<uint64_t>(limit, layout.longestOtherChunk);
}

// The image data chunks from `firstImageChunk` on, when they follow each
// other and the chunks after them up to IEND are ancillary, of accepted
// lengths and with their CRCs right (those of the image data chunks are
// checked as they are gathered).
bool findImageChunks(const unsigned char* file, size_t size, size_t firstImageChunk,
                     const zuPngRowsLayout& layout, std::vector<Chunk>& imageChunks)
{
    const uint64_t longestImage = longestImageChunk(layout);
    bool inImageData = true;
    Chunk chunk;
    for (size_t at = firstImageChunk; chunkAt(file, size, at, chunk); at += kChunkFrameBytes + chunk.length) {
        if (chunk.is("IDAT")) {
            if (!inImageData || chunk.length > longestImage) return false;
            imageChunks.push_back(chunk);
            continue;
        }
        inImageData = false;
        if (chunk.length > layout.longestOtherChunk || chunk.storedCrc() != chunk.computedCrc()) return false;
        if (chunk.is("IEND")) return !imageChunks.empty();
        if (chunk.critical()) return false;
    }
    return false;
}

struct FreeBytes {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<unsigned char[], FreeBytes>;

// Room for `bytes` bytes, not cleared, in huge pages where it is large.
Bytes takeMemory(size_t bytes)
{
    Bytes memory(static_cast<unsigned char*>(std::malloc(bytes)));
    if (memory) Qel::Core::zuAdviseHugePages(memory.get(), bytes);
    return memory;
}

// The compressed stream: the data of the image chunks, each chunk's CRC
// checked before its data is used. One chunk's data is used where it lies;
// the data of several is moved together within the file itself when the
// caller lets the file change (and put back unless keepFile() is called), else
// copied to memory of its own.
class ImageStream {
public:
    ImageStream(const std::vector<Chunk>& chunks, const unsigned char* file, unsigned char* changeableFile)
        : _chunks(chunks), _file(file), _changeable(changeableFile)
    {}
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;
    ~ImageStream() { restore(); }

    // False on a wrong CRC, an empty stream or when memory runs out (the
    // file then as it was).
    bool gather()
    {
        size_t withData = 0;
        const Chunk* last = nullptr;
        for (const Chunk& c : _chunks) {
            _bytes += c.length;
            if (c.length) ++withData, last = &c;
        }
        if (withData == 0) return false;
        if (withData == 1) {
            for (const Chunk& c : _chunks)
                if (c.storedCrc() != c.computedCrc()) return false;
            _data = last->data;
            return true;
        }
        return _changeable ? moveTogether() : copy();
    }
    const unsigned char* data() const { return _data; }
    size_t size() const { return _bytes; }
    // The stream is inflated: a copy of it is no longer needed.
    void dropCopy() { _copy.reset(); }
    // The file is read: a moved file stays as it is now.
    void keepFile()
    {
        _frames.clear();
        _movedTo.clear();
    }

private:
    unsigned char* writable(const unsigned char* inFile) const { return _changeable + (inFile - _file); }

    bool copy()
    {
        _copy = takeMemory(_bytes);
        if (!_copy) return false;
        unsigned char* to = _copy.get();
        for (const Chunk& c : _chunks) {
            if (c.storedCrc() != c.computedCrc()) return false;
            std::memcpy(to, c.data, c.length);
            to += c.length;
        }
        _data = _copy.get();
        return true;
    }

    // Each chunk after the first moved down over the frames between them;
    // its CRC is checked, and the frame before it and where it goes kept,
    // before it moves.
    bool moveTogether()
    {
        if (_chunks.front().storedCrc() != _chunks.front().computedCrc()) return false;
        unsigned char* to = writable(_chunks.front().data) + _chunks.front().length;
        for (size_t k = 1; k < _chunks.size(); ++k) {
            const Chunk& c = _chunks[k];
            if (c.storedCrc() != c.computedCrc()) {
                restore();
                return false;
            }
            unsigned char* from = writable(c.data);
            std::array<unsigned char, kChunkFrameBytes> frame;
            std::memcpy(frame.data(), from - kChunkFrameBytes, kChunkFrameBytes);
            _frames.push_back(frame);
            _movedTo.push_back(to);
            std::memmove(to, from, c.length);
            to += c.length;
        }
        _data = writable(_chunks.front().data);
        return true;
    }

    // The moved chunks put back, the last first, each with the frame
    // before it.
    void restore()
    {
        for (size_t k = _frames.size(); k > 0; --k) {
            unsigned char* original = writable(_chunks[k].data);
            std::memmove(original, _movedTo[k - 1], _chunks[k].length);
            std::memcpy(original - kChunkFrameBytes, _frames[k - 1].data(), kChunkFrameBytes);
        }
        _frames.clear();
        _movedTo.clear();
    }

    const std::vector<Chunk>& _chunks;
    const unsigned char* _file;
    unsigned char* _changeable; // the file, when it may change
    Bytes _copy;
    const unsigned char* _data = nullptr;
    size_t _bytes = 0;
    // Of each moved chunk (the second on): the frame before its data and
    // where its data went.
    std::vector<std::array<unsigned char, kChunkFrameBytes>> _frames;
    std::vector<unsigned char*> _movedTo;
};

// The whole stream inflated into `out`, which it fills exactly, every
// byte of the stream used.
bool inflateStream(const unsigned char* stream, size_t streamBytes, uint8_t* out, size_t outBytes)
{
    if (streamBytes < 2 || stream[0] != kZlibDeflate32K) return false;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater) return false;
    size_t used = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(inflater, stream, streamBytes, out, outBytes, &used, nullptr);
    libdeflate_free_decompressor(inflater);
    return result == LIBDEFLATE_SUCCESS && used == streamBytes;
}

uint8_t paethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// One row's filter undone: `row` (the filtered bytes) to `out`, which lies
// at or before it (they may overlap: each byte is read before any byte at
// its place is written); `prior` is the previous row undone (zeros above
// the first). False for an unknown filter type.
template <unsigned Bpp>
bool unfilterRow(uint8_t filter, const uint8_t* row, const uint8_t* prior, uint8_t* out, size_t rowBytes)
{
    switch (filter) {
    case kFilterNone: std::memmove(out, row, rowBytes); return true;
    case kFilterSub:
        for (size_t i = 0; i < Bpp; ++i) out[i] = row[i];
        for (size_t i = Bpp; i < rowBytes; ++i) out[i] = uint8_t(row[i] + out[i - Bpp]);
        return true;
    case kFilterUp:
        for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(row[i] + prior[i]);
        return true;
    case kFilterAverage:
        for (size_t i = 0; i < Bpp; ++i) out[i] = uint8_t(row[i] + (prior[i] >> 1));
        for (size_t i = Bpp; i < rowBytes; ++i) out[i] = uint8_t(row[i] + ((out[i - Bpp] + prior[i]) >> 1));
        return true;
    case kFilterPaeth:
        for (size_t i = 0; i < Bpp; ++i) out[i] = uint8_t(row[i] + prior[i]);
        for (size_t i = Bpp; i < rowBytes; ++i)
            out[i] = uint8_t(row[i] + paethPredictor(out[i - Bpp], prior[i], prior[i - Bpp]));
        return true;
    default: return false;
    }
}

// The filtered rows in `image` (a filter byte and rowBytes bytes each)
// undone into tight rows from its start; false for a wrong filter, or when
// the load in use stopped (looked at after each row).
template <unsigned Bpp> bool unfilterRows(uint8_t* image, uint32_t height, size_t rowBytes)
{
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* prior = zeros.data();
    std::string why;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* filtered = image + size_t(y) * (rowBytes + 1);
        uint8_t* out = image + size_t(y) * rowBytes;
        if (!unfilterRow<Bpp>(filtered[0], filtered + 1, prior, out, rowBytes) || zuDecodeStopped(why))
            return false;
        prior = out;
    }
    return true;
}

bool unfilterImage(uint8_t* image, const zuPngRowsLayout& layout)
{
    switch (layout.pixelBytes) {
    case 1: return unfilterRows<1>(image, layout.height, layout.rowBytes);
    case 2: return unfilterRows<2>(image, layout.height, layout.rowBytes);
    case 3: return unfilterRows<3>(image, layout.height, layout.rowBytes);
    case 4: return unfilterRows<4>(image, layout.height, layout.rowBytes);
    default: return false;
    }
}

} // namespace
} // namespace pngrows

zuMemoryRef<uint8_t> zuReadPngRows(const unsigned char* file, size_t size, size_t firstImageChunk,
                                   const zuPngRowsLayout& layout, unsigned char* changeableFile)
{
    zuMemoryRef<uint8_t> none{};
    if (layout.pixelBytes < 1 || layout.pixelBytes > 4 || layout.height == 0 || layout.width == 0 ||
        layout.rowBytes != size_t(layout.width) * layout.pixelBytes)
        return none;
    std::vector<pngrows::Chunk> imageChunks;
    if (!pngrows::findImageChunks(file, size, firstImageChunk, layout, imageChunks)) return none;
    pngrows::ImageStream stream(imageChunks, file, changeableFile);
    if (!stream.gather()) return none;

    // The filtered rows take a byte a row more than the pixels: the block
    // is cut to the pixels once the rows are undone towards its start.
    const size_t pixelBytes = size_t(layout.height) * layout.rowBytes;
    const size_t filteredBytes = pixelBytes + layout.height;
    zuMemoryRef<uint8_t> block = zuNewBlock<uint8_t>(filteredBytes);
    if (!block._data) return none;
    Qel::Core::zuAdviseHugePages(block._data, filteredBytes);
    if (!pngrows::inflateStream(stream.data(), stream.size(), block._data, filteredBytes)) {
        zuFreeBlock(block);
        return none;
    }
    stream.dropCopy();
    void* cut = pngrows::unfilterImage(block._data, layout)
                    ? zuMemoryPool::poolOf(block._data)->reallocate(block._data, pixelBytes)
                    : nullptr;
    if (!cut) {
        zuFreeBlock(block);
        return none;
    }
    stream.keepFile();
    block._data = static_cast<uint8_t*>(cut);
    block._count = int32_t(pixelBytes);
    return block;
}

} // namespace Qel::Gfx
