/*
 * Works out which array positions the primitives of a geometry attribute cover, checks that they
 * lie inside the arrays, and makes new vertex, length and index arrays from a pool. checkArrays
 * leads the reading side: usedPositions, built on verticesPerPrimitive and stripLengths, is held
 * against availablePositions, and then the indices are compared with the vertex count. Callers run
 * these checks before they read, because stripLengths and IndexReader do no bounds checks of their
 * own. The makers keep no state between calls.
 */
#include "primitivelayout.h"

#include <zucore/zuReport.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Qel::Sg::Layout {

// Callers also use the 0 as a test for "not a list type": usedPositions goes on to its strip
// branch on it, and copyPrimitives refuses the attribute.
int verticesPerPrimitive(int type)
{
    switch (type) {
    case kPoints: return 1;
    case kLines: return 2;
    case kTriangles: return 3;
    default: return 0;
    }
}

bool isStripType(int type) { return type == kLineStrip || type == kTriangleStrip || type == kTriangleFan; }

IndexReader::IndexReader(const zuIndexArray* indices)
{
    // Null leaves both pointers null and the count 0, so operator[] gives back its own argument
    // and a loop up to getCount() runs no rounds.
    if (!indices) return;
    _p16 = indices->getData16();
    _p32 = indices->getData32();
    _count = indices->getCount();
}

int availablePositions(const zuGeometryAttr* attr)
{
    const zuIndexArray* ia = attr->getIndexArray();
    return ia ? ia->getCount() : attr->getVertexCount();
}

std::vector<int> stripLengths(const zuGeometryAttr* attr)
{
    std::vector<int> lengths;
    const int count = attr->getPrimitiveCount();
    if (count <= 0) return lengths;
    if (const zuPrimLengthArray* l = attr->getPrimitiveLengths()) {
        // Entries past the primitive count are ignored. With a count of 3, the list {5, 4} gives
        // {5, 4, 0}; checkArrays turns such a short list down before it gets here.
        const int n = std::min(count, l->getCount());
        lengths.assign(l->getData(), l->getData() + n);
        // Strips the list does not describe have no vertices.
        lengths.resize(size_t(count), 0);
    } else {
        // No array holds more vertices than an int counts.
        const int64_t vertices = int64_t(count) + (attr->getPrimitiveType() == kLineStrip ? 1 : 2);
        // Without a list the primitive count is a count of triangles or line segments: a triangle
        // strip of 4 has 4 + 2 = 6 vertices. The sum is made in 64 bits because a count near
        // INT32_MAX would overflow an int.
        lengths.push_back(int(std::min<int64_t>(vertices, INT32_MAX)));
    }
    return lengths;
}

namespace {

// Positions the primitives use from the start offset; -1 when a length or
// count is negative or a strip list is shorter than the strip count.
int64_t usedPositions(const zuGeometryAttr* attr)
{
    const int type = attr->getPrimitiveType(), count = attr->getPrimitiveCount();
    if (count < 0 || attr->getStartOffset() < 0) return -1;
    // The product is made in 64 bits: 800,000,000 triangles need 2,400,000,000 positions, more
    // than an int holds.
    if (int per = verticesPerPrimitive(type)) return int64_t(per) * count;
    if (!isStripType(type)) return 0;
    const zuPrimLengthArray* l = attr->getPrimitiveLengths();
    if (l && l->getCount() < count) return -1;
    int64_t used = 0;
    for (int length : stripLengths(attr)) {
        // A negative length must fail by itself, since in the sum it would hide an overrun: {10,
        // -6} adds up to only 4.
        if (length < 0) return -1;
        used += length;
    }
    return used;
}

bool indicesNameVertices(const zuGeometryAttr* attr)
{
    const zuIndexArray* ia = attr->getIndexArray();
    if (!ia) return true;
    // A negative vertex count becomes 0, so that it does not turn into a huge unsigned limit;
    // every index then fails.
    const uint32_t vertices = uint32_t(std::max(0, attr->getVertexCount()));
    const IndexReader indices(ia);
    // Scans the whole index array, not only the part that the primitives use, so one bad index
    // outside their range also fails the attribute.
    for (int i = 0, n = indices.getCount(); i < n; ++i)
        if (indices[i] >= vertices) return false;
    return true;
}

} // namespace

bool checkArrays(const zuGeometryAttr* attr, const char* operation)
{
    const int64_t used = usedPositions(attr);
    // Example: start offset 6 and 2 triangles need 6 + 6 = 12 positions, so 11 available ones fail
    // and 12 pass.
    if (used < 0 || attr->getStartOffset() + used > availablePositions(attr)) {
        zuReportWarning("%s: the primitives of a geometry attribute go past its arrays; left unchanged",
                        operation);
        return false;
    }
    if (!indicesNameVertices(attr)) {
        zuReportWarning("%s: an index of a geometry attribute is not below its vertex count; left unchanged",
                        operation);
        return false;
    }
    return true;
}

bool checkRisingList(const zuIntList* list, int limit, const char* operation)
{
    if (!list) return true;
    // Starting at -1 lets the one comparison below reject negative numbers as well as repeats and
    // falling ones: {0, 2, 2} fails at entry 2. An empty list passes.
    int previous = -1;
    for (int i = 0, n = list->getCount(); i < n; ++i) {
        const int p = list->get(i);
        if (p <= previous || p >= limit) {
            zuReportWarning("%s: the primitive numbers are not rising or name a primitive that is not there "
                            "(%d at entry %d); left unchanged",
                            operation, p, i);
            return false;
        }
        previous = p;
    }
    return true;
}

zuSmartPointer<zuVertexArray> newVertexArray(zuMemoryPool* pool, uint32_t format, int count, int usage,
                                             int storage)
{
    zuSmartPointer<zuVertexArray> va = Qel::Core::zuAdopt(zuVertexArray::_instantiateFromPool(pool));
    // A failed allocation and a failed configure both come back as null, so callers have one thing
    // to test.
    if (!va || !va->configure(format, count, usage, storage)) return {};
    return va;
}

zuSmartPointer<zuVertexArray> newVertexArrayLike(zuMemoryPool* pool, const zuVertexArray* like, int count)
{
    return newVertexArray(pool, like ? like->getFormat() : 0, count, like ? like->getUsage() : 0,
                          like ? like->getStorage() : 0);
}

zuSmartPointer<zuGeometryAttr> newGeometryAttr(zuMemoryPool* pool, int type, int count)
{
    zuSmartPointer<zuGeometryAttr> g = Qel::Core::zuAdopt(zuGeometryAttr::_instantiateFromPool(pool));
    if (g) g->setPrimitive(type, count);
    return g;
}

zuSmartPointer<zuPrimLengthArray> newLengths(zuMemoryPool* pool, const std::vector<int>& lengths)
{
    return newLengths(pool, lengths.data(), lengths.size());
}

zuSmartPointer<zuPrimLengthArray> newLengths(zuMemoryPool* pool, const int* lengths, size_t count)
{
    zuSmartPointer<zuPrimLengthArray> l = Qel::Core::zuAdopt(zuPrimLengthArray::_instantiateFromPool(pool));
    if (!l->setCount(int(count))) return {};
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (count) std::memcpy(l->getData(), lengths, count * sizeof(int));
    return l;
}

zuSmartPointer<zuIndexArray> newIndexArray(zuMemoryPool* pool, const std::vector<uint32_t>& values, bool wide)
{
    return newIndexArray(pool, values.data(), values.size(), wide);
}

zuSmartPointer<zuIndexArray> newIndexArray(zuMemoryPool* pool, const uint32_t* values, size_t count,
                                           bool wide)
{
    zuSmartPointer<zuIndexArray> ia = Qel::Core::zuAdopt(
        zuIndexArray::create(int(count), wide ? zuIndexArray::k32Bit : zuIndexArray::k16Bit, pool));
    if (!ia) return {};
    if (wide) {
        if (count) std::memcpy(ia->getData32(), values, count * sizeof(uint32_t));
    } else {
        uint16_t* out = ia->getData16();
        // The 16-bit form keeps only the low half of a value: 65536 would become 0. The caller
        // must ask for `wide` when a value is above 65535.
        for (size_t i = 0; i < count; ++i) out[i] = uint16_t(values[i]);
    }
    return ia;
}

} // namespace Qel::Sg::Layout
