/*
 * Counts pixels into a grid of colour cells, measures and splits boxes of that grid, and later
 * reuses the same cells as a map from colour to palette entry. A layout gives each component its
 * scale, bits and block size; setup derives the rest and sizes the cells, accumulate counts, and
 * the box methods read the counts. prepareInverseMap wipes the counts, so it belongs after the
 * last box is evaluated; fillInverseColormap then fills one block of cells per call. The layouts
 * differ in components, parameters and the axis preferred in a split.
 */
#include <zuopt/zuImageHistogram.h>

#include <zucore/zuMemoryPool.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Core::zuMemoryPool;
using Qel::Core::zuMemoryRef;
using Qel::Core::zuUnsignedIntList;
using Qel::Gfx::zuClut;
using Qel::Gfx::zuImage;

namespace {
// Gives a four-entry array its zeroed memory (once, or again when it
// holds another number of entries).
void allocateFour(zuMemoryRef<uint32_t>& m)
{
    // An array that already has four entries keeps its contents; only new memory starts at zero.
    if (m._data && m._count == 4) return;
    if (m._data) zuMemoryPool::poolOf(m._data)->free(m._data);
    m._data = static_cast<uint32_t*>(zuMemoryPool::getCurrentPool()->allocateZeroed(4 * sizeof(uint32_t)));
    m._count = m._data ? 4 : 0;
}

// Takes a signed value so that differences may be negative. The largest scaled difference in the
// layouts below, 255 * 7 = 1785, squares to 3186225 and fits easily.
uint32_t square(int64_t v) { return uint32_t(v * v); }
} // namespace

// ---- boxes ----------------------------------------------------------------------------------------

void zuCBBox::userConstruct()
{
    allocateFour(_cmin);
    allocateFour(_cmax);
}

void zuCBBox::postRead()
{
    // If either array has the wrong length, the statistics no longer describe the box, so they are
    // reset along with the replaced array.
    if (_cmin._count == 4 && _cmax._count == 4) return;
    allocateFour(_cmin);
    allocateFour(_cmax);
    _volume = _colorCount = 0;
}

bool zuCBBox::isValid() const
{
    // Bounds are inclusive, so equal ends mean one cell and are valid; only a minimum above its
    // maximum is not.
    for (int c = 0; c < 4; ++c)
        if (getMin(c) > getMax(c)) return false;
    return true;
}

void zuCBBox::copyBox(const zuCBBox* other)
{
    for (int c = 0; c < 4; ++c) {
        _cmin._data[c] = other->getMin(c);
        _cmax._data[c] = other->getMax(c);
    }
    _volume = other->_volume;
    _colorCount = other->_colorCount;
}

int zuCBBox::compareColorCount(const zuCBBox* a, const zuCBBox* b)
{
    // The unsigned difference is read as signed, so 3 against 5 gives -2. The order holds while
    // the two values are less than 2^31 apart.
    return int32_t(a->_colorCount - b->_colorCount);
}

int zuCBBox::compareVolume(const zuCBBox* a, const zuCBBox* b) { return int32_t(a->_volume - b->_volume); }

// ---- histogram base ---------------------------------------------------------------------------------

void zuImageHistogramBase::userConstruct()
{
    for (zuMemoryRef<uint32_t>* m :
         {&_scale, &_sigBits, &_dimensions, &_shift, &_step, &_rounding, &_logNum2, &_dimensions2})
        allocateFour(*m);
    _isBiLevelAlpha = true;
    _workUpdateBox2 = zuAdopt(zuUnsignedIntList::_instantiate());
    _workMinDist2 = zuAdopt(zuUnsignedIntList::_instantiate());
    _workColorList2 = zuAdopt(zuUnsignedIntList::_instantiate());
    _workBestColorList2 = zuAdopt(zuUnsignedIntList::_instantiate());
}

void zuImageHistogramBase::postRead()
{
    bool sound = _cmpntCount >= 1 && _cmpntCount <= kMaxComponents;
    for (const zuMemoryRef<uint32_t>* m :
         {&_scale, &_sigBits, &_dimensions, &_shift, &_step, &_rounding, &_logNum2, &_dimensions2})
        sound = sound && m->_count == 4;
    // At most 8 bits a component and 24 in all (the largest layout has 22);
    // cache blocks within the cells.
    uint32_t bits = 0;
    // Testing sound in the loop condition keeps the arrays from being read when one is missing or
    // too short, and stops at the first bad component. More than 8 bits would also make the shift,
    // 8 minus the bits, wrap around.
    for (uint32_t c = 0; sound && c < _cmpntCount; ++c) {
        sound = _sigBits._data[c] <= 8 && _logNum2._data[c] <= _sigBits._data[c] && _scale._data[c] <= 255;
        bits += _sigBits._data[c];
    }
    if (sound && bits <= 24) {
        setup(_cmpntCount); // the derived values and the cells follow the parameters
        return;
    }
    // Unusable parameters end in a valid empty histogram: four zeroed entries in each array, no
    // components and no cells.
    for (zuMemoryRef<uint32_t>* m :
         {&_scale, &_sigBits, &_dimensions, &_shift, &_step, &_rounding, &_logNum2, &_dimensions2}) {
        allocateFour(*m);
        std::fill_n(m->_data, m->_count, 0u);
    }
    setup(0);
    truncate(0);
}

void zuImageHistogramBase::setParameters(std::initializer_list<uint32_t> scale,
                                         std::initializer_list<uint32_t> bits,
                                         std::initializer_list<uint32_t> blockLog)
{
    // Entries beyond the given values are not touched here; setup clears those of absent
    // components. No list may hold more than four values.
    int c = 0;
    for (uint32_t v : scale) _scale._data[c++] = v;
    c = 0;
    for (uint32_t v : bits) _sigBits._data[c++] = v;
    c = 0;
    for (uint32_t v : blockLog) _logNum2._data[c++] = v;
}

bool zuImageHistogramBase::setup(uint32_t componentCount)
{
    _cmpntCount = std::min<uint32_t>(componentCount, kMaxComponents);
    size_t cells = 1;
    for (uint32_t c = 0; c < kMaxComponents; ++c) {
        if (c >= _cmpntCount) {
            // Absent components: one cell, one block.
            _sigBits._data[c] = _scale._data[c] = _logNum2._data[c] = 0;
            // A size of one lets the index formula and the four nested loops serve two, three or
            // four components without special cases.
            _dimensions._data[c] = _dimensions2._data[c] = 1;
            _shift._data[c] = 8;
            _step._data[c] = _rounding._data[c] = 0;
            continue;
        }
        // For 6 bits, scale 3 and block log 3 this gives 64 cells, shift 2, step 4 * 3 = 12,
        // rounding 2 (half a cell) and blocks 8 cells wide.
        _dimensions._data[c] = 1u << _sigBits._data[c];
        _shift._data[c] = 8 - _sigBits._data[c];
        _step._data[c] = (1u << _shift._data[c]) * _scale._data[c];
        _rounding._data[c] = (1u << _shift._data[c]) >> 1;
        _dimensions2._data[c] = 1u << _logNum2._data[c];
        cells *= _dimensions._data[c];
    }
    // Emptying the list first makes setCount supply every cell anew, so no count from an earlier
    // layout remains.
    truncate(0);
    if (setCount(int(cells))) return true;
    // The cells could not be had (the load's budget refused them): no
    // components, so that no image is counted into cells that are not there.
    _cmpntCount = 0;
    return false;
}

template <class Fn>
bool zuImageHistogramBase::forEachCell(const uint32_t lo[4], const uint32_t hi[4], Fn fn) const
{
    const uint32_t* d = _dimensions._data;
    uint32_t q[4];
    // Both bounds are inclusive and the last component runs fastest, the order in which cellIndex
    // numbers the cells. The walk ends with false as soon as fn returns false.
    for (q[0] = lo[0]; q[0] <= hi[0]; ++q[0])
        for (q[1] = lo[1]; q[1] <= hi[1]; ++q[1]) {
            const uint32_t i01 = q[0] * d[1] + q[1];
            for (q[2] = lo[2]; q[2] <= hi[2]; ++q[2]) {
                const uint32_t i012 = (i01 * d[2] + q[2]) * d[3];
                for (q[3] = lo[3]; q[3] <= hi[3]; ++q[3])
                    if (!fn(i012 + q[3], q)) return false;
            }
        }
    return true;
}

uint32_t zuImageHistogramBase::cellIndex(const uint32_t q[4]) const
{
    const uint32_t* d = _dimensions._data;
    // With dimensions 32, 64, 32 and 1, the cell (1, 2, 3, 0) has index (1 * 64 + 2) * 32 + 3 =
    // 2115.
    return ((q[0] * d[1] + q[1]) * d[2] + q[2]) * d[3] + q[3];
}

bool zuImageHistogramBase::alphaHistogram(const zuImage* image, uint64_t counts[256])
{
    std::fill_n(counts, 256, uint64_t(0));
    if (!image) return false;
    // Conversion is done on a copy, so the caller's image keeps its format. The counts are already
    // zeroed by now and stay so on each failure.
    Qel::Core::zuSmartPointer<zuImage> rgba = zuAdopt(image->copy());
    if (!rgba || !rgba->convert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) return false;
    rgba->setComponentOrder(Qel::Gfx::ZU_GFX_IMAGE_ORDER_RGBA);
    const size_t count = size_t(rgba->getWidth()) * size_t(rgba->getHeight());
    if (rgba->getMemorySize() < count * 4) return false;
    const uint8_t* p = rgba->getPixels() + 3;
    for (size_t i = 0; i < count; ++i, p += 4) ++counts[*p];
    return true;
}

int zuImageHistogramBase::countAlphaLevels(const zuImage* image)
{
    uint64_t counts[256];
    if (!image || !image->hasAlpha() || !alphaHistogram(image, counts)) return 0;
    return int(std::count_if(counts, counts + 256, [](uint64_t n) { return n != 0; }));
}

void zuImageHistogramBase::configureForImages(const Qel::Gfx::zuImageList* images)
{
    int levels = 0;
    // The image with the most alpha levels decides for all. If none has alpha, levels stays 0, for
    // which the RGBA and LA layouts keep the parameters they have.
    for (int i = 0; images && i < images->getCount(); ++i)
        if (const zuImage* image = images->get(i); image && image->hasAlpha())
            levels = std::max(levels, countAlphaLevels(image));
    setLayout(levels);
}

bool zuImageHistogramBase::accumulate(const zuImage* image)
{
    const uint32_t n = _cmpntCount;
    // Only images with one byte for each component of the layout can be counted; others are
    // refused before a cell changes.
    if (!image || uint32_t(image->getBytesPerPixel()) != n || image->getBitsPerPixel() != int(8 * n))
        return false;
    const size_t count = size_t(image->getWidth()) * size_t(image->getHeight());
    if (image->getMemorySize() < count * n) return false;
    const uint8_t* p = image->getPixels();
    uint32_t* cells = getData();
    uint32_t q[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i, p += n) {
        // Keeps the top bits of the component: with shift 2 the value 255 falls into cell 63.
        for (uint32_t c = 0; c < n; ++c) q[c] = uint32_t(p[c]) >> _shift._data[c];
        ++cells[cellIndex(q)];
    }
    return true;
}

uint64_t zuImageHistogramBase::boxPopulation(const zuCBBox* box) const
{
    uint32_t lo[4], hi[4];
    for (int c = 0; c < 4; ++c) lo[c] = box->getMin(c), hi[c] = box->getMax(c);
    uint64_t total = 0;
    const uint32_t* cells = getData();
    forEachCell(lo, hi, [&](uint32_t i, const uint32_t*) {
        total += cells[i];
        return true;
    });
    return total;
}

void zuImageHistogramBase::initBox(zuCBBox* box) const
{
    for (uint32_t c = 0; c < kMaxComponents; ++c) {
        box->setMin(int(c), 0);
        // 255 shifted down is the highest cell index of a component; an absent one has only cell
        // 0.
        box->setMax(int(c), c < _cmpntCount ? 255u >> _shift._data[c] : 0u);
    }
}

void zuImageHistogramBase::updateBox(zuCBBox* box) const
{
    const uint32_t* cells = getData();
    uint32_t lo[4], hi[4];
    for (int c = 0; c < 4; ++c) lo[c] = box->getMin(c), hi[c] = box->getMax(c);
    // True when the slice with component c at v holds a counted cell.
    auto sliceUsed = [&](uint32_t c, uint32_t v) {
        uint32_t a[4], b[4];
        std::memcpy(a, lo, sizeof a);
        std::memcpy(b, hi, sizeof b);
        a[c] = b[c] = v;
        // Pinning one component at both ends turns the box into a slice. The walk breaks off at
        // the first counted cell, and the negation turns that into true.
        return !forEachCell(a, b, [&](uint32_t i, const uint32_t*) { return cells[i] == 0; });
    };
    for (uint32_t c = 0; c < _cmpntCount; ++c) {
        // Each component is tightened in turn, and later ones scan only the box already narrowed.
        // A box without counted cells keeps its bounds.
        if (lo[c] < hi[c])
            for (uint32_t v = lo[c]; v <= hi[c]; ++v)
                if (sliceUsed(c, v)) {
                    lo[c] = v;
                    break;
                }
        if (lo[c] < hi[c])
            for (uint32_t v = hi[c];; --v) {
                if (sliceUsed(c, v)) {
                    hi[c] = v;
                    break;
                }
                if (v == lo[c]) break;
            }
        box->setMin(int(c), lo[c]);
        box->setMax(int(c), hi[c]);
    }
    box->setStatistics(0, 0);
    if (!box->isValid()) return;
    uint32_t volume = 0;
    for (uint32_t c = 0; c < _cmpntCount; ++c)
        volume += square(int64_t((hi[c] - lo[c]) << _shift._data[c]) * _scale._data[c]);
    uint32_t colours = 0;
    forEachCell(lo, hi, [&](uint32_t i, const uint32_t*) {
        colours += cells[i] != 0;
        return true;
    });
    box->setStatistics(volume, colours);
}

void zuImageHistogramBase::splitAlong(zuCBBox* box, zuCBBox* newBox, std::initializer_list<int> order) const
{
    // Copied before the cut, so both halves carry the statistics of the whole box until updateBox
    // is run on each.
    newBox->copyBox(box);
    int axis = -1;
    uint32_t widest = 0;
    for (int c : order) {
        const uint32_t extent = ((box->getMax(c) - box->getMin(c)) << _shift._data[c]) * _scale._data[c];
        // Only a strictly larger extent replaces the choice, so on a tie the component named first
        // in order wins.
        if (axis < 0 || extent > widest) axis = c, widest = extent;
    }
    // Bounds 0 to 63 become 0 to 31 and 32 to 63. If the chosen axis is one cell wide, the new box
    // gets a minimum above its maximum, and isValid then returns false for it.
    const uint32_t middle = (box->getMin(axis) + box->getMax(axis)) / 2;
    box->setMax(axis, middle);
    newBox->setMin(axis, middle + 1);
}

void zuImageHistogramBase::boxColour(const zuCBBox* box, uint8_t out[4]) const
{
    uint32_t lo[4], hi[4];
    for (int c = 0; c < 4; ++c) lo[c] = box->getMin(c), hi[c] = box->getMax(c);
    const uint32_t* cells = getData();
    // Alpha is the last component in the layouts with two or four components; -1 marks that there
    // is none.
    const int alpha = _cmpntCount == 3 ? -1 : int(_cmpntCount) - 1;
    uint64_t total = 0, sums[4] = {0, 0, 0, 0}, alphaCells[2] = {0, 0};
    forEachCell(lo, hi, [&](uint32_t i, const uint32_t* q) {
        const uint64_t n = cells[i];
        if (!n) return true;
        total += n;
        for (uint32_t c = 0; c < _cmpntCount; ++c)
            sums[c] += n * ((uint64_t(q[c]) << _shift._data[c]) + _rounding._data[c]);
        if (alpha >= 0 && q[alpha] < 2) alphaCells[q[alpha]] += n;
        return true;
    });
    if (total == 0) return; // an empty box has no colour
    // Adding half the total rounds to the nearest value instead of down: a sum of 7 over 2 pixels
    // gives 4.
    for (uint32_t c = 0; c < _cmpntCount; ++c) out[c] = uint8_t((sums[c] + total / 2) / total);
    if (alpha >= 0 && _isBiLevelAlpha) {
        // One alpha bit: transparent, opaque, or (spanning both) the majority.
        if (hi[alpha] == 0)
            out[alpha] = 0;
        else if (lo[alpha] == 1)
            out[alpha] = 255;
        else
            out[alpha] = alphaCells[0] > alphaCells[1] ? 0 : 255;
    }
}

bool zuImageHistogramBase::prepareInverseMap(const zuClut* palette)
{
    // The size is saved before truncate drops it. From here on a cell of 0 means not mapped yet,
    // because fillCacheBlock stores the entry number plus one.
    const int cells = getCount();
    truncate(0);
    if (!setCount(cells)) return false; // zeroed within the room it had
    const int entries = palette ? palette->getEntryCount() : 0;
    _workPalette2 = zuAdopt(zuClut::_instantiate());
    _workPalette2->configure(entries);
    int block = 1;
    // The number of cells filled per block: 4 * 8 * 4 = 128 for the RGB layout.
    for (int c = 0; c < kMaxComponents; ++c) block *= int(_dimensions2._data[c]);
    return _workMinDist2->setCount(entries) && _workColorList2->setCount(entries) &&
           _workUpdateBox2->setCount(block) && _workBestColorList2->setCount(block);
}

void zuImageHistogramBase::fillInverseColormap(const uint32_t q[4], const zuClut* palette)
{
    _workPalette2->configure(_workPalette2->getEntryCount());
    std::fill_n(_workMinDist2->getData(), _workMinDist2->getCount(), 0u);
    std::fill_n(_workBestColorList2->getData(), _workBestColorList2->getCount(), 0u);
    std::fill_n(_workColorList2->getData(), _workColorList2->getCount(), 0u);
    // Starting from the largest distance lets the first candidate claim each cell of the block.
    std::fill_n(_workUpdateBox2->getData(), _workUpdateBox2->getCount(),
                std::numeric_limits<uint32_t>::max());
    uint32_t origin[4] = {0, 0, 0, 0}, minc[4] = {0, 0, 0, 0};
    for (uint32_t c = 0; c < _cmpntCount; ++c) {
        // Rounds the cell down to its block. With block log 3 and shift 2, cell 13 lies in block
        // 1, whose origin is cell 8, and minc is 32 + 2 = 34, the middle of that cell.
        const uint32_t b = q[c] >> _logNum2._data[c];
        origin[c] = b << _logNum2._data[c];
        minc[c] = (b << (_shift._data[c] + _logNum2._data[c])) + _rounding._data[c];
    }
    findNearbyColours(minc, palette);
    findBestColours(minc, palette);
    fillCacheBlock(origin);
}

void zuImageHistogramBase::findNearbyColours(const uint32_t minc[4], const zuClut* palette)
{
    const int entries = palette->getEntryCount();
    uint32_t* minDist = _workMinDist2->getData();
    uint32_t bound = std::numeric_limits<uint32_t>::max();
    for (int i = 0; i < entries; ++i) {
        const uint8_t* x = palette->getEntry(i);
        uint32_t least = 0, greatest = 0;
        for (uint32_t c = 0; c < _cmpntCount; ++c) {
            const int64_t lo = minc[c];
            // The middle of the block's last cell: from 34 with shift 2 and block log 3 it is 34 +
            // (32 - 4) = 62, the middle of cell 15.
            const int64_t hi = lo + ((1 << (_shift._data[c] + _logNum2._data[c])) - (1 << _shift._data[c]));
            const int64_t centre = (lo + hi) >> 1, v = x[c], s = _scale._data[c];
            if (v < lo) {
                least += square((v - lo) * s);
                greatest += square((v - hi) * s);
            } else if (v > hi) {
                least += square((v - hi) * s);
                greatest += square((v - lo) * s);
            } else {
                // Inside the block's range the component adds nothing to the least distance, while
                // the greatest is taken to the end farther away.
                greatest += square((v <= centre ? v - hi : v - lo) * s);
            }
        }
        minDist[i] = least;
        // The smallest of the greatest distances: some entry is at least this near to each cell of
        // the block, so an entry whose least distance is larger cannot win anywhere and is left
        // out below.
        bound = std::min(bound, greatest);
    }
    int count = 0;
    if (!_workColorList2->setCount(entries)) { // prepared by prepareInverseMap
        _workColorList2->truncate(0);
        return;
    }
    uint32_t* candidates = _workColorList2->getData();
    for (int i = 0; i < entries; ++i)
        if (minDist[i] <= bound) candidates[count++] = uint32_t(i);
    _workColorList2->truncate(count);
}

void zuImageHistogramBase::findBestColours(const uint32_t minc[4], const zuClut* palette)
{
    uint32_t n[4];
    for (int c = 0; c < kMaxComponents; ++c) n[c] = _dimensions2._data[c];
    uint32_t* best = _workUpdateBox2->getData();
    uint32_t* bestIndex = _workBestColorList2->getData();
    const uint32_t* candidates = _workColorList2->getData();
    for (int k = 0; k < _workColorList2->getCount(); ++k) {
        const uint32_t entry = candidates[k];
        const uint8_t* x = palette->getEntry(int(entry));
        uint32_t dist0 = 0, inc[4] = {0, 0, 0, 0}, incinc[4] = {0, 0, 0, 0};
        for (uint32_t c = 0; c < _cmpntCount; ++c) {
            const int64_t d = (int64_t(minc[c]) - int64_t(x[c])) * _scale._data[c];
            const int64_t step = _step._data[c];
            dist0 += square(d);
            // Distances are advanced by additions alone. For d = 10 and step 4, 100 grows by 96 to
            // 196 = 14^2, then by 96 + 32 to 324 = 18^2. A negative increment wraps as unsigned,
            // and the following addition wraps back to the right value.
            inc[c] = uint32_t(d * 2 * step + step * step);
            incinc[c] = uint32_t(2 * step * step);
        }
        uint32_t cell = 0;
        uint32_t d0 = dist0, x0 = inc[0];
        for (uint32_t i0 = 0; i0 < n[0]; ++i0, d0 += x0, x0 += incinc[0]) {
            uint32_t d1 = d0, x1 = inc[1];
            for (uint32_t i1 = 0; i1 < n[1]; ++i1, d1 += x1, x1 += incinc[1]) {
                uint32_t d2 = d1, x2 = inc[2];
                for (uint32_t i2 = 0; i2 < n[2]; ++i2, d2 += x2, x2 += incinc[2]) {
                    uint32_t d3 = d2, x3 = inc[3];
                    for (uint32_t i3 = 0; i3 < n[3]; ++i3, d3 += x3, x3 += incinc[3], ++cell)
                        if (d3 < best[cell]) {
                            best[cell] = d3;
                            bestIndex[cell] = entry;
                        }
                }
            }
        }
    }
}

void zuImageHistogramBase::fillCacheBlock(const uint32_t origin[4])
{
    uint32_t lo[4], hi[4];
    for (int c = 0; c < kMaxComponents; ++c) {
        lo[c] = origin[c];
        hi[c] = origin[c] + _dimensions2._data[c] - 1;
    }
    uint32_t* cells = getData();
    const uint32_t* bestIndex = _workBestColorList2->getData();
    uint32_t k = 0;
    forEachCell(lo, hi, [&](uint32_t i, const uint32_t*) {
        // k follows the order in which findBestColours numbered its cells, last component fastest,
        // so the two loops must stay in step.
        cells[i] = bestIndex[k++] + 1;
        return true;
    });
}

// ---- layouts -------------------------------------------------------------------------------------------

void zuImageHistogram_RGBA::userConstruct()
{
    zuImageHistogramBase::userConstruct();
    setLayout(1);
}

void zuImageHistogram_RGBA::setLayout(int alphaLevels)
{
    // More than two alpha levels need 6 alpha bits, 2^22 cells in all; one or two levels manage
    // with a single bit and 2^17 cells. With 0 the parameters in force are kept and only the cells
    // are set up afresh.
    if (alphaLevels > 2) {
        setParameters({2, 3, 1, 7}, {5, 6, 5, 6}, {2, 3, 2, 3});
        _isBiLevelAlpha = false;
    } else if (alphaLevels > 0) {
        setParameters({2, 3, 1, 1}, {5, 6, 5, 1}, {2, 3, 2, 0});
        _isBiLevelAlpha = true;
    }
    setup(4);
}

void zuImageHistogram_RGBA::splitBox(zuCBBox* box, zuCBBox* newBox) const
{
    // Component 1 comes first, so it is the one cut when extents are equal.
    splitAlong(box, newBox, {1, 0, 2, 3});
}

void zuImageHistogram_RGB::userConstruct()
{
    zuImageHistogramBase::userConstruct();
    setParameters({2, 3, 1}, {5, 6, 5}, {2, 3, 2});
    setup(3);
}

void zuImageHistogram_RGB::splitBox(zuCBBox* box, zuCBBox* newBox) const
{
    splitAlong(box, newBox, {1, 0, 2});
}

void zuImageHistogram_RGB::toPaletteLayout(zuClut* table) const
{
    for (int i = 0; i < table->getEntryCount(); ++i) {
        const uint8_t* e = table->getEntry(i);
        // This layout holds no alpha, so each palette entry is made opaque.
        table->setEntry(i, e[0], e[1], e[2], 255);
    }
}

void zuImageHistogram_LA::userConstruct()
{
    zuImageHistogramBase::userConstruct();
    setLayout(1);
}

void zuImageHistogram_LA::setLayout(int alphaLevels)
{
    if (alphaLevels > 2) {
        // Two components leave room for all 8 bits of each, 65536 cells; with one alpha bit there
        // are 512.
        setParameters({1, 4}, {8, 8}, {5, 5});
        _isBiLevelAlpha = false;
    } else if (alphaLevels > 0) {
        setParameters({2, 1}, {8, 1}, {5, 0});
        _isBiLevelAlpha = true;
    }
    setup(2);
}

void zuImageHistogram_LA::splitBox(zuCBBox* box, zuCBBox* newBox) const { splitAlong(box, newBox, {0, 1}); }

void zuImageHistogram_LA::toHistogramLayout(zuClut* table) const
{
    for (int i = 0; i < table->getEntryCount(); ++i) {
        const uint8_t* e = table->getEntry(i);
        // Swaps bytes 1 and 3, so that alpha sits in component 1, where this layout counts it.
        // Swapping twice restores the entry, which is why fromHistogramLayout can call the same
        // method.
        table->setEntry(i, e[0], e[3], e[2], e[1]);
    }
}

void zuImageHistogram_LA::fromHistogramLayout(zuClut* table) const { toHistogramLayout(table); }

void zuImageHistogram_LA::toPaletteLayout(zuClut* table) const
{
    for (int i = 0; i < table->getEntryCount(); ++i) {
        const uint8_t* e = table->getEntry(i);
        // Repeats the first component as red, green and blue and takes alpha from byte 1, so the
        // table must still be in histogram layout here.
        table->setEntry(i, e[0], e[0], e[0], e[1]);
    }
}

ZU_CLASS(zuCBBox, zuObject, ZU_CONCRETE, ZU_FIELD(cmin), ZU_FIELD(cmax), ZU_FIELD(volume),
         ZU_FIELD(colorCount))
ZU_CLASS(zuCBBoxList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImageHistogramBase, zuUnsignedIntList, ZU_ABSTRACT, ZU_FIELD(isBiLevelAlpha).setDefault(true),
         ZU_FIELD(scale), ZU_FIELD(sigBits), ZU_FIELD(dimensions), ZU_FIELD(shift), ZU_FIELD(step),
         ZU_FIELD(cmpntCount), ZU_FIELD(rounding), ZU_FIELD(logNum2), ZU_FIELD(dimensions2),
         ZU_FIELD(workPalette2), ZU_FIELD(workUpdateBox2), ZU_FIELD(workMinDist2), ZU_FIELD(workColorList2),
         ZU_FIELD(workBestColorList2))
ZU_CLASS(zuImageHistogram_RGBA, zuImageHistogramBase, ZU_CONCRETE)
ZU_CLASS(zuImageHistogram_RGB, zuImageHistogramBase, ZU_CONCRETE)
ZU_CLASS(zuImageHistogram_LA, zuImageHistogramBase, ZU_CONCRETE)

} // namespace Qel::Opt
