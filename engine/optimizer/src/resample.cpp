// The separable filtered resampling of zuFilterFun::filterImage, column by
// column: each destination column is filtered horizontally from every
// source row into one temporary column, which is then filtered vertically.
#include <zuopt/zuFilterFun.h>

#include <zucore/zuReport.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32;

namespace {

// Formats whose channels are one byte each: resampled as they stand.
bool isByteFormat(int format)
{
    switch (format) {
    case Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8:
    case Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_A_8:
    case Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_LA_88_16:
    case Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24:
    case Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32: return true;
    default: return false;
    }
}

bool sound(const zuImage* image)
{
    return image && image->getWidth() > 0 && image->getHeight() > 0 && image->getPixels() &&
           image->getMemorySize() >=
               zuImage::computeByteSize(image->getFormat(), image->getWidth(), image->getHeight());
}

// A copy of `image` in `format`; null when it cannot be converted.
zuSmartPointer<zuImage> convertedCopy(const zuImage* image, int format)
{
    zuSmartPointer<zuImage> copy = zuAdopt(image->copy());
    if (!copy || (copy->getFormat() != format && !copy->convert(format))) return {};
    return copy;
}

// One output pixel from `count` contributors: the first pixel unchanged when
// all contributors are byte-for-byte equal to it, else the rounded and
// clamped weighted sum per channel.
inline void filterPixel(uint8_t* out, const uint8_t* const* pixels, const double* weights, int count, int bpp)
{
    bool same = true;
    for (int k = 1; k < count && same; ++k) same = std::memcmp(pixels[k], pixels[0], size_t(bpp)) == 0;
    if (same) {
        std::memcpy(out, pixels[0], size_t(bpp));
        return;
    }
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < count; ++k) {
        const uint8_t* p = pixels[k];
        const double w = weights[k];
        for (int ch = 0; ch < bpp; ++ch) sum[ch] += w * p[ch];
    }
    for (int ch = 0; ch < bpp; ++ch) {
        const double v = std::floor(sum[ch] + 0.5);
        out[ch] = uint8_t(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
    }
}

// Copies a list's used entries into plain arrays for the pixel loop.
void unpackList(const zuZFilterWeightList* list, std::vector<int>& index, std::vector<double>& weight)
{
    const int n = list->getUsedCount();
    index.resize(size_t(n));
    weight.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
        index[size_t(k)] = list->get(k)->getPixel();
        weight[size_t(k)] = list->get(k)->getWeight();
    }
}

} // namespace

bool zuFilterFun::filterImage(zuImage* destination, zuImage* source)
{
    if (!sound(source) || !destination || destination->getWidth() <= 0 || destination->getHeight() <= 0)
        return false;
    const int dstFormat = destination->getFormat();
    // The format worked in: the destination's own when its channels are
    // bytes, else 32-bit RGBA.
    const int workFormat = isByteFormat(dstFormat) ? dstFormat : int(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    zuSmartPointer<zuImage> src(source);
    if (source->getFormat() != workFormat) {
        src = convertedCopy(source, workFormat);
        if (!src) {
            zuReportWarning("image \"%s\": format %d cannot be resampled", source->getName(),
                            source->getFormat());
            return false;
        }
    }
    zuSmartPointer<zuImage> dst(destination);
    if (dstFormat != workFormat || !sound(destination)) {
        dst = zuAdopt(zuImage::_instantiateFromPool(destination->getMemoryPool()));
        if (!dst->allocateImageMemory(destination->getWidth(), destination->getHeight(), workFormat))
            return false;
        dst->setComponentOrder(src->getComponentOrder());
    }
    if (dstFormat != workFormat && !dst->canConvert(dstFormat)) {
        zuReportWarning("image \"%s\": format %d cannot be resampled", destination->getName(), dstFormat);
        return false;
    }

    const int sw = src->getWidth(), sh = src->getHeight();
    const int dw = dst->getWidth(), dh = dst->getHeight();
    const int bpp = dst->getBytesPerPixel();
    const size_t srcRow = size_t(sw) * size_t(bpp), dstRow = size_t(dw) * size_t(bpp);
    const uint8_t* sp = src->getPixels();
    uint8_t* dp = dst->getPixels();

    // Vertical contributions once for every destination row.
    zuSmartPointer<zuZFilterWeightListList> vertical =
        zuAdopt(zuZFilterWeightListList::_instantiateFromPool(getMemoryPool()));
    computeAxis(vertical, dh, sh);
    std::vector<std::vector<int>> vIndex(static_cast<size_t>(dh));
    std::vector<std::vector<double>> vWeight(static_cast<size_t>(dh));
    for (int y = 0; y < dh; ++y) unpackList(vertical->get(y), vIndex[size_t(y)], vWeight[size_t(y)]);

    // One horizontal list, recomputed for each destination column.
    const double sx = double(dw) / double(sw);
    const double wx = sx < 1.0 ? getSupport() / sx : getSupport();
    zuSmartPointer<zuZFilterWeightList> horizontal =
        zuAdopt(zuZFilterWeightList::_instantiateFromPool(getMemoryPool()));
    std::vector<int> hIndex;
    std::vector<double> hWeight;
    std::vector<uint8_t> column(size_t(sh) * size_t(bpp));
    std::vector<const uint8_t*> pixels;
    double cx = 0.0;
    for (int x = 0; x < dw; ++x, cx += 1.0 / sx) {
        horizontal->prepare(wx);
        computeContributors(horizontal, cx, wx, dw, sw);
        unpackList(horizontal, hIndex, hWeight);
        const int hn = int(hIndex.size());
        pixels.resize(std::max<size_t>(size_t(hn), pixels.size()));
        for (int y = 0; y < sh; ++y) {
            const uint8_t* row = sp + size_t(y) * srcRow;
            for (int k = 0; k < hn; ++k) pixels[size_t(k)] = row + size_t(hIndex[size_t(k)]) * size_t(bpp);
            filterPixel(column.data() + size_t(y) * size_t(bpp), pixels.data(), hWeight.data(), hn, bpp);
        }
        for (int y = 0; y < dh; ++y) {
            const std::vector<int>& vi = vIndex[size_t(y)];
            const int vn = int(vi.size());
            pixels.resize(std::max<size_t>(size_t(vn), pixels.size()));
            for (int k = 0; k < vn; ++k)
                pixels[size_t(k)] = column.data() + size_t(vi[size_t(k)]) * size_t(bpp);
            filterPixel(dp + size_t(y) * dstRow + size_t(x) * size_t(bpp), pixels.data(),
                        vWeight[size_t(y)].data(), vn, bpp);
        }
    }

    if (dst.get() != destination) {
        if (dstFormat != workFormat && !dst->convert(dstFormat)) return false;
        if (!destination->loadBuffer(dst->getFormat(), dw, dh, dst->getPixels(), 1)) return false;
        destination->setClut(dst->getClut());
    }
    return true;
}

} // namespace Qel::Opt
