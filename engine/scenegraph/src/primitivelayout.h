// How the primitives of a geometry attribute lie in its arrays: index
// reading at the array's width, strip lengths, the checks made before an
// operation reads the arrays, the triangle walk of lists and strips, and
// the making of new attributes and arrays.
#pragma once

#include <zusg/zuVertexArrayHelper.h>

#include <cstdint>
#include <vector>

namespace Qel::Sg::Layout {

using Qel::Core::zuMemoryPool;
using Qel::Gfx::zuPrimLengthArray;

enum PrimitiveType {
    kPoints = Qel::Gfx::ZU_GFX_DRAW_POINTS,
    kLines = Qel::Gfx::ZU_GFX_DRAW_LINES,
    kLineStrip = Qel::Gfx::ZU_GFX_DRAW_LINE_STRIP,
    kTriangles = Qel::Gfx::ZU_GFX_DRAW_TRIANGLES,
    kTriangleStrip = Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP,
    kTriangleFan = Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_FAN,
};

// Vertices of one primitive of a list type (1, 2, 3); 0 for strips, fans
// and unknown types.
int verticesPerPrimitive(int type);
bool isStripType(int type);

// The indices of an index array at their width; without an array, each
// position names itself.
class IndexReader {
public:
    explicit IndexReader(const zuIndexArray* indices);
    uint32_t operator[](int64_t i) const { return _p32 ? _p32[i] : _p16 ? uint32_t(_p16[i]) : uint32_t(i); }
    int getCount() const { return _count; }

private:
    const uint16_t* _p16 = nullptr;
    const uint32_t* _p32 = nullptr;
    int _count = 0;
};

// Positions of the arrays that the primitives may use: the index count of
// an indexed attribute, else the vertex count.
int availablePositions(const zuGeometryAttr* attr);

// The length of each strip of a strip or fan attribute: the first
// `primitive count` entries of its length list, or, without a list, one
// strip of count + 2 vertices (line strips count + 1).
std::vector<int> stripLengths(const zuGeometryAttr* attr);

// Before reading the arrays: true when the primitives from the start
// offset stay inside the arrays and every index names a vertex; otherwise
// a warning that names `operation`, and false.
bool checkArrays(const zuGeometryAttr* attr, const char* operation);
// A list of primitive numbers: null, or rising and below `limit`;
// otherwise a warning that names `operation`, and false.
bool checkRisingList(const zuIntList* list, int limit, const char* operation);

// Calls fn(p0, p1, p2) with the array positions of each triangle of a
// triangle list (triples from the start offset) or of triangle strips
// (strips one after another from the start offset; triangle k of a strip
// uses its positions k, k + 1, k + 2, the first two swapped for odd k).
// Other types have no triangles. The arrays must have passed checkArrays.
template <class F> void forEachTriangle(const zuGeometryAttr* attr, F&& fn)
{
    const int64_t start = attr->getStartOffset();
    if (attr->getPrimitiveType() == kTriangles) {
        for (int64_t t = 0, n = attr->getPrimitiveCount(); t < n; ++t)
            fn(start + 3 * t, start + 3 * t + 1, start + 3 * t + 2);
    } else if (attr->getPrimitiveType() == kTriangleStrip) {
        int64_t s = start;
        for (int length : stripLengths(attr)) {
            for (int k = 0; k + 2 < length; ++k) {
                if (k & 1)
                    fn(s + k + 1, s + k, s + k + 2);
                else
                    fn(s + k, s + k + 1, s + k + 2);
            }
            s += length;
        }
    }
}

// New objects from `pool`. A vertex array of the format and count with the
// usage and storage settings; null when memory runs out.
zuSmartPointer<zuVertexArray> newVertexArray(zuMemoryPool* pool, uint32_t format, int count, int usage,
                                             int storage);
// A vertex array laid out like `like` (format, usage, storage) with `count`
// vertices.
zuSmartPointer<zuVertexArray> newVertexArrayLike(zuMemoryPool* pool, const zuVertexArray* like, int count);
zuSmartPointer<zuGeometryAttr> newGeometryAttr(zuMemoryPool* pool, int type, int count);
zuSmartPointer<zuPrimLengthArray> newLengths(zuMemoryPool* pool, const std::vector<int>& lengths);
zuSmartPointer<zuPrimLengthArray> newLengths(zuMemoryPool* pool, const int* lengths, size_t count);
// An index array holding `values`: 32-bit when `wide`, else 16-bit.
zuSmartPointer<zuIndexArray> newIndexArray(zuMemoryPool* pool, const std::vector<uint32_t>& values,
                                           bool wide);
zuSmartPointer<zuIndexArray> newIndexArray(zuMemoryPool* pool, const uint32_t* values, size_t count,
                                           bool wide);

} // namespace Qel::Sg::Layout
