/*
 * Reduces images to a palette of at most 256 colours and one index per pixel. The usual order is
 * createHistogram, computePalette, then mapNearest or mapDithered, which is how quantize runs it;
 * setImageClut skips the palette step and maps to a given palette. The histogram chosen from the
 * pixel format is shared by these steps and decides component count, component order and
 * precision. The palette comes from splitting colour boxes until there are enough of them. Results
 * go into a separate indexed image first, and the caller's image is overwritten once the mapping
 * has worked.
 */
#include <zuopt/zuQuantizeImage.h>

#include <zucore/zuMemoryPool.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Core::zuMemoryPool;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuClut;
using Qel::Gfx::zuImage;
using Qel::Gfx::zuImageList;
namespace Fmt = Qel::Gfx;

Qel::Core::zuMetaEnum* zuQuantizeImage::getzuQuantizeImagePhaseEnumMetaEnum()
{
    // Names and values are paired by position, so a new phase must be added to both arrays at the
    // same place and to the count.
    static const char* const names[] = {"e0", "eInit", "eComputePalette", "eInverseColormap", "eFinished"};
    static const int values[] = {e0, eInit, eComputePalette, eInverseColormap, eFinished};
    static Qel::Core::zuMetaEnum* e =
        Qel::Core::zuMetaEnum::createMetaEnum("zuQuantizeImagePhaseEnum", names, values, 5);
    return e;
}

// ---- palette -------------------------------------------------------------------------------------

void zuQuantizeImage::createHistogram(const zuImageList* images)
{
    // Cleared first, so an empty list or an unsupported format leaves no histogram; computePalette
    // then returns 0 and the mappings return false.
    _histogram = nullptr;
    // The first image alone picks the histogram class. Others in the list need the same pixel
    // layout.
    const zuImage* first = images && images->getCount() > 0 ? images->get(0) : nullptr;
    if (!first) return;
    switch (first->getFormat()) {
    case Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32:
        _histogram = zuAdopt<zuImageHistogramBase>(zuImageHistogram_RGBA::_instantiate());
        break;
    case Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24:
        _histogram = zuAdopt<zuImageHistogramBase>(zuImageHistogram_RGB::_instantiate());
        break;
    case Fmt::ZU_GFX_TEXTURE_FORMAT_LA_88_16:
        _histogram = zuAdopt<zuImageHistogramBase>(zuImageHistogram_LA::_instantiate());
        break;
    default: return;
    }
    _phase = eInit;
    _histogram->configureForImages(images);
}

// Splits the last box of the sorted list until boxCount boxes exist or that box can no longer be
// split. The list must hold at least one box on entry. Returns the number of boxes, which may be
// below the goal.
int zuQuantizeImage::splitBoxes(int boxCount)
{
    zuCBBoxList* list = _bboxList;
    auto byCount = [](const Qel::Core::zuObject* a, const Qel::Core::zuObject* b) {
        return zuCBBox::compareColorCount(static_cast<const zuCBBox*>(a), static_cast<const zuCBBox*>(b));
    };
    auto byVolume = [](const Qel::Core::zuObject* a, const Qel::Core::zuObject* b) {
        return zuCBBox::compareVolume(static_cast<const zuCBBox*>(a), static_cast<const zuCBBox*>(b));
    };
    // Boxes are first chosen by colour count and, once more than half the goal is reached, by
    // volume. For a goal of 14 the switch comes at 8 boxes, since 2 * 7 is not above 14 but 2 * 8
    // is.
    bool sortByVolume = false;
    while (list->getCount() < boxCount) {
        zuSmartPointer<zuCBBox> last = list->get(list->getCount() - 1);
        if (!last) break;
        // A box with fewer than two colours cannot be divided, and a box of volume 0 has no extent
        // left to cut.
        if (!sortByVolume && last->getColorCount() < 2) break;
        if (sortByVolume && last->getVolume() == 0) break;
        zuSmartPointer<zuCBBox> upper = zuAdopt(zuCBBox::_instantiate());
        _histogram->splitBox(last, upper);
        // Both halves are brought up to date before they are inserted, because their place in the
        // list depends on their count or volume.
        _histogram->updateBox(last);
        _histogram->updateBox(upper);
        // The old entry goes first, as the shrunken box belongs at another place. The smart
        // pointer keeps the box alive in between.
        list->remove(list->getCount() - 1);
        // Equal keys are kept (after the equal ones): no box is lost.
        list->sortedInsert(last, sortByVolume ? +byVolume : +byCount);
        // The plus sign turns the lambdas into function pointers, which gives both branches of the
        // choice one common type.
        if (upper->isValid()) list->sortedInsert(upper, sortByVolume ? +byVolume : +byCount);
        if (!sortByVolume && 2 * list->getCount() > boxCount) {
            sortByVolume = true;
            list->sort(byVolume);
        }
    }
    return list->getCount();
}

int zuQuantizeImage::removeInvalidBoxes()
{
    int removed = 0;
    // Backwards, so that a removal does not skip the next box.
    for (int i = _bboxList->getCount() - 1; i >= 0; --i)
        if (!_bboxList->get(i)->isValid()) {
            _bboxList->remove(i);
            ++removed;
        }
    return removed;
}

// Builds the palette from the colours of all images and returns the number of entries used, or 0
// when the input is refused. Two entries are reserved for all zeros and all 255, so colourCount
// must be at least 2 and the boxes fill the rest.
int zuQuantizeImage::computePalette(const zuImageList* images, int colourCount, zuClut* table)
{
    if (!_histogram || !images || !table || colourCount < 2 || colourCount > zuClut::kMaxEntries) return 0;
    // The histogram must hold the pixels of the whole list before the first box is set around
    // them.
    for (int i = 0; i < images->getCount(); ++i)
        if (!_histogram->accumulate(images->get(i))) return 0;
    _bboxList->removeAll();
    (void)_bboxList->setCapacity(colourCount - 2); // a hint: the appends grow the list themselves
    zuSmartPointer<zuCBBox> first = zuAdopt(zuCBBox::_instantiate());
    _histogram->initBox(first);
    _histogram->updateBox(first);
    _bboxList->append(first);
    _phase = eComputePalette;
    const int boxes = splitBoxes(colourCount - 2);
    if (boxes < 1) return boxes;
    removeInvalidBoxes();

    if (table->getEntryCount() != colourCount) table->configure(colourCount);
    table->setEntry(0, 0, 0, 0, 0);
    table->setEntry(1, 255, 255, 255, 255);
    const uint32_t n = _histogram->getComponentCount();
    int entries = 2;
    // The limit on entries matters when colourCount is 2: the starting box still exists then, but
    // there is no room for it.
    for (int i = _bboxList->getCount() - 1; i >= 0 && entries < colourCount; --i) {
        uint8_t colour[4] = {0, 0, 0, 0};
        _histogram->boxColour(_bboxList->get(i), colour);
        // Compares just the components in use; the others stay 0 and would hide a full match.
        bool allZero = true, allFull = true;
        for (uint32_t c = 0; c < n; ++c) {
            allZero &= colour[c] == 0;
            allFull &= colour[c] == 255;
        }
        if (allZero || allFull) continue; // the same as entry 0 or 1
        table->setEntry(entries++, colour[0], colour[1], colour[2], colour[3]);
    }
    // Runs after the entries are written, since box colours come in the histogram's component
    // order. prepareMapping makes the opposite change on its copy.
    _histogram->toPaletteLayout(table);
    // Skipped or missing boxes leave unused room. With 16 colours, 14 boxes and one of them all
    // 255, 15 entries remain.
    if (entries < colourCount) table->shrink(entries);
    return entries;
}

// ---- mapping -------------------------------------------------------------------------------------

void zuQuantizeImage::initErrorLimit()
{
    if (_errorLimit._data && _errorLimit._count != kErrorLimitEntries) {
        zuMemoryPool::poolOf(_errorLimit._data)->free(_errorLimit._data);
        _errorLimit._data = nullptr;
    }
    if (!_errorLimit._data) {
        _errorLimit._data = static_cast<int32_t*>(
            zuMemoryPool::getCurrentPool()->allocateZeroed(kErrorLimitEntries * sizeof(int32_t)));
        _errorLimit._count = _errorLimit._data ? kErrorLimitEntries : 0;
    }
    // Without a table getErrorLimit returns 0, so mapDithered still runs but passes no error on.
    if (!_errorLimit._data) return;
    for (int e = -255; e <= 255; ++e) {
        const int a = std::abs(e);
        // Errors below 16 pass unchanged, those up to 47 grow at half the rate, and larger ones
        // stop at 32. So 10 stays 10, 30 becomes 23, 47 becomes 31 and 200 becomes 32; negative
        // errors mirror this.
        const int limited = a < 16 ? a : a < 48 ? 16 + (a - 16) / 2 : 32;
        // The offset of 255 maps errors from -255 to 255 onto indexes 0 to 510.
        _errorLimit._data[e + 255] = e < 0 ? -limited : limited;
    }
}

int zuQuantizeImage::getErrorLimit(int error) const
{
    if (!_errorLimit._data || _errorLimit._count != kErrorLimitEntries) return 0;
    // Accumulated errors can lie outside the table's range, so they are clamped before the lookup.
    return _errorLimit._data[std::clamp(error, -255, 255) + 255];
}

// Returns a copy of the palette in the histogram's component order, ready for lookup, or an empty
// pointer on failure. The caller's palette is left as it is, and indexes agree between the two
// because entries keep their positions.
zuSmartPointer<zuClut> zuQuantizeImage::prepareMapping(const zuClut* palette)
{
    zuSmartPointer<zuClut> copy = zuAdopt(zuClut::_instantiate());
    copy->configure(palette->getEntryCount());
    for (int i = 0; i < palette->getEntryCount(); ++i) {
        const uint8_t* e = palette->getEntry(i);
        copy->setEntry(i, e[0], e[1], e[2], e[3]);
    }
    _histogram->toHistogramLayout(copy);
    if (!_histogram->prepareInverseMap(copy)) return {};
    _phase = eInverseColormap;
    return copy;
}

// Adds the root mean square error to rmsError instead of replacing it, so the caller sets the
// starting value. For 6 samples and a squared sum of 24 it adds 2. An image without samples adds
// nothing.
void zuQuantizeImage::finishErrors(double sum, const zuImage* source, float& rmsError)
{
    const double samples =
        double(source->getWidth()) * double(source->getHeight()) * double(source->getBytesPerPixel());
    if (samples > 0) rmsError += float(std::sqrt(sum / samples));
}

namespace {
// The pixels and sizes a mapping works on; false when they do not fit.
bool mappable(const zuImageHistogramBase* h, const zuImage* source, const zuClut* palette,
              const zuImage* dest)
{
    if (!h || !source || !palette || !dest || palette->getEntryCount() < 1) return false;
    const size_t count = size_t(source->getWidth()) * size_t(source->getHeight());
    // The size checks keep the pixel loops of both mappings inside their buffers: n bytes per
    // source pixel and one index byte per destination pixel.
    return uint32_t(source->getBytesPerPixel()) == h->getComponentCount() &&
           source->getMemorySize() >= count * h->getComponentCount() &&
           dest->getWidth() == source->getWidth() && dest->getHeight() == source->getHeight() &&
           dest->getFormat() == Fmt::ZU_GFX_TEXTURE_FORMAT_X_8 && dest->getMemorySize() >= count;
}
} // namespace

// Gives each pixel the palette index that the histogram looks up for it, without regard to its
// neighbours. The errors build on the values passed in, so several images can be measured in a
// row.
bool zuQuantizeImage::mapNearest(const zuImage* source, const zuClut* palette, zuImage* destination,
                                 float& rmsError, float& maxError)
{
    if (!mappable(_histogram, source, palette, destination)) return false;
    zuSmartPointer<zuClut> pal = prepareMapping(palette);
    if (!pal) return false; // the load's budget refused the mapping's room
    const uint32_t n = _histogram->getComponentCount();
    uint32_t shift[4];
    for (uint32_t c = 0; c < 4; ++c) shift[c] = _histogram->getShift(int(c));
    const size_t count = size_t(source->getWidth()) * size_t(source->getHeight());
    const uint8_t* p = source->getPixels();
    uint8_t* out = destination->getPixels();
    double sum = 0.0;
    int worst = int(maxError);
    uint32_t q[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i, p += n) {
        // Components are reduced to the histogram's precision for the lookup; with a shift of 3, a
        // value of 200 becomes 25.
        for (uint32_t c = 0; c < n; ++c) q[c] = uint32_t(p[c]) >> shift[c];
        const uint32_t index = _histogram->lookup(q, pal);
        out[i] = uint8_t(index);
        const uint8_t* e = pal->getEntry(int(index));
        for (uint32_t c = 0; c < n; ++c) {
            // Measured against the full pixel value, so the reported error includes what the shift
            // dropped.
            const int d = int(p[c]) - int(e[c]);
            sum += double(d * d);
            worst = std::max(worst, std::abs(d));
        }
    }
    finishErrors(sum, source, rmsError);
    // The starting value was cut to an int above; taking the maximum again keeps a fractional
    // value passed in.
    maxError = std::max(maxError, float(worst));
    return true;
}

// Maps like mapNearest but spreads the error of each pixel over its neighbours, 7/16 ahead and
// 3/16, 5/16 and 1/16 in the next row. Rows alternate in direction, which avoids errors drifting
// to one side. The two error results are reset here, not added to.
bool zuQuantizeImage::mapDithered(const zuImage* source, const zuClut* palette, zuImage* destination,
                                  float& rmsError, float& maxError)
{
    if (!mappable(_histogram, source, palette, destination)) return false;
    zuSmartPointer<zuClut> pal = prepareMapping(palette);
    if (!pal) return false; // the load's budget refused the mapping's room
    initErrorLimit();
    rmsError = 0.0f;
    maxError = 0.0f;
    const int n = int(_histogram->getComponentCount());
    uint32_t shift[4];
    for (int c = 0; c < 4; ++c) shift[c] = _histogram->getShift(c);
    const int w = source->getWidth(), h = source->getHeight();
    // Errors in sixteenths, one row ahead, with a spare entry at each end.
    std::vector<int> errors(size_t(w + 2) * size_t(n), 0);
    double sum = 0.0;
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        const bool leftToRight = (y % 2) == 0;
        const int dir = leftToRight ? 1 : -1;
        // The entry read for a pixel is the one at pos + dir, while pos itself belongs to the
        // pixel just passed. That one has been used already, so its place can take the value for
        // the next row.
        int pos = leftToRight ? 0 : w + 1; // error entry of the current pixel
        int cur[4] = {0, 0, 0, 0}, belowPrev[4] = {0, 0, 0, 0}, below[4] = {0, 0, 0, 0};
        for (int k = 0; k < w; ++k, pos += dir) {
            const int x = leftToRight ? k : w - 1 - k;
            const uint8_t* p = source->getPixels() + (size_t(y) * size_t(w) + size_t(x)) * size_t(n);
            int v[4] = {0, 0, 0, 0};
            uint32_t q[4] = {0, 0, 0, 0};
            for (int c = 0; c < n; ++c) {
                const int ahead = errors[size_t(pos + dir) * size_t(n) + size_t(c)];
                // Adding 8 before the shift rounds the sixteenths to the nearest whole. The clamp
                // keeps the corrected value a valid byte, which the lookup and the shift depend
                // on.
                v[c] = std::clamp(getErrorLimit((cur[c] + ahead + 8) >> 4) + int(p[c]), 0, 255);
                q[c] = uint32_t(v[c]) >> shift[c];
            }
            const uint32_t index = _histogram->lookup(q, pal);
            destination->getPixels()[size_t(y) * size_t(w) + size_t(x)] = uint8_t(index);
            const uint8_t* e = pal->getEntry(int(index));
            for (int c = 0; c < n; ++c) {
                // The error passed on comes from the corrected value v, while the reported error
                // below uses the original pixel.
                const int err = v[c] - int(e[c]);
                // An error of 16 puts 48 behind, 80 below, 16 below and ahead, and 112 on the next
                // pixel, which come to 3, 5, 1 and 7 after the division by 16. The two running
                // values gather these shares until their entry is free to be written.
                errors[size_t(pos) * size_t(n) + size_t(c)] = belowPrev[c] + 3 * err;
                belowPrev[c] = below[c] + 5 * err;
                below[c] = err;
                cur[c] = 7 * err;
                const int d = int(p[c]) - int(e[c]);
                sum += double(d * d);
                worst = std::max(worst, std::abs(d));
            }
        }
        // The last pixel's entry is still pending when the row ends; without this the next row
        // would read an old value there.
        for (int c = 0; c < n; ++c) errors[size_t(pos) * size_t(n) + size_t(c)] = belowPrev[c];
    }
    finishErrors(sum, source, rmsError);
    maxError = float(worst);
    return true;
}

// ---- driver ---------------------------------------------------------------------------------------

zuSmartPointer<zuImage> zuQuantizeImage::makeIndexedImage(int width, int height, const char* name)
{
    zuSmartPointer<zuImage> out = zuAdopt(zuImage::_instantiate());
    if (name) out->setName(name);
    if (!out->allocateImageMemory(width, height, Fmt::ZU_GFX_TEXTURE_FORMAT_X_8)) return {};
    out->setPlatformSpecificOrder();
    return out;
}

// Repacks an 8-bit indexed image to two pixels per byte. It refuses, before changing anything, if
// an index needs more than four bits.
bool zuQuantizeImage::packToFourBits(zuImage* image)
{
    if (!image || image->getFormat() != Fmt::ZU_GFX_TEXTURE_FORMAT_X_8) return false;
    const int w = image->getWidth(), h = image->getHeight();
    const size_t count = size_t(w) * size_t(h);
    if (image->getMemorySize() < count) return false;
    // The indexes are copied out because the same image is given new pixel memory below; the
    // palette is held and set again for the same reason.
    std::vector<uint8_t> indices(image->getPixels(), image->getPixels() + count);
    if (std::any_of(indices.begin(), indices.end(), [](uint8_t v) { return v >= 16; })) return false;
    zuSmartPointer<zuClut> clut = image->getClut();
    if (!image->allocateImageMemory(w, h, Fmt::ZU_GFX_TEXTURE_FORMAT_X_4)) return false;
    const size_t row = image->getRowSize();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = indices[size_t(y) * size_t(w) + size_t(x)];
            uint8_t* r = image->getPixels() + size_t(y) * row;
            // Even columns go into the upper half of the byte and odd ones into the lower, so
            // indexes 3 and 10 become 0x3A.
            r[x / 2] |= (x & 1) ? v : uint8_t(v << 4);
        }
    image->setClut(clut);
    return true;
}

// Returns the number of palette entries on success, 0 or less when no palette could be built, and
// -1 when the indexed image or the mapping failed.
int zuQuantizeImage::quantize(zuImage* image, int format, bool dither, float& l2Error, float& lInfinityError)
{
    l2Error = 0.0f;
    lInfinityError = 0.0f;
    if (!image) return 0;
    // A format other than the 4-bit one gets 256 colours and stays at one byte per index.
    const int colours = format == Fmt::ZU_GFX_TEXTURE_FORMAT_X_4 ? 16 : 256;
    zuSmartPointer<zuImageList> images = zuAdopt(zuImageList::_instantiate());
    images->append(image);
    zuSmartPointer<zuClut> table = zuAdopt(zuClut::_instantiate());
    table->configure(colours);
    createHistogram(images);
    const int count = computePalette(images, colours, table);
    if (count <= 0) return count;
    zuSmartPointer<zuImage> out = makeIndexedImage(image->getWidth(), image->getHeight(), image->getName());
    if (!out) return -1;
    const bool mapped = dither ? mapDithered(image, table, out, l2Error, lInfinityError)
                               : mapNearest(image, table, out, l2Error, lInfinityError);
    if (!mapped) return -1;
    out->setClut(table);
    // From here on the image is replaced; the source pixels were needed until the mapping was
    // done.
    image->copyFrom(out, Qel::Core::kCopyDeep);
    if (format == Fmt::ZU_GFX_TEXTURE_FORMAT_X_4) packToFourBits(image);
    _phase = eFinished;
    return count;
}

// Converts an image to a given palette instead of computing one. An image in a format that has no
// histogram class is first converted to RGBA, and a 4-bit target takes at most 16 entries because
// its indexes must stay below 16.
bool setImageClut(zuSmartPointer<zuImage> image, zuSmartPointer<zuClut> clut, int format)
{
    if (!image || !clut || clut->getEntryCount() < 1 || !Fmt::zuTextureFormatInfo::isIndexed(format) ||
        (format == Fmt::ZU_GFX_TEXTURE_FORMAT_X_4 && clut->getEntryCount() > 16))
        return false;
    const int f = image->getFormat();
    if (f != Fmt::ZU_GFX_TEXTURE_FORMAT_LA_88_16 && f != Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24 &&
        f != Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) {
        if (!image->canConvert(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) ||
            !image->convert(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32))
            return false;
    }
    image->setPlatformSpecificOrder();
    zuSmartPointer<zuQuantizeImage> quantizer = zuAdopt(zuQuantizeImage::_instantiate());
    zuSmartPointer<zuImageList> images = zuAdopt(zuImageList::_instantiate());
    images->append(image);
    // Just selects and configures the histogram for the lookup; no colours are counted, since the
    // palette already exists.
    quantizer->createHistogram(images);
    zuSmartPointer<zuImage> out =
        zuQuantizeImage::makeIndexedImage(image->getWidth(), image->getHeight(), image->getName());
    float rms = 0.0f, worst = 0.0f;
    if (!out || !quantizer->mapNearest(image, clut, out, rms, worst)) return false;
    // The image gets its own deep copy, so the palette passed in is not shared with it.
    zuSmartPointer<zuClut> table = zuAdopt(static_cast<zuClut*>(clut->createCopy(Qel::Core::kCopyDeep)));
    out->setClut(table);
    image->copyFrom(out, Qel::Core::kCopyDeep);
    if (format == Fmt::ZU_GFX_TEXTURE_FORMAT_X_4) zuQuantizeImage::packToFourBits(image);
    return true;
}

ZU_CLASS(zuQuantizeImage, zuObject, ZU_CONCRETE, ZU_FIELD(bboxList).created(), ZU_FIELD(histogram),
         ZU_FIELD(phase).setEnum(&zuQuantizeImage::getzuQuantizeImagePhaseEnumMetaEnum), ZU_FIELD(errorLimit))

} // namespace Qel::Opt
