// Image files: PNG (read by libpng, written by pngwriter.cpp), JPEG (libjpeg)
// and TGA (ours).
#include <zucore/zuImage.h>
#include <zucore/zuFiles.h>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuPngEncoding.h>
#include <zucore/zuReport.h>

#include "core/internal.h"
#include "gfx/blocks.h"
#include "gfx/imageinternal.h"
#include "gfx/pngrows.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>
// jpeglib.h needs the standard types declared first.
#include <jpeglib.h>

namespace Qel::Gfx {

using namespace Qel::Core;

namespace {
// Limits of the image readers: a side of at most kMaxSide pixels, at most
// zuImage::getMaxDecodedBytes() of pixels (and no more than the file can
// plausibly hold: for PNG no more than its compressed data inflates to,
// kMaxDeflateRatio bytes per byte at best, plus its row filter bytes); every PNG
// chunk lies within the file (checked before libpng reads it), ancillary
// chunks take at most kMaxPngChunkBytes once decompressed and at most
// kMaxPngCachedChunks of them are kept.
constexpr int kMaxSide = 32768;
constexpr png_alloc_size_t kMaxPngChunkBytes = png_alloc_size_t(8) << 20;
constexpr png_uint_32 kMaxPngCachedChunks = 1000;
constexpr uint64_t kMaxDeflateRatio = 1032;
// What a zlib stream's header, block headers and end add to the data.
constexpr uint64_t kDeflateSlackBytes = 1024;
// A PNG file's signature, and the header of a chunk (its length and type).
constexpr size_t kPngSignatureBytes = 8, kPngChunkHeaderBytes = 8;
constexpr size_t kPngFrontBytes = kPngSignatureBytes + kPngChunkHeaderBytes;

std::atomic<size_t> maxDecodedBytes{zuImage::kDefaultMaxDecodedBytes};

// Whether a file of `fileSize` bytes can plausibly hold `pixelBytes` of
// pixels: no format here packs more than about 1000 pixel bytes into one
// file byte, and no image is worth more than 1 GiB. Checked before any
// pixel memory is taken, so a hostile header cannot ask for gigabytes.
bool plausibleSize(size_t pixelBytes, size_t fileSize, std::string& error)
{
    if (pixelBytes > maxDecodedBytes.load(std::memory_order_relaxed)) {
        error = "image of " + std::to_string(pixelBytes) + " pixel bytes, more than the " +
                std::to_string(maxDecodedBytes.load(std::memory_order_relaxed)) + " an image may decode to";
        return false;
    }
    if (pixelBytes / 1100 > fileSize) {
        error = "image larger than its file can hold";
        return false;
    }
    return true;
}

std::string lowerExtension(const char* name)
{
    std::string n = zuImageUtils::getFileName(name);
    size_t dot = n.rfind('.');
    std::string e = dot == std::string::npos ? "" : n.substr(dot + 1);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// ---- PNG ----
struct PngReadState {
    const unsigned char* p;
    size_t left;
};

void pngRead(png_structp png, png_bytep out, png_size_t n)
{
    auto* s = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (n > s->left) png_error(png, "file ends early");
    std::memcpy(out, s->p, n);
    s->p += n;
    s->left -= n;
}

void pngError(png_structp png, png_const_charp msg)
{
    auto* err = static_cast<std::string*>(png_get_error_ptr(png));
    if (err) *err = msg ? msg : "PNG error";
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// Whether every chunk up to IEND lies within the file: libpng takes memory
// for a text chunk as long as its stated length before reading it. Adds
// the bytes of the image data chunks to `imageDataBytes`.
bool pngChunksWithinFile(const unsigned char* data, size_t size, uint64_t& imageDataBytes, std::string& error)
{
    constexpr size_t kSignatureBytes = 8, kChunkHeaderBytes = 8, kChunkCrcBytes = 4;
    size_t at = kSignatureBytes;
    while (size - at >= kChunkHeaderBytes) {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
        if (uint64_t(length) + kChunkHeaderBytes + kChunkCrcBytes > size - at) {
            error = "PNG chunk longer than the file";
            return false;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) imageDataBytes += length;
        // The header's sides, said as they are (the PNG library says only
        // "Invalid IHDR data" of a side beyond its limit).
        constexpr uint32_t kIhdrSidesBytes = 8;
        if (std::memcmp(data + at + 4, "IHDR", 4) == 0 && length >= kIhdrSidesBytes) {
            const unsigned char* sides = data + at + kChunkHeaderBytes;
            const uint32_t width = uint32_t(sides[0]) << 24 | uint32_t(sides[1]) << 16 |
                                   uint32_t(sides[2]) << 8 | uint32_t(sides[3]);
            const uint32_t height = uint32_t(sides[4]) << 24 | uint32_t(sides[5]) << 16 |
                                    uint32_t(sides[6]) << 8 | uint32_t(sides[7]);
            if (width > uint32_t(kMaxSide) || height > uint32_t(kMaxSide)) {
                error = "PNG image of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels, larger than " + std::to_string(kMaxSide) + " pixels a side";
                return false;
            }
        }
        at += kChunkHeaderBytes + length + kChunkCrcBytes;
    }
    return true;
}

} // namespace

bool zuDecodePNG(const unsigned char* data, size_t size, zuDecodedImage& out, unsigned char* changeable)
{
    if (size < 8 || png_sig_cmp(data, 0, 8)) {
        out.error = "not a PNG file";
        return false;
    }
    uint64_t imageDataBytes = 0;
    if (!pngChunksWithinFile(data, size, imageDataBytes, out.error)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out.error, &pngError, &pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    PngReadState state{data, size};
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (out.error.empty()) out.error = "damaged PNG file";
        return false;
    }
    png_set_read_fn(png, &state, &pngRead);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // No text or profile chunk is worth more than kMaxPngChunkBytes, read
    // or decompressed; a longer one is refused before memory is taken.
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_chunk_cache_max(png, kMaxPngCachedChunks);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    // The filtered rows (a filter byte each) the compressed data must inflate to.
    const uint64_t filteredBytes = uint64_t(h) * (uint64_t(png_get_rowbytes(png, info)) + 1);
    if (filteredBytes > imageDataBytes * kMaxDeflateRatio + kDeflateSlackBytes) {
        out.error = "PNG pixels exceed its compressed data";
        png_longjmp(png, 1);
    }
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_packing(png);
    bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
    if (trns && type != PNG_COLOR_TYPE_PALETTE) png_set_tRNS_to_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    int channels = png_get_channels(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        out.format = ZU_GFX_TEXTURE_FORMAT_X_8;
        png_colorp pal = nullptr;
        int n = 0;
        png_get_PLTE(png, info, &pal, &n);
        png_bytep alpha = nullptr;
        int na = 0;
        if (trns) png_get_tRNS(png, info, &alpha, &na, nullptr);
        for (int i = 0; i < n && i < 256; ++i)
            out.palette.insert(out.palette.end(),
                               {pal[i].red, pal[i].green, pal[i].blue, uint8_t(i < na ? alpha[i] : 255)});
    } else {
        static const int byChannels[5] = {0, ZU_GFX_TEXTURE_FORMAT_L_8, ZU_GFX_TEXTURE_FORMAT_LA_88_16,
                                          ZU_GFX_TEXTURE_FORMAT_RGB_888_24,
                                          ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32};
        out.format = byChannels[std::clamp(channels, 0, 4)];
    }
    size_t rowBytes = png_get_rowbytes(png, info);
    if (!plausibleSize(rowBytes * h, size, out.error)) png_longjmp(png, 1);
    out.width = int(w);
    out.height = int(h);
    if (out.headerOnly) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    // Rows as the file holds them are read in one pass when the file is one
    // the direct reader takes whole; libpng reads the others from the image
    // data it has come to.
    const size_t readBytes = size - state.left;
    if (depth == 8 && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
        (type == PNG_COLOR_TYPE_PALETTE || !trns) && readBytes >= kPngFrontBytes) {
        const zuPngRowsLayout layout{w, h, unsigned(channels), rowBytes, uint32_t(kMaxPngChunkBytes)};
        zuReplaceBlock(out.block,
                       zuReadPngRows(data, size, readBytes - kPngChunkHeaderBytes, layout, changeable));
        if (out.block._data) {
            png_destroy_read_struct(&png, &info, nullptr);
            return true;
        }
        if (zuDecodeStopped(out.error)) png_longjmp(png, 1);
    }
    // Rows go straight into memory the image takes; libpng writes every
    // byte of them (an interlaced image's passes are cleared first all the
    // same).
    zuReplaceBlock(out.block, zuNewBlock<uint8_t>(rowBytes * h));
    if (!out.block._data) {
        out.error = "out of memory for the PNG pixels";
        png_longjmp(png, 1);
    }
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        std::memset(out.block._data, 0, rowBytes * h);
    // Row by row, pass by pass (as png_read_image reads them), looking at
    // the load's cancel after each row.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, out.block._data + size_t(y) * rowBytes, nullptr);
            if (zuDecodeStopped(out.error)) png_longjmp(png, 1);
        }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- JPEG ----
namespace {
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};
void jpegExit(j_common_ptr c)
{
    auto* e = reinterpret_cast<JpegError*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}
void jpegOutput(j_common_ptr) {}

// Rows asked of the decompressor at once.
constexpr int kJpegRowsPerRead = 16;

// One decompression: libjpeg's memory counted against the load in use on
// the thread (as working memory) before the library takes it, and the
// load's cancel looked at after every row of blocks the library reads and
// every rows written. The library's own allocators stay in use; each of
// its methods that takes memory is wrapped by one that counts it first.
struct JpegDecode {
    JpegError err;
    jpeg_progress_mgr progress{};
    zuLoadBudget::Working working;
    std::string stopped; // why the decoder stopped, when it did
    jpeg_memory_mgr original{};
};

JpegDecode& jpegDecodeOf(j_common_ptr c) { return *static_cast<JpegDecode*>(c->client_data); }

// Leaves the library once `d.stopped` says why (the memory asked for is not
// taken). No object that owns memory lives in a frame the jump leaves.
[[noreturn]] void jpegStop(JpegDecode& d) { std::longjmp(d.err.jump, 1); }

void jpegCount(j_common_ptr c, uint64_t bytes)
{
    JpegDecode& d = jpegDecodeOf(c);
    if (d.working.take(bytes)) return;
    d.stopped = "its decoding would take " + zuLoadBudget::currentRefusalText();
    jpegStop(d);
}

void* jpegAllocSmall(j_common_ptr c, int pool, size_t bytes)
{
    jpegCount(c, bytes);
    return jpegDecodeOf(c).original.alloc_small(c, pool, bytes);
}
void* jpegAllocLarge(j_common_ptr c, int pool, size_t bytes)
{
    jpegCount(c, bytes);
    return jpegDecodeOf(c).original.alloc_large(c, pool, bytes);
}
JSAMPARRAY jpegAllocSampleRows(j_common_ptr c, int pool, JDIMENSION perRow, JDIMENSION rows)
{
    jpegCount(c, uint64_t(rows) * (uint64_t(perRow) * sizeof(JSAMPLE) + sizeof(JSAMPROW)));
    return jpegDecodeOf(c).original.alloc_sarray(c, pool, perRow, rows);
}
JBLOCKARRAY jpegAllocBlockRows(j_common_ptr c, int pool, JDIMENSION perRow, JDIMENSION rows)
{
    jpegCount(c, uint64_t(rows) * (uint64_t(perRow) * sizeof(JBLOCK) + sizeof(JBLOCKROW)));
    return jpegDecodeOf(c).original.alloc_barray(c, pool, perRow, rows);
}
// A whole-image array (a progressive image's coefficients) is counted
// whole when it is asked for; the library takes it all at once later.
jvirt_sarray_ptr jpegRequestSampleImage(j_common_ptr c, int pool, boolean zero, JDIMENSION perRow,
                                        JDIMENSION rows, JDIMENSION access)
{
    jpegCount(c, uint64_t(rows) * (uint64_t(perRow) * sizeof(JSAMPLE) + sizeof(JSAMPROW)));
    return jpegDecodeOf(c).original.request_virt_sarray(c, pool, zero, perRow, rows, access);
}
jvirt_barray_ptr jpegRequestBlockImage(j_common_ptr c, int pool, boolean zero, JDIMENSION perRow,
                                       JDIMENSION rows, JDIMENSION access)
{
    jpegCount(c, uint64_t(rows) * (uint64_t(perRow) * sizeof(JBLOCK) + sizeof(JBLOCKROW)));
    return jpegDecodeOf(c).original.request_virt_barray(c, pool, zero, perRow, rows, access);
}

void jpegLookAtTheCancel(j_common_ptr c)
{
    JpegDecode& d = jpegDecodeOf(c);
    if (zuDecodeStopped(d.stopped)) jpegStop(d);
}

void jpegCountMemory(jpeg_decompress_struct& cinfo, JpegDecode& d)
{
    cinfo.client_data = &d;
    d.original = *cinfo.mem;
    cinfo.mem->alloc_small = &jpegAllocSmall;
    cinfo.mem->alloc_large = &jpegAllocLarge;
    cinfo.mem->alloc_sarray = &jpegAllocSampleRows;
    cinfo.mem->alloc_barray = &jpegAllocBlockRows;
    cinfo.mem->request_virt_sarray = &jpegRequestSampleImage;
    cinfo.mem->request_virt_barray = &jpegRequestBlockImage;
    d.progress.progress_monitor = &jpegLookAtTheCancel;
    cinfo.progress = &d.progress;
}
} // namespace

bool zuDecodeJPEG(const unsigned char* data, size_t size, zuDecodedImage& out)
{
    jpeg_decompress_struct cinfo;
    JpegDecode d;
    d.err.message[0] = 0;
    cinfo.err = jpeg_std_error(&d.err.mgr);
    d.err.mgr.error_exit = &jpegExit;
    d.err.mgr.output_message = &jpegOutput;
    if (setjmp(d.err.jump)) {
        if (!d.stopped.empty())
            out.error = d.stopped;
        else
            out.error = d.err.message[0] ? d.err.message : "damaged JPEG file";
        jpeg_destroy_decompress(&cinfo);
        zuFreeBlock(out.block);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpegCountMemory(cinfo, d);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > kMaxSide || cinfo.image_height > kMaxSide) {
        out.error = "JPEG image too large";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        out.format = ZU_GFX_TEXTURE_FORMAT_L_8;
    } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        out.error = "CMYK JPEG files are not supported";
        jpeg_destroy_decompress(&cinfo);
        return false;
    } else {
        cinfo.out_color_space = JCS_RGB;
        out.format = ZU_GFX_TEXTURE_FORMAT_RGB_888_24;
    }
    if (!plausibleSize(size_t(cinfo.image_width) * cinfo.image_height * 3, size, out.error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (out.headerOnly) {
        out.width = int(cinfo.image_width);
        out.height = int(cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    // Rows go straight into memory the image takes.
    const size_t row = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    zuReplaceBlock(out.block, zuNewBlock<uint8_t>(row * cinfo.output_height));
    if (!out.block._data) {
        d.stopped = "out of memory for the JPEG pixels";
        jpegStop(d);
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[kJpegRowsPerRead];
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kJpegRowsPerRead, cinfo.output_height - first);
        for (JDIMENSION k = 0; k < count; ++k) rows[k] = out.block._data + size_t(first + k) * row;
        if (jpeg_read_scanlines(&cinfo, rows, count) == 0) {
            d.stopped = "JPEG data ends early";
            jpegStop(d);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool zuEncodeJPEG(const zuDecodedImage& in, int quality, std::string& out)
{
    if (in.format != ZU_GFX_TEXTURE_FORMAT_L_8 && in.format != ZU_GFX_TEXTURE_FORMAT_RGB_888_24) return false;
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &jpegExit;
    err.mgr.output_message = &jpegOutput;
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &bufferSize);
    cinfo.image_width = JDIMENSION(in.width);
    cinfo.image_height = JDIMENSION(in.height);
    const bool gray = in.format == ZU_GFX_TEXTURE_FORMAT_L_8;
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t row = size_t(in.width) * size_t(cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = const_cast<JSAMPROW>(in.pixels.data() + size_t(cinfo.next_scanline) * row);
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(reinterpret_cast<const char*>(buffer), bufferSize);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return true;
}

// ---- TGA ----
namespace {
constexpr size_t kTgaHeaderBytes = 18;
// Image types: colour-mapped, true colour and grey, each also run-length
// coded (the type plus kTgaRunLengthTypes).
constexpr unsigned kTgaMapped = 1, kTgaTrueColour = 2, kTgaGrey = 3, kTgaRunLengthTypes = 8;
constexpr unsigned kTgaRunPacket = 0x80, kTgaRunCountMask = 0x7F;
// Descriptor bits: rows from the top, columns from the right, alpha bits.
constexpr unsigned kTgaTopDown = 0x20, kTgaRightToLeft = 0x10, kTgaAlphaBitsMask = 0x0F;
constexpr unsigned kTga16AlphaBit = 0x8000;
constexpr size_t kTgaPaletteEntries = 256;

// The fields of the header that the reader uses.
struct TgaHeader {
    unsigned idLength, mapType, type, mapFirst, mapLength, mapDepth;
    int width, height;
    unsigned depth, descriptor;
    bool runLength;
    unsigned kind; // the type without run-length coding
};

// The header, checked: a known image type, pixels, a colour map where one
// is needed.
bool readTgaHeader(const unsigned char* d, size_t size, TgaHeader& h, std::string& error)
{
    auto u16 = [d](size_t at) { return unsigned(d[at] | d[at + 1] << 8); };
    if (size < kTgaHeaderBytes) {
        error = "TGA file shorter than its header";
        return false;
    }
    h.idLength = d[0];
    h.mapType = d[1];
    h.type = d[2];
    h.mapFirst = u16(3);
    h.mapLength = u16(5);
    h.mapDepth = d[7];
    h.width = int(u16(12));
    h.height = int(u16(14));
    h.depth = d[16];
    h.descriptor = d[17];
    h.runLength = h.type > kTgaRunLengthTypes;
    h.kind = h.runLength ? h.type - kTgaRunLengthTypes : h.type;
    if (h.kind < kTgaMapped || h.kind > kTgaGrey || (h.type > kTgaGrey && h.type <= kTgaRunLengthTypes) ||
        h.type > kTgaRunLengthTypes + kTgaGrey) {
        error = "unsupported TGA image type";
        return false;
    }
    if (h.width <= 0 || h.height <= 0) {
        error = "TGA image without pixels";
        return false;
    }
    if (h.mapType > 1 || (h.kind == kTgaMapped && h.mapType != 1)) {
        error = "bad TGA colour map";
        return false;
    }
    return true;
}

// A 15- or 16-bit colour (5 bits each of red, green, blue from the top) as 8-bit red, green, blue.
void tga16ToRgb(unsigned v, uint8_t* rgb)
{
    rgb[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
    rgb[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
    rgb[2] = uint8_t((v & 31) * 255 / 31);
}

// The colour map after the image id: read as RGBA entries (from entry 0,
// the entries before the first one black) for a colour-mapped image,
// skipped otherwise. `at` moves past it.
bool readTgaPalette(const unsigned char* d, size_t size, const TgaHeader& h, size_t& at,
                    std::vector<uint8_t>& palette, std::string& error)
{
    if (h.mapType != 1) return true;
    if (h.mapDepth != 24 && h.mapDepth != 32 && h.mapDepth != 15 && h.mapDepth != 16) {
        error = "unsupported TGA colour map depth";
        return false;
    }
    const size_t entry = (h.mapDepth + 7) / 8, bytes = size_t(h.mapLength) * entry;
    if (at + bytes > size) {
        error = "TGA colour map exceeds the file";
        return false;
    }
    if (h.kind == kTgaMapped) {
        if (h.mapFirst + h.mapLength > kTgaPaletteEntries) {
            error = "TGA colour map too large";
            return false;
        }
        palette.assign(size_t(h.mapFirst) * 4, 0);
        for (unsigned i = 0; i < h.mapLength; ++i) {
            const uint8_t* e = d + at + i * entry;
            uint8_t rgba[4] = {0, 0, 0, 255};
            if (entry >= 3) {
                rgba[0] = e[2];
                rgba[1] = e[1];
                rgba[2] = e[0];
                if (entry == 4) rgba[3] = e[3];
            } else {
                tga16ToRgb(unsigned(e[0] | e[1] << 8), rgba);
            }
            palette.insert(palette.end(), rgba, rgba + 4);
        }
    }
    at += bytes;
    return true;
}

// The bytes of a file pixel and the format it is decoded to.
bool tgaPixelFormat(const TgaHeader& h, unsigned& bpp, zuDecodedImage& out)
{
    if (h.kind == kTgaMapped || h.kind == kTgaGrey) {
        if (h.depth != 8) {
            out.error = h.kind == kTgaMapped ? "unsupported TGA index depth" : "unsupported TGA grey depth";
            return false;
        }
        bpp = 1;
        out.format = h.kind == kTgaMapped ? ZU_GFX_TEXTURE_FORMAT_X_8 : ZU_GFX_TEXTURE_FORMAT_L_8;
        return true;
    }
    if (h.depth != 16 && h.depth != 24 && h.depth != 32) {
        out.error = "unsupported TGA pixel depth";
        return false;
    }
    bpp = h.depth / 8;
    out.format = h.depth == 24 ? ZU_GFX_TEXTURE_FORMAT_RGB_888_24 : ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32;
    return true;
}

// The pixels the run packets in `data` give, counted up to `want` (stops at
// a packet that runs past the data).
size_t tgaRunPixels(const unsigned char* data, size_t size, unsigned bpp, size_t want)
{
    size_t at = 0, pixels = 0;
    while (pixels < want && at < size) {
        const unsigned head = data[at++], n = (head & kTgaRunCountMask) + 1;
        const size_t bytes = (head & kTgaRunPacket) ? bpp : size_t(n) * bpp;
        if (bytes > size - at) break;
        at += bytes;
        pixels += n;
    }
    return pixels;
}

// Puts the file's pixels, given in file order, in rows from the top, left
// to right, as the decoded format's bytes (16-bit pixels become RGBA),
// straight into the image's memory; looks at the load's cancel at the end
// of each row of the file.
class TgaPlacer {
public:
    TgaPlacer(const TgaHeader& h, unsigned bpp, unsigned outBpp, uint8_t* out)
        : _h(h), _bpp(bpp), _outBpp(outBpp), _out(out), _topDown(h.descriptor & kTgaTopDown),
          _rightToLeft(h.descriptor & kTgaRightToLeft), _alphaBits(h.descriptor & kTgaAlphaBitsMask)
    {
        startRow();
    }
    // Places the next pixel; false when the load stopped (`why` says why).
    bool put(const uint8_t* s, std::string& why)
    {
        const int x = _rightToLeft ? _h.width - 1 - _column : _column;
        uint8_t* o = _row + size_t(x) * _outBpp;
        if (_bpp == 1) {
            o[0] = s[0];
        } else if (_bpp == 2) {
            const unsigned v = unsigned(s[0] | s[1] << 8);
            tga16ToRgb(v, o);
            o[3] = (v & kTga16AlphaBit) || !_alphaBits ? 255 : 0;
        } else {
            o[0] = s[2];
            o[1] = s[1];
            o[2] = s[0];
            if (_bpp == 4) o[3] = s[3];
        }
        if (++_column < _h.width) return true;
        _column = 0;
        ++_fileRow;
        if (_fileRow < _h.height) startRow();
        return !zuDecodeStopped(why);
    }

private:
    void startRow()
    {
        const int y = _topDown ? _fileRow : _h.height - 1 - _fileRow;
        _row = _out + size_t(y) * size_t(_h.width) * _outBpp;
    }
    const TgaHeader& _h;
    const unsigned _bpp, _outBpp;
    uint8_t* const _out;
    const bool _topDown, _rightToLeft, _alphaBits;
    int _column = 0, _fileRow = 0;
    uint8_t* _row = nullptr;
};

// The run-length packets from `at` unpacked through `placer` (`count` pixels).
bool unpackTgaRuns(const unsigned char* d, size_t size, size_t at, unsigned bpp, size_t count,
                   TgaPlacer& placer, std::string& error)
{
    size_t i = 0;
    while (i < count) {
        if (at >= size) {
            error = "TGA run exceeds the file";
            return false;
        }
        const unsigned head = d[at++], n = (head & kTgaRunCountMask) + 1;
        if (i + n > count) {
            error = "TGA run exceeds the image";
            return false;
        }
        const bool run = head & kTgaRunPacket;
        const size_t bytes = run ? bpp : size_t(n) * bpp;
        if (at + bytes > size) {
            error = "TGA run exceeds the file";
            return false;
        }
        for (unsigned k = 0; k < n; ++k)
            if (!placer.put(d + at + (run ? 0 : size_t(k) * bpp), error)) return false;
        at += bytes;
        i += n;
    }
    return true;
}

// Whether the image's size is one the reader takes from a file of `size` bytes.
bool tgaSizeAllowed(const TgaHeader& h, size_t size, std::string& error)
{
    if (h.width > kMaxSide || h.height > kMaxSide) {
        error = "TGA image larger than " + std::to_string(kMaxSide) + " pixels a side";
        return false;
    }
    return plausibleSize(size_t(h.width) * size_t(h.height) * 4, size, error);
}

// The file pixels from `at` into `out`'s block. The size is capped, then
// the packets are counted without decoding, so that no memory is taken for
// pixels the file does not hold.
bool readTgaPixels(const unsigned char* d, size_t size, size_t at, const TgaHeader& h, unsigned bpp,
                   zuDecodedImage& out)
{
    if (!tgaSizeAllowed(h, size, out.error)) return false;
    const size_t count = size_t(h.width) * size_t(h.height);
    const size_t left = size > at ? size - at : 0;
    if (h.runLength ? tgaRunPixels(d + at, left, bpp, count) < count : count * bpp > left) {
        out.error = "TGA pixels exceed the file";
        return false;
    }
    const unsigned outBpp = out.format == ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 ? 4 : bpp;
    zuReplaceBlock(out.block, zuNewBlock<uint8_t>(count * outBpp));
    if (!out.block._data) {
        out.error = "out of memory for the TGA pixels";
        return false;
    }
    out.width = h.width;
    out.height = h.height;
    TgaPlacer placer(h, bpp, outBpp, out.block._data);
    bool placed = true;
    if (h.runLength)
        placed = unpackTgaRuns(d, size, at, bpp, count, placer, out.error);
    else
        for (size_t i = 0; i < count && placed; ++i) placed = placer.put(d + at + i * bpp, out.error);
    if (!placed) zuFreeBlock(out.block);
    return placed;
}
} // namespace

bool zuDecodeTGA(const unsigned char* d, size_t size, zuDecodedImage& out)
{
    TgaHeader h;
    if (!readTgaHeader(d, size, h, out.error)) return false;
    size_t at = kTgaHeaderBytes + h.idLength;
    std::vector<uint8_t> palette;
    unsigned bpp = 0;
    if (!readTgaPalette(d, size, h, at, palette, out.error) || !tgaPixelFormat(h, bpp, out)) return false;
    if (out.headerOnly) {
        out.width = h.width;
        out.height = h.height;
        return tgaSizeAllowed(h, size, out.error);
    }
    if (!readTgaPixels(d, size, at, h, bpp, out)) return false;
    out.palette = std::move(palette);
    if (out.format == ZU_GFX_TEXTURE_FORMAT_X_8 && out.palette.size() < 4 * kTgaPaletteEntries)
        out.palette.resize(4 * kTgaPaletteEntries, 0);
    return true;
}

bool zuEncodeTGA(const zuDecodedImage& in, std::string& out)
{
    unsigned bpp;
    uint8_t type;
    switch (in.format) {
    case ZU_GFX_TEXTURE_FORMAT_L_8:
        bpp = 1;
        type = 3;
        break;
    case ZU_GFX_TEXTURE_FORMAT_RGB_888_24:
        bpp = 3;
        type = 2;
        break;
    case ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32:
        bpp = 4;
        type = 2;
        break;
    default: return false;
    }
    uint8_t h[18] = {};
    h[2] = type;
    h[12] = uint8_t(in.width);
    h[13] = uint8_t(in.width >> 8);
    h[14] = uint8_t(in.height);
    h[15] = uint8_t(in.height >> 8);
    h[16] = uint8_t(bpp * 8);
    h[17] = uint8_t(0x20 | (bpp == 4 ? 8 : 0)); // rows from the top
    out.assign(reinterpret_cast<const char*>(h), 18);
    const size_t count = size_t(in.width) * size_t(in.height);
    out.reserve(18 + count * bpp);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &in.pixels[i * bpp];
        if (bpp == 1)
            out.push_back(char(p[0]));
        else {
            out.push_back(char(p[2]));
            out.push_back(char(p[1]));
            out.push_back(char(p[0]));
            if (bpp == 4) out.push_back(char(p[3]));
        }
    }
    return true;
}

// ---- zuImage file members ----

size_t zuImage::getMaxDecodedBytes() { return maxDecodedBytes.load(std::memory_order_relaxed); }
void zuImage::setMaxDecodedBytes(size_t bytes) { maxDecodedBytes.store(bytes, std::memory_order_relaxed); }

bool zuImage::loadFromMemory(const void* bytes, size_t size, const char* nameForType)
{
    return zuImageCodec::loadBytes(this, static_cast<const unsigned char*>(bytes), size, nameForType,
                                   nullptr);
}

namespace {
// The reader of the file's type, run on the bytes: the type the bytes
// show by their signature (PNG, JPEG), else the one the extension of
// `nameForType` names (TGA has no signature).
bool decodeByExtension(const unsigned char* p, size_t size, const char* nameForType, zuDecodedImage& dec,
                       unsigned char* changeable)
{
    static constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr unsigned char kJpegSignature[] = {0xFF, 0xD8, 0xFF};
    const auto startsWith = [p, size](const unsigned char* signature, size_t length) {
        return p && size >= length && std::memcmp(p, signature, length) == 0;
    };
    if (startsWith(kPngSignature, sizeof kPngSignature)) return zuDecodePNG(p, size, dec, changeable);
    if (startsWith(kJpegSignature, sizeof kJpegSignature)) return zuDecodeJPEG(p, size, dec);
    const std::string ext = lowerExtension(nameForType);
    if (ext == "png") return zuDecodePNG(p, size, dec, changeable);
    if (ext == "jpg" || ext == "jpeg") return zuDecodeJPEG(p, size, dec);
    if (ext == "tga") return zuDecodeTGA(p, size, dec);
    dec.error = "unknown image file type";
    return false;
}
} // namespace

size_t zuImage::computeDecodedByteSize(const void* bytes, size_t size, const char* nameForType)
{
    zuDecodedImage dec;
    dec.headerOnly = true;
    if (!bytes ||
        !decodeByExtension(static_cast<const unsigned char*>(bytes), size, nameForType, dec, nullptr))
        return 0;
    return computeByteSize(dec.format, dec.width, dec.height);
}

bool zuImageCodec::loadBytes(zuImage* img, const unsigned char* p, size_t size, const char* nameForType,
                             unsigned char* changeable)
{
    // The pixels count against the budget of the load under way before they
    // are decoded; a load whose budget is spent says so itself.
    if (zuLoadBudget* budget = zuLoadBudget::current()) {
        zuDecodedImage header;
        header.headerOnly = true;
        if (decodeByExtension(p, size, nameForType, header, nullptr) &&
            !budget->take(zuLoadBudget::kPixelBytes,
                          zuImage::computeByteSize(header.format, header.width, header.height)))
            return false;
    }
    zuDecodedImage dec;
    bool ok = decodeByExtension(p, size, nameForType, dec, changeable);
    if (ok && (dec.width <= 0 || dec.height <= 0 ||
               dec.pixelBytes() != zuImage::computeByteSize(dec.format, dec.width, dec.height))) {
        ok = false;
        dec.error = "image without pixels";
    }
    if (!ok) {
        zuReportError("cannot load image \"%s\": %s", nameForType ? nameForType : "", dec.error.c_str());
        return false;
    }
    zuSmartPointer<zuClut> clut;
    if (!dec.palette.empty()) {
        clut = zuAdopt(zuClut::_instantiate());
        int n = int(std::min<size_t>(dec.palette.size() / 4, zuClut::kMaxEntries));
        clut->configure(n);
        for (int i = 0; i < n; ++i)
            clut->setEntry(i, dec.palette[4 * i], dec.palette[4 * i + 1], dec.palette[4 * i + 2],
                           dec.palette[4 * i + 3]);
    }
    if (dec.block._data)
        adoptPixels(img, dec.format, dec.width, dec.height, dec.block);
    else if (!setPixels(img, dec.format, dec.width, dec.height, dec.pixels, true))
        return false;
    img->_order = ZU_GFX_IMAGE_ORDER_RGBA;
    img->_clut = clut;
    return true;
}

namespace {
// A whole image file: read at once into memory not cleared first (huge
// pages where it is large) when the file tells its length and holds no
// more, else piece by piece.
struct ImageFileBytes {
    std::unique_ptr<char[]> whole;
    std::string pieces;
    size_t size = 0;
    unsigned char* data() { return reinterpret_cast<unsigned char*>(whole ? whole.get() : pieces.data()); }
};

bool readImageFile(const char* fileName, ImageFileBytes& bytes, std::string& reason)
{
    zuSmartPointer<zuFile> f = zuAdopt(zuFile::_instantiateFromPool(nullptr));
    if (!f || !f->open(fileName, "rb")) {
        reason = f && *f->getError() ? f->getError() : std::strerror(ENOENT);
        return false;
    }
    const long length = f->getLength();
    char more = 0;
    // Within the bound of a model's file; a larger one is refused below.
    if (length > 0 && uint64_t(length) <= zuModelFileKind().mostBytes) {
        bytes.whole.reset(new (std::nothrow) char[size_t(length)]);
        if (bytes.whole) {
            zuAdviseHugePages(bytes.whole.get(), size_t(length));
            bytes.size = f->read(bytes.whole.get(), size_t(length));
            if (f->read(&more, 1) == 0) return true;
            bytes.whole.reset();
        }
    }
    f->close();
    bytes.size = 0;
    if (!zuReadWholeFile(fileName, bytes.pieces, &reason)) return false;
    bytes.size = bytes.pieces.size();
    return true;
}
} // namespace

bool zuImage::load(const char* fileName)
{
    ImageFileBytes bytes;
    std::string reason;
    if (!fileName || !readImageFile(fileName, bytes, reason)) {
        zuReportError("the image file \"%s\": %s", fileName ? fileName : "", reason.c_str());
        return false;
    }
    // The bytes are the reader's own: they may change as the pixels are read.
    if (!zuImageCodec::loadBytes(this, bytes.data(), bytes.size, fileName, bytes.data())) return false;
    _fileName = fileName;
    if (!hasName()) setName(zuImageUtils::getFileName(fileName).c_str());
    return true;
}

namespace {
// The image's pixels in a form a file writer takes: a file format from
// `accepted`, RGBA order; converted on a copy when needed.
bool prepare(const zuImage* img, std::initializer_list<int> accepted, int fallback, zuDecodedImage& out)
{
    zuSmartPointer<zuImage> work = zuAdopt(img->copy());
    if (!work) return false;
    work->setComponentOrder(ZU_GFX_IMAGE_ORDER_RGBA);
    if (std::find(accepted.begin(), accepted.end(), work->getFormat()) == accepted.end() &&
        !work->convert(fallback))
        return false;
    if (!work->getPixels() || work->getWidth() <= 0 || work->getHeight() <= 0) return false;
    out.format = work->getFormat();
    out.width = work->getWidth();
    out.height = work->getHeight();
    out.pixels.assign(work->getPixels(), work->getPixels() + work->getByteSize());
    if (zuClut* c = work->getClut())
        for (int i = 0; i < c->getEntryCount(); ++i)
            out.palette.insert(out.palette.end(), c->getEntry(i), c->getEntry(i) + 4);
    return true;
}

// The bytes written whole as the file; false with `reason` otherwise.
bool writeFile(const char* fileName, const std::string& bytes, std::string& reason)
{
    return zuWriteWholeFile(fileName, bytes, &reason);
}
} // namespace

bool zuImage::saveAsPNG(const char* fileName) const { return zuPngEncoding(this).save(fileName); }

bool zuImage::saveAsTGA(const char* fileName) const
{
    zuDecodedImage d;
    std::string bytes, reason = "cannot be encoded";
    bool ok = prepare(this,
                      {ZU_GFX_TEXTURE_FORMAT_L_8, ZU_GFX_TEXTURE_FORMAT_RGB_888_24,
                       ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32},
                      ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, d) &&
              zuEncodeTGA(d, bytes) && writeFile(fileName, bytes, reason);
    if (!ok)
        zuReportError("cannot save image \"%s\" as TGA file: \"%s\" %s", getName(), fileName ? fileName : "",
                      reason.c_str());
    return ok;
}

bool zuImage::saveAsJPEG(const char* fileName, int quality) const
{
    zuDecodedImage d;
    std::string bytes, reason = "cannot be encoded";
    bool ok = prepare(this, {ZU_GFX_TEXTURE_FORMAT_L_8, ZU_GFX_TEXTURE_FORMAT_RGB_888_24},
                      ZU_GFX_TEXTURE_FORMAT_RGB_888_24, d) &&
              zuEncodeJPEG(d, quality, bytes) && writeFile(fileName, bytes, reason);
    if (!ok)
        zuReportError("cannot save image \"%s\" as JPEG file: \"%s\" %s", getName(), fileName ? fileName : "",
                      reason.c_str());
    return ok;
}

bool zuImage::save(const char* fileName) const
{
    const std::string ext = lowerExtension(fileName);
    if (ext == "png") return saveAsPNG(fileName);
    if (ext == "tga") return saveAsTGA(fileName);
    if (ext == "jpg" || ext == "jpeg") return saveAsJPEG(fileName);
    zuReportError("cannot save image \"%s\": unknown file type of \"%s\"", getName(),
                  fileName ? fileName : "");
    return false;
}

} // namespace Qel::Gfx
