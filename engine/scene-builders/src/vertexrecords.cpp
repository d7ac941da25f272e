/*
 * Merges equal vertices and collects triangles into groups during a mesh build. The internal
 * vertex table sorts vertices into buckets by position index, gives each distinct one an id in
 * order of arrival and a slot within its bucket, and stores the variable-length lists in one flat
 * array. Once all vertices are in, buildReverseIndex turns bucket and slot into a dense output
 * order, and getNewIndex answers from it. Triangle groups store triangle numbers, and the blended
 * kind also limits how many bones it may use.
 */
#include <zuexp/zuImpMultiResolutionMeshAttrs.h>
#include <zuexp/zuImpTriangle.h>
#include <zuexp/zuImpVertex3D.h>

#include <algorithm>
#include <bit>

namespace Qel::Exp {

using Qel::Core::zuAdopt;

// ---- built vertices ---------------------------------------------------------------------

namespace {

// Compares exactly, element by element and in order, without a tolerance. A NaN component never
// equals anything, itself included, so vertices that hold one are not merged.
bool sameVectors(const zuVec3f* a, int na, const zuVec3f* b, int nb)
{
    if (na != nb) return false;
    for (int i = 0; i < na; ++i)
        if (!(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z)) return false;
    return true;
}

// A null list and an empty list count as the same, as both come down to a count of 0.
bool sameLists(const zuVec3fList* a, const zuVec3fList* b)
{
    return sameVectors(a ? a->getData() : nullptr, a ? a->getCount() : 0, b ? b->getData() : nullptr,
                       b ? b->getCount() : 0);
}

bool sameVec3(const zuVec3f& a, const zuVec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool sameVec4(const zuVec4f& a, const zuVec4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

} // namespace

// Position and the initial and new indices take no part, so two vertices at different points can
// be equal here. A caller that merges by this result must compare positions by other means.
bool zuImpVertex3D::equalsTo(const zuImpVertex3D* other) const
{
    if (!other) return false;
    return sameLists(_textureCoordinates, other->_textureCoordinates) &&
           sameLists(_vertexDisplacement, other->_vertexDisplacement) &&
           sameLists(_normalDisplacement, other->_normalDisplacement) && sameVec3(_normal, other->_normal) &&
           sameVec4(_color, other->_color);
}

// ---- internal vertex table --------------------------------------------------------------

zuImpInternalVertexTable::zuImpInternalVertexTable(int bucketCount)
    : _bucketHead(size_t(std::max(0, bucketCount)), -1), _bucketSize(size_t(std::max(0, bucketCount)), 0)
{}

namespace {

// Equal floats hash equally (both zeros alike).
uint32_t floatBits(float f) { return f == 0.f ? 0u : std::bit_cast<uint32_t>(f); }

uint32_t hashVectors(uint32_t h, const zuVec3f* v, int n)
{
    // The count goes in ahead of the values, so that an entry moved from one list to the next
    // changes the hash although the sequence of floats is the same.
    h = (h ^ uint32_t(n)) * 16777619u;
    for (int i = 0; i < n; ++i)
        for (float f : {v[i].x, v[i].y, v[i].z}) h = (h ^ floatBits(f)) * 16777619u;
    return h;
}

} // namespace

// The hash only spares full comparisons inside a bucket, and equals() has the last word. What must
// hold is that equal vertices hash equally, so a field added to equals() may be left out here, but
// not the other way round.
uint32_t zuImpInternalVertexTable::hashOf(const Vertex& v)
{
    uint32_t h = 2166136261u ^ uint32_t(v.positionIndex);
    h *= 16777619u;
    for (float f : {v.normal.x, v.normal.y, v.normal.z, v.color.x, v.color.y, v.color.z, v.color.w})
        h = (h ^ floatBits(f)) * 16777619u;
    h = hashVectors(h, v.textureCoordinates, std::max(0, v.textureCoordinateCount));
    h = hashVectors(h, v.vertexDisplacement, std::max(0, v.vertexDisplacementCount));
    h = hashVectors(h, v.normalDisplacement, std::max(0, v.normalDisplacementCount));
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

// Only the three arrays with one entry per vertex are reserved. The size of _values depends on the
// lists of each vertex and is not known here.
void zuImpInternalVertexTable::reserve(int vertices)
{
    if (vertices <= 0) return;
    _records.reserve(size_t(vertices));
    _next.reserve(size_t(vertices));
    _hashes.reserve(size_t(vertices));
}

// The position index is not compared, because findOrAdd only passes records from the vertex's own
// bucket. The three lists lie back to back from r.start, and the pointer moves on by each count in
// turn.
bool zuImpInternalVertexTable::equals(const Record& r, const Vertex& v) const
{
    if (!sameVec3(r.normal, v.normal) || !sameVec4(r.color, v.color)) return false;
    const zuVec3f* values = _values.data() + r.start;
    if (!sameVectors(values, r.counts[0], v.textureCoordinates, v.textureCoordinateCount)) return false;
    values += r.counts[0];
    if (!sameVectors(values, r.counts[1], v.vertexDisplacement, v.vertexDisplacementCount)) return false;
    values += r.counts[1];
    return sameVectors(values, r.counts[2], v.normalDisplacement, v.normalDisplacementCount);
}

// Returns the id of an equal vertex or stores a new one. Two different vertices at position 5 of a
// new table get ids 0 and 1 and slots 0 and 1; the chain then runs from _bucketHead[5] = 1 through
// _next[1] = 0 to _next[0] = -1. A position outside the buckets returns -1 and leaves slot
// unwritten.
int zuImpInternalVertexTable::findOrAdd(const Vertex& v, int* slot)
{
    const int bucket = v.positionIndex;
    if (bucket < 0 || bucket >= getBucketCount()) return -1;
    const uint32_t hash = hashOf(v);
    for (int id = _bucketHead[size_t(bucket)]; id >= 0; id = _next[size_t(id)])
        if (_hashes[size_t(id)] == hash && equals(_records[size_t(id)], v)) {
            if (slot) *slot = _records[size_t(id)].slot;
            return id;
        }
    Record r;
    r.positionIndex = bucket;
    // The size before the increment is the new slot, so slots in a bucket run from 0 without gaps.
    r.slot = _bucketSize[size_t(bucket)]++;
    r.normal = v.normal;
    r.color = v.color;
    // An offset is stored and not a pointer, as later inserts may move the array.
    r.start = _values.size();
    r.counts[0] = std::max(0, v.textureCoordinateCount);
    r.counts[1] = std::max(0, v.vertexDisplacementCount);
    r.counts[2] = std::max(0, v.normalDisplacementCount);
    if (r.counts[0]) _values.insert(_values.end(), v.textureCoordinates, v.textureCoordinates + r.counts[0]);
    if (r.counts[1]) _values.insert(_values.end(), v.vertexDisplacement, v.vertexDisplacement + r.counts[1]);
    if (r.counts[2]) _values.insert(_values.end(), v.normalDisplacement, v.normalDisplacement + r.counts[2]);
    // _records, _next and _hashes grow together, and the id is the index into all three.
    const int id = int(_records.size());
    _records.push_back(r);
    _next.push_back(_bucketHead[size_t(bucket)]);
    _hashes.push_back(hash);
    _bucketHead[size_t(bucket)] = id;
    if (slot) *slot = r.slot;
    return id;
}

// Returns the slot within the vertex's bucket and not the id, unlike findOrAdd. Lists that are
// null keep the count the record starts with.
int zuImpInternalVertexTable::findOrAddVertex(const zuImpVertex3D* vertex)
{
    if (!vertex) return -1;
    Vertex v;
    v.positionIndex = vertex->getInitialIndex();
    v.normal = vertex->getNormal();
    v.color = vertex->getColor();
    if (const zuVec3fList* l = vertex->getTextureCoordinates())
        v.textureCoordinates = l->getData(), v.textureCoordinateCount = l->getCount();
    if (const zuVec3fList* l = vertex->getVertexDisplacement())
        v.vertexDisplacement = l->getData(), v.vertexDisplacementCount = l->getCount();
    if (const zuVec3fList* l = vertex->getNormalDisplacement())
        v.normalDisplacement = l->getData(), v.normalDisplacementCount = l->getCount();
    int slot = -1;
    return findOrAdd(v, &slot) < 0 ? -1 : slot;
}

// Call it after the last vertex is added, because one more vertex in a bucket moves the start of
// all buckets behind it. Bucket sizes 2, 0, 1 give the starts 0, 2, 2, so slot 0 of bucket 2
// becomes output vertex 2 and its pair is stored at entries 4 and 5.
bool zuImpInternalVertexTable::buildReverseIndex()
{
    // Output order: bucket by bucket, each bucket in slot order.
    const int count = getVertexCount();
    _bucketStart.assign(_bucketSize.size(), 0);
    int o = 0;
    for (size_t b = 0; b < _bucketSize.size(); ++b) {
        _bucketStart[b] = o;
        o += _bucketSize[b];
    }
    _newIndex.assign(size_t(count), -1);
    _outputOrder.assign(size_t(count), -1);
    _reversePairs = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    // When the list cannot get its size, the new indices and the output order are left filled with
    // -1.
    if (!_reversePairs->setCount(count * 2)) return false;
    int* pairs = _reversePairs->getData();
    for (int id = 0; id < count; ++id) {
        const Record& r = _records[size_t(id)];
        const int index = _bucketStart[size_t(r.positionIndex)] + r.slot;
        _newIndex[size_t(id)] = index;
        _outputOrder[size_t(index)] = id;
        pairs[2 * index] = r.positionIndex;
        pairs[2 * index + 1] = r.slot;
    }
    return true;
}

// Gives -1 for a bucket or slot out of range, and also while buildReverseIndex has not yet set the
// bucket starts.
int zuImpInternalVertexTable::getNewIndex(int bucket, int slot) const
{
    if (bucket < 0 || bucket >= getBucketCount() || slot < 0 || slot >= _bucketSize[size_t(bucket)] ||
        _bucketStart.empty())
        return -1;
    return _bucketStart[size_t(bucket)] + slot;
}

// ---- triangles and groups ---------------------------------------------------------------

void zuImpTriangle::appendUVIndices(int uvSet, int a, int b, int c)
{
    if (!_uvIndices) return;
    auto record = zuAdopt(zuImpTriangleTextureCoords::_instantiateFromPool(nullptr));
    record->setUVSetIndex(uvSet);
    record->setIndex(0, a);
    record->setIndex(1, b);
    record->setIndex(2, c);
    _uvIndices->append(record);
}

void zuImpTriangleGroup::addTriangle(int triangle)
{
    if (!_array) _array = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    _array->append(triangle);
}

bool zuImpBlendedTriangleGroup::intheGroup(int bone) const
{
    return _blendingMatrices && _blendingMatrices->find(bone) >= 0;
}

// Adds all missing bones or none. With a limit of 4 and bones 1, 2 present, the list 2, 3, 3, 5
// needs two places and fits; 3, 5, 6 needs three and returns false with the group unchanged. A
// null list succeeds and adds nothing.
bool zuImpBlendedTriangleGroup::addMatrices(const zuIntList* bones)
{
    if (!_blendingMatrices) return false;
    const int free = _maxInfluenceCount - _blendingMatrices->getCount();
    std::vector<int> added;
    for (int i = 0; bones && i < bones->getCount(); ++i) {
        const int bone = bones->get(i);
        // Bones met twice in the incoming list are counted once, or repeats would use up free
        // places.
        if (intheGroup(bone) || std::find(added.begin(), added.end(), bone) != added.end()) continue;
        added.push_back(bone);
    }
    if (int(added.size()) > free) return false;
    for (int bone : added) _blendingMatrices->append(bone);
    return true;
}

ZU_CLASS(zuImpVertex3D, zuObject, ZU_CONCRETE, ZU_FIELD(initialIndex), ZU_FIELD(newIndex), ZU_FIELD(position),
         ZU_FIELD(normal), ZU_FIELD(color), ZU_FIELD(textureCoordinates).created(),
         ZU_FIELD(vertexDisplacement).created(), ZU_FIELD(normalDisplacement).created())
ZU_CLASS(zuImpVertex3DList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpVertex3DListList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpTriangleTextureCoords, zuObject, ZU_CONCRETE, ZU_FIELD(uvSetIndex), ZU_FIELD(index))
ZU_CLASS(zuImpTriangleTextureCoordsList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpTriangle, zuObject, ZU_CONCRETE, ZU_FIELD(shaderIndex), ZU_FIELD(pointIndex),
         ZU_FIELD(normalIndex), ZU_FIELD(colorIndex), ZU_FIELD(uvIndices).created())
ZU_CLASS(zuImpTriangleList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpTriangleGroup, zuObject, ZU_CONCRETE, ZU_FIELD(shaderIndex), ZU_FIELD(array))
ZU_CLASS(zuImpTriangleGroupList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpBlendedTriangleGroup, zuImpTriangleGroup, ZU_CONCRETE, ZU_FIELD(blendingMatrices).created(),
         ZU_FIELD(maxInfluenceCount))
ZU_CLASS(zuImpMultiResolutionMeshAttrs, zuObject, ZU_CONCRETE, ZU_FIELD(minimumPolygonCount),
         ZU_FIELD(minimumVertexCount), ZU_FIELD(placementPolicy), ZU_FIELD(weightPosition).setDefault(1.0f),
         ZU_FIELD(weightNormal), ZU_FIELD(weightColor), ZU_FIELD(weightTexture0), ZU_FIELD(weightTexture1),
         ZU_FIELD(weightTexture2), ZU_FIELD(weightTexture3), ZU_FIELD(weightArea).setDefault(1.0f),
         ZU_FIELD(weightAngle), ZU_FIELD(weightVolume), ZU_FIELD(evaluationPolicy),
         ZU_FIELD(evaluationCenter), ZU_FIELD(evaluationNear).setDefault(0.1f),
         ZU_FIELD(evaluationFar).setDefault(1000.0f))

} // namespace Qel::Exp
