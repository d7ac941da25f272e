// Built vertices of the first-generation geometry builder and the internal
// vertex table that shares the equal vertices of one position.
//
// A zuImpVertex3D is one triangle corner made into a vertex: the position
// index it came from, its position, normal, colour, one texture coordinate
// per set and one position and normal delta per morph target. Two vertices
// are equal when everything but the position agrees exactly; the table only
// compares vertices of one position index, so the positions agree too.
#pragma once

#include <zuexp/zuImpId.h>

#include <vector>

namespace Qel::Exp {

using Qel::Core::zuIntList;
using Qel::Math::zuVec3fList;

class zuImpVertex3D : public zuObject {
    ZU_DECLARE_CLASS(zuImpVertex3D)
public:
    // True when texture coordinates, vertex and normal displacements have
    // equal counts and values and normal and colour are equal (exact float
    // comparison; the position is not compared).
    bool equalsTo(const zuImpVertex3D* other) const;

    void setInitialIndex(int i) { _initialIndex = i; }
    int getInitialIndex() const { return _initialIndex; }
    void setNewIndex(int i) { _newIndex = i; }
    int getNewIndex() const { return _newIndex; }
    void setPosition(const zuVec3f& p) { _position = p; }
    const zuVec3f& getPosition() const { return _position; }
    void setNormal(const zuVec3f& n) { _normal = n; }
    const zuVec3f& getNormal() const { return _normal; }
    void setColor(const zuVec4f& c) { _color = c; }
    const zuVec4f& getColor() const { return _color; }
    zuVec3fList* getTextureCoordinates() const { return _textureCoordinates; }
    zuVec3fList* getVertexDisplacement() const { return _vertexDisplacement; }
    zuVec3fList* getNormalDisplacement() const { return _normalDisplacement; }

    ZU_FIELD_HANDLE(Int, initialIndex);
    ZU_FIELD_HANDLE(Int, newIndex);
    ZU_FIELD_HANDLE(Vec3f, position);
    ZU_FIELD_HANDLE(Vec3f, normal);
    ZU_FIELD_HANDLE(Vec4f, color);
    ZU_FIELD_HANDLE(ObjectRef, textureCoordinates);
    ZU_FIELD_HANDLE(ObjectRef, vertexDisplacement);
    ZU_FIELD_HANDLE(ObjectRef, normalDisplacement);

protected:
    int32_t _initialIndex;
    int32_t _newIndex;
    zuVec3f _position;
    zuVec3f _normal;
    zuVec4f _color;
    zuSmartPointer<zuVec3fList> _textureCoordinates; // created
    zuSmartPointer<zuVec3fList> _vertexDisplacement; // created
    zuSmartPointer<zuVec3fList> _normalDisplacement; // created
};

class zuImpVertex3DList : public Qel::Core::zuTObjectList<zuImpVertex3D> {
    ZU_DECLARE_CLASS(zuImpVertex3DList)
};

class zuImpVertex3DListList : public Qel::Core::zuTObjectList<zuImpVertex3DList> {
    ZU_DECLARE_CLASS(zuImpVertex3DListList)
};

// Shares equal vertices of one position index. Each position index has a
// bucket; a vertex is looked for in its position's bucket and appended when
// no equal vertex is there. After the last vertex, buildReverseIndex numbers
// the vertices bucket by bucket in position order and, within a bucket, in
// order of first appearance.
//
// The vertices are kept as plain records (the table makes no engine
// object per corner); a bucket is searched through a hash of each
// vertex's data before the data are compared. A vertex is known by its
// id, the order in which it was first added.
class zuImpInternalVertexTable {
public:
    // A vertex as the table compares it: the position index, normal and
    // colour, and its texture coordinates, vertex and normal displacements
    // (counts and values).
    struct Vertex {
        int positionIndex = 0;
        zuVec3f normal;
        zuVec4f color;
        const zuVec3f* textureCoordinates = nullptr;
        int textureCoordinateCount = 0;
        const zuVec3f* vertexDisplacement = nullptr;
        int vertexDisplacementCount = 0;
        const zuVec3f* normalDisplacement = nullptr;
        int normalDisplacementCount = 0;
    };

    explicit zuImpInternalVertexTable(int bucketCount);

    // The vertex's slot in the bucket of its position index (-1 for a
    // position index outside the buckets). An equal vertex already there
    // answers its slot and the total count stays.
    int findOrAddVertex(const zuImpVertex3D* vertex);
    // The same for a plain vertex; answers the vertex id (-1 outside the
    // buckets) and, through `slot`, its slot in the bucket.
    int findOrAdd(const Vertex& vertex, int* slot = nullptr);
    // Room for this many vertices (a hint; the table grows past it).
    void reserve(int vertices);
    // Gives every vertex its output index and fills the reverse pairs.
    // False when the growth was refused (the load's budget).
    [[nodiscard]] bool buildReverseIndex();

    int getBucketCount() const { return int(_bucketSize.size()); }
    int getVertexCount() const { return int(_records.size()); }
    // Two entries per output vertex, in output order: bucket and slot.
    zuIntList* getReversePairs() const { return _reversePairs; }
    // After buildReverseIndex: the output index of a vertex id, and of the
    // vertex in a bucket's slot (-1 when there is none).
    int getNewIndex(int id) const { return _newIndex[size_t(id)]; }
    int getNewIndex(int bucket, int slot) const;
    // The vertex ids in output order.
    const std::vector<int>& getOutputOrder() const { return _outputOrder; }

    // The stored data of a vertex id.
    int getPositionIndex(int id) const { return _records[size_t(id)].positionIndex; }
    const zuVec3f& getNormal(int id) const { return _records[size_t(id)].normal; }
    const zuVec4f& getColor(int id) const { return _records[size_t(id)].color; }
    int getTextureCoordinateCount(int id) const { return _records[size_t(id)].counts[0]; }
    const zuVec3f& getTextureCoordinate(int id, int k) const
    {
        return _values[_records[size_t(id)].start + size_t(k)];
    }
    // Morph displacements of a vertex id: target t's position and normal
    // displacement.
    int getDisplacementCount(int id) const { return _records[size_t(id)].counts[1]; }
    const zuVec3f& getVertexDisplacement(int id, int t) const
    {
        const Record& r = _records[size_t(id)];
        return _values[r.start + size_t(r.counts[0]) + size_t(t)];
    }
    const zuVec3f& getNormalDisplacement(int id, int t) const
    {
        const Record& r = _records[size_t(id)];
        return _values[r.start + size_t(r.counts[0]) + size_t(r.counts[1]) + size_t(t)];
    }

private:
    struct Record {
        int positionIndex;
        int slot; // its place among the vertices of its position
        zuVec3f normal;
        zuVec4f color;
        size_t start;  // first of the vertex's values in _values
        int counts[3]; // texture coordinates, vertex and normal displacements
    };
    bool equals(const Record& r, const Vertex& v) const;
    static uint32_t hashOf(const Vertex& v);

    std::vector<int> _bucketHead; // the last vertex added to each bucket, -1 for none
    std::vector<int> _bucketSize;
    std::vector<int> _bucketStart; // after buildReverseIndex: first output index of each bucket
    std::vector<int> _next;        // per vertex: the vertex added before it to its bucket
    std::vector<uint32_t> _hashes; // per vertex
    std::vector<Record> _records;
    std::vector<zuVec3f> _values;
    std::vector<int> _newIndex;
    std::vector<int> _outputOrder;
    zuSmartPointer<zuIntList> _reversePairs;
};

} // namespace Qel::Exp
