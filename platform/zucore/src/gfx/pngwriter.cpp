// PNG files written by our own chunk writer: rows filtered here (the
// adaptive choice among the five filters for direct colours, no filter for
// palettes, as libpng chooses by default), the filtered image compressed
// as one zlib stream by libdeflate, checksums by libdeflate's CRC-32.
#include "gfx/pngwriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <libdeflate.h>

namespace Qel::Gfx {

namespace {

// Compression level of libdeflate (1 to 12): the fastest level keeps the
// files within a few per cent of zlib's default level on photographs and
// textures while compressing several times faster.
constexpr int kDeflateLevel = 1;
// Largest IDAT chunk written; a longer stream goes into several chunks.
constexpr size_t kMaxIdatBytes = size_t(1) << 20;
// Largest side a PNG header can state.
constexpr uint32_t kMaxPngSide = 0x7FFFFFFFu;

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

enum PngColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6 };
enum PngFilter : uint8_t {
    kFilterNone = 0,
    kFilterSub,
    kFilterUp,
    kFilterAverage,
    kFilterPaeth,
    kFilterCount
};

struct PngLayout {
    PngColourType colourType;
    size_t channels;
};

bool layoutOf(int format, PngLayout& layout)
{
    switch (format) {
    case ZU_GFX_TEXTURE_FORMAT_L_8: layout = {kGrey, 1}; return true;
    case ZU_GFX_TEXTURE_FORMAT_LA_88_16: layout = {kGreyAlpha, 2}; return true;
    case ZU_GFX_TEXTURE_FORMAT_RGB_888_24: layout = {kRgb, 3}; return true;
    case ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32: layout = {kRgbAlpha, 4}; return true;
    case ZU_GFX_TEXTURE_FORMAT_X_8: layout = {kPalette, 1}; return true;
    default: return false;
    }
}

// ---- row filters: bytes [from, to) of this row `cur` (`prev` the row
// above or zeros; bpp the bytes of one pixel) into the same bytes of `out`.
// Each answers the cost of what it wrote: the sum of the filtered bytes
// taken as signed values, without sign (the smaller, the better the row
// usually compresses). A filter and its cost share one loop, which the
// compiler vectorises; the cost of at most kCostSpan bytes fits 32 bits. ----

constexpr size_t kCostSpan = size_t(1) << 24;

// The filters are also compiled for AVX2 (rowFilters picks them when the
// processor has it). The choice is made by the program on first use, not by
// an ifunc resolver that the dynamic loader runs while it relocates the
// library (such a resolver must not call anything, and instrumented builds
// make it call their coverage and sanitizer hooks).
#if defined(__x86_64__) && defined(__GNUC__)
#define ZU_PNG_FILTER_AVX2 1
#define ZU_PNG_FILTER_BODY [[gnu::always_inline]] inline
#else
#define ZU_PNG_FILTER_AVX2 0
#define ZU_PNG_FILTER_BODY inline
#endif

inline uint32_t magnitude(uint8_t v)
{
    const uint8_t negated = uint8_t(-v);
    return v < negated ? v : negated;
}

ZU_PNG_FILTER_BODY uint32_t filterNone(const uint8_t* cur, const uint8_t*, size_t from, size_t to, size_t,
                                       uint8_t* out)
{
    uint32_t sum = 0;
    for (size_t i = from; i < to; ++i) sum += magnitude(out[i] = cur[i]);
    return sum;
}

ZU_PNG_FILTER_BODY uint32_t filterSub(const uint8_t* cur, const uint8_t*, size_t from, size_t to, size_t bpp,
                                      uint8_t* out)
{
    uint32_t sum = 0;
    size_t i = from;
    for (; i < std::min(to, bpp); ++i) sum += magnitude(out[i] = cur[i]);
    for (; i < to; ++i) sum += magnitude(out[i] = uint8_t(cur[i] - cur[i - bpp]));
    return sum;
}

ZU_PNG_FILTER_BODY uint32_t filterUp(const uint8_t* cur, const uint8_t* prev, size_t from, size_t to, size_t,
                                     uint8_t* out)
{
    uint32_t sum = 0;
    for (size_t i = from; i < to; ++i) sum += magnitude(out[i] = uint8_t(cur[i] - prev[i]));
    return sum;
}

ZU_PNG_FILTER_BODY uint32_t filterAverage(const uint8_t* cur, const uint8_t* prev, size_t from, size_t to,
                                          size_t bpp, uint8_t* out)
{
    uint32_t sum = 0;
    size_t i = from;
    for (; i < std::min(to, bpp); ++i) sum += magnitude(out[i] = uint8_t(cur[i] - (prev[i] >> 1)));
    for (; i < to; ++i)
        sum += magnitude(out[i] = uint8_t(cur[i] - ((unsigned(cur[i - bpp]) + prev[i]) >> 1)));
    return sum;
}

ZU_PNG_FILTER_BODY uint32_t filterPaeth(const uint8_t* cur, const uint8_t* prev, size_t from, size_t to,
                                        size_t bpp, uint8_t* out)
{
    uint32_t sum = 0;
    size_t i = from;
    for (; i < std::min(to, bpp); ++i) sum += magnitude(out[i] = uint8_t(cur[i] - prev[i]));
    // Without branches on the data, in 16-bit values: vectorised.
    for (; i < to; ++i) {
        const int16_t left = cur[i - bpp], up = prev[i], corner = prev[i - bpp];
        const int16_t toLeft = int16_t(std::abs(up - corner)), toUp = int16_t(std::abs(left - corner)),
                      toCorner = int16_t(std::abs(left + up - 2 * corner));
        const uint8_t predicted = (toLeft <= toUp && toLeft <= toCorner) ? uint8_t(left)
                                  : toUp <= toCorner                     ? uint8_t(up)
                                                                         : uint8_t(corner);
        sum += magnitude(out[i] = uint8_t(cur[i] - predicted));
    }
    return sum;
}

using RowFilter = uint32_t (*)(const uint8_t*, const uint8_t*, size_t, size_t, size_t, uint8_t*);
using RowFilters = std::array<RowFilter, kFilterCount>;

// One filter compiled for the processor's baseline, and for AVX2.
template <RowFilter Body>
uint32_t baselineFilter(const uint8_t* cur, const uint8_t* prev, size_t from, size_t to, size_t bpp,
                        uint8_t* out)
{
    return Body(cur, prev, from, to, bpp, out);
}

#if ZU_PNG_FILTER_AVX2
template <RowFilter Body>
[[gnu::target("avx2")]] uint32_t avx2Filter(const uint8_t* cur, const uint8_t* prev, size_t from, size_t to,
                                            size_t bpp, uint8_t* out)
{
    return Body(cur, prev, from, to, bpp, out);
}
#endif

// The filters for this processor, chosen on first use.
const RowFilters& rowFilters()
{
    static constexpr RowFilters kBaseline = {&baselineFilter<filterNone>, &baselineFilter<filterSub>,
                                             &baselineFilter<filterUp>, &baselineFilter<filterAverage>,
                                             &baselineFilter<filterPaeth>};
#if ZU_PNG_FILTER_AVX2
    static constexpr RowFilters kAvx2 = {&avx2Filter<filterNone>, &avx2Filter<filterSub>,
                                         &avx2Filter<filterUp>, &avx2Filter<filterAverage>,
                                         &avx2Filter<filterPaeth>};
    static const RowFilters& chosen = __builtin_cpu_supports("avx2") ? kAvx2 : kBaseline;
    return chosen;
#else
    return kBaseline;
#endif
}

// A whole row through one filter; its cost.
uint64_t filterRow(PngFilter filter, const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp,
                   uint8_t* out)
{
    const RowFilter rowFilter = rowFilters()[filter];
    uint64_t cost = 0;
    for (size_t from = 0; from < n; from += kCostSpan)
        cost += rowFilter(cur, prev, from, std::min(n, from + kCostSpan), bpp, out);
    return cost;
}

// Every row as its filter byte and filtered bytes, in `out` (height x
// (rowBytes + 1) bytes). With `adaptive`, each row takes the filter of the
// least cost (`candidates` holds kFilterCount + 1 rows: one per filter and
// the zeros above the first row); otherwise no row is filtered.
void filterRows(const uint8_t* pixels, size_t rowBytes, size_t height, size_t bpp, bool adaptive,
                uint8_t* candidates, uint8_t* out)
{
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* cur = pixels + y * rowBytes;
        uint8_t* row = out + y * (rowBytes + 1);
        if (!adaptive) {
            row[0] = kFilterNone;
            std::memcpy(row + 1, cur, rowBytes);
            continue;
        }
        uint8_t* zeros = candidates + kFilterCount * rowBytes;
        if (y == 0) std::memset(zeros, 0, rowBytes);
        const uint8_t* prev = y > 0 ? cur - rowBytes : zeros;
        uint8_t best = kFilterNone;
        uint64_t bestCost = UINT64_MAX;
        for (uint8_t f = kFilterNone; f < kFilterCount; ++f) {
            const uint64_t cost =
                filterRow(PngFilter(f), cur, prev, rowBytes, bpp, candidates + f * rowBytes);
            if (cost < bestCost) {
                bestCost = cost;
                best = f;
            }
        }
        row[0] = best;
        std::memcpy(row + 1, candidates + best * rowBytes, rowBytes);
    }
}

// ---- chunks ----

void putBigEndian(std::string& out, uint32_t v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

void putChunk(std::string& out, const char type[4], const uint8_t* data, size_t size)
{
    putBigEndian(out, uint32_t(size));
    const size_t typeAt = out.size();
    out.append(type, 4);
    if (size > 0) out.append(reinterpret_cast<const char*>(data), size);
    putBigEndian(out, libdeflate_crc32(0, out.data() + typeAt, size + 4));
}

} // namespace

uint8_t* zuPngBuffer::reserve(size_t bytes)
{
    if (bytes > _capacity) {
        _data.reset();
        _data.reset(new (std::nothrow) uint8_t[bytes]);
        _capacity = _data ? bytes : 0;
    }
    return _data.get();
}

void zuPngScratch::Parts::CompressorDeleter::operator()(libdeflate_compressor* c) const
{
    libdeflate_free_compressor(c);
}

namespace {
// libdeflate picks its checksum code for the processor on first use, by
// storing a function pointer: done once here, before encodings on several
// threads use them.
void chooseChecksumCode()
{
    static std::once_flag chosen;
    std::call_once(chosen, [] {
        const uint8_t byte = 0;
        libdeflate_adler32(1, &byte, 1);
        libdeflate_crc32(0, &byte, 1);
    });
}
} // namespace

bool zuEncodePNG(const zuPngPixels& in, std::string& out, zuPngScratch& scratch)
{
    chooseChecksumCode();
    PngLayout layout;
    if (!layoutOf(in.format, layout) || !in.pixels || in.width <= 0 || in.height <= 0 ||
        uint32_t(in.width) > kMaxPngSide || uint32_t(in.height) > kMaxPngSide)
        return false;
    const size_t rowBytes = size_t(in.width) * layout.channels, height = size_t(in.height);
    const bool adaptive = layout.colourType != kPalette;

    // Filter the rows, then compress them as one zlib stream.
    zuPngScratch::Parts& parts = scratch.getParts();
    if (!parts.compressor) parts.compressor.reset(libdeflate_alloc_compressor(kDeflateLevel));
    const size_t filteredBytes = (rowBytes + 1) * height;
    uint8_t* filtered = parts.filtered.reserve(filteredBytes);
    uint8_t* candidates = adaptive ? parts.candidates.reserve((kFilterCount + 1) * rowBytes) : nullptr;
    if (!parts.compressor || !filtered || (adaptive && !candidates)) return false;
    filterRows(in.pixels, rowBytes, height, layout.channels, adaptive, candidates, filtered);
    const size_t bound = libdeflate_zlib_compress_bound(parts.compressor.get(), filteredBytes);
    uint8_t* stream = parts.stream.reserve(bound);
    if (!stream) return false;
    const size_t streamBytes =
        libdeflate_zlib_compress(parts.compressor.get(), filtered, filteredBytes, stream, bound);
    if (streamBytes == 0) return false;

    // Signature, header, palette and its transparency, data, end.
    out.clear();
    out.reserve(sizeof kSignature + streamBytes + streamBytes / kMaxIdatBytes * 12 + 4 * 256 + 128);
    out.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    const uint8_t header[13] = {uint8_t(in.width >> 24),
                                uint8_t(in.width >> 16),
                                uint8_t(in.width >> 8),
                                uint8_t(in.width),
                                uint8_t(in.height >> 24),
                                uint8_t(in.height >> 16),
                                uint8_t(in.height >> 8),
                                uint8_t(in.height),
                                8,
                                uint8_t(layout.colourType),
                                0,
                                0,
                                0};
    putChunk(out, "IHDR", header, sizeof header);
    if (layout.colourType == kPalette) {
        // RGB entries, then the alphas when any entry is not opaque; a
        // palette without entries is written as one black entry.
        std::vector<uint8_t> colours, alphas;
        for (size_t i = 0; i < std::min<size_t>(in.paletteEntries, 256); ++i) {
            const uint8_t* e = in.palette + 4 * i;
            colours.insert(colours.end(), {e[0], e[1], e[2]});
            alphas.push_back(e[3]);
        }
        if (colours.empty()) colours = {0, 0, 0}, alphas = {255};
        putChunk(out, "PLTE", colours.data(), colours.size());
        if (std::any_of(alphas.begin(), alphas.end(), [](uint8_t a) { return a != 255; }))
            putChunk(out, "tRNS", alphas.data(), alphas.size());
    }
    for (size_t at = 0; at < streamBytes; at += kMaxIdatBytes)
        putChunk(out, "IDAT", stream + at, std::min(kMaxIdatBytes, streamBytes - at));
    putChunk(out, "IEND", nullptr, 0);
    return true;
}

} // namespace Qel::Gfx
