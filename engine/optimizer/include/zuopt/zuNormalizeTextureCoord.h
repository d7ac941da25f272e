// The normalize-texture-coordinates pass: brings the texture coordinates of
// every textured geometry into a small range. Per triangle and axis the
// coordinates are shifted by whole repeats so that the smallest lies in
// [0, 1), and triangles that still span too many texels of the texture in
// use are cut at the midpoints of their edges. The texture in use is the
// one bound above the geometry (texture bind attributes of the attribute
// sets on the way down).
//
// Every triangle made by a cut carries its subdivision depth; one at depth
// `_maxSubdivision` is not cut again, so a triangle ends in at most
// 4^`_maxSubdivision` pieces even where the span never falls to one repeat
// (a triangle straddling a whole coordinate, a texture wider than
// `_threshold`).
#pragma once

#include <zuopt/zuOptBase.h>

namespace Qel::Sg {
class zuGeometry;
class zuVertexArrayHelper;
} // namespace Qel::Sg

namespace Qel::Opt {

class zuNormalizeTextureCoord : public zuOptBase {
    ZU_DECLARE_CLASS(zuNormalizeTextureCoord)
public:
    // A texel count above 0.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    // The span classes of one axis of a triangle.
    enum SpanClass { kSpanToSplit = 0, kSpanTooWide = 1, kSpanFits = 2 };

    using zuOptBase::canOptimize;
    // Every node is accepted (segments and dynamic nodes too).
    bool canOptimize(zuNode*) override { return true; }
    // Keeps the script section (for the image keys); true.
    bool configure(int section) override;
    // Treats every geometry of exactly zuGeometry below the root (the root
    // itself is not examined); true.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // With lo = floor of the smallest of a, b, c and hi = ceiling of the
    // largest, span = (hi - lo) x size / threshold (integer division):
    // kSpanTooWide when span > 2^maxSubdivision, else kSpanFits when
    // span <= 1, else kSpanToSplit. Coordinates that are not finite, and a
    // threshold of 0 or less, give kSpanTooWide (nothing to cut).
    static int classifyCoordinateSpan(float a, float b, float c, int size, int threshold,
                                      unsigned maxSubdivision);

    int getThreshold() const { return _threshold; }
    void setThreshold(int t) { _threshold = t; }
    bool getReduceUV() const { return _reduceUV; }
    void setReduceUV(bool on) { _reduceUV = on; }
    bool getSplitTriangle() const { return _splitTriangle; }
    void setSplitTriangle(bool on) { _splitTriangle = on; }
    bool getAllImages() const { return _allImages; }
    void setAllImages(bool on) { _allImages = on; }
    unsigned getMaxSubdivision() const { return _maxSubdivision; }
    void setMaxSubdivision(unsigned n) { _maxSubdivision = n; }
    int getSectionHandle() const { return _sectionHandle; }
    void setSectionHandle(int s) { _sectionHandle = s; }

    ZU_FIELD_HANDLE(Int, threshold);
    ZU_FIELD_HANDLE(Bool, reduceUV);
    ZU_FIELD_HANDLE(Bool, splitTriangle);
    ZU_FIELD_HANDLE(Bool, allImages);
    ZU_FIELD_HANDLE(UnsignedInt, maxSubdivision);
    ZU_FIELD_HANDLE(Int, sectionHandle);

private:
    // Whether the image of this file name is to be treated (reports one
    // switched off).
    bool isImageSwitchedOn(const char* fileName);
    // Shifts and cuts the triangle lists of one geometry.
    void normalizeGeometry(Qel::Sg::zuGeometry* geometry, int width, int height,
                           Qel::Sg::zuVertexArrayHelper* helper);

protected:
    int32_t _threshold;
    bool _reduceUV;
    bool _splitTriangle;
    bool _allImages;
    uint32_t _maxSubdivision;
    int32_t _sectionHandle;
};

} // namespace Qel::Opt
