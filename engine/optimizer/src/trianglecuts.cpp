#include "trianglecuts.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Qel::Opt {

using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Sg::zuVertexArrayHelper;

namespace {

constexpr int kCorners = 3;

// The component blocks of a vertex format.
std::vector<int> componentsOf(uint32_t format)
{
    const zuVertexFormat f(format);
    std::vector<int> components = {zuVertexArray::kPositionComponent,   zuVertexArray::kNormalComponent,
                                   zuVertexArray::kColorComponent,      zuVertexArray::kWeightComponent,
                                   zuVertexArray::kBlendIndexComponent, zuVertexArray::kPointSizeComponent,
                                   zuVertexArray::kTangentComponent,    zuVertexArray::kBinormalComponent};
    for (int s = 0; s < f.getTextureSetCount(); ++s)
        components.push_back(zuVertexArray::kTextureComponent0 + s);
    return components;
}

// Copies `count` vertices from position `from` of `source` to position `to`
// of `destination`, block by block (both arrays of one format; the ranges
// lie inside both).
void copyVertexRun(const zuVertexArray* source, zuVertexArray* destination, int from, int to, int count)
{
    auto* readable = const_cast<zuVertexArray*>(source);
    for (int component : componentsOf(source->getFormat())) {
        int sourceStride = 0, destinationStride = 0;
        const auto* in = static_cast<const unsigned char*>(
            readable->openComponent(component, zuVertexArray::kRead, &sourceStride));
        auto* out = static_cast<unsigned char*>(
            destination->openComponent(component, zuVertexArray::kWrite, &destinationStride));
        if (!in || !out || sourceStride != destinationStride) continue;
        const size_t stride = size_t(sourceStride);
        std::memcpy(out + size_t(to) * stride, in + size_t(from) * stride, size_t(count) * stride);
    }
}

} // namespace

TriangleCuts::TriangleCuts(zuGeometryAttr* attr, zuVertexArrayHelper* helper)
    : _attr(attr), _helper(helper), _source(attr->getVertexArray()), _work(_source),
      _count(_source->getVertexCount()), _format(_source->getFormat())
{}

bool TriangleCuts::cut(int first, float t)
{
    if (!makeRoom(kAppendedVertices)) return false;
    zuVertexArray* va = _work;
    const int a = first, b = first + 1, c = first + 2;
    const int p = _count, q = _count + 1, r = _count + 2;
    _helper->interpolateVertex(va, va, a, b, p, t, _format);
    _helper->interpolateVertex(va, va, b, c, q, t, _format);
    _helper->interpolateVertex(va, va, c, a, r, t, _format);
    int out = _count + kCorners;
    for (int k : {p, b, q, q, c, r, r, a, p}) _helper->copyVertex(va, va, k, out++, _format);
    _count = out;
    const size_t triangle = size_t(first / kCorners);
    if (_isCut.size() <= triangle) _isCut.resize(size_t(_count / kCorners) + 1, false);
    _isCut[triangle] = true;
    ++_cutCount;
    return true;
}

void TriangleCuts::handOver()
{
    if (_cutCount == 0) return;
    const int kept = _count - _cutCount * kCorners;
    zuSmartPointer<zuVertexArray> fresh = newArray(kept);
    if (!fresh) return;
    // Runs of triangles not cut, then the vertices past the last triangle.
    int out = 0;
    for (int i = 0; i < _count;) {
        const size_t triangle = size_t(i / kCorners);
        if (triangle < _isCut.size() && _isCut[triangle]) {
            i += kCorners;
            continue;
        }
        int end = i;
        while (end < _count && !(size_t(end / kCorners) < _isCut.size() && _isCut[size_t(end / kCorners)]))
            end += std::min(kCorners, _count - end);
        copyVertexRun(_work, fresh, i, out, end - i);
        out += end - i;
        i = end;
    }
    fresh->finish();
    _attr->setVertexArray(fresh);
    _attr->setStartOffset(0);
    _attr->setPrimitiveCount(kept / kCorners);
}

zuSmartPointer<zuVertexArray> TriangleCuts::newArray(int count) const
{
    zuSmartPointer<zuVertexArray> va =
        Qel::Core::zuAdopt(zuVertexArray::_instantiateFromPool(_helper->getMemoryPool()));
    if (!va || !va->configure(_format, count, _source->getUsage(), _source->getStorage())) return {};
    return va;
}

bool TriangleCuts::makeRoom(int extra)
{
    const int64_t needed = int64_t(_count) + extra;
    if (needed > INT_MAX) return false;
    if (_own && needed <= _own->getVertexCount()) return true;
    const int64_t room = std::min<int64_t>(INT_MAX, std::max<int64_t>(needed, 2 * int64_t(_count)));
    zuSmartPointer<zuVertexArray> grown = newArray(int(room));
    if (!grown) return false;
    copyVertexRun(_work, grown, 0, 0, _count);
    _own = grown;
    _work = _own.get();
    return true;
}

} // namespace Qel::Opt
