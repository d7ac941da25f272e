// Progressive meshes. A zuMultiResolutionMeshCore turns one triangle mesh,
// once, into arrays from which every level of detail is a prefix: edges
// collapse cheapest first by a quadric error measure, the vertices are
// written so that a collapsed vertex comes after the vertex it collapses
// into (its proxy), the triangles so that those that vanish first come last.
// A zuMultiResolutionMeshInstance is a geometry node that shares a core and
// draws it at a resolution from 0 (coarsest) to 1 (full), rewriting only the
// indices that change; the render traversal picks the resolution from the
// eye distance.
//
// Vertex numbers and indices are 16-bit: generate refuses a mesh whose
// vertices, collapse vertices included, could pass 65,535 (split it first).
#pragma once

#include <zusg/zuAttrSet.h>
#include <zusg/zuHeap.h>
#include <zusg/zuTraversal.h>

#include <zucore/zuGeometryAttrs.h>

namespace Qel::Sg {

using Qel::Attrs::zuGeometryAttr;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuVertexArray;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

// ---- working records of the builder's single-edge steps (computeCost,
// computeOptimal); generate itself works on plain arrays ----

class _vertex;
class _face;
class _edge;

class _vertexList : public Qel::Core::zuTObjectList<_vertex> {
    ZU_DECLARE_CLASS(_vertexList)
};
class _faceList : public Qel::Core::zuTObjectList<_face> {
    ZU_DECLARE_CLASS(_faceList)
};
class _edgeList : public Qel::Core::zuTObjectList<_edge> {
    ZU_DECLARE_CLASS(_edgeList)
};

// One vertex of the mesh being simplified, or one made by a collapse.
class _vertex : public zuObject {
    ZU_DECLARE_CLASS(_vertex)
public:
    zuVec3f _position;
    zuVec3f _normal;
    zuVec4f _colors;
    // Attribute lists exist when the vertex format has the attribute;
    // neighbour lists once the vertex is part of the mesh.
    zuSmartPointer<Qel::Core::zuFloatList> _textures; // 2 floats a set
    zuSmartPointer<Qel::Core::zuFloatList> _blendWeights;
    zuSmartPointer<Qel::Core::zuUnsignedCharList> _blendIndices;
    zuSmartPointer<Qel::Core::zuFloatList> _que; // the quadric's 10 floats, created
    zuSmartPointer<_edgeList> _neighborEdges;    // in edge order
    zuSmartPointer<_faceList> _neighborFaces;    // in the order they join
    _vertex* _parentVertex;                      // no reference
    uint16_t _parentIndex;
    uint16_t _index;
    uint16_t _finalIndex;

    ZU_FIELD_HANDLE(Vec3f, position);
    ZU_FIELD_HANDLE(Vec3f, normal);
    ZU_FIELD_HANDLE(Vec4f, colors);
    ZU_FIELD_HANDLE(ObjectRef, textures);
    ZU_FIELD_HANDLE(ObjectRef, blend_weights);
    ZU_FIELD_HANDLE(ObjectRef, blend_indices);
    ZU_FIELD_HANDLE(ObjectRef, que);
    ZU_FIELD_HANDLE(ObjectRef, neighbor_edges);
    ZU_FIELD_HANDLE(ObjectRef, neighbor_faces);
    ZU_FIELD_HANDLE(ObjectRef, parent_vertex);
    ZU_FIELD_HANDLE(UnsignedShort, parent_index);
    ZU_FIELD_HANDLE(UnsignedShort, index);
    ZU_FIELD_HANDLE(UnsignedShort, final_index);
};

// One triangle: its corners now, its corners at full detail and the vertex
// whose collapse removed it.
class _face : public zuObject {
    ZU_DECLARE_CLASS(_face)
public:
    _vertex* _corners[3];         // no reference
    _vertex* _originalCorners[3]; // no reference
    _vertex* _foldingVertex;      // no reference

    bool holds(const _vertex* v) const { return _corners[0] == v || _corners[1] == v || _corners[2] == v; }

    ZU_FIELD_HANDLE(ObjectRefArray, vertex);
    ZU_FIELD_HANDLE(ObjectRefArray, original_vertex);
    ZU_FIELD_HANDLE(ObjectRef, folding_vertex);
};

// One edge; its collapse cost is its heap key.
class _edge : public zuHeapable {
    ZU_DECLARE_CLASS(_edge)
public:
    float _cost;
    _vertex* _ends[2];                // the smaller index first, no reference
    _face* _faces[2];                 // the triangle that made it and a second one, no reference
    zuSmartPointer<_vertex> _optimal; // the vertex a collapse would make
    uint8_t _which;                   // substitution: the end that survives

    _vertex* otherEnd(const _vertex* v) const { return _ends[0] == v ? _ends[1] : _ends[0]; }

    ZU_FIELD_HANDLE(Float, cost);
    ZU_FIELD_HANDLE(ObjectRefArray, vertex);
    ZU_FIELD_HANDLE(ObjectRefArray, face);
    ZU_FIELD_HANDLE(ObjectRef, optimal);
    ZU_FIELD_HANDLE(UnsignedChar, which);
};

// ---- the progressive mesh ----

class zuMultiResolutionMeshCore : public zuObject {
    ZU_DECLARE_CLASS(zuMultiResolutionMeshCore)
public:
    enum VERTEX_PLACEMENT_POLICY {
        PLACEMENT_SUBSTITUTION = 0,
        PLACEMENT_MIDPOINT = 1,
        PLACEMENT_OPTIMAL = 2
    };
    enum ATTRIBUTE_WEIGHTING_POLICY {
        WEIGHT_POSITION = 0,
        WEIGHT_NORMAL = 1,
        WEIGHT_COLOR = 2,
        WEIGHT_TEXTURE0 = 3,
        WEIGHT_TEXTURE1 = 4,
        WEIGHT_TEXTURE2 = 5,
        WEIGHT_TEXTURE3 = 6,
        WEIGHT_AREA = 7,
        WEIGHT_ANGLE = 8,
        WEIGHT_VOLUME = 9,
    };
    static constexpr int kWeightCount = 10;
    // The cost of a collapse that would turn a triangle over.
    static constexpr float kRefused = 3.4028235e38f;
    // The highest vertex number the 16-bit arrays hold, plus one.
    static constexpr int kMaximumVertices = 65535;
    static zuMetaEnum* getVERTEX_PLACEMENT_POLICYMetaEnum();
    static zuMetaEnum* getATTRIBUTE_WEIGHTING_POLICYMetaEnum();

    // Made in memory: WEIGHT_POSITION and WEIGHT_AREA weigh 1.
    void userInstantiate(bool fromFile) override;

    void setMinimumVertexCount(uint16_t n) { _minimumVertexCount = n; }
    uint16_t getMinimumVertexCount() const { return _minimumVertexCount; }
    uint16_t getMaximumVertexCount() const { return _maximumVertexCount; }
    void setMinimumPolygonCount(uint32_t n) { _minimumPolygonCount = n; }
    uint32_t getMinimumPolygonCount() const { return _minimumPolygonCount; }
    uint32_t getMaximumPolygonCount() const { return _maximumPolygonCount; }
    void setPlacementPolicy(int policy) { _placementPolicy = policy; }
    int getPlacementPolicy() const { return _placementPolicy; }
    // Weights by ATTRIBUTE_WEIGHTING_POLICY; a policy out of range is ignored (0).
    void setAttributeWeight(int policy, float weight)
    {
        if (policy >= 0 && policy < kWeightCount) _weightingPolicy[policy] = weight;
    }
    float getAttributeWeight(int policy) const
    {
        return (policy >= 0 && policy < kWeightCount) ? _weightingPolicy[policy] : 0.0f;
    }
    void setVertexArray(zuVertexArray* va) { _vertexArray = va; }
    zuVertexArray* getVertexArray() const { return _vertexArray; }
    void setIndexArray(zuIndexArray* ia) { _indexArray = ia; }
    zuIndexArray* getIndexArray() const { return _indexArray; }
    Qel::Core::zuUnsignedShortList* getProxyArray() const { return _proxyArray; }
    Qel::Core::zuUnsignedShortList* getFolderArray() const { return _folderArray; }

    // Takes the drawable's triangles: de-indexed, strips and fans turned into
    // triangles, equal vertices welded; the welded arrays become the input.
    void setGeometryAttr(zuGeometryAttr* drawable);
    // Builds every level. kFailure without a vertex or index array, with an
    // index outside the vertices, or when the vertex numbers could pass
    // 65,535 (one report each; the input is left as it was).
    Qel::Core::zuResult generate();
    // True when the output arrays agree with each other: every proxy at or
    // below its vertex, every index and folder in range, the counts within
    // the arrays (what an instance needs before it walks the proxies).
    bool isConsistent() const;

    ZU_FIELD_HANDLE(ObjectRef, vertexArray);
    ZU_FIELD_HANDLE(ObjectRef, indexArray);
    ZU_FIELD_HANDLE(ObjectRef, proxyArray);
    ZU_FIELD_HANDLE(ObjectRef, folderArray);
    ZU_FIELD_HANDLE(UnsignedInt, minimumPolygonCount);
    ZU_FIELD_HANDLE(UnsignedInt, maximumPolygonCount);
    ZU_FIELD_HANDLE(UnsignedShort, minimumVertexCount);
    ZU_FIELD_HANDLE(UnsignedShort, maximumVertexCount);
    ZU_FIELD_HANDLE(Enum, placementPolicy);
    ZU_FIELD_HANDLE(FloatArray, weightingPolicy);

    // ---- the builder's steps ----
    // The cost of moving a and b to the target's position: the summed
    // quadrics at that point, or kRefused when `check` is on and moving
    // either end turns one of its other triangles over.
    float computeCost(const _vertex* a, const _vertex* b, const _vertex* target, bool check) const;
    // The edge's heap key and, except for substitution, its optimal vertex.
    void computeOptimal(_edge* edge, uint32_t format) const;

protected:
    friend struct zuMultiResolutionMeshBuilder; // one run of generate (in the source)

    zuSmartPointer<zuVertexArray> _vertexArray;
    zuSmartPointer<zuIndexArray> _indexArray;
    zuSmartPointer<Qel::Core::zuUnsignedShortList> _proxyArray;  // created
    zuSmartPointer<Qel::Core::zuUnsignedShortList> _folderArray; // created
    uint32_t _minimumPolygonCount;
    uint32_t _maximumPolygonCount;
    uint16_t _minimumVertexCount;
    uint16_t _maximumVertexCount;
    int32_t _placementPolicy;
    float _weightingPolicy[kWeightCount];
};

class zuMultiResolutionMeshInstance : public zuGeometry {
    ZU_DECLARE_CLASS(zuMultiResolutionMeshInstance)
public:
    enum DETAIL_EVALUATION_POLICY {
        EVALUATION_LINEAR = 0,
        EVALUATION_SQUARED = 1,
        EVALUATION_SQUARE_ROOT = 2,
        EVALUATION_NONE = 3,
    };
    static zuMetaEnum* getDETAIL_EVALUATION_POLICYMetaEnum();

    // Shares the core (counted) and shows its coarsest level through one new
    // drawable appended to the node. A core whose arrays disagree
    // (isConsistent) is refused with a report; null lets the core go.
    void setMultiResolutionMeshCore(zuMultiResolutionMeshCore* core);
    zuMultiResolutionMeshCore* getMultiResolutionMeshCore() const { return _mrmCore; }
    // Shows resolution t (clamped to 0..1): the triangle count between the
    // core's minimum and maximum, the indices rewritten incrementally.
    void setTargetResolution(float t);
    uint16_t getCurrentVertexCount() const { return _currentVertexCount; }
    uint32_t getCurrentPolygonCount() const { return _currentPolygonCount; }
    zuIndexArray* getInstanceArray() const { return _instanceArray; }
    // Indices written by the last setTargetResolution.
    uint32_t getRewrittenIndexCount() const { return _rewrittenIndexCount; }

    void setEvaluationPolicy(int policy) { _evaluationPolicy = policy; }
    int getEvaluationPolicy() const { return _evaluationPolicy; }
    void setNearEvaluationDistance(float d) { _nearEvaluationDistance = d; }
    float getNearEvaluationDistance() const { return _nearEvaluationDistance; }
    void setFarEvaluationDistance(float d) { _farEvaluationDistance = d; }
    float getFarEvaluationDistance() const { return _farEvaluationDistance; }
    void setEvaluationCenter(const zuVec3f& c) { _evaluationCenter = c; }
    const zuVec3f& getEvaluationCenter() const { return _evaluationCenter; }

    // The resolution for eye distance d under the node's policy and
    // distances; false when the policy is unknown and d lies between them
    // (the resolution is then left as it is).
    bool resolutionForDistance(float d, float& t) const;

    // A node read from a file starts again from its core's coarsest level
    // (the stored counts and indices are not trusted).
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, mrmCore);
    ZU_FIELD_HANDLE(ObjectRef, instanceArray);
    ZU_FIELD_HANDLE(ObjectRef, terminalArray);
    ZU_FIELD_HANDLE(ObjectRef, terminalArrayBits);
    ZU_FIELD_HANDLE(UnsignedInt, lastPolygonCount);
    ZU_FIELD_HANDLE(UnsignedInt, currentPolygonCount);
    ZU_FIELD_HANDLE(UnsignedShort, lastVertexCount);
    ZU_FIELD_HANDLE(UnsignedShort, currentVertexCount);
    ZU_FIELD_HANDLE(Enum, evaluationPolicy);
    ZU_FIELD_HANDLE(Vec3f, evaluationCenter);
    ZU_FIELD_HANDLE(Float, nearEvaluationDistance);
    ZU_FIELD_HANDLE(Float, farEvaluationDistance);

protected:
    zuGeometryAttr* instanceDrawable() const;

    zuSmartPointer<zuMultiResolutionMeshCore> _mrmCore;
    zuSmartPointer<zuIndexArray> _instanceArray;                   // created
    zuSmartPointer<Qel::Core::zuUnsignedShortList> _terminalArray; // created
    zuSmartPointer<zuBitMask> _terminalArrayBits;                  // created
    uint32_t _lastPolygonCount;
    uint32_t _currentPolygonCount;
    uint16_t _lastVertexCount;
    uint16_t _currentVertexCount;
    int32_t _evaluationPolicy;
    zuVec3f _evaluationCenter;
    float _nearEvaluationDistance;
    float _farEvaluationDistance;
    uint32_t _rewrittenIndexCount; // not persistent
};

// The render traversal's function of zuMultiResolutionMeshInstance: the
// resolution from the eye distance of the evaluation centre, then the
// geometry function.
ZU_TRAVERSAL_RETURN zuCommonTraverseMultiResolutionMeshInstance(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
