/*
 * Captures an image's pixels in a form a PNG file can hold, encodes them at most once and keeps
 * the file's bytes. The constructor either points at the image's own pixels or fills a converted
 * copy, and marks the object usable only when one of these worked. encode() hands what was
 * captured to the shared writer, and save() calls encode() itself before writing. Borrowed pixels
 * must stay alive and unchanged until encode() has run.
 */
#include <zucore/zuPngEncoding.h>

#include <zucore/zuFiles.h>
#include <zucore/zuImage.h>
#include <zucore/zuReport.h>

#include "gfx/pngwriter.h"

#include <cstdio>
#include <new>

namespace Qel::Gfx {

namespace {
// The formats a PNG file holds as they are (8 bits a channel).
bool pngHoldsFormat(int format)
{
    return format == ZU_GFX_TEXTURE_FORMAT_L_8 || format == ZU_GFX_TEXTURE_FORMAT_LA_88_16 ||
           format == ZU_GFX_TEXTURE_FORMAT_RGB_888_24 || format == ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 ||
           format == ZU_GFX_TEXTURE_FORMAT_X_8;
}
} // namespace

bool zuPngEncoding::readsInPlace(const zuImage* image)
{
    // The sizes must be equal: an image with memory beyond its byte size is still accepted by the
    // constructor, but through a copy.
    return image && image->getPixels() && image->getWidth() > 0 && image->getHeight() > 0 &&
           pngHoldsFormat(image->getFormat()) && image->getComponentOrder() == ZU_GFX_IMAGE_ORDER_RGBA &&
           image->getMemorySize() == image->getByteSize();
}

zuPngEncoding::zuPngEncoding(const zuImage* image)
{
    if (image) _imageName = image->getName();
    if (!image || !image->getPixels() || image->getWidth() <= 0 || image->getHeight() <= 0 ||
        image->getMemorySize() < image->getByteSize())
        return;
    const zuImage* source = image;
    Qel::Core::zuSmartPointer<zuImage> work;
    const bool inPlace = readsInPlace(image);
    if (!inPlace) {
        // A copy in RGBA order, converted to RGBA when its format is not one
        // a PNG file holds.
        work = Qel::Core::zuAdopt(image->copy());
        if (!work) return;
        work->setComponentOrder(ZU_GFX_IMAGE_ORDER_RGBA);
        if (!pngHoldsFormat(work->getFormat()) && !work->convert(ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) return;
        if (!work->getPixels() || work->getWidth() <= 0 || work->getHeight() <= 0 ||
            work->getMemorySize() < work->getByteSize())
            return;
        // The bytes are copied out because `work` is released when the constructor returns, while
        // encode() reads them later.
        _converted.assign(work->getPixels(), work->getPixels() + work->getByteSize());
        source = work.get();
    }
    _format = source->getFormat();
    _width = source->getWidth();
    _height = source->getHeight();
    _pixels = inPlace ? image->getPixels() : _converted.data();
    // Four bytes an entry, so encode() gets the count back by dividing: 3 entries make 12 bytes.
    if (const zuClut* clut = _format == ZU_GFX_TEXTURE_FORMAT_X_8 ? source->getClut() : nullptr)
        for (int i = 0; i < clut->getEntryCount(); ++i)
            _palette.insert(_palette.end(), clut->getEntry(i), clut->getEntry(i) + 4);
    _usable = true;
}

zuPngScratch::zuPngScratch() : _parts(std::make_unique<Parts>()) {}

zuPngScratch::~zuPngScratch() = default;

size_t zuPngScratch::getHeldBytes() const
{
    // Counts capacities, not bytes in use; the compressor kept in the parts is not included, and
    // releaseMemory() leaves it in place.
    return _parts->filtered.getCapacity() + _parts->candidates.getCapacity() + _parts->stream.getCapacity();
}

void zuPngScratch::releaseMemory()
{
    _parts->filtered.release();
    _parts->candidates.release();
    _parts->stream.release();
}

bool zuPngEncoding::encode(zuPngScratch* scratch)
{
    // A failure is remembered like a success, so a later call with another scratch does not try
    // again.
    if (_encoded) return _succeeded;
    _encoded = true;
    if (!_usable) return false;
    zuPngPixels pixels;
    pixels.format = _format;
    pixels.width = _width;
    pixels.height = _height;
    pixels.pixels = _pixels;
    pixels.palette = _palette.data();
    pixels.paletteEntries = _palette.size() / 4;
    try {
        if (scratch) {
            _succeeded = zuEncodePNG(pixels, _bytes, *scratch);
        } else {
            zuPngScratch own;
            _succeeded = zuEncodePNG(pixels, _bytes, own);
        }
    } catch (const std::bad_alloc&) {
        // The scratch buffers report lack of memory by returning null, but growing the output
        // string throws.
        _succeeded = false;
    }
    // Swapping gives up the string's memory, which clear() may keep, along with any partial
    // output.
    if (!_succeeded) std::string().swap(_bytes);
    return _succeeded;
}

bool zuPngEncoding::save(const char* fileName)
{
    std::string reason = "cannot be encoded";
    // When encode() fails the write is skipped, so the preset reason is the one reported.
    const bool ok = encode() && Qel::Core::zuWriteWholeFile(fileName, _bytes, &reason);
    if (!ok)
        Qel::Core::zuReportError("cannot save image \"%s\" as PNG file: \"%s\" %s", _imageName.c_str(),
                                 fileName ? fileName : "", reason.c_str());
    return ok;
}

} // namespace Qel::Gfx
