// Colour histograms of the quantiser: pixel counts per cell of a reduced-
// precision colour space, the median-cut boxes over them, and the inverse
// colour map (nearest palette entry per cell) that the histogram's cells
// hold while pixels are mapped.
//
// Three layouts: RGBA (4 components), RGB (3) and LA (2, luminance and
// alpha). A component value v falls into cell v >> shift; the alpha axis
// has one bit (bi-level) until more than two alpha levels are seen.
#pragma once

#include <zuopt/zuInterfaced.h>

#include <zucore/zuImage.h>
#include <zucore/zuLists.h>

namespace Qel::Opt {

// One box of colour space: inclusive cell ranges per component.
class zuCBBox : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuCBBox)
public:
    void userConstruct() override;
    // _cmin <= _cmax in all four entries.
    bool isValid() const;
    uint32_t getMin(int c) const { return c >= 0 && c < _cmin._count ? _cmin._data[c] : 0; }
    uint32_t getMax(int c) const { return c >= 0 && c < _cmax._count ? _cmax._data[c] : 0; }
    void setMin(int c, uint32_t v)
    {
        if (c >= 0 && c < _cmin._count) _cmin._data[c] = v;
    }
    void setMax(int c, uint32_t v)
    {
        if (c >= 0 && c < _cmax._count) _cmax._data[c] = v;
    }
    // A box read from a file gets four-entry bounds again when its arrays
    // hold fewer (it is then empty).
    void postRead() override;
    uint32_t getVolume() const { return _volume; }
    uint32_t getColorCount() const { return _colorCount; }
    void setStatistics(uint32_t volume, uint32_t colorCount)
    {
        _volume = volume;
        _colorCount = colorCount;
    }
    // Bounds, volume and colour count of `other`.
    void copyBox(const zuCBBox* other);
    // The two box orders (ascending, the difference taken as signed 32 bits).
    static int compareColorCount(const zuCBBox* a, const zuCBBox* b);
    static int compareVolume(const zuCBBox* a, const zuCBBox* b);

    ZU_FIELD_HANDLE(MemoryRef, cmin);
    ZU_FIELD_HANDLE(MemoryRef, cmax);
    ZU_FIELD_HANDLE(UnsignedInt, volume);
    ZU_FIELD_HANDLE(UnsignedInt, colorCount);

protected:
    Qel::Core::zuMemoryRef<uint32_t> _cmin;
    Qel::Core::zuMemoryRef<uint32_t> _cmax;
    uint32_t _volume;
    uint32_t _colorCount;
};

class zuCBBoxList : public Qel::Core::zuTObjectList<zuCBBox> {
    ZU_DECLARE_CLASS(zuCBBoxList)
};

class zuImageHistogramBase : public Qel::Core::zuUnsignedIntList {
    ZU_DECLARE_CLASS(zuImageHistogramBase)
public:
    static constexpr int kMaxComponents = 4;

    void userConstruct() override;
    // A histogram read from a file gets its derived values and cleared
    // cells from its parameters; one whose arrays do not hold four entries
    // or whose parameters are out of range is emptied (no components, no cells).
    void postRead() override;

    // Derives dimensions, shifts, steps, rounding and cache-block sizes
    // from the scales, significant bits and block logs, sizes the cell list
    // and clears every count. False when the cells cannot be had (the load's
    // budget refuses them): the histogram then has no components.
    bool setup(uint32_t componentCount);

    // ---- virtual operations after zuUnsignedIntList's, in slot order ----
    // The layout for the largest number of alpha levels among the images.
    virtual void configureForImages(const Qel::Gfx::zuImageList* images);
    // Counts the pixels of an image whose bytes are in this layout (RGBA,
    // RGB or LA order); false when the image does not fit the layout.
    virtual bool accumulate(const Qel::Gfx::zuImage* image);
    virtual uint64_t boxPopulation(const zuCBBox* box) const;
    virtual uint32_t cellIndex(const uint32_t q[4]) const;
    virtual void updateBox(zuCBBox* box) const;
    virtual void splitBox(zuCBBox* box, zuCBBox* newBox) const = 0;
    virtual void boxColour(const zuCBBox* box, uint8_t out[4]) const;
    virtual void initBox(zuCBBox* box) const;
    virtual void fillInverseColormap(const uint32_t q[4], const Qel::Gfx::zuClut* palette);
    virtual void findNearbyColours(const uint32_t minc[4], const Qel::Gfx::zuClut* palette);
    virtual void findBestColours(const uint32_t minc[4], const Qel::Gfx::zuClut* palette);
    virtual void fillCacheBlock(const uint32_t origin[4]);
    virtual void toHistogramLayout(Qel::Gfx::zuClut*) const {}
    virtual void toPaletteLayout(Qel::Gfx::zuClut*) const {}
    virtual void fromHistogramLayout(Qel::Gfx::zuClut*) const {}
    virtual void setLayout(int /*alphaLevels*/) { setup(_cmpntCount); }

    // Clears the counts (the cells become the not-yet-filled cache) and
    // sizes the work lists for the palette.
    // False when the growth was refused (the load's budget).
    [[nodiscard]] bool prepareInverseMap(const Qel::Gfx::zuClut* palette);
    // The palette index of a cell (its cache entry, filled when empty).
    uint32_t lookup(const uint32_t q[4], const Qel::Gfx::zuClut* palette)
    {
        const uint32_t i = cellIndex(q);
        uint32_t v = getData()[i];
        if (v == 0) {
            fillInverseColormap(q, palette);
            v = getData()[i];
        }
        return v - 1;
    }
    uint32_t getComponentCount() const { return _cmpntCount; }
    uint32_t getShift(int c) const { return _shift._data[c]; }
    uint32_t getDimension(int c) const { return _dimensions._data[c]; }
    uint32_t getSigBits(int c) const { return _sigBits._data[c]; }
    uint32_t getScale(int c) const { return _scale._data[c]; }
    uint32_t getBlockLog(int c) const { return _logNum2._data[c]; }
    bool getIsBiLevelAlpha() const { return _isBiLevelAlpha; }
    // Number of distinct alpha values of an image (0 without alpha, or when
    // its pixels cannot be read).
    static int countAlphaLevels(const Qel::Gfx::zuImage* image);
    // Pixels per alpha value (255 for images without alpha); false when the
    // pixels cannot be read.
    static bool alphaHistogram(const Qel::Gfx::zuImage* image, uint64_t counts[256]);

    ZU_FIELD_HANDLE(Bool, isBiLevelAlpha);
    ZU_FIELD_HANDLE(MemoryRef, scale);
    ZU_FIELD_HANDLE(MemoryRef, sigBits);
    ZU_FIELD_HANDLE(MemoryRef, dimensions);
    ZU_FIELD_HANDLE(MemoryRef, shift);
    ZU_FIELD_HANDLE(MemoryRef, step);
    ZU_FIELD_HANDLE(UnsignedInt, cmpntCount);
    ZU_FIELD_HANDLE(MemoryRef, rounding);
    ZU_FIELD_HANDLE(MemoryRef, logNum2);
    ZU_FIELD_HANDLE(MemoryRef, dimensions2);
    ZU_FIELD_HANDLE(ObjectRef, workPalette2);
    ZU_FIELD_HANDLE(ObjectRef, workUpdateBox2);
    ZU_FIELD_HANDLE(ObjectRef, workMinDist2);
    ZU_FIELD_HANDLE(ObjectRef, workColorList2);
    ZU_FIELD_HANDLE(ObjectRef, workBestColorList2);

protected:
    // Sets scale, significant bits and block log per component.
    void setParameters(std::initializer_list<uint32_t> scale, std::initializer_list<uint32_t> bits,
                       std::initializer_list<uint32_t> blockLog);
    // Splits along the widest scaled extent; `order` lists the components
    // in tie order (a later one wins only when strictly wider).
    void splitAlong(zuCBBox* box, zuCBBox* newBox, std::initializer_list<int> order) const;
    // Calls fn(cell index) for every cell of the inclusive range lo..hi
    // (component 0 outermost); stops early when fn answers false.
    template <class Fn> bool forEachCell(const uint32_t lo[4], const uint32_t hi[4], Fn fn) const;

    bool _isBiLevelAlpha;
    Qel::Core::zuMemoryRef<uint32_t> _scale;
    Qel::Core::zuMemoryRef<uint32_t> _sigBits;
    Qel::Core::zuMemoryRef<uint32_t> _dimensions;
    Qel::Core::zuMemoryRef<uint32_t> _shift;
    Qel::Core::zuMemoryRef<uint32_t> _step;
    uint32_t _cmpntCount;
    Qel::Core::zuMemoryRef<uint32_t> _rounding;
    Qel::Core::zuMemoryRef<uint32_t> _logNum2;
    Qel::Core::zuMemoryRef<uint32_t> _dimensions2;
    Qel::Core::zuSmartPointer<Qel::Gfx::zuClut> _workPalette2;
    Qel::Core::zuSmartPointer<Qel::Core::zuUnsignedIntList> _workUpdateBox2;
    Qel::Core::zuSmartPointer<Qel::Core::zuUnsignedIntList> _workMinDist2;
    Qel::Core::zuSmartPointer<Qel::Core::zuUnsignedIntList> _workColorList2;
    Qel::Core::zuSmartPointer<Qel::Core::zuUnsignedIntList> _workBestColorList2;
};

// Red, green, blue, alpha: 5, 6, 5 and 1 bits (6 alpha bits with more than
// two alpha levels).
class zuImageHistogram_RGBA : public zuImageHistogramBase {
    ZU_DECLARE_CLASS(zuImageHistogram_RGBA)
public:
    void userConstruct() override;
    void splitBox(zuCBBox* box, zuCBBox* newBox) const override;
    void setLayout(int alphaLevels) override;
};

// Red, green, blue: 5, 6 and 5 bits; palette entries get alpha 255.
class zuImageHistogram_RGB : public zuImageHistogramBase {
    ZU_DECLARE_CLASS(zuImageHistogram_RGB)
public:
    void userConstruct() override;
    void splitBox(zuCBBox* box, zuCBBox* newBox) const override;
    void toPaletteLayout(Qel::Gfx::zuClut* table) const override;
};

// Luminance and alpha: 8 and 1 bits (8 alpha bits with more than two alpha
// levels); palette entries (L, L, L, A).
class zuImageHistogram_LA : public zuImageHistogramBase {
    ZU_DECLARE_CLASS(zuImageHistogram_LA)
public:
    void userConstruct() override;
    void splitBox(zuCBBox* box, zuCBBox* newBox) const override;
    void setLayout(int alphaLevels) override;
    void toHistogramLayout(Qel::Gfx::zuClut* table) const override;
    void toPaletteLayout(Qel::Gfx::zuClut* table) const override;
    void fromHistogramLayout(Qel::Gfx::zuClut* table) const override;
};

} // namespace Qel::Opt
