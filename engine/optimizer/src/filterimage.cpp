/*
 * Runs a filter from a source image into a destination image, with prepareSource as the step in
 * which a class chooses what the filter reads. Zooming and Gaussian smoothing give it an unpacked
 * image; the base passes the source as it is.
 */
#include <zuopt/zuFilterImage.h>

namespace Qel::Opt {

using Qel::Core::ZU_ABSTRACT;
using Qel::Core::ZU_CONCRETE;

using Qel::Core::zuAdopt;

namespace {
// The source itself, or an unpacked copy of a packed one.
zuSmartPointer<zuImage> unpackedSource(zuImage* src)
{
    if (!src || !src->isPacked()) return zuSmartPointer<zuImage>(src);
    zuSmartPointer<zuImage> copy = zuAdopt(src->copy());
    // Unpacking is done on the copy, so the caller's image stays as it was. If copying or
    // unpacking fails, the packed source is handed on instead.
    if (!copy || !copy->unpack()) return zuSmartPointer<zuImage>(src);
    return copy;
}
} // namespace

bool zuFilterImage::apply()
{
    if (!_filter || !_dest || !_src) return false;
    zuSmartPointer<zuImage> source = prepareSource();
    return source && _filter->filterImage(_dest, source);
}

zuSmartPointer<zuImage> zuFilterImage::prepareSource() { return _src; }

zuSmartPointer<zuImage> zuZoomImage::prepareSource() { return unpackedSource(_src); }

void zuGaussianSmoothImage::userConstruct()
{
    zuSmoothImage::userConstruct();
    _filter = zuAdopt<zuFilterFun>(zuGaussianFilterFun::_instantiateFromPool(getMemoryPool()));
}

zuSmartPointer<zuImage> zuGaussianSmoothImage::prepareSource() { return unpackedSource(_src); }

ZU_CLASS(zuFilterImage, Qel::Gfx::zuImageUtils, ZU_ABSTRACT, ZU_FIELD(dest), ZU_FIELD(src), ZU_FIELD(filter))
ZU_CLASS(zuSmoothImage, zuFilterImage, ZU_ABSTRACT)
ZU_CLASS(zuZoomImage, zuFilterImage, ZU_CONCRETE)
ZU_CLASS(zuGaussianSmoothImage, zuSmoothImage, ZU_CONCRETE)

} // namespace Qel::Opt
