// DXT1 and DXT3 blocks to and from RGBA bytes.
//
// A block covers 4 x 4 pixels, rows from the top. Its colour part holds two
// rgb_565 end colours (little-endian words c0, c1) and 2-bit indices (pixel
// 0 in the lowest bits). Palette: c0, c1, then (2 c0 + c1) / 3 and
// (c0 + 2 c1) / 3 when c0 > c1 (and always in DXT3); (c0 + c1) / 2 and
// transparent black when c0 <= c1 in DXT1. The end colours are widened to 8
// bits by bit replication and the mixes computed on the widened values,
// rounded down. DXT3 puts 8 bytes of 4-bit alpha (pixel 0 in the low
// nibble) before the colour part; a 4-bit alpha a reads as 17 a.
#include "gfx/dxt.h"
#include "gfx/imageinternal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace Qel::Gfx {

namespace {

using Colour = std::array<int, 3>;

Colour widen565(uint16_t c)
{
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

uint16_t narrow565(const float c[3])
{
    auto q = [](float v, int maxv) {
        const int i = int(std::lround(std::clamp(v, 0.0f, 255.0f) * float(maxv) / 255.0f));
        return std::clamp(i, 0, maxv);
    };
    return uint16_t(q(c[0], 31) << 11 | q(c[1], 63) << 5 | q(c[2], 31));
}

// The four palette colours of a colour part (alpha 0 marks the transparent entry).
void palette(uint16_t c0, uint16_t c1, bool fourColours, uint8_t out[4][4])
{
    const Colour a = widen565(c0), b = widen565(c1);
    for (int k = 0; k < 3; ++k) {
        out[0][k] = uint8_t(a[size_t(k)]);
        out[1][k] = uint8_t(b[size_t(k)]);
        if (fourColours) {
            out[2][k] = uint8_t((2 * a[size_t(k)] + b[size_t(k)]) / 3);
            out[3][k] = uint8_t((a[size_t(k)] + 2 * b[size_t(k)]) / 3);
        } else {
            out[2][k] = uint8_t((a[size_t(k)] + b[size_t(k)]) / 2);
            out[3][k] = 0;
        }
    }
    out[0][3] = out[1][3] = out[2][3] = 255;
    out[3][3] = fourColours ? 255 : 0;
}

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void putWord(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The pixels of one block: 16 RGBA quadruples and which of them lie inside the image.
struct Block {
    uint8_t px[16][4];
    bool inside[16];
};

void gather(const uint8_t* rgba, int w, int h, int bx, int by, Block& b)
{
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const int x = bx * 4 + i, y = by * 4 + j, k = j * 4 + i;
            b.inside[k] = x < w && y < h;
            const int cx = std::min(x, w - 1), cy = std::min(y, h - 1);
            std::memcpy(b.px[k], rgba + (size_t(cy) * size_t(w) + size_t(cx)) * 4, 4);
        }
}

int distance2(const uint8_t* p, const uint8_t* q)
{
    int d = 0;
    for (int k = 0; k < 3; ++k) d += (int(p[k]) - int(q[k])) * (int(p[k]) - int(q[k]));
    return d;
}

// End colours along the colours' principal axis: the extreme projections
// of the pixels that count.
void endColours(const Block& b, const bool counts[16], float lo[3], float hi[3])
{
    float mean[3] = {0, 0, 0};
    int n = 0;
    for (int k = 0; k < 16; ++k)
        if (counts[k]) {
            for (int c = 0; c < 3; ++c) mean[c] += float(b.px[k][c]);
            ++n;
        }
    if (n == 0) {
        for (int c = 0; c < 3; ++c) lo[c] = hi[c] = 0.0f;
        return;
    }
    for (float& m : mean) m /= float(n);
    float cov[3][3] = {};
    for (int k = 0; k < 16; ++k)
        if (counts[k])
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    cov[r][c] += (float(b.px[k][r]) - mean[r]) * (float(b.px[k][c]) - mean[c]);
    float axis[3] = {1.0f, 1.0f, 1.0f};
    for (int it = 0; it < 8; ++it) {
        float next[3];
        for (int r = 0; r < 3; ++r) next[r] = cov[r][0] * axis[0] + cov[r][1] * axis[1] + cov[r][2] * axis[2];
        const float len = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
        if (len < 1e-6f) break;
        for (int r = 0; r < 3; ++r) axis[r] = next[r] / len;
    }
    float tmin = 1e30f, tmax = -1e30f;
    for (int k = 0; k < 16; ++k)
        if (counts[k]) {
            float t = 0.0f;
            for (int c = 0; c < 3; ++c) t += (float(b.px[k][c]) - mean[c]) * axis[c];
            tmin = std::min(tmin, t);
            tmax = std::max(tmax, t);
        }
    for (int c = 0; c < 3; ++c) {
        lo[c] = mean[c] + tmin * axis[c];
        hi[c] = mean[c] + tmax * axis[c];
    }
}

// The colour part of one block into 8 bytes; `punchThrough` uses the
// three-colour mode with index 3 for pixels whose alpha is below 128.
void encodeColours(const Block& b, bool punchThrough, bool forceFour, uint8_t* out)
{
    bool counts[16];
    bool anyTransparent = false;
    for (int k = 0; k < 16; ++k) {
        const bool clear = punchThrough && b.px[k][3] < 128;
        anyTransparent |= clear && b.inside[k];
        counts[k] = b.inside[k] && !clear;
    }
    float lo[3], hi[3];
    endColours(b, counts, lo, hi);
    uint16_t c0 = narrow565(hi), c1 = narrow565(lo);
    const bool threeColours = anyTransparent && !forceFour;
    if (threeColours ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    const bool four = forceFour || c0 > c1;
    uint8_t pal[4][4];
    palette(c0, c1, four, pal);
    uint32_t indices = 0;
    for (int k = 0; k < 16; ++k) {
        int best = 0;
        if (threeColours && b.px[k][3] < 128) {
            best = 3;
        } else {
            int bestD = distance2(b.px[k], pal[0]);
            for (int e = 1; e < 4; ++e) {
                if (!four && e == 3) break;
                const int d = distance2(b.px[k], pal[e]);
                if (d < bestD) bestD = d, best = e;
            }
        }
        indices |= uint32_t(best) << (2 * k);
    }
    putWord(out, c0);
    putWord(out + 2, c1);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(indices >> (8 * i));
}

} // namespace

size_t zuDXTBlockBytes(int format) { return format == ZU_GFX_TEXTURE_FORMAT_DXT1 ? 8 : 16; }

bool zuDecodeDXT(int format, const uint8_t* blocks, size_t size, int w, int h, std::vector<uint8_t>& rgba)
{
    if (w < 0 || h < 0 || !blocks || size != zuImage::computeByteSize(format, w, h)) return false;
    const int bw = (w + 3) / 4, bh = (h + 3) / 4;
    const size_t step = zuDXTBlockBytes(format);
    const bool dxt3 = format == ZU_GFX_TEXTURE_FORMAT_DXT3;
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    std::string why;
    for (int by = 0; by < bh; ++by) {
        if (zuDecodeStopped(why)) return false;
        for (int bx = 0; bx < bw; ++bx) {
            const uint8_t* blk = blocks + (size_t(by) * size_t(bw) + size_t(bx)) * step;
            const uint8_t* colour = dxt3 ? blk + 8 : blk;
            const uint16_t c0 = word(colour), c1 = word(colour + 2);
            uint8_t pal[4][4];
            palette(c0, c1, dxt3 || c0 > c1, pal);
            uint32_t idx;
            std::memcpy(&idx, colour + 4, 4);
            for (int k = 0; k < 16; ++k) {
                const int x = bx * 4 + (k & 3), y = by * 4 + (k >> 2);
                if (x >= w || y >= h) continue;
                uint8_t* o = rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
                std::memcpy(o, pal[(idx >> (2 * k)) & 3], 4);
                if (dxt3) {
                    const int a = (blk[k / 2] >> ((k & 1) * 4)) & 15;
                    o[3] = uint8_t(a * 17);
                }
            }
        }
    }
    return true;
}

bool zuEncodeDXT(int format, const uint8_t* rgba, int w, int h, std::vector<uint8_t>& out)
{
    out.assign(zuImage::computeByteSize(format, w, h), 0);
    if (w <= 0 || h <= 0) return true;
    const int bw = (w + 3) / 4, bh = (h + 3) / 4;
    const size_t step = zuDXTBlockBytes(format);
    const bool dxt3 = format == ZU_GFX_TEXTURE_FORMAT_DXT3;
    Block b;
    std::string why;
    for (int by = 0; by < bh; ++by) {
        if (zuDecodeStopped(why)) return false;
        for (int bx = 0; bx < bw; ++bx) {
            gather(rgba, w, h, bx, by, b);
            uint8_t* blk = out.data() + (size_t(by) * size_t(bw) + size_t(bx)) * step;
            if (dxt3) {
                for (int k = 0; k < 16; ++k) {
                    const int a = (int(b.px[k][3]) * 15 + 127) / 255;
                    blk[k / 2] |= uint8_t(a << ((k & 1) * 4));
                }
                encodeColours(b, false, true, blk + 8);
            } else {
                encodeColours(b, true, false, blk);
            }
        }
    }
    return true;
}

} // namespace Qel::Gfx
