// The separable filtered resampling of zuFilterFun::filterImage: each
// destination pixel is the vertical filtering of source pixels that were
// first filtered horizontally and rounded to bytes, as in the column-by-column
// form; here both passes run along rows (resamplerows.h).
#include "resamplerows.h"

#include <zuopt/zuFilterFun.h>

#include <zucore/zuLoadBudget.h>
#include <zucore/zuReport.h>

#include <algorithm>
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

// The used entries of a contributor list appended to `into` as one position.
void appendList(const zuZFilterWeightList* list, resample::Contributions& into)
{
    for (int k = 0, n = list->getUsedCount(); k < n; ++k)
        into.add(list->get(k)->getPixel(), list->get(k)->getWeight());
    into.close();
}

// The horizontally filtered source rows that the vertical pass reads, kept
// in a ring of as many rows as one destination row spans at most; a row
// leaves the ring when a later row takes its place, and is made again if it
// is ever needed after that.
class FilteredRows {
public:
    FilteredRows(const uint8_t* source, size_t sourceRowBytes, int sourceWidth, int bpp,
                 const resample::Contributions& columns, size_t capacity)
        : _source(source), _sourceRowBytes(sourceRowBytes), _bpp(bpp), _columns(columns),
          _rowValues(columns.positions() * size_t(bpp)), _widened(size_t(sourceWidth) * size_t(bpp)),
          _values(capacity * _rowValues), _held(capacity, -1)
    {}

    const double* row(int sourceRow)
    {
        const size_t slot = size_t(sourceRow) % _held.size();
        double* values = _values.data() + slot * _rowValues;
        if (_held[slot] != sourceRow) {
            resample::widenRow(_source + size_t(sourceRow) * _sourceRowBytes, _widened.size(),
                               _widened.data());
            resample::filterRowHorizontally(_widened.data(), _columns, _bpp, values);
            _held[slot] = sourceRow;
        }
        return values;
    }

private:
    const uint8_t* _source;
    size_t _sourceRowBytes;
    int _bpp;
    const resample::Contributions& _columns;
    size_t _rowValues;
    std::vector<double> _widened, _values;
    std::vector<int> _held;
};

// The most source rows (first to last) that one destination row reads.
size_t widestSpan(const resample::Contributions& rows)
{
    size_t widest = 1;
    for (size_t y = 0; y < rows.positions(); ++y) {
        if (rows.first[y] == rows.first[y + 1]) continue;
        const auto [lo, hi] = std::minmax_element(rows.pixel.begin() + std::ptrdiff_t(rows.first[y]),
                                                  rows.pixel.begin() + std::ptrdiff_t(rows.first[y + 1]));
        widest = std::max(widest, size_t(*hi - *lo + 1));
    }
    return widest;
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
    // A refused growth (the load's budget) stops the resampling here.
    if (!computeAxis(vertical, dh, sh)) return false;
    resample::Contributions rows;
    for (int y = 0; y < dh; ++y) appendList(vertical->get(y), rows);

    // One horizontal list, recomputed for each destination column.
    const double sx = double(dw) / double(sw);
    const double wx = sx < 1.0 ? getSupport() / sx : getSupport();
    zuSmartPointer<zuZFilterWeightList> horizontal =
        zuAdopt(zuZFilterWeightList::_instantiateFromPool(getMemoryPool()));
    resample::Contributions columns;
    double cx = 0.0;
    for (int x = 0; x < dw; ++x, cx += 1.0 / sx) {
        if (!horizontal->prepare(wx)) return false;
        computeContributors(horizontal, cx, wx, dw, sw);
        appendList(horizontal, columns);
    }
    if (Qel::Core::zuLoadBudget::currentRefused()) return false;

    // Each destination row from the horizontally filtered source rows that
    // its contributors name: the same sums as filtering each destination
    // column through a temporary column, taken row by row.
    FilteredRows filtered(sp, srcRow, sw, bpp, columns, widestSpan(rows));
    std::vector<const double*> cached;
    for (int y = 0; y < dh; ++y) {
        cached.clear();
        for (size_t k = rows.first[size_t(y)]; k < rows.first[size_t(y) + 1]; ++k)
            cached.push_back(filtered.row(rows.pixel[k]));
        resample::filterRowVertically(cached.data(), rows, size_t(y), size_t(dw), bpp,
                                      dp + size_t(y) * dstRow);
    }

    if (dst.get() != destination) {
        if (dstFormat != workFormat && !dst->convert(dstFormat)) return false;
        if (!destination->loadBuffer(dst->getFormat(), dw, dh, dst->getPixels(), 1)) return false;
        destination->setClut(dst->getClut());
    }
    return true;
}

} // namespace Qel::Opt
