/*
 * Splits marked triangles into four by interpolating new corners, then packs the triangles still
 * whole into an array of exact size. A call to cut first asks makeRoom for space, which on the
 * first cut moves the vertices out of the drawable's array, then writes twelve vertices past
 * _count and marks the parent in _isCut. Parents are not erased, so vertex positions stay valid
 * while the list grows, but _work and _blocks change whenever makeRoom allocates. The drawable's
 * attribute is changed in handOver, which reads the marks.
 */
#include "trianglecuts.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace Qel::Opt {

using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuVertexArray;
using Qel::Sg::zuVertexArrayHelper;

namespace {

constexpr int kCorners = 3;

// The first element and the bytes per vertex of each component block the
// array has (blocks of one format come in one order).
std::vector<TriangleCuts::Block> blocksOf(zuVertexArray* va)
{
    std::vector<int> components = {zuVertexArray::kPositionComponent,   zuVertexArray::kNormalComponent,
                                   zuVertexArray::kColorComponent,      zuVertexArray::kWeightComponent,
                                   zuVertexArray::kBlendIndexComponent, zuVertexArray::kPointSizeComponent,
                                   zuVertexArray::kTangentComponent,    zuVertexArray::kBinormalComponent};
    for (int s = 0; s < va->getTextureSetCount(); ++s)
        components.push_back(zuVertexArray::kTextureComponent0 + s);
    std::vector<TriangleCuts::Block> blocks;
    for (int component : components) {
        int stride = 0;
        auto* data =
            static_cast<unsigned char*>(va->openComponent(component, zuVertexArray::kReadWrite, &stride));
        // A component that opens to null or without a stride gets no entry, so the copy loops need
        // no test for it.
        if (data && stride > 0) blocks.push_back({data, size_t(stride)});
    }
    return blocks;
}

// Copies `count` vertices from position `from` of the blocks `in` to
// position `to` of the blocks `out` (arrays of one format; the ranges lie
// inside both).
void copyVertexRun(const std::vector<TriangleCuts::Block>& in, const std::vector<TriangleCuts::Block>& out,
                   int from, int to, int count)
{
    // Blocks are paired by index, which works because blocksOf asks for the components in a fixed
    // order.
    for (size_t k = 0; k < in.size() && k < out.size(); ++k)
        if (in[k].stride == out[k].stride)
            std::memcpy(out[k].data + size_t(to) * out[k].stride, in[k].data + size_t(from) * in[k].stride,
                        size_t(count) * in[k].stride);
}

// Copies vertex `from` to vertex `to` within the blocks of one array.
void copyVertex(const std::vector<TriangleCuts::Block>& blocks, int from, int to)
{
    for (const TriangleCuts::Block& block : blocks) {
        unsigned char* out = block.data + size_t(to) * block.stride;
        const unsigned char* in = block.data + size_t(from) * block.stride;
        // Colours, texture coordinates and vectors as copies of fixed size.
        switch (block.stride) {
        case sizeof(uint32_t): std::memcpy(out, in, sizeof(uint32_t)); break;
        case sizeof(Qel::Math::zuVec2f): std::memcpy(out, in, sizeof(Qel::Math::zuVec2f)); break;
        case sizeof(Qel::Math::zuVec3f): std::memcpy(out, in, sizeof(Qel::Math::zuVec3f)); break;
        default: std::memcpy(out, in, block.stride);
        }
    }
}

} // namespace

// _work and _count are initialised from _source, so _source has to stay declared before them.
TriangleCuts::TriangleCuts(zuGeometryAttr* attr, zuVertexArrayHelper* helper, CutTest isToCut)
    : _attr(attr), _helper(helper), _isToCut(std::move(isToCut)), _source(attr->getVertexArray()),
      _work(_source), _count(_source->getVertexCount()), _format(_source->getFormat())
{}

bool TriangleCuts::cut(int first, float t)
{
    // Comes before _work and _blocks are read, since it may replace both. On failure neither the
    // count nor the marks have changed.
    if (!makeRoom(first)) return false;
    zuVertexArray* va = _work;
    const int a = first, b = first + 1, c = first + 2;
    const int p = _count, q = _count + 1, r = _count + 2;
    _helper->interpolateVertex(va, va, a, b, p, t, _format);
    _helper->interpolateVertex(va, va, b, c, q, t, _format);
    _helper->interpolateVertex(va, va, c, a, r, t, _format);
    // The middle piece is already in place at P, Q, R. With three vertices and first = 0 it fills
    // 3 to 5, the copies fill 6 to 14, and _count becomes 15.
    int out = _count + kCorners;
    for (int k : {p, b, q, q, c, r, r, a, p}) copyVertex(_blocks, k, out++);
    _count = out;
    const size_t triangle = size_t(first / kCorners);
    if (_isCut.size() <= triangle) _isCut.resize(size_t(_count / kCorners) + 1, false);
    _isCut[triangle] = true;
    // Cut a triangle at most once: this count rises on each call, and handOver subtracts three
    // vertices for each.
    ++_cutCount;
    return true;
}

void TriangleCuts::handOver()
{
    if (_cutCount == 0) return;
    // One triangle cut once leaves 15 - 3 = 12 vertices, its four pieces.
    const int kept = _count - _cutCount * kCorners;
    zuSmartPointer<zuVertexArray> fresh = newArray(kept);
    if (!fresh) return;
    // Runs of triangles not cut, then the vertices past the last triangle.
    const std::vector<Block> from = blocksOf(_work), to = blocksOf(fresh);
    auto isCutAt = [&](int vertex) {
        const size_t triangle = size_t(vertex / kCorners);
        return triangle < _isCut.size() && _isCut[triangle];
    };
    int out = 0;
    for (int i = 0; i < _count;) {
        if (isCutAt(i)) {
            i += kCorners;
            continue;
        }
        // The run grows over neighbouring whole triangles so that each block is copied in one go.
        // With six vertices and the second triangle cut, 0 to 2 go to 0 and 6 to 17 go to 3.
        int end = i;
        while (end < _count && !isCutAt(end)) end = std::min(_count, end + kCorners);
        copyVertexRun(from, to, i, out, end - i);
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

bool TriangleCuts::makeRoom(int first)
{
    // Summed in 64 bits, so a count near INT_MAX is refused instead of wrapping.
    const int64_t needed = int64_t(_count) + kAppendedVertices;
    if (needed > INT_MAX) return false;
    if (_own && needed <= _own->getVertexCount()) return true;
    int64_t cuts = 0;
    for (int v = first; v + kCorners <= _count; v += kCorners)
        if (_isToCut(_work, v)) ++cuts;
    // With 300 vertices and 10 triangles to cut this is max(312, 420, 450) = 450; with 100 to cut
    // it is 1500.
    const int64_t room = std::min<int64_t>(
        INT_MAX, std::max({needed, int64_t(_count) + cuts * kAppendedVertices, int64_t(_count) * 3 / 2}));
    zuSmartPointer<zuVertexArray> grown = newArray(int(room));
    if (!grown) return false;
    copyVertexRun(blocksOf(_work), blocksOf(grown), 0, 0, _count);
    // The copy above has to be finished by now: this assignment lets go of the earlier own array,
    // which _work still points to.
    _own = grown;
    _work = _own.get();
    _blocks = blocksOf(_work);
    return true;
}

} // namespace Qel::Opt
