/*
 * Works out, for one image axis, which source pixels feed each target pixel and with what weight,
 * and supplies the kernels behind those weights. computeAxis prepares one list per target pixel,
 * and computeContributors walks the window around each centre, evaluates the kernel, folds
 * positions beyond the edges back inside and normalizes the list. Lists are reused: prepare
 * resizes and clears them, and _n, not the list's count, tells how many entries are in use. The
 * Gaussian reads its values from a table that setSigma rebuilds.
 */
#include <zuopt/zuFilterFun.h>

#include <zucore/zuLoadBudget.h>
#include <zucore/zuMemoryPool.h>

#include <algorithm>
#include <cmath>

namespace Qel::Opt {

using Qel::Core::ZU_ABSTRACT;
using Qel::Core::ZU_CONCRETE;

using Qel::Core::zuAdopt;
using Qel::Core::zuMemoryPool;
using Qel::Core::zuSmartPointer;

// ---- contributor lists ----

bool zuZFilterWeightList::prepare(double halfWidth)
{
    // Room for the whole window on both sides of the centre: a half width of 1.5 gives ceil(4.0) =
    // 4 entries.
    const int size = std::max(1, int(std::ceil(2.0 * halfWidth + 1.0)));
    if (getCount() != size) {
        const int old = getCount();
        if (!setCount(size)) return false;
        for (int i = old; i < size; ++i)
            set(i, zuAdopt(zuZFilterWeight::_instantiateFromPool(getMemoryPool())).get());
    }
    for (int i = 0; i < size; ++i) {
        get(i)->_pixel = 0;
        get(i)->_weight = 0.0;
    }
    _n = 0;
    return true;
}

bool zuZFilterWeightList::add(int pixel, double weight)
{
    // The prepared size is only a first estimate, so the list grows by one entry when the window
    // holds more. A refused append leaves _n unchanged.
    if (_n >= getCount() && append(zuAdopt(zuZFilterWeight::_instantiateFromPool(getMemoryPool())).get()) < 0)
        return false;
    zuZFilterWeight* w = get(_n++);
    w->_pixel = pixel;
    w->_weight = weight;
    return true;
}

void zuZFilterWeightList::normalize()
{
    float sum = 0.0f;
    for (int i = 0; i < _n; ++i) sum += float(get(i)->_weight);
    // A sum within float rounding of 1 is left alone, so weights that already add up are not
    // disturbed by another multiplication.
    if (sum >= 0.9999995f && sum <= 1.0000005f) return;
    if (sum == 0.0f) return; // nothing to scale by
    const float factor = 1.0f / sum;
    for (int i = 0; i < _n; ++i) get(i)->_weight *= factor;
}

bool zuZFilterWeightListList::prepare(int n, double halfWidth)
{
    if (n < 0) n = 0;
    if (getCount() != n) {
        // Lists that survive the resize are kept with their entries; only the slots beyond the old
        // count need new objects.
        const int old = std::min(getCount(), n);
        if (!setCount(n)) return false;
        for (int i = old; i < n; ++i)
            set(i, zuAdopt(zuZFilterWeightList::_instantiateFromPool(getMemoryPool())).get());
    }
    for (int i = 0; i < n; ++i)
        if (!get(i)->prepare(halfWidth)) return false;
    return true;
}

// ---- contributions ----

void zuFilterFun::computeContributors(zuZFilterWeightList* list, double c, double w, int n, int m)
{
    const double scale = double(n) / double(m);
    const bool shrinks = n < m;
    // These limits keep one reflection enough to land inside 0 to m - 1. With m = 4 the window is
    // held to -3 to 7, whose ends fold to pixels 3 and 0.
    const int lo = 1 - m, hi = 2 * m - 1;
    const int left = std::clamp(int(std::floor(c - w + 0.5)), lo, hi);
    const int right = std::clamp(int(std::floor(c + w + 0.5)), lo, hi);
    for (int j = left; j <= right; ++j) {
        const double d = c - double(j);
        // When shrinking, the kernel is stretched over more source pixels and lowered by the same
        // factor, so the weights still sum to about 1. For n = 2 and m = 4, scale is 0.5, and a
        // pixel at distance 1 gets evaluate(0.5) * 0.5, or 0.25 with the triangle.
        const double weight = shrinks ? evaluate(d * scale) * scale : evaluate(d);
        const int index = j < 0 ? -j : (j >= m ? 2 * m - j - 1 : j);
        if (!list->add(index, weight)) return;
    }
    list->normalize();
}

bool zuFilterFun::computeAxis(zuZFilterWeightListList* lists, int n, int m)
{
    if (n <= 0 || m <= 0) return true;
    const double scale = double(n) / double(m);
    // The window is measured in source pixels: a support of 1 becomes 2 when four pixels shrink to
    // two, and the centres then lie at 0 and 2.
    const double w = n < m ? getSupport() / scale : getSupport();
    if (!lists->prepare(n, w)) return false;
    double c = 0.0;
    for (int i = 0; i < n; ++i, c += 1.0 / scale) computeContributors(lists->get(i), c, w, n, m);
    // computeContributors returns nothing and stops quietly when a list cannot grow, so a refused
    // allocation is picked up here from the load budget.
    return !Qel::Core::zuLoadBudget::currentRefused();
}

// ---- filter functions ----

void zuBoxFilterFun::userConstruct() { _hWidth = 0.5; }
// Open at one end and closed at the other, so a centre midway between two pixels takes one of
// them, not both or neither.
double zuBoxFilterFun::evaluate(double t) { return (t > -0.5 && t <= 0.5) ? 1.0 : 0.0; }

void zuTriangleFilterFun::userConstruct() { _hWidth = 1.0; }
double zuTriangleFilterFun::evaluate(double t)
{
    const double x = std::fabs(t);
    return x < 1.0 ? 1.0 - x : 0.0;
}

void zuBellFilterFun::userConstruct() { _hWidth = 1.5; }
double zuBellFilterFun::evaluate(double t)
{
    // The two pieces meet at 0.5, where both give 0.5, and the second falls to 0 at 1.5.
    const double x = std::fabs(t);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) return (x - 1.5) * (x - 1.5) / 2.0;
    return 0.0;
}

void zuBSplineFilterFun::userConstruct() { _hWidth = 2.0; }
double zuBSplineFilterFun::evaluate(double t)
{
    // Both pieces give 1/6 at distance 1, so the curve has no step there.
    const double x = std::fabs(t);
    if (x < 1.0) return x * x * x / 2.0 - x * x + 2.0 / 3.0;
    if (x < 2.0) return (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0;
    return 0.0;
}

namespace {
double sinc(double u)
{
    // The limit at zero is returned directly, because the formula would divide 0 by 0.
    if (u == 0.0) return 1.0;
    const double p = M_PI * u;
    return std::sin(p) / p;
}
} // namespace

void zuLanczos3FilterFun::userConstruct() { _hWidth = 3.0; }
double zuLanczos3FilterFun::evaluate(double t)
{
    const double x = std::fabs(t);
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// The support is 3.0; the kernel is 0 beyond 2.
void zuMitchellFilterFun::userConstruct() { _hWidth = 3.0; }
double zuMitchellFilterFun::evaluate(double t)
{
    constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
    const double x = std::fabs(t);
    const double x2 = x * x, x3 = x2 * x;
    if (x < 1.0)
        return ((12.0 - 9.0 * B - 6.0 * C) * x3 + (-18.0 + 12.0 * B + 6.0 * C) * x2 + (6.0 - 2.0 * B)) / 6.0;
    if (x < 2.0)
        return ((-B - 6.0 * C) * x3 + (6.0 * B + 30.0 * C) * x2 + (-12.0 * B - 48.0 * C) * x +
                (8.0 * B + 24.0 * C)) /
               6.0;
    return 0.0;
}

void zuStdFilterFun::userConstruct() { _hWidth = 1.0; }
double zuStdFilterFun::evaluate(double t)
{
    const double x = std::fabs(t);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

// ---- Gaussian ----

void zuGaussianFilterFun::userConstruct() { setSigma(kDefaultSigma); }

void zuGaussianFilterFun::setHWidth(double w)
{
    // The old table goes back to the pool it came from, which need not be the current one. The
    // fields are cleared before the new allocation, so a failure leaves an empty table and
    // evaluate then returns 0.
    if (_constants._data) zuMemoryPool::poolOf(_constants._data)->free(_constants._data);
    _constants._data = nullptr;
    _constants._count = 0;
    _constantsCount = 0;
    _hWidth = w;
    const int count = int(std::ceil(w)) + 1;
    if (count <= 0 || count > 1 << 20) return;
    auto* data = static_cast<double*>(zuMemoryPool::getCurrentPool()->allocateZeroed(sizeof(double) * count));
    if (!data) return;
    _constants._data = data;
    _constants._count = count;
    _constantsCount = count;
}

void zuGaussianFilterFun::setSigma(double s)
{
    // The negated comparison also turns away NaN, which s <= 0.0 would let through.
    if (s == _sigma || !(s > 0.0) || !std::isfinite(s)) return;
    const double norm = 1.0 / (std::sqrt(2.0 * M_PI) * s);
    const double k = -1.0 / (2.0 * s * s);
    auto g = [&](double x) { return norm * std::exp(k * x * x); };
    // Starts at one sigma and widens in steps of 0.5 until the curve drops below kCutoff.
    // setHWidth must come before the fill, since it allocates the table and sets _constantsCount.
    double x = s;
    while (g(x) >= kCutoff) x += 0.5;
    setHWidth(x);
    _sigma = s;
    for (int i = 0; i < _constantsCount; ++i) _constants._data[i] = g(double(i));
}

double zuGaussianFilterFun::evaluate(double t)
{
    const double x = std::fabs(t);
    // Interpolates linearly between the samples at whole distances: x = 1.25 gives 0.75 of entry 1
    // plus 0.25 of entry 2. Beyond the last sample the result is 0.
    for (int k = 1; k < _constantsCount; ++k)
        if (double(k - 1) <= x && x < double(k))
            return (double(k) - x) * _constants._data[k - 1] + (x - double(k) + 1.0) * _constants._data[k];
    return 0.0;
}

ZU_CLASS(zuZFilterWeight, zuObject, ZU_CONCRETE, ZU_FIELD(pixel), ZU_FIELD(weight))
ZU_CLASS(zuZFilterWeightList, zuObjectList, ZU_CONCRETE, ZU_FIELD(n))
ZU_CLASS(zuZFilterWeightListList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuFilterFun, zuObject, ZU_ABSTRACT)
ZU_CLASS(zuSerialFilterFun, zuFilterFun, ZU_ABSTRACT, ZU_FIELD(hWidth))
ZU_CLASS(zuBoxFilterFun, zuSerialFilterFun, ZU_CONCRETE)
ZU_CLASS(zuTriangleFilterFun, zuSerialFilterFun, ZU_CONCRETE)
ZU_CLASS(zuBellFilterFun, zuSerialFilterFun, ZU_CONCRETE)
ZU_CLASS(zuBSplineFilterFun, zuSerialFilterFun, ZU_CONCRETE)
ZU_CLASS(zuLanczos3FilterFun, zuSerialFilterFun, ZU_CONCRETE)
ZU_CLASS(zuMitchellFilterFun, zuSerialFilterFun, ZU_CONCRETE)
ZU_CLASS(zuStdFilterFun, zuSerialFilterFun, ZU_CONCRETE)
ZU_CLASS(zuGaussianFilterFun, zuSerialFilterFun, ZU_CONCRETE, ZU_FIELD(constantsCount), ZU_FIELD(constants),
         ZU_FIELD(sigma).setDefault(1.4))

} // namespace Qel::Opt
