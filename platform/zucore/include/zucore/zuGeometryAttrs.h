// Geometry attributes (vertex and index arrays with their primitives, morphed
// geometry), geometry sets, render lists and display lists.
#pragma once

#include <zucore/zuAttrBase.h>

namespace Qel::Attrs {

class zuGeometryAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuGeometryAttr)
public:
    int getPrimitiveType() const { return _primitiveType; }
    int getPrimitiveCount() const { return _primitiveCount; }
    int getStartOffset() const { return _startOffset; }
    void setPrimitiveType(int t) { _primitiveType = t; }
    void setPrimitiveCount(int n) { _primitiveCount = n; }
    void setStartOffset(int o) { _startOffset = o; }
    void setPrimitive(int type, int count, int offset = 0)
    {
        _primitiveType = type;
        _primitiveCount = count;
        _startOffset = offset;
    }
    Qel::Gfx::zuPrimLengthArray* getPrimitiveLengths() const { return _primitiveLengths; }
    void setPrimitiveLengths(Qel::Gfx::zuPrimLengthArray* l) { _primitiveLengths = l; }

    zuVertexArray* getVertexArray() const { return _vertexArray; }
    void setVertexArray(zuVertexArray* va) { _vertexArray = va; }
    zuIndexArray* getIndexArray() const { return _indexArray; }
    void setIndexArray(zuIndexArray* ia) { _indexArray = ia; }
    uint32_t getVertexFormat() const { return _vertexArray ? _vertexArray->getFormat() : 0; }
    int getVertexCount() const { return _vertexArray ? _vertexArray->getVertexCount() : 0; }
    // Makes the arrays when missing (from the attribute's pool) and lays them out.
    bool configureVertexArray(uint32_t format, int count, int usage = 0);
    bool configureIndexArray(int count, int type = zuIndexArray::k16Bit);

    // Vertices the primitives use (one per index when indexed), from the start offset.
    int getUsedVertexCount() const;
    // The vertex number of used vertex k (through the index array).
    int getUsedVertex(int k) const;
    int getTriangleCount() const;
    // Corners of triangle t as vertex numbers; false when t is out of range.
    bool getTriangle(int t, int corners[3]) const;
    // Extent of the used positions; false (min 1e20, max -1e20) when none.
    bool getMinMax(zuVec3f& min, zuVec3f& max) const;
    void getBoundingBox(Qel::Math::zuAABox* box) const;
    // Positions as points, normals and tangent frames as directions (with
    // the inverse transpose), normals normalised again.
    void transformVertices(const zuMatrix44f& m);
    // The nearest triangle the ray's segment meets (sides as zuRay::ISET_SIDES):
    // triangle number or -1, with its distance.
    int intersectRay(const Qel::Math::zuRay* ray, int sides, float* distance = nullptr) const;

    void draw(zuVisualContext* vc) const override;

    // Write the vectors into the vertex array's tangent (binormal)
    // component, vertex by vertex from vertex 0 as far as both reach; false
    // when there is no vertex array or list, or the format lacks the component.
    bool setTangents(const Qel::Math::zuVec3fList* tangents)
    {
        return writeFrameVectors(tangents, zuVertexArray::kTangentComponent);
    }
    bool setBinormals(const Qel::Math::zuVec3fList* binormals)
    {
        return writeFrameVectors(binormals, zuVertexArray::kBinormalComponent);
    }

    ZU_FIELD_HANDLE(Enum, primitiveType);
    ZU_FIELD_HANDLE(Int, primitiveCount);
    ZU_FIELD_HANDLE(Int, startOffset);
    ZU_FIELD_HANDLE(ObjectRef, primitiveLengths);
    ZU_FIELD_HANDLE(ObjectRef, vertexArray);
    ZU_FIELD_HANDLE(ObjectRef, indexArray);

protected:
    bool writeFrameVectors(const Qel::Math::zuVec3fList* vectors, int component)
    {
        int count = 0;
        auto* out = _vertexArray && vectors ? static_cast<zuVec3f*>(_vertexArray->openComponent(
                                                  component, zuVertexArray::kWrite, nullptr, &count))
                                            : nullptr;
        if (!out) return false;
        for (int i = 0; i < count && i < vectors->getCount(); ++i) out[i] = vectors->get(i);
        _vertexArray->closeComponent(component);
        return true;
    }

    int32_t _primitiveType;
    int _primitiveCount;
    int _startOffset;
    Qel::Core::zuSmartPointer<Qel::Gfx::zuPrimLengthArray> _primitiveLengths;
    Qel::Core::zuSmartPointer<zuVertexArray> _vertexArray;
    Qel::Core::zuSmartPointer<zuIndexArray> _indexArray;
};

class zuGeometryAttr1_5 : public zuGeometryAttr {
    ZU_DECLARE_CLASS(zuGeometryAttr1_5)
};

class zuGeometryAttr2 : public zuGeometryAttr {
    ZU_DECLARE_CLASS(zuGeometryAttr2)
public:
    enum VertexDataKind {
        kPositionData = 1,
        kNormalData = 2,
        kColorData = 3,
        kTextureData = 4,
        kBlendWeightData = 5,
        kBlendIndexData = 6
    };
    // The component block of a kind (stride in bytes), null when absent.
    void* getVertexData(int kind, int* stride = nullptr) const;
};

// Dense morph data of one vertex component (positions, or normals when
// the normal flag is set): a base list of `count` vectors and, per morph
// target, a list of `count` displacements.
class zuVector3MorphData : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuVector3MorphData)
public:
    void setCount(int n) { _count = n < 0 ? 0 : n; }
    int getCount() const { return _count; }
    void setNormalData(bool on) { _normal = on; }
    bool isNormalData() const { return _normal; }
    Qel::Math::zuVec3fList* getBaseList() const { return _baseList; }
    // Appends a target's displacements (a list of `count` vectors).
    int appendTarget(Qel::Math::zuVec3fList* displacements) { return _targetList->append(displacements); }
    int getTargetCount() const { return _targetList->getCount(); }
    Qel::Math::zuVec3fList* getTarget(int t) const
    {
        return (t >= 0 && t < _targetList->getCount()) ? _targetList->get(t) : nullptr;
    }
    Qel::Math::zuVec3fListList* getTargetList() const { return _targetList; }

    ZU_FIELD_HANDLE(Int, count);
    ZU_FIELD_HANDLE(Bool, normal);
    ZU_FIELD_HANDLE(ObjectRef, baseList);
    ZU_FIELD_HANDLE(ObjectRef, targetList);

protected:
    int _count;
    bool _normal;
    Qel::Core::zuSmartPointer<Qel::Math::zuVec3fList> _baseList;       // created
    Qel::Core::zuSmartPointer<Qel::Math::zuVec3fListList> _targetList; // created
};

class zuMorphedGeometryAttr : public zuGeometryAttr {
    ZU_DECLARE_CLASS(zuMorphedGeometryAttr)
public:
    // The geometry attribute the morph data deform, and the dense morph
    // data (zuVector3MorphData) of its positions and normals.
    void setGeometry(zuGeometryAttr* g) { _geometry = g; }
    zuGeometryAttr* getGeometry() const { return _geometry; }
    int appendMorphData(zuVector3MorphData* data) { return _morphDataList->append(data); }
    int getMorphDataCount() const { return _morphDataList->getCount(); }
    zuVector3MorphData* getMorphData(int i) const
    {
        return zuVector3MorphData::dynamicCast(
            (i >= 0 && i < _morphDataList->getCount()) ? _morphDataList->get(i) : nullptr);
    }

    // Targets hold positions (and normals) of the same count as the base.
    void setBaseArray(zuVertexArray* base) { _baseArray = base; }
    zuVertexArray* getBaseArray() const { return _baseArray; }
    int appendMorphTarget(float weight, zuVertexArray* target);
    int getMorphTargetCount() const { return _morphTargets->getCount(); }
    void setMorphWeight(int i, float w)
    {
        if (i >= 0 && i < _morphWeights->getCount()) _morphWeights->set(i, w);
    }
    float getMorphWeight(int i) const
    {
        return (i >= 0 && i < _morphWeights->getCount()) ? _morphWeights->get(i) : 0.0f;
    }
    // The morph list: the first `count` entries of (weight, target number)
    // pairs. Once a count has been set the blend reads the list instead of
    // the per-target weights; setting the count grows the entries (new
    // ones: weight 0, target 0) and never shrinks them.
    void setMorphListCount(int count);
    int getMorphListCount() const { return _morphListCount; }
    bool usesMorphList() const { return _useMorphList; }
    // Ignored for j outside the count.
    void setMorphListEntry(int j, float weight, int target);
    float getMorphListWeight(int j) const
    {
        return (j >= 0 && j < _morphListCount && j < _morphListWeights->getCount())
                   ? _morphListWeights->get(j)
                   : 0.0f;
    }
    int getMorphListTarget(int j) const
    {
        return (j >= 0 && j < _morphListCount && j < _morphListTargets->getCount())
                   ? _morphListTargets->get(j)
                   : -1;
    }
    // The vertex array = base + sum of weight x (target - base) for
    // positions and normals (normals normalised), over the morph list when
    // it is in use (entries naming no target are skipped, reported once per
    // update), else over every target with its weight; false when a target
    // does not fit. With morph data instead of a base array: the geometry's
    // vertex array = the data's base + sum of weight x displacement, over
    // the morph list (a target or list that does not fit is left out).
    bool update();
    ZU_FIELD_HANDLE(ObjectRef, baseArray);
    ZU_FIELD_HANDLE(ObjectRef, morphWeights);
    ZU_FIELD_HANDLE(ObjectRef, morphTargets);
    ZU_FIELD_HANDLE(Bool, useMorphList);
    ZU_FIELD_HANDLE(Int, morphListCount);
    ZU_FIELD_HANDLE(ObjectRef, morphListWeights);
    ZU_FIELD_HANDLE(ObjectRef, morphListTargets);
    ZU_FIELD_HANDLE(ObjectRef, geometry);
    ZU_FIELD_HANDLE(ObjectRef, morphDataList);

protected:
    // update() from the morph data into the geometry's vertex array.
    bool updateFromMorphData();

    Qel::Core::zuSmartPointer<zuVertexArray> _baseArray;
    Qel::Core::zuSmartPointer<Qel::Core::zuFloatList> _morphWeights;  // created
    Qel::Core::zuSmartPointer<Qel::Core::zuObjectList> _morphTargets; // created, vertex arrays
    bool _useMorphList;
    int _morphListCount;
    Qel::Core::zuSmartPointer<Qel::Core::zuFloatList> _morphListWeights; // created
    Qel::Core::zuSmartPointer<Qel::Core::zuIntList> _morphListTargets;   // created
    Qel::Core::zuSmartPointer<zuGeometryAttr> _geometry;
    Qel::Core::zuSmartPointer<Qel::Core::zuObjectList> _morphDataList; // created, zuVector3MorphData
};

class zuParticleAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuParticleAttr)
};

// Several geometry attributes drawn together; usage 0 draws them each
// time, 1 and 2 record them once into a render list of the context and
// call it (reset releases the list; the next draw records it again).
class zuGeometrySetAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuGeometrySetAttr)
    ZU_ATTR_VALUE(Int, int32_t, usage, Usage)
public:
    zuAttrList* getGeometryAttrs() const { return _geometryAttrs; }
    int appendGeometryAttr(zuGeometryAttr* g) { return _geometryAttrs->append(g); }
    // The render list's handle, -1 when there is none.
    int getRenderListHandle() const { return _renderList > 0 ? _renderList : -1; }
    zuVisualContext* getRenderListContext() const { return _renderListContext; }
    void draw(zuVisualContext* vc) const override;
    // Forgets the render list (deleted from the context it was made in).
    void resetRenderList();
    // Takes over a list recorded elsewhere in `vc` (handle -1: none); the
    // list it held before is deleted.
    void adoptRenderList(int handle, zuVisualContext* vc);
    void reset() override { resetRenderList(); }
    void userDestruct() override { resetRenderList(); }
    ZU_FIELD_HANDLE(ObjectRef, geometryAttrs);

protected:
    Qel::Core::zuSmartPointer<zuAttrList> _geometryAttrs; // created
    mutable int _renderList;                              // not persistent
    // The context that holds the list (kept alive while the list is).
    mutable Qel::Core::zuSmartPointer<zuVisualContext> _renderListContext;
};

// A render list of a context, called when drawn.
class zuRenderListAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuRenderListAttr)
    ZU_ATTR_VALUE(Int, int32_t, handle, Handle) // run-time: handles live with their context
public:
    void draw(zuVisualContext* vc) const override;
};

// An ordered list of attributes drawn one after another; may nest.
class zuDisplayListAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuDisplayListAttr)
public:
    int append(zuAttr* a) { return _attributes->append(a); }
    int getCount() const { return _attributes->getCount(); }
    zuAttr* get(int i) const { return _attributes->get(i); }
    bool isEmpty() const { return getCount() == 0; }
    void removeAll() { _attributes->removeAll(); }
    zuAttrList* getAttrs() const { return _attributes; }
    // Replaces nested display lists by their attributes, in order (a list
    // that contains itself is not expanded again).
    void flatten();
    void draw(zuVisualContext* vc) const override;
    ZU_FIELD_HANDLE(ObjectRef, attributes);

protected:
    Qel::Core::zuSmartPointer<zuAttrList> _attributes; // created
};

} // namespace Qel::Attrs
