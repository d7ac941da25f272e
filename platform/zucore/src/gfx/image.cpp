// Images: formats, conversion, resampling, rotation, colour tables.
// File codecs are in imagefiles.cpp.
#include <zucore/zuImage.h>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuFiles.h>
#include <zucore/zuReport.h>

#include "gfx/blocks.h"
#include "gfx/dxt.h"
#include "gfx/imageinternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace Qel::Gfx {

using namespace Qel::Core;

// ---- format table ------------------------------------------------------------------------------

namespace {
// Holds the pixel formats and the work on images in them: conversion, resampling, quarter turns,
// channel order and colour tables. Layouts come from the rows of kFormats. Conversion runs through
// tight RGBA bytes: zuImageCodec::decode makes them, encode turns them into the target format, and
// setPixels puts the result in place. Operations that build new pixels count them against the
// budget of the current load, and decoding and encoding can stop between rows. Pixel access
// depends on one invariant, tested first: the block's byte count equals computeByteSize for the
// image's format and size.
enum Channel { R = 0, G = 1, B = 2, A = 3, L = 4 };
// kConv marks formats that PixelReader and encode handle. kPacked means that channels share bytes
// and are reached by shifts; without it each channel is a byte of its own. kIndexed pixels are
// positions in a colour table, kCompressed ones lie in 4 x 4 blocks.
enum Flags { kConv = 1, kPacked = 2, kIndexed = 4, kCompressed = 8 };
struct Field {
    int channel, bits;
};
// Only the first n entries of f count. Indexed formats have n = 0, so their channel sizes are
// answered separately by zuTextureFormatInfo.
struct FormatDef {
    int code;
    const char* name;
    int bpp;
    int flags;
    int n;
    Field f[4]; // from the most significant bits (packed) or the first byte
};

// The fields of a kConv packed row must add up to bpp, because reading and writing start at bpp
// and subtract each width. rgba_5553_16 adds up to 18 in 16 bits, which would take the shift to
// -2; it has no kConv.
const FormatDef kFormats[] = {
    {0, "l_8", 8, kConv, 1, {{L, 8}}},
    {1, "a_8", 8, kConv, 1, {{A, 8}}},
    {2, "la_44_8", 8, kConv | kPacked, 2, {{L, 4}, {A, 4}}},
    {3, "la_88_16", 16, kConv, 2, {{L, 8}, {A, 8}}},
    {4, "rgb_332_8", 8, kConv | kPacked, 3, {{R, 3}, {G, 3}, {B, 2}}},
    {5, "rgb_888_24", 24, kConv, 3, {{R, 8}, {G, 8}, {B, 8}}},
    {6, "rgba_2222_8", 8, kConv | kPacked, 4, {{R, 2}, {G, 2}, {B, 2}, {A, 2}}},
    {7, "rgba_8888_32", 32, kConv, 4, {{R, 8}, {G, 8}, {B, 8}, {A, 8}}},
    {8, "rgba_5551_16", 16, kConv | kPacked, 4, {{R, 5}, {G, 5}, {B, 5}, {A, 1}}},
    {9, "rgba_4444_16", 16, kConv | kPacked, 4, {{R, 4}, {G, 4}, {B, 4}, {A, 4}}},
    {10, "rgb_565_16", 16, kConv | kPacked, 3, {{R, 5}, {G, 6}, {B, 5}}},
    {11, "rgba_3328_16", 16, kConv | kPacked, 4, {{R, 3}, {G, 3}, {B, 2}, {A, 8}}},
    {12, "rgba_5553_16", 16, kPacked, 4, {{R, 5}, {G, 5}, {B, 5}, {A, 3}}},
    {14, "dxt1", 4, kCompressed, 4, {{R, 5}, {G, 6}, {B, 5}, {A, 1}}},
    {15, "dxt3", 8, kCompressed, 4, {{R, 5}, {G, 6}, {B, 5}, {A, 4}}},
    {21, "tiled_rgba_5553_16_gamecube", 16, kPacked, 4, {{R, 5}, {G, 5}, {B, 5}, {A, 3}}},
    {22, "tiled_rgb_565_16_gamecube", 16, kPacked, 3, {{R, 5}, {G, 6}, {B, 5}}},
    {23, "tiled_l_8_gamecube", 8, 0, 1, {{L, 8}}},
    {24, "tiled_la_88_16_gamecube", 16, 0, 2, {{L, 8}, {A, 8}}},
    {25, "tiled_la_44_8_gamecube", 8, kPacked, 2, {{L, 4}, {A, 4}}},
    {0x10000, "x_8", 8, kConv | kIndexed, 0, {}},
    {0x10001, "x_4", 4, kConv | kIndexed, 0, {}},
};

// Gives null for an unknown code, which serves as the test for valid formats throughout.
const FormatDef* def(int code)
{
    for (const FormatDef& d : kFormats)
        if (d.code == code) return &d;
    return nullptr;
}

// A null format and a missing channel both give 0, so callers can pass the result of def
// unchecked.
int fieldBits(const FormatDef* d, int channel)
{
    if (!d) return 0;
    for (int i = 0; i < d->n; ++i)
        if (d->f[i].channel == channel) return d->f[i].bits;
    return 0;
}

// Widens a field to 8 bits by repeating its bits from the top. For the 3-bit value 5 the shifts
// are 5, 2 and -1, giving 160 | 20 | 2 = 182, so that the largest value reaches 255.
uint8_t expand(uint32_t v, int bits)
{
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    // Bit replication: 5-bit 31 -> 255, 1-bit 1 -> 255.
    uint32_t r = 0;
    for (int shift = 8 - bits; shift > -bits; shift -= bits) r |= shift >= 0 ? v << shift : v >> -shift;
    return uint8_t(r & 0xFF);
}

// Scales to the field's range, rounded to the nearest step: 128 in 5 bits is (128 * 31 + 127) /
// 255 = 16. In 1 bit, 127 gives 0 and 128 gives 1.
uint32_t reduce(uint8_t v, int bits)
{
    if (bits >= 8) return v;
    uint32_t maxv = (1u << bits) - 1;
    return (uint32_t(v) * maxv + 127) / 255;
}

// The weights add up to 1000 and 500 rounds, so white stays 255 and pure red gives 76. The largest
// sum fits easily in 32 bits.
uint8_t luminance(const uint8_t* p)
{
    return uint8_t((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u);
}

const char* const kOrderNames[] = {"ZU_GFX_IMAGE_ORDER_RGBA", "ZU_GFX_IMAGE_ORDER_BGRA",
                                   "ZU_GFX_IMAGE_ORDER_ARGB"};
// Parallel to kOrderNames; the count of 3 is passed separately when the enum is made, so all three
// places change together.
const int kOrderValues[] = {100, 101, 102};
} // namespace

// Built once from kFormats, so a new row there appears in the enum too. The image class uses it
// for its format field.
zuMetaEnum* getZU_GFX_TEXTURE_FORMATMetaEnum()
{
    static zuMetaEnum* e = [] {
        const int n = int(sizeof(kFormats) / sizeof(kFormats[0]));
        const char* names[n];
        int values[n];
        for (int i = 0; i < n; ++i) {
            names[i] = kFormats[i].name;
            values[i] = kFormats[i].code;
        }
        return zuMetaEnum::createMetaEnum("ZU_GFX_TEXTURE_FORMAT", names, values, n);
    }();
    return e;
}

zuMetaEnum* getZU_GFX_IMAGE_ORDERMetaEnum()
{
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("ZU_GFX_IMAGE_ORDER", kOrderNames, kOrderValues, 3);
    return e;
}

bool zuTextureFormatInfo::isKnown(int f) { return def(f) != nullptr; }
bool zuTextureFormatInfo::isIndexed(int f)
{
    const FormatDef* d = def(f);
    return d && (d->flags & kIndexed);
}
// Counts compressed formats as packed as well: neither has a whole byte for each channel.
bool zuTextureFormatInfo::isPacked(int f)
{
    const FormatDef* d = def(f);
    return d && (d->flags & (kPacked | kCompressed));
}
bool zuTextureFormatInfo::isCompressed(int f)
{
    const FormatDef* d = def(f);
    return d && (d->flags & kCompressed);
}
// Compressed formats answer false here although they can be converted; zuImage::canConvert treats
// them on their own.
bool zuTextureFormatInfo::isConvertible(int f)
{
    const FormatDef* d = def(f);
    return d && (d->flags & kConv);
}
// Indexed formats count as having alpha because their table entries are RGBA.
bool zuTextureFormatInfo::hasAlpha(int f) { return getAlphaBits(f) > 0 || isIndexed(f); }
int zuTextureFormatInfo::getBitsPerPixel(int f)
{
    const FormatDef* d = def(f);
    return d ? d->bpp : 0;
}
int zuTextureFormatInfo::getAlphaBits(int f) { return isIndexed(f) ? 8 : fieldBits(def(f), A); }
// The array follows the order of Channel: R, G, B, A, L. Indexed formats report their table's 8,
// 8, 8, 8, 0, and an unknown format reports zeros.
void zuTextureFormatInfo::getComponentBits(int f, int bits[5])
{
    for (int c = 0; c < 5; ++c) bits[c] = isIndexed(f) ? (c < 4 ? 8 : 0) : fieldBits(def(f), c);
}
int zuTextureFormatInfo::getColorTableSize(int f)
{
    return f == ZU_GFX_TEXTURE_FORMAT_X_8 ? 256 : f == ZU_GFX_TEXTURE_FORMAT_X_4 ? 16 : 0;
}
const char* zuTextureFormatInfo::getName(int f)
{
    const FormatDef* d = def(f);
    return d ? d->name : nullptr;
}

// ---- colour tables ----------------------------------------------------------------------------

bool zuClut::configure(int n, int format)
{
    // A refused call returns before the clearing below, so the table keeps its entries.
    if (n < 0 || n > kMaxEntries || format != ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) {
        zuReportError("colour table: %d entries of format %d not supported", n, format);
        return false;
    }
    // All entries are cleared, not just the first n, so no colour of an earlier use remains when
    // the count grows.
    std::memset(_entries, 0, sizeof _entries);
    _count = n;
    _format = format;
    return true;
}

bool zuClut::setEntry(int i, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (i < 0 || i >= _count) return false;
    uint8_t* e = _entries + 4 * i;
    e[0] = r;
    e[1] = g;
    e[2] = b;
    e[3] = a;
    return true;
}

// Values read from a file bypass configure, so its limits are tested again here. Without this a
// bad _count would send equals and setEntry past the end of _entries.
void zuClut::postRead()
{
    if (_count < 0 || _count > kMaxEntries || _format != ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) {
        zuReportError("colour table read from a file has %d entries of format %d (at most %d of format %d); "
                      "emptied",
                      _count, _format, kMaxEntries, int(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
        std::memset(_entries, 0, sizeof _entries);
        _count = 0;
        _format = ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32;
    }
}

bool zuClut::equals(const zuClut* o) const
{
    // Only the entries in use are compared; bytes beyond _count play no part.
    return o && o->_count == _count && std::memcmp(o->_entries, _entries, size_t(4 * _count)) == 0;
}

// ---- pixel codec --------------------------------------------------------------------------------

int zuImage::getIndexFromComponentOrder(int order, int c)
{
    // Each array maps channel R, G, B, A to its byte. In BGRA red is byte 2; in ARGB alpha is byte
    // 0 and red byte 1. An order not listed here is taken as RGBA.
    static const int rgba[4] = {0, 1, 2, 3}, bgra[4] = {2, 1, 0, 3}, argb[4] = {1, 2, 3, 0};
    if (c < 0 || c > 3) return -1;
    return order == ZU_GFX_IMAGE_ORDER_BGRA ? bgra[c] : order == ZU_GFX_IMAGE_ORDER_ARGB ? argb[c] : rgba[c];
}

namespace {
// Byte index of channel c in a pixel of a byte format under `order`.
int byteIndex(int format, int order, int c)
{
    // The order matters just for the 24 and 32-bit colour formats; others use the position in
    // their table row, so la_88_16 has L at 0 and A at 1. Callers first make sure that the format
    // is known and has the channel.
    if (format == ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) return zuImage::getIndexFromComponentOrder(order, c);
    if (format == ZU_GFX_TEXTURE_FORMAT_RGB_888_24) return order == ZU_GFX_IMAGE_ORDER_BGRA ? 2 - c : c;
    const FormatDef* d = def(format);
    for (int i = 0; i < d->n; ++i)
        if (d->f[i].channel == c) return i;
    return -1;
}
} // namespace

// Rows are padded to whole bytes: x_4 at width 5 takes 20 bits, so 3 bytes a row. Compressed sizes
// count whole blocks of bpp * 2 bytes, so a 5 x 5 dxt1 image has 2 * 2 * 8 = 32. The result 0 can
// mean an empty image or an unknown format, so callers that care test the format too.
size_t zuImage::computeByteSize(int format, int w, int h)
{
    const FormatDef* d = def(format);
    if (!d || w < 0 || h < 0) return 0;
    if (d->flags & kCompressed) return size_t((w + 3) / 4) * size_t((h + 3) / 4) * size_t(d->bpp * 2);
    return (size_t(w) * size_t(d->bpp) + 7) / 8 * size_t(h);
}

namespace {
// The bytes of a w x h image as RGBA, the form conversions go through.
size_t rgbaByteSize(int w, int h) { return size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 4; }
} // namespace

// Uses the same rounding as computeByteSize. Compressed data has no pixel rows, so code that steps
// by this size leaves those formats out first.
size_t zuImage::getRowSize() const
{
    return (size_t(std::max(_width, 0)) * size_t(getBitsPerPixel()) + 7) / 8;
}
size_t zuImage::getByteSize() const { return computeByteSize(_format, _width, _height); }

namespace {
// Reads single pixels of one image as RGBA bytes.
class PixelReader {
public:
    // Borrows the image's pixels and colour table, so neither may be replaced while the reader is
    // in use. A null _d marks an image it cannot read, including one whose block does not match
    // its size; this is what lets read go without bounds checks.
    explicit PixelReader(const zuImage* img)
        : _d(def(img->getFormat())), _format(img->getFormat()), _clut(img->getClut()),
          _row(img->getRowSize()), _px(img->getPixels())
    {
        if (!_d || !(_d->flags & kConv) || !_px || img->getByteSize() != size_t(img->getMemorySize())) {
            _d = nullptr;
            return;
        }
        _bytes = _d->bpp / 8;
        if (!(_d->flags & (kPacked | kIndexed)))
            for (int c = 0; c < 5; ++c)
                _idx[c] = fieldBits(_d, c) ? byteIndex(_format, img->getComponentOrder(), c) : -1;
        _hasRgb = fieldBits(_d, R) > 0;
        _hasL = fieldBits(_d, L) > 0;
        _hasA = fieldBits(_d, A) > 0;
    }
    bool valid() const { return _d != nullptr; }
    // Needs valid() to be true and x and y inside the image. The output is in RGBA order whatever
    // the order of the image.
    void read(int x, int y, uint8_t* o) const
    {
        const uint8_t* r = _px + size_t(y) * _row;
        if (_d->flags & kIndexed) {
            // In x_4 the even pixel sits in the high nibble: byte 0x3A holds index 3, then 10.
            int idx =
                _format == ZU_GFX_TEXTURE_FORMAT_X_8 ? r[x] : ((x & 1) ? r[x / 2] & 0x0F : r[x / 2] >> 4);
            const uint8_t* e = _clut ? _clut->getEntry(idx) : nullptr;
            if (e)
                std::memcpy(o, e, 4);
            else {
                // Without a table, or without an entry for the index, the pixel reads as opaque
                // black.
                o[0] = o[1] = o[2] = 0;
                o[3] = 255;
            }
            return;
        }
        const uint8_t* p = r + size_t(x) * size_t(_bytes);
        // Channels the format lacks keep these values, so an a_8 pixel reads as white with its
        // alpha.
        uint8_t ch[5] = {255, 255, 255, 255, 0};
        if (_d->flags & kPacked) {
            // Two-byte pixels are little-endian, and fields are taken from the top bits down. In
            // rgb_565_16 the value 0xF800 gives red at shift 11 as 31, widened to 255, and green
            // and blue as 0.
            uint32_t v = _bytes == 2 ? uint32_t(p[0] | p[1] << 8) : p[0];
            int shift = _d->bpp;
            for (int i = 0; i < _d->n; ++i) {
                shift -= _d->f[i].bits;
                ch[_d->f[i].channel] = expand((v >> shift) & ((1u << _d->f[i].bits) - 1), _d->f[i].bits);
            }
        } else {
            for (int c = 0; c < 5; ++c)
                if (_idx[c] >= 0) ch[c] = p[_idx[c]];
        }
        // Grey formats spread L over the three colours, so callers need no case for them.
        if (_hasL && !_hasRgb) ch[R] = ch[G] = ch[B] = ch[L];
        if (!_hasA) ch[A] = 255;
        o[0] = ch[R];
        o[1] = ch[G];
        o[2] = ch[B];
        o[3] = ch[A];
    }

private:
    const FormatDef* _d;
    int _format;
    const zuClut* _clut;
    size_t _row;
    const uint8_t* _px;
    int _bytes = 0;
    int _idx[5] = {-1, -1, -1, -1, -1};
    bool _hasRgb = false, _hasL = false, _hasA = false;
};
} // namespace

// Fills out with tight RGBA rows. False means an unreadable image or a stopped load; it gives no
// reason, so convert asks zuDecodeStopped again for the message.
bool zuImageCodec::decode(const zuImage* img, std::vector<uint8_t>& out)
{
    if (zuTextureFormatInfo::isCompressed(img->getFormat()))
        return zuDecodeDXT(img->getFormat(), img->getPixels(), img->getMemorySize(), img->getWidth(),
                           img->getHeight(), out);
    PixelReader reader(img);
    if (!reader.valid()) return false;
    const int w = img->getWidth(), h = img->getHeight();
    out.resize(size_t(w) * size_t(h) * 4);
    // Here the stored bytes already are the result. The sizes agree because the reader has
    // compared the block with getByteSize, and 32-bit rows have no padding.
    if (img->getFormat() == ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 &&
        img->getComponentOrder() == ZU_GFX_IMAGE_ORDER_RGBA) {
        std::memcpy(out.data(), img->getPixels(), out.size());
        return true;
    }
    uint8_t* o = out.data();
    std::string why;
    for (int y = 0; y < h; ++y) {
        if (zuDecodeStopped(why)) return false;
        for (int x = 0; x < w; ++x, o += 4) reader.read(x, y, o);
    }
    return true;
}

// rgba must hold w * h * 4 bytes. clut receives a new table for indexed targets and is emptied for
// others. On failure out may be partly filled, so callers drop it.
bool zuImageCodec::encode(const std::vector<uint8_t>& rgba, int w, int h, int f, int order,
                          std::vector<uint8_t>& out, zuSmartPointer<zuClut>& clut, std::string& why)
{
    const FormatDef* d = def(f);
    if (d && (d->flags & kCompressed)) {
        clut.reset();
        if (zuEncodeDXT(f, rgba.data(), w, h, out)) return true;
        // The block coder returns just false; this call puts the reason into why.
        zuDecodeStopped(why);
        return false;
    }
    if (!d || !(d->flags & kConv)) {
        why = "the target format is not converted";
        return false;
    }
    // The zeros are needed: 4-bit indices are joined in pairs with |=, and row padding stays 0.
    out.assign(zuImage::computeByteSize(f, w, h), 0);
    const size_t row = (size_t(w) * size_t(d->bpp) + 7) / 8;
    const uint8_t* in = rgba.data();
    if (d->flags & kIndexed) {
        const int cap = zuTextureFormatInfo::getColorTableSize(f);
        // Maps a colour to its index, while order_ lists the colours by first appearance. The four
        // bytes are copied in and out with memcpy, so the byte order of the machine has no effect
        // on the table.
        std::unordered_map<uint32_t, int> colours;
        std::vector<uint32_t> order_;
        std::vector<uint8_t> idx(size_t(w) * size_t(h));
        for (size_t i = 0; i < idx.size(); ++i) {
            // True at the start of each row. With w at 0 the loop has no elements, so the
            // remainder is never taken by zero.
            if (i % size_t(w) == 0 && zuDecodeStopped(why)) return false;
            uint32_t c;
            std::memcpy(&c, in + 4 * i, 4);
            auto it = colours.find(c);
            if (it == colours.end()) {
                // Colours are not merged: the 17th distinct one fails an x_4 conversion, the 257th
                // an x_8 one. Pixels that differ in alpha alone count as distinct.
                if (int(order_.size()) >= cap) {
                    why = "the image has more colours than the table holds";
                    return false;
                }
                it = colours.emplace(c, int(order_.size())).first;
                order_.push_back(c);
            }
            idx[i] = uint8_t(it->second);
        }
        // A new table is made rather than an old one changed, so the image keeps its table until
        // its pixels are replaced.
        clut = zuAdopt(zuClut::_instantiate());
        clut->configure(int(order_.size()));
        for (size_t i = 0; i < order_.size(); ++i) {
            uint8_t b[4];
            std::memcpy(b, &order_[i], 4);
            clut->setEntry(int(i), b[0], b[1], b[2], b[3]);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t v = idx[size_t(y) * w + x];
                uint8_t* r = out.data() + size_t(y) * row;
                if (f == ZU_GFX_TEXTURE_FORMAT_X_8)
                    r[x] = v;
                else
                    r[x / 2] |= (x & 1) ? v : uint8_t(v << 4);
            }
        return true;
    }
    clut.reset();
    if (f == ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 && order == ZU_GFX_IMAGE_ORDER_RGBA) {
        std::memcpy(out.data(), in, out.size());
        return true;
    }
    const int bytes = d->bpp / 8;
    int idx[5] = {-1, -1, -1, -1, -1};
    if (!(d->flags & kPacked))
        for (int c = 0; c < 5; ++c) idx[c] = fieldBits(d, c) ? byteIndex(f, order, c) : -1;
    const bool needsL = fieldBits(d, L) > 0;
    for (int y = 0; y < h; ++y) {
        if (zuDecodeStopped(why)) return false;
        uint8_t* p = out.data() + size_t(y) * row;
        for (int x = 0; x < w; ++x, p += bytes, in += 4) {
            // Luminance is computed only for targets that store it. Channels the target lacks are
            // dropped, such as alpha in rgb_888_24.
            const uint8_t ch[5] = {in[0], in[1], in[2], in[3], needsL ? luminance(in) : uint8_t(0)};
            if (d->flags & kPacked) {
                uint32_t v = 0;
                // Mirrors PixelReader::read. For rgba_5551_16 the shifts are 11, 6, 1 and 0, so
                // (255, 128, 0, 255) becomes 31 << 11 | 16 << 6 | 1 = 0xFC01, stored as 01 FC.
                int shift = d->bpp;
                for (int i = 0; i < d->n; ++i) {
                    shift -= d->f[i].bits;
                    v |= reduce(ch[d->f[i].channel], d->f[i].bits) << shift;
                }
                p[0] = uint8_t(v);
                if (bytes == 2) p[1] = uint8_t(v >> 8);
            } else {
                for (int c = 0; c < 5; ++c)
                    if (idx[c] >= 0) p[idx[c]] = ch[c];
            }
        }
    }
    return true;
}

// Copies bytes into a block of the pool and sets format and size with it. counted says that the
// caller has already taken these bytes from the budget; with false they are taken here. The colour
// table and component order are left to the caller.
bool zuImageCodec::setPixels(zuImage* img, int format, int w, int h, std::vector<uint8_t>& bytes,
                             bool counted)
{
    if (!counted && !zuLoadBudget::takeFromCurrent(zuLoadBudget::kPixelBytes, bytes.size())) return false;
    zuMemoryRef<uint8_t> fresh = zuNewBlock<uint8_t>(bytes.size());
    if (!bytes.empty() && !fresh._data) {
        zuReportError("image \"%s\": out of memory for %dx%d pixels", img->getName(), w, h);
        return false; // the image keeps what it had
    }
    if (!bytes.empty()) std::memcpy(fresh._data, bytes.data(), bytes.size());
    // The old pixels go only once the new block is filled, and block, format and size change
    // together to keep the byte count matching.
    zuReplaceBlock(img->_pixels, fresh);
    img->_format = format;
    img->_width = w;
    img->_height = h;
    return true;
}

// Takes over the block without copying or counting it; its size must already fit the format and
// dimensions.
void zuImageCodec::adoptPixels(zuImage* img, int format, int w, int h, zuMemoryRef<uint8_t>& block)
{
    zuReplaceBlock(img->_pixels, block);
    // The caller's reference is emptied because the image now owns the memory; freeing it there as
    // well would free it twice.
    block = {};
    img->_format = format;
    img->_width = w;
    img->_height = h;
}

// Frees a block nobody adopted. After adoptPixels the reference is empty and nothing happens.
zuDecodedImage::~zuDecodedImage() { zuFreeBlock(block); }

// Asked inside long loops so that a canceled or refused load ends early. Cancellation is looked at
// first, and why is written only when the result is true.
bool zuDecodeStopped(std::string& why)
{
    if (const zuLoadContext* load = zuLoadContext::current(); load && load->canceled()) {
        why = "the load was canceled";
        return true;
    }
    if (zuLoadBudget::currentRefused()) {
        why = "the load stopped: " + zuLoadBudget::currentRefusalText();
        return true;
    }
    return false;
}

// ---- images ----------------------------------------------------------------------------------------

bool zuImage::setFormat(int format)
{
    // Relabels the same bytes without converting them, so the byte count must be equal: rgb_565_16
    // can become rgba_4444_16, but not rgba_8888_32.
    if (!def(format) || computeByteSize(format, _width, _height) != size_t(_pixels._count)) return false;
    _format = format;
    return true;
}

// Keeps the colours and moves the bytes. An unknown order changes nothing.
void zuImage::setComponentOrder(int order)
{
    if (order != ZU_GFX_IMAGE_ORDER_RGBA && order != ZU_GFX_IMAGE_ORDER_BGRA &&
        order != ZU_GFX_IMAGE_ORDER_ARGB)
        return;
    // Other formats, and images without matching pixels, have nothing to move; they just record
    // the order.
    if ((_format == ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 || _format == ZU_GFX_TEXTURE_FORMAT_RGB_888_24) &&
        order != getComponentOrder() && _pixels._data && size_t(_pixels._count) == getByteSize()) {
        const int n = getBytesPerPixel();
        int from[4], to[4];
        for (int c = 0; c < n; ++c) {
            from[c] = byteIndex(_format, getComponentOrder(), c);
            to[c] = byteIndex(_format, order, c);
        }
        uint8_t* p = _pixels._data;
        for (size_t i = 0, count = size_t(_width) * size_t(_height); i < count; ++i, p += n) {
            // The pixel is built in t because source and target overlap. From RGBA to BGRA, 10 20
            // 30 255 becomes 30 20 10 255.
            uint8_t t[4];
            for (int c = 0; c < n; ++c) t[to[c]] = p[from[c]];
            std::memcpy(p, t, size_t(n));
        }
    }
    _order = order;
}

// Gives the image zeroed pixels of a new size and format. A failure at any step leaves the old
// pixels, size and format in place.
bool zuImage::allocateImageMemory(int w, int h, int format)
{
    // Block counts are 32-bit signed, hence the second limit: 32768 x 16384 in 32-bit colour is
    // 2147483648 bytes, one too many.
    if (!def(format) || w < 0 || h < 0 || w > 65536 || h > 65536 ||
        computeByteSize(format, w, h) > 0x7FFFFFFFu) {
        zuReportError("image \"%s\": cannot hold %dx%d pixels of format %d", getName(), w, h, format);
        return false;
    }
    // Counted against the load under way on this thread before they are
    // taken; a refused count takes nothing (the load tells why).
    const size_t bytes = computeByteSize(format, w, h);
    if (!zuLoadBudget::takeFromCurrent(zuLoadBudget::kPixelBytes, bytes)) return false;
    zuMemoryRef<uint8_t> fresh{};
    // Works on a separate block because zuResizeBlock empties its argument when memory runs out;
    // used on _pixels directly it would lose the old image.
    if (!zuResizeBlock(fresh, bytes)) {
        zuReportError("image \"%s\": out of memory for %dx%d pixels", getName(), w, h);
        return false;
    }
    zuReplaceBlock(_pixels, fresh);
    _format = format;
    _width = w;
    _height = h;
    return true;
}

// rowAlign is the alignment of the source rows, which are packed tightly here. The caller
// guarantees that bytes holds all h source rows, as no length is passed.
bool zuImage::loadBuffer(int format, int w, int h, const void* bytes, int rowAlign)
{
    if (!bytes || rowAlign < 1) return false;
    if (!allocateImageMemory(w, h, format)) return false;
    // Blocks are copied whole, so rowAlign has no effect on compressed data.
    if (zuTextureFormatInfo::isCompressed(format)) {
        std::memcpy(_pixels._data, bytes, getByteSize());
        return true;
    }
    // Rounds the source row up: rgb_888_24 at width 5 has 15 bytes, which with rowAlign 4 start
    // every 16.
    const size_t row = getRowSize(),
                 srcRow = (row + size_t(rowAlign) - 1) / size_t(rowAlign) * size_t(rowAlign);
    for (int y = 0; y < h; ++y)
        std::memcpy(_pixels._data + size_t(y) * row, static_cast<const uint8_t*>(bytes) + size_t(y) * srcRow,
                    row);
    return true;
}

// Fails for compressed images, which PixelReader does not read. It sets up a reader on each call;
// decode is the cheaper way to whole images.
bool zuImage::getPixel(int x, int y, uint8_t rgba[4]) const
{
    if (x < 0 || y < 0 || x >= _width || y >= _height) return false;
    PixelReader reader(this);
    if (!reader.valid()) return false;
    reader.read(x, y, rgba);
    return true;
}

bool zuImage::canConvert(int format) const
{
    // DXT blocks are made from and read into 32-bit RGBA only.
    const bool fromDXT = zuTextureFormatInfo::isCompressed(_format),
               toDXT = zuTextureFormatInfo::isCompressed(format);
    // So rgb_565_16 to dxt1 needs a step through rgba_8888_32, and dxt1 to dxt3 likewise.
    if (fromDXT || toDXT)
        return format == _format || (fromDXT && format == ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) ||
               (toDXT && _format == ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    return zuTextureFormatInfo::isConvertible(_format) && zuTextureFormatInfo::isConvertible(format);
}

// Converts by way of RGBA and changes the image only at the end. The component order is kept and
// applied to the new pixels.
bool zuImage::convert(int format)
{
    if (format == _format) return true;
    if (!canConvert(format)) {
        zuReportWarning("image \"%s\" not converted from format %d to format %d", getName(), _format, format);
        return false;
    }
    // What the conversion builds is counted before it is built: its RGBA
    // copy and the converted bytes as working memory, the new pixels as the
    // image's. Refused, the image stays as it was (the load says why).
    zuLoadBudget::Working working;
    // For 100 x 100 pixels going to rgb_565_16 this asks for 40000 + 20000 bytes of working memory
    // and 20000 of pixels.
    const size_t outBytes = computeByteSize(format, _width, _height);
    if (!working.take(rgbaByteSize(_width, _height) + outBytes) ||
        !zuLoadBudget::takeFromCurrent(zuLoadBudget::kPixelBytes, outBytes))
        return false;
    std::vector<uint8_t> rgba, out;
    zuSmartPointer<zuClut> clut;
    std::string why;
    if (!zuImageCodec::decode(this, rgba) ||
        !zuImageCodec::encode(rgba, _width, _height, format, getComponentOrder(), out, clut, why)) {
        // decode gives no reason, so an empty why may still mean a stopped load. If not, the
        // message blames the pixel data.
        if (why.empty()) zuDecodeStopped(why);
        zuReportWarning("image \"%s\" not converted to format %d: %s", getName(), format,
                        why.empty() ? "its pixels do not match its size" : why.c_str());
        return false;
    }
    // Swapping with an empty vector really frees the RGBA copy, where clear would keep its memory,
    // before setPixels allocates the new block.
    std::vector<uint8_t>().swap(rgba);
    if (!zuImageCodec::setPixels(this, format, _width, _height, out, true)) return false;
    // Set last, so a failure keeps the old table with the old indices. For targets without indices
    // clut is null and the old table is dropped.
    _clut = clut;
    return true;
}

// Gives packed and compressed images whole bytes for each channel; others are left alone and count
// as success.
bool zuImage::unpack()
{
    const FormatDef* d = def(_format);
    if (!d || !(d->flags & (kPacked | kCompressed))) return true;
    // L is looked at first, so la_44_8 becomes la_88_16. The dxt formats have alpha bits and so
    // get rgba_8888_32, the one uncompressed target canConvert allows them.
    int target = fieldBits(d, L)   ? ZU_GFX_TEXTURE_FORMAT_LA_88_16
                 : fieldBits(d, A) ? ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32
                                   : ZU_GFX_TEXTURE_FORMAT_RGB_888_24;
    return convert(target);
}

namespace {
// Bilinear resampling of n-byte pixels (each byte a channel), pixel centres aligned.
void bilinear(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int n)
{
    // Column positions and weights are the same in each row, so they are worked out once. Both
    // source sizes must be at least 1, or the clamp bounds below would cross.
    std::vector<int> x0(static_cast<size_t>(dw)), x1(static_cast<size_t>(dw)), wx(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x) {
        // Maps the target pixel's centre into the source. From 4 to 2 pixels, x = 0 gives 0.5 * 4
        // / 2 - 0.5 = 0.5, so source pixels 0 and 1 weigh 128 each. The clamp repeats the edge
        // pixels when enlarging.
        float fx = std::clamp((x + 0.5f) * float(sw) / float(dw) - 0.5f, 0.0f, float(sw - 1));
        int i = int(fx);
        x0[size_t(x)] = i * n;
        x1[size_t(x)] = std::min(i + 1, sw - 1) * n;
        wx[size_t(x)] = int((fx - float(i)) * 256.0f + 0.5f);
    }
    const size_t srow = size_t(sw) * size_t(n);
    for (int y = 0; y < dh; ++y) {
        float fy = std::clamp((y + 0.5f) * float(sh) / float(dh) - 0.5f, 0.0f, float(sh - 1));
        int j = int(fy);
        const int wy = int((fy - float(j)) * 256.0f + 0.5f);
        const uint8_t* r0 = src + size_t(j) * srow;
        const uint8_t* r1 = src + size_t(std::min(j + 1, sh - 1)) * srow;
        uint8_t* o = dst + size_t(y) * size_t(dw) * size_t(n);
        for (int x = 0; x < dw; ++x) {
            const int a = x0[size_t(x)], b = x1[size_t(x)], w1 = wx[size_t(x)], w0 = 256 - w1;
            for (int c = 0; c < n; ++c) {
                // Each pair of weights adds up to 256, so both passes together scale by 65536. The
                // shift by 16 takes that out again after adding half for rounding, and the largest
                // sum still fits an int.
                int top = r0[a + c] * w0 + r0[b + c] * w1;
                int bottom = r1[a + c] * w0 + r1[b + c] * w1;
                *o++ = uint8_t((top * (256 - wy) + bottom * wy + 32768) >> 16);
            }
        }
    }
}
} // namespace

// Filters byte and packed formats and picks nearest pixels for indexed ones. Compressed images are
// refused unless the size is already right. The image changes only once the new pixels are
// complete.
bool zuImage::resample(int w, int h)
{
    if (w == _width && h == _height) return true;
    if (w <= 0 || h <= 0 || w > 65536 || h > 65536 || _width <= 0 || _height <= 0 ||
        !zuTextureFormatInfo::isConvertible(_format) || size_t(_pixels._count) != getByteSize()) {
        zuReportWarning("image \"%s\" not resampled to %dx%d", getName(), w, h);
        return false;
    }
    const FormatDef* d = def(_format);
    std::vector<uint8_t> out;
    // The new pixels, and what is built on the way to them, are counted
    // before they are built.
    zuLoadBudget::Working working;
    // Byte formats are left out because their branch below counts its own block; counting here too
    // would charge it twice.
    if (d->flags & (kIndexed | kPacked)) {
        const size_t bytes = computeByteSize(_format, w, h);
        // Just the packed path builds RGBA copies, one at the old size and one at the new.
        const size_t copies = d->flags & kPacked ? rgbaByteSize(_width, _height) + rgbaByteSize(w, h) : 0;
        if (!working.take(copies + bytes) || !zuLoadBudget::takeFromCurrent(zuLoadBudget::kPixelBytes, bytes))
            return false;
    }
    if (d->flags & kIndexed) {
        // Nearest index: colours stay those of the table.
        out.assign(computeByteSize(_format, w, h), 0);
        const size_t srow = getRowSize(), drow = (size_t(w) * size_t(d->bpp) + 7) / 8;
        for (int y = 0; y < h; ++y) {
            // Takes the source row under the target row's centre: from 4 rows to 2 this picks rows
            // 1 and 3. The result stays below _height, and 64 bits are needed as the product can
            // pass the range of int.
            int sy = int((int64_t(y) * 2 + 1) * _height / (int64_t(h) * 2));
            for (int x = 0; x < w; ++x) {
                int sx = int((int64_t(x) * 2 + 1) * _width / (int64_t(w) * 2));
                const uint8_t* r = _pixels._data + size_t(sy) * srow;
                uint8_t v = d->bpp == 8 ? r[sx] : ((sx & 1) ? r[sx / 2] & 0x0F : r[sx / 2] >> 4);
                uint8_t* o = out.data() + size_t(y) * drow;
                if (d->bpp == 8)
                    o[x] = v;
                else
                    o[x / 2] |= (x & 1) ? v : uint8_t(v << 4);
            }
        }
    } else if (!(d->flags & kPacked)) {
        // Straight into a new block: no intermediate buffer to clear and copy.
        const int n = d->bpp / 8;
        const size_t bytes = size_t(w) * size_t(h) * size_t(n);
        if (!zuLoadBudget::takeFromCurrent(zuLoadBudget::kPixelBytes, bytes)) return false;
        zuMemoryRef<uint8_t> fresh = zuNewBlock<uint8_t>(bytes);
        if (!fresh._data) {
            zuReportError("image \"%s\": out of memory resampling to %dx%d", getName(), w, h);
            return false;
        }
        // Each byte is one channel, so the filter needs to know neither their meaning nor their
        // order. The old block is its source and can be replaced only afterwards.
        bilinear(_pixels._data, _width, _height, fresh._data, w, h, n);
        zuReplaceBlock(_pixels, fresh);
        _width = w;
        _height = h;
        return true;
    } else {
        // Packed channels share bytes, and filtering those directly would mix neighbouring fields,
        // so the work is done in RGBA and packed again.
        std::vector<uint8_t> rgba, scaled(size_t(w) * size_t(h) * 4);
        zuSmartPointer<zuClut> none;
        std::string why;
        if (!zuImageCodec::decode(this, rgba)) return false;
        bilinear(rgba.data(), _width, _height, scaled.data(), w, h, 4);
        if (!zuImageCodec::encode(scaled, w, h, _format, getComponentOrder(), out, none, why)) return false;
    }
    return zuImageCodec::setPixels(this, _format, w, h, out, true);
}

// Returns a new image that the caller releases, or null when the angle or format does not allow
// it. Whole pixels are moved without decoding, so formats that cannot be converted can still be
// turned.
zuImage* zuImage::rotate(float degrees) const
{
    // Positive angles turn counter-clockwise. The tolerance of 1e-4 quarter turns is 0.009
    // degrees, so 90.005 passes and 91 does not.
    float turns = degrees / 90.0f;
    int k = int(std::lround(turns));
    if (std::fabs(turns - float(k)) > 1e-4f || zuTextureFormatInfo::isCompressed(_format) || !def(_format) ||
        size_t(_pixels._count) != getByteSize()) {
        zuReportWarning("image \"%s\" not rotated by %g degrees", getName(), double(degrees));
        return nullptr;
    }
    // Brings the count into 0 to 3, as % keeps the sign in C++: -90 degrees gives -1, then 3, and
    // 450 gives 5, then 1.
    k = ((k % 4) + 4) % 4;
    zuImage* r = static_cast<zuImage*>(createCopy(kCopyShallow));
    // A full turn needs no new pixels, so the plain copy is the result.
    if (!r || k == 0) return r;
    // Odd quarter turns swap width and height.
    const int w = _width, h = _height, nw = (k == 2) ? w : h, nh = (k == 2) ? h : w;
    const int bpp = getBitsPerPixel();
    // The turned pixels are counted before they are built.
    zuLoadBudget::Working working;
    const size_t turnedBytes = computeByteSize(_format, nw, nh);
    if (!working.take(turnedBytes) ||
        !zuLoadBudget::takeFromCurrent(zuLoadBudget::kPixelBytes, turnedBytes)) {
        // The copy was made before the count, so it has to be released here.
        r->release();
        return nullptr;
    }
    std::vector<uint8_t> out(turnedBytes, 0);
    const size_t srow = getRowSize(), drow = (size_t(nw) * size_t(bpp) + 7) / 8;
    const size_t bytes = size_t(bpp / 8);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Counter-clockwise quarter turns (y grows downwards).
            int dx, dy;
            // With w = 3, the top right pixel (2, 0) goes to (0, 3 - 1 - 2) = (0, 0), the top left
            // corner.
            if (k == 1) {
                dx = y;
                dy = w - 1 - x;
            } else if (k == 2) {
                dx = w - 1 - x;
                dy = h - 1 - y;
            } else {
                dx = h - 1 - y;
                dy = x;
            }
            const uint8_t* s = _pixels._data + size_t(y) * srow;
            uint8_t* o = out.data() + size_t(dy) * drow;
            // Nibbles may change sides: an even x can land on an odd dx. The |= relies on out
            // starting as zeros.
            if (bpp == 4) {
                uint8_t v = (x & 1) ? s[x / 2] & 0x0F : s[x / 2] >> 4;
                o[dx / 2] |= (dx & 1) ? v : uint8_t(v << 4);
            } else {
                std::memcpy(o + size_t(dx) * bytes, s + size_t(x) * bytes, bytes);
            }
        }
    }
    zuImageCodec::setPixels(r, _format, nw, nh, out, true);
    return r;
}

// Overwrites one channel with the raw bytes of an 8-bit image of the same size. rgb_888_24 has no
// alpha byte, so it takes c below 3.
bool zuImage::setComponent(int c, const zuImage* src)
{
    const bool direct = _format == ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 ||
                        (_format == ZU_GFX_TEXTURE_FORMAT_RGB_888_24 && c < 3);
    if (!src || !direct || c < 0 || c > 3 || src->getWidth() != _width || src->getHeight() != _height ||
        src->getBitsPerPixel() != 8 || !src->getPixels() ||
        size_t(src->_pixels._count) != src->getByteSize() || size_t(_pixels._count) != getByteSize()) {
        zuReportWarning("image \"%s\": component %d not set", getName(), c);
        return false;
    }
    // byteIndex follows the component order: red in a BGRA image starts at byte 2, and the loop
    // then steps by whole pixels.
    const int n = getBytesPerPixel(), at = byteIndex(_format, getComponentOrder(), c);
    const uint8_t* s = src->getPixels();
    uint8_t* p = _pixels._data + at;
    for (size_t i = 0, count = size_t(_width) * size_t(_height); i < count; ++i, p += n) *p = s[i];
    return true;
}

// The fields of a file are read independently, so the invariant between block, size and format is
// tested here, before other methods index the pixels. A negative count is taken as 0, and an order
// of 0 passes without a lookup.
void zuImage::postRead()
{
    if (_width < 0 || _height < 0 || !def(_format) ||
        size_t(std::max(0, int(_pixels._count))) != getByteSize() ||
        (_order != 0 && !getZU_GFX_IMAGE_ORDERMetaEnum()->getEnumName(_order))) {
        zuReportError("image \"%s\" read from a file does not match its size and format; emptied", getName());
        // An empty block with size 0 x 0 fits the byte count again, so the emptied image behaves
        // as a valid one.
        zuFreeBlock(_pixels);
        _width = _height = 0;
        _format = ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32;
        _order = ZU_GFX_IMAGE_ORDER_RGBA;
    }
}

// ---- image utilities ----------------------------------------------------------------------------------

bool zuImageUtils::parseTextFile(const char* fileName, zuStringRefList* out)
{
    std::string text;
    if (!fileName || !out || !zuReadNamedFile(fileName, kSettingsFileKind, text)) return false;
    size_t start = 0;
    // With <= the text after the last newline is handled too, even if empty. At the end, end is
    // text.size() and start moves one past it, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        size_t a = line.find_first_not_of(" \t\r"), b = line.find_last_not_of(" \t\r");
        // Blank lines and those whose first visible character is # are skipped; a # later in a
        // line stays. Lines are added to what out already holds.
        if (a != std::string::npos && line[a] != '#') out->append(zuStringRef(line.substr(a, b - a + 1)));
        start = end + 1;
    }
    return true;
}

// Both kinds of slash separate, so "a/b\c.png" gives "c.png". A path that ends in a slash gives an
// empty name.
std::string zuImageUtils::getFileName(const char* path)
{
    std::string p = path ? path : "";
    size_t s = p.find_last_of("/\\");
    return s == std::string::npos ? p : p.substr(s + 1);
}

// The format and order defaults are the values that the postRead methods fall back to; keep them
// in step.
ZU_CLASS(zuClut, zuObject, ZU_CONCRETE, ZU_FIELD(count),
         ZU_FIELD(format).setDefault(int(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)), ZU_FIELD(entries))
ZU_CLASS(zuImage, zuNamedObject, ZU_CONCRETE, ZU_FIELD(fileName), ZU_FIELD(width), ZU_FIELD(height),
         ZU_FIELD(format)
             .setDefault(int(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32))
             .setEnum(&getZU_GFX_TEXTURE_FORMATMetaEnum),
         ZU_FIELD(order).setDefault(int(ZU_GFX_IMAGE_ORDER_RGBA)).setEnum(&getZU_GFX_IMAGE_ORDERMetaEnum),
         ZU_FIELD(clut), ZU_FIELD(pixels))
ZU_CLASS(zuImageList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImageUtils, zuObject, ZU_CONCRETE)

} // namespace Qel::Gfx
