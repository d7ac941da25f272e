// Reconstruction filters for image resampling (box, triangle, bell,
// B-spline, Lanczos, Mitchell, Hermite-type "standard" and a tabulated
// Gaussian) and the contributor lists that hold, for one destination
// position, the source positions and weights that make it.
#pragma once

#include <zucore/zuImage.h>
#include <zucore/zuLists.h>
#include <zucore/zuMetaObject.h>

namespace Qel::Opt {

using Qel::Core::zuMetaObject;
using Qel::Core::zuObject;
using Qel::Gfx::zuImage;

// One contribution: a source index and its weight.
class zuZFilterWeight : public zuObject {
    ZU_DECLARE_CLASS(zuZFilterWeight)
public:
    int getPixel() const { return _pixel; }
    double getWeight() const { return _weight; }

    ZU_FIELD_HANDLE(Int, pixel);
    ZU_FIELD_HANDLE(Double, weight);

    int32_t _pixel;
    double _weight;
};

// The contributions of one destination position; `_n` entries are in use.
class zuZFilterWeightList : public Qel::Core::zuTObjectList<zuZFilterWeight> {
    ZU_DECLARE_CLASS(zuZFilterWeightList)
public:
    // Makes room for ceil(2 w + 1) entries, all reset to pixel 0 and weight
    // 0, none in use; entries already there are reused. False when the
    // growth was refused (the load's budget).
    [[nodiscard]] bool prepare(double halfWidth);
    // Writes the entry at index `_n` (a new one when all are taken) and
    // counts it; false when a new one was refused.
    bool add(int pixel, double weight);
    int getUsedCount() const { return _n; }
    // Multiplies every used weight by 1/sum when the weights (summed in
    // single precision) are outside [0.9999995, 1.0000005].
    void normalize();

    ZU_FIELD_HANDLE(Int, n);

protected:
    int32_t _n;
};

// One contributor list per destination position.
class zuZFilterWeightListList : public Qel::Core::zuTObjectList<zuZFilterWeightList> {
    ZU_DECLARE_CLASS(zuZFilterWeightListList)
public:
    // n lists, each prepared for the half width (reused when there are n);
    // false when the growth was refused (the load's budget).
    [[nodiscard]] bool prepare(int n, double halfWidth);
};

class zuFilterFun : public zuObject {
    ZU_DECLARE_CLASS(zuFilterFun)
public:
    // ---- virtual operations after zuObject's, in slot order ----
    // The separable resampling of `source` into the size of `destination`;
    // false when a format cannot be worked on through 32-bit RGBA.
    virtual bool filterImage(zuImage* destination, zuImage* source);
    // The filter's value at distance t.
    virtual double evaluate(double t) = 0;

    // Half width of the support (0 for filters without one).
    virtual double getSupport() const { return 0.0; }
    // The contributions of destination position i of an axis with n
    // destination and m source samples, centre c and window half width w,
    // into `list` (which is prepared by the caller).
    void computeContributors(zuZFilterWeightList* list, double c, double w, int n, int m);
    // The contributions of every position of an axis into `lists`; false
    // when the growth was refused (the load's budget).
    [[nodiscard]] bool computeAxis(zuZFilterWeightListList* lists, int n, int m);
};

class zuSerialFilterFun : public zuFilterFun {
    ZU_DECLARE_CLASS(zuSerialFilterFun)
public:
    double getSupport() const override { return _hWidth; }
    double getHWidth() const { return _hWidth; }
    virtual void setHWidth(double w) { _hWidth = w; }

    ZU_FIELD_HANDLE(Double, hWidth);

protected:
    double _hWidth;
};

#define ZUOPT_SERIAL_FILTER(X)                                                                               \
    class X : public zuSerialFilterFun {                                                                     \
        ZU_DECLARE_CLASS(X)                                                                                  \
    public:                                                                                                  \
        void userConstruct() override;                                                                       \
        double evaluate(double t) override;                                                                  \
    };
ZUOPT_SERIAL_FILTER(zuBoxFilterFun)
ZUOPT_SERIAL_FILTER(zuTriangleFilterFun)
ZUOPT_SERIAL_FILTER(zuBellFilterFun)
ZUOPT_SERIAL_FILTER(zuBSplineFilterFun)
ZUOPT_SERIAL_FILTER(zuLanczos3FilterFun)
ZUOPT_SERIAL_FILTER(zuMitchellFilterFun)
ZUOPT_SERIAL_FILTER(zuStdFilterFun)
#undef ZUOPT_SERIAL_FILTER

// A Gaussian interpolated from a table of its values at 0, 1, 2, ...
class zuGaussianFilterFun : public zuSerialFilterFun {
    ZU_DECLARE_CLASS(zuGaussianFilterFun)
public:
    static constexpr double kDefaultSigma = 0.8;
    static constexpr double kCutoff = 0.002;

    void userConstruct() override;
    double evaluate(double t) override;
    // Sizes the table: ceil(w) + 1 entries.
    void setHWidth(double w) override;
    // Nothing when s is the current sigma; otherwise the half width is the
    // first of s, s + 0.5, ... where the Gaussian falls below kCutoff, and
    // the table holds its values at 0, 1, 2, ...
    void setSigma(double s);
    double getSigma() const { return _sigma; }
    int getConstantsCount() const { return _constantsCount; }
    double getConstant(int i) const
    {
        return (i >= 0 && i < _constantsCount && _constants._data) ? _constants._data[i] : 0.0;
    }

    ZU_FIELD_HANDLE(Int, constantsCount);
    ZU_FIELD_HANDLE(MemoryRef, constants);
    ZU_FIELD_HANDLE(Double, sigma);

protected:
    int32_t _constantsCount;
    Qel::Core::zuMemoryRef<double> _constants;
    double _sigma;
};

} // namespace Qel::Opt
