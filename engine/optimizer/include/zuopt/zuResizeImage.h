// The image resize pass: resizes the level-0 image of every texture
// attribute by width and height factors within minimum and maximum sizes,
// optionally to powers of two, with a chosen reconstruction filter.
#pragma once

#include <zuopt/zuFilterFun.h>
#include <zuopt/zuOptPassBases.h>

namespace Qel::Opt {

class zuResizeImage : public zuOptVisitObject {
    ZU_DECLARE_CLASS(zuResizeImage)
public:
    // Width and height factors above 0; -1 (no limit) or more for the largest sizes.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    enum FilterType {
        BOX = 0,
        TRIANGLE = 1,
        BELL = 2,
        BSPLINE = 3,
        LANCZOS3 = 4,
        MITCHELL = 5,
        GAUSSIAN = 6,
        NEAREST = 7
    };
    static Qel::Core::zuMetaEnum* getFilterTypeMetaEnum();
    static constexpr const char* widthHeightToken = "widthHeightFactor";

    using zuOptVisitObject::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    // A value of "widthHeightFactor" above 0 sets both factors (another is
    // named in a warning); true.
    bool configure(int section) override;
    // Resizes the level-0 image of a texture attribute, unless it is tagged
    // for mip-mapping and `_resizeMipmap` is clear.
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    // The size `scale` gives a width0 x height0 image; `notPowerOfTwo` tells
    // whether that size is to be reported as not a power of two.
    void computeSize(int width0, int height0, int& width, int& height, bool& notPowerOfTwo) const;
    // Resizes the image in place (nothing for null or an unchanged size).
    void scale(zuImage* image);
    // A new filter of the type (null for NEAREST; GAUSSIAN for values
    // outside 0..7).
    static zuSmartPointer<zuFilterFun> createFilter(int filterType, Qel::Core::zuMemoryPool* pool = nullptr);
    // A new image of `width` x `height` whose pixels are the nearest source
    // pixels; null when the source cannot be sampled.
    static zuSmartPointer<zuImage> makeNearest(const zuImage* source, int width, int height);

    float getWidthFactor() const { return _widthFactor; }
    void setWidthFactor(float f) { _widthFactor = f; }
    float getHeightFactor() const { return _heightFactor; }
    void setHeightFactor(float f) { _heightFactor = f; }
    uint32_t getMinHeight() const { return _minHeight; }
    void setMinHeight(uint32_t v) { _minHeight = v; }
    uint32_t getMinWidth() const { return _minWidth; }
    void setMinWidth(uint32_t v) { _minWidth = v; }
    int getMaxHeight() const { return _maxHeight; }
    void setMaxHeight(int v) { _maxHeight = v; }
    int getMaxWidth() const { return _maxWidth; }
    void setMaxWidth(int v) { _maxWidth = v; }
    bool getResizeMipmap() const { return _resizeMipmap; }
    void setResizeMipmap(bool on) { _resizeMipmap = on; }
    bool getUseNextPowerOfTwo() const { return _useNextPowerOfTwo; }
    void setUseNextPowerOfTwo(bool on) { _useNextPowerOfTwo = on; }
    int getFilterType() const { return _filterType; }
    void setFilterType(int t) { _filterType = t; }

    ZU_FIELD_HANDLE(Float, widthFactor);
    ZU_FIELD_HANDLE(Float, heightFactor);
    ZU_FIELD_HANDLE(UnsignedInt, minHeight);
    ZU_FIELD_HANDLE(UnsignedInt, minWidth);
    ZU_FIELD_HANDLE(Int, maxHeight);
    ZU_FIELD_HANDLE(Int, maxWidth);
    ZU_FIELD_HANDLE(Bool, resizeMipmap);
    ZU_FIELD_HANDLE(Bool, useNextPowerOfTwo);
    ZU_FIELD_HANDLE(Enum, filterType);

protected:
    float _widthFactor;
    float _heightFactor;
    uint32_t _minHeight;
    uint32_t _minWidth;
    int32_t _maxHeight;
    int32_t _maxWidth;
    bool _resizeMipmap;
    bool _useNextPowerOfTwo;
    int32_t _filterType;
};

} // namespace Qel::Opt
