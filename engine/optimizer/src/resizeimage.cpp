/*
 * Resizes the first image of each visited texture in place. The visitor hands image 0 to scale,
 * which gets the target size from computeSize and a filter from createFilter. With a filter,
 * zuZoomImage fills a new image whose pixels are then loaded into the old one; without one,
 * makeNearest picks source pixels directly. When a step fails, a warning is given and the image
 * keeps its size.
 */
#include <zuopt/zuFilterImage.h>
#include <zuopt/zuResizeImage.h>

#include <zucore/zuRegistry.h>
#include <zucore/zuTextureAttrs.h>

#include <cstring>

namespace Qel::Opt {

using Qel::Attrs::zuTextureAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuMemoryPool;

namespace {
// v & (v - 1) clears the lowest set bit, so only a power of two gives 0: 8 & 7 is 0, but 12 & 11
// is 8. The test v > 0 keeps 0 out.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The smallest power of two not below v: 100 gives 128, 128 stays 128, and 0 or less gives 1. The
// stop at 1 << 30 keeps the shift from overflowing an int.
int nextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}
} // namespace

Qel::Core::zuMetaEnum* zuResizeImage::getFilterTypeMetaEnum()
{
    // The two arrays run in parallel and the count 8 is passed by hand, so a new filter needs an
    // entry in both and a higher count.
    static const char* const names[] = {"BOX",      "TRIANGLE", "BELL",     "BSPLINE",
                                        "LANCZOS3", "MITCHELL", "GAUSSIAN", "NEAREST"};
    static const int values[] = {BOX, TRIANGLE, BELL, BSPLINE, LANCZOS3, MITCHELL, GAUSSIAN, NEAREST};
    static Qel::Core::zuMetaEnum* e = Qel::Core::zuMetaEnum::createMetaEnum("FilterType", names, values, 8);
    return e;
}

// One script number sets both factors. Without an accepted number they stay as they are, and the
// section still counts as configured.
bool zuResizeImage::configure(int section)
{
    float factor = 0.0f;
    if (readScriptNumber(section, widthHeightToken, factor, zuFieldRange::above(widthHeightToken, 0),
                         "keeps its width and height factors")) {
        _widthFactor = factor;
        _heightFactor = factor;
    }
    return true;
}

zuMetaObject* zuResizeImage::getVisitedObjectMeta() { return zuTextureAttr::getClassMetaSafe(); }

void zuResizeImage::visitor(zuObject* object)
{
    zuTextureAttr* texture = zuTextureAttr::dynamicCast(object);
    if (!texture) return;
    if ((texture->getMipmapTag() & 1) && !_resizeMipmap) return;
    scale(texture->getImage(0));
}

// The order of steps matters: factor, maximum, minimum, at least one pixel, then the power of two.
// With factor 0.5, _minHeight 32 and _useNextPowerOfTwo on, 200 x 50 becomes 100 x 25, then 100 x
// 32, then 128 x 32. As rounding up comes last, a width limited to 100 can still end at 128.
void zuResizeImage::computeSize(int width0, int height0, int& width, int& height, bool& notPowerOfTwo) const
{
    // Truncation of the scaled size, kept within the int range.
    auto scaled = [](int size, float factor) {
        const double v = double(size) * double(factor);
        return v <= 0.0 ? 0 : (v >= double(1 << 30) ? (1 << 30) : int(v));
    };
    width = scaled(width0, _widthFactor);
    height = scaled(height0, _heightFactor);
    // A maximum of 0 or less means no limit.
    if (_maxWidth > 0 && width > _maxWidth) width = _maxWidth;
    if (_maxHeight > 0 && height > _maxHeight) height = _maxHeight;
    if (_minWidth != 0) {
        if (uint32_t(width) < _minWidth) width = int(std::min<uint32_t>(_minWidth, 1u << 30));
        // The minimum must not enlarge an image that was already below it. With _minWidth 32,
        // factor 0.5 and an original width of 20, the width goes from 10 to 32 and then back to
        // 20.
        if (uint32_t(width0) < _minWidth) width = width0;
    }
    if (_minHeight != 0) {
        if (uint32_t(height) < _minHeight) height = int(std::min<uint32_t>(_minHeight, 1u << 30));
        if (uint32_t(height0) < _minHeight) height = height0;
    }
    // An image has at least one pixel each way.
    width = std::max(width, 1);
    height = std::max(height, 1);
    notPowerOfTwo = false;
    if (_useNextPowerOfTwo) {
        width = nextPowerOfTwo(width);
        height = nextPowerOfTwo(height);
    } else {
        notPowerOfTwo = !isPowerOfTwo(width) || !isPowerOfTwo(height);
    }
}

// NEAREST gives an empty pointer, which scale takes as the sign to call makeNearest. Values
// outside the enum fall back to the Gaussian filter.
zuSmartPointer<zuFilterFun> zuResizeImage::createFilter(int filterType, zuMemoryPool* pool)
{
    switch (filterType) {
    case BOX: return zuAdopt<zuFilterFun>(zuBoxFilterFun::_instantiateFromPool(pool));
    case TRIANGLE: return zuAdopt<zuFilterFun>(zuTriangleFilterFun::_instantiateFromPool(pool));
    case BELL: return zuAdopt<zuFilterFun>(zuBellFilterFun::_instantiateFromPool(pool));
    case BSPLINE: return zuAdopt<zuFilterFun>(zuBSplineFilterFun::_instantiateFromPool(pool));
    case LANCZOS3: return zuAdopt<zuFilterFun>(zuLanczos3FilterFun::_instantiateFromPool(pool));
    case MITCHELL: return zuAdopt<zuFilterFun>(zuMitchellFilterFun::_instantiateFromPool(pool));
    case NEAREST: return {};
    default: return zuAdopt<zuFilterFun>(zuGaussianFilterFun::_instantiateFromPool(pool));
    }
}

// Works on a copy, so the source is untouched, and returns an empty pointer on failure.
zuSmartPointer<zuImage> zuResizeImage::makeNearest(const zuImage* source, int width, int height)
{
    if (!source || width <= 0 || height <= 0 || source->getWidth() <= 0 || source->getHeight() <= 0)
        return {};
    const int format = source->getFormat();
    // Pixels can be moved with memcpy only when each takes whole bytes and the format is not
    // compressed. Other formats go through RGBA 8888 and are converted back at the end.
    const bool bytes =
        source->getBitsPerPixel() % 8 == 0 && !Qel::Gfx::zuTextureFormatInfo::isCompressed(format);
    zuSmartPointer<zuImage> src = zuAdopt(source->copy());
    if (!src) return {};
    if (!bytes && !src->convert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) return {};
    const int sw = src->getWidth(), sh = src->getHeight();
    // The loops below trust the source dimensions, so its memory must hold all of those pixels.
    if (src->getMemorySize() < zuImage::computeByteSize(src->getFormat(), sw, sh)) return {};
    zuSmartPointer<zuImage> out = zuAdopt(src->copy());
    if (!out || !out->allocateImageMemory(width, height, src->getFormat())) return {};
    const size_t bpp = size_t(src->getBytesPerPixel());
    for (int y = 0; y < height; ++y) {
        // Multiplying before dividing spreads the rows evenly: 4 rows to 2 picks 0 and 2, and 2
        // rows to 4 picks 0, 0, 1, 1. The 64-bit product cannot overflow, and y < height keeps the
        // result below sh.
        const int yy = int(int64_t(y) * sh / height);
        for (int x = 0; x < width; ++x) {
            const int xx = int(int64_t(x) * sw / width);
            std::memcpy(out->getPixels() + (size_t(y) * size_t(width) + size_t(x)) * bpp,
                        src->getPixels() + (size_t(yy) * size_t(sw) + size_t(xx)) * bpp, bpp);
        }
    }
    if (!bytes && !out->convert(format)) return {};
    return out;
}

void zuResizeImage::scale(zuImage* image)
{
    if (!image) return;
    const int width0 = image->getWidth(), height0 = image->getHeight();
    int width = 0, height = 0;
    bool notPowerOfTwo = false;
    computeSize(width0, height0, width, height, notPowerOfTwo);
    // Only a notice; the resize goes on with this size.
    if (notPowerOfTwo)
        printf("the new size of the image %s is not power of two (%d %d)\n", image->getName(), width, height);
    if (width == width0 && height == height0) return;

    zuSmartPointer<zuFilterFun> filter = createFilter(_filterType, getCreationMemoryPool());
    if (!filter) {
        zuSmartPointer<zuImage> resized = makeNearest(image, width, height);
        if (!resized) {
            warn("the image %s could not be resized to %dx%d pixels; it keeps its size\n", image->getName(),
                 width, height);
            return;
        }
        // Written into the existing object, so whoever refers to this image sees the new size.
        image->copyFrom(resized, Qel::Core::kCopyDeep);
        return;
    }
    // The filter writes every pixel of the new image, which therefore
    // starts blank; it then takes the place of the image's pixels, the
    // image keeping its other fields.
    zuSmartPointer<zuImage> resized = zuAdopt(zuImage::_instantiateFromPool(getCreationMemoryPool()));
    resized->setComponentOrder(image->getComponentOrder());
    if (!resized->allocateImageMemory(width, height, image->getFormat())) {
        warn("the image %s could not be resized to %dx%d pixels; it keeps its size\n", image->getName(),
             width, height);
        return;
    }
    zuSmartPointer<zuZoomImage> zoom = zuAdopt(zuZoomImage::_instantiateFromPool(getCreationMemoryPool()));
    zoom->setDest(resized);
    zoom->setSrc(image);
    zoom->setFilter(filter);
    // loadBuffer runs only after the filter succeeded, so a failed filter never replaces the
    // image's pixels.
    if (!zoom->apply() || !image->loadBuffer(resized->getFormat(), width, height, resized->getPixels(), 1)) {
        warn("the image %s could not be resized to %dx%d pixels; it keeps its size\n", image->getName(),
             width, height);
        return;
    }
    // loadBuffer is given only format, size and pixels, so the clut has to be handed over
    // separately.
    if (resized->getClut()) image->setClut(resized->getClut());
}

std::span<const Qel::Opt::zuFieldRange> zuResizeImage::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    // The factors must be above 0, while the maxima accept -1, which computeSize reads as no
    // limit.
    static constexpr zuFieldRange kRanges[] = {
        zuFieldRange::above("_widthFactor", 0), zuFieldRange::above("_heightFactor", 0),
        zuFieldRange::atLeast("_maxHeight", -1), zuFieldRange::atLeast("_maxWidth", -1)};
    return kRanges;
}

// By default each axis is halved with a minimum of 1 and no maximum, so 256 x 64 becomes 128 x 32.
ZU_CLASS(zuResizeImage, zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(widthFactor).setDefault(0.5f),
         ZU_FIELD(heightFactor).setDefault(0.5f), ZU_FIELD(minHeight).setDefault(1u),
         ZU_FIELD(minWidth).setDefault(1u), ZU_FIELD(maxHeight).setDefault(-1),
         ZU_FIELD(maxWidth).setDefault(-1), ZU_FIELD(resizeMipmap), ZU_FIELD(useNextPowerOfTwo),
         ZU_FIELD(filterType).setDefault(6).setEnum(&zuResizeImage::getFilterTypeMetaEnum))

} // namespace Qel::Opt
