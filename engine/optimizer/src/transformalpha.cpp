/*
 * Rewrites the alpha byte of 4-byte-per-pixel images as alpha / scale + offset, limited to 0..255.
 * configure refuses a zero scale, the visitor hands each visited image to scale, and scale applies
 * transform pixel by pixel in place.
 */
#include <zuopt/zuTransformAlpha.h>

#include <cmath>

namespace Qel::Opt {

using Qel::Gfx::zuImage;

bool zuTransformAlpha::configure(int section)
{
    if (_scale == 0.0f) {
        warnKey(section, "scale", "is not a number other than 0; zuTransformAlpha is not configured");
        return false;
    }
    return true;
}

zuMetaObject* zuTransformAlpha::getVisitedObjectMeta() { return zuImage::getClassMetaSafe(); }

void zuTransformAlpha::visitor(zuObject* object) { scale(zuImage::dynamicCast(object), _scale, _offset); }

uint8_t zuTransformAlpha::transform(uint8_t alpha, float scale, int offset)
{
    // The quotient is cut toward zero before the offset is added. With the defaults, 0 becomes
    // 128, 100 becomes -50 + 128 = 78 and 255 becomes -128 + 128 = 0.
    const double v = std::trunc(double(alpha) * (1.0 / double(scale))) + double(offset);
    // Limited while still a double, because converting an out-of-range value to uint8_t is
    // undefined.
    return uint8_t(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
}

void zuTransformAlpha::scale(zuImage* image, float scale, int offset)
{
    // Tested again because scale takes its arguments from the caller; this also stops an infinite
    // or NaN scale and the null of a failed cast.
    if (!image || image->getBytesPerPixel() != 4 || image->getHeight() < 1 || image->getWidth() < 1 ||
        scale == 0.0f || !std::isfinite(scale))
        return;
    // Widened before multiplying, so that large images do not overflow int.
    const size_t count = size_t(image->getWidth()) * size_t(image->getHeight());
    if (image->getMemorySize() < count * 4) return;
    const int a = zuImage::getIndexFromComponentOrder(image->getComponentOrder(), 3);
    // Starts at the alpha byte for this component order; steps of 4 then leave the colour bytes
    // alone.
    uint8_t* p = image->getPixels() + a;
    for (size_t i = 0; i < count; ++i, p += 4) *p = transform(*p, scale, offset);
}

ZU_CLASS(zuTransformAlpha, zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(scale).setDefault(-1.9921875f),
         ZU_FIELD(offset).setDefault(128))

} // namespace Qel::Opt
