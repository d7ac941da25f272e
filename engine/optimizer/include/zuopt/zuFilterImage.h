// Image operations that resample a source image into a destination image
// with a reconstruction filter: zoom (any size) and Gaussian smoothing.
#pragma once

#include <zuopt/zuFilterFun.h>

namespace Qel::Opt {

using Qel::Core::zuSmartPointer;

class zuFilterImage : public Qel::Gfx::zuImageUtils {
    ZU_DECLARE_CLASS(zuFilterImage)
public:
    // ---- virtual operations after zuImageUtils's, in slot order ----
    // The filter's resampling of the prepared source into `_dest` (whose size
    // decides the output size); false without a filter, a source or a
    // destination, or when the filter fails.
    virtual bool apply();
    virtual zuSmartPointer<zuImage> prepareSource();

    zuImage* getDest() const { return _dest; }
    void setDest(zuImage* i) { _dest = i; }
    zuImage* getSrc() const { return _src; }
    void setSrc(zuImage* i) { _src = i; }
    zuFilterFun* getFilter() const { return _filter; }
    void setFilter(zuFilterFun* f) { _filter = f; }

    ZU_FIELD_HANDLE(ObjectRef, dest);
    ZU_FIELD_HANDLE(ObjectRef, src);
    ZU_FIELD_HANDLE(ObjectRef, filter);

protected:
    zuSmartPointer<zuImage> _dest;
    zuSmartPointer<zuImage> _src;
    zuSmartPointer<zuFilterFun> _filter;
};

class zuSmoothImage : public zuFilterImage {
    ZU_DECLARE_CLASS(zuSmoothImage)
};

// A packed source is unpacked into a new image before resampling.
class zuZoomImage : public zuFilterImage {
    ZU_DECLARE_CLASS(zuZoomImage)
public:
    zuSmartPointer<zuImage> prepareSource() override;
};

// Created with its own Gaussian filter (sigma 0.8).
class zuGaussianSmoothImage : public zuSmoothImage {
    ZU_DECLARE_CLASS(zuGaussianSmoothImage)
public:
    void userConstruct() override;
    zuSmartPointer<zuImage> prepareSource() override;
};

} // namespace Qel::Opt
