// Blend-shape morphing. A zuMorphBase holds a base mesh and, per morph
// target, sparse displacement lists for positions and normals: the vertex
// numbers a target moves, rising and closed by the end marker 0x40000000,
// and one vector per number. A zuMorphInstance draws the base deformed by
// its weights, blended on the CPU into a working vertex array that only the
// targets whose weight is or was non-zero touch; a zuMorphInstance2 hands
// the non-zero weights to the engine core's morphed geometry attribute.
// Both take their weights from a zuMorphSequence when one is attached.
#pragma once

#include <zusg/zuAttrSet.h>
#include <zusg/zuMorphSequence.h>
#include <zusg/zuTraversal.h>

#include <zucore/zuGeometryAttrs.h>

namespace Qel::Sg {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuMorphedGeometryAttr;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuVertexArray;
using Qel::Math::zuVec3fList;
using Qel::Math::zuVec3fListList;

class zuMorphBase : public zuObject {
    ZU_DECLARE_CLASS(zuMorphBase)
public:
    // Closes every index list.
    static constexpr int32_t kEndMarker = 0x40000000;

    // ---- virtual operations added after zuObject's, in slot order ----
    // Stores the primitives; strip and fan types get a length list for
    // `count` primitives. True.
    virtual bool configurePrimitive(int type, unsigned int count, unsigned int offset);
    virtual void setPrimitiveLength(unsigned int index, unsigned int length);
    virtual unsigned int getPrimitiveLength(unsigned int index);

    // Only while no target count is set: sets it and gives the four
    // per-target lists `count` empty entries.
    void setMaxCoefficients(int count);
    int getCoefficientCount() const { return _coefCount; }

    // The displacements of a target; with its index list (one entry longer)
    // not strictly rising, both are sorted by vertex number together.
    void setPositionDisplacementVec(int target, zuVec3fList* vectors);
    void setNormalDisplacementVec(int target, zuVec3fList* vectors);
    // A copy of the numbers with the end marker appended (the caller's list
    // is left as it is); sorted with the displacements as above.
    void setPositionIndexArray(int target, const Qel::Core::zuIntList* numbers);
    void setNormalIndexArray(int target, const Qel::Core::zuIntList* numbers);
    zuVec3fList* getPositionDisplacementVec(int target) const;
    Qel::Core::zuIntList* getPositionIndexArray(int target) const;
    zuVec3fList* getNormalDisplacementVec(int target) const;
    Qel::Core::zuIntList* getNormalIndexArray(int target) const;

    void setVertexArray(zuVertexArray* va)
    {
        _vertexArray = va;
        _vertCount = va ? va->getVertexCount() : 0;
    }
    zuVertexArray* getVertexArray() const { return _vertexArray; }
    void setIndexArray(zuIndexArray* ia) { _indexArray = ia; }
    zuIndexArray* getIndexArray() const { return _indexArray; }
    int getPrimitiveType() const { return _primType; }
    unsigned int getPrimitiveCount() const { return _numPrims; }
    unsigned int getOffset() const { return _offset; }
    Qel::Gfx::zuPrimLengthArray* getStripLengths() const { return _stripLengths; }
    zuVec3fListList* getPositionDisplacementLists() const { return _posDispList; }
    zuVec3fListList* getNormalDisplacementLists() const { return _normDispList; }

    // Drops, with one report, the entries of every target whose vertex
    // number is not below the base's vertex count (and the vectors with
    // them), and closes lists that lack the end marker; true when nothing
    // had to change.
    bool validateTargets();
    // A base read from a file is checked as above.
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, vertexArray);
    ZU_FIELD_HANDLE(ObjectRef, indexArray);
    ZU_FIELD_HANDLE(Int, vertCount);
    ZU_FIELD_HANDLE(Int, coefCount);
    ZU_FIELD_HANDLE(ObjectRef, posDispList);
    ZU_FIELD_HANDLE(ObjectRef, posIndexList);
    ZU_FIELD_HANDLE(ObjectRef, normDispList);
    ZU_FIELD_HANDLE(ObjectRef, normIndexList);
    ZU_FIELD_HANDLE(Enum, primType);
    ZU_FIELD_HANDLE(UnsignedInt, numPrims);
    ZU_FIELD_HANDLE(UnsignedInt, offset);
    ZU_FIELD_HANDLE(ObjectRef, primLengths);
    ZU_FIELD_HANDLE(ObjectRef, stripLengths);

protected:
    void setDisplacements(zuVec3fListList* displacements, Qel::Core::zuIntListList* indices, int target,
                          zuVec3fList* vectors);
    void setIndices(zuVec3fListList* displacements, Qel::Core::zuIntListList* indices, int target,
                    const Qel::Core::zuIntList* numbers);

    zuSmartPointer<zuVertexArray> _vertexArray;
    zuSmartPointer<zuIndexArray> _indexArray;
    int _vertCount;
    int _coefCount;
    zuSmartPointer<zuVec3fListList> _posDispList;
    zuSmartPointer<Qel::Core::zuIntListList> _posIndexList;
    zuSmartPointer<zuVec3fListList> _normDispList;
    zuSmartPointer<Qel::Core::zuIntListList> _normIndexList;
    int32_t _primType;
    uint32_t _numPrims;
    uint32_t _offset;
    zuSmartPointer<Qel::Core::zuUnsignedIntList> _primLengths;
    zuSmartPointer<Qel::Gfx::zuPrimLengthArray> _stripLengths;
};

class zuMorphInstance : public zuGeometry {
    ZU_DECLARE_CLASS(zuMorphInstance)
public:
    Qel::Core::zuFloatList* getCoeffList() const { return _coef; }
    // Ignored without a weight list or for a target out of range.
    void setCoefficient(int target, float weight);
    float getCoefficient(int target) const;
    // The active base's target count (0 without base).
    int getCoefficientCount() const { return activeBase() ? activeBase()->getCoefficientCount() : 0; }
    void setMorphSequence(zuMorphSequence* sequence) { _morphSeq = sequence; }
    zuMorphSequence* getMorphSequence() const { return _morphSeq; }
    // The shared base; null once a transform gave the instance its own.
    zuMorphBase* getBase() const { return _base; }
    zuMorphBase* getPrivateBase() const { return _privateBase; }
    // The base the instance blends: the shared one, else its own.
    zuMorphBase* activeBase() const { return _base ? _base.get() : _privateBase.get(); }
    zuVertexArray* getMorphVertexArray() const { return _morphVa; }

    // Binds the base: a working copy of its vertices, weights at 0, and one
    // drawable over the copy with the base's primitives. Target entries the
    // base cannot hold are dropped first (validateTargets).
    void setBase(zuMorphBase* base);
    // Rebuilds the working vertices when they exist.
    void update();
    // The sequence's weights for `time`, then the rebuild.
    void update(int64_t time);
    // The first call gives the instance a private copy of its base; the
    // copy's positions and position displacements move by m, its normals
    // and normal displacements by m's inverse transpose; then the copy is bound.
    void transform(const zuMatrix44f& m) override;
    // Marks the vertex arrays as rewritten each frame (usage flag 4).
    void postFileRead() override;
    // Re-blends the working vertices of the targets whose weight is or was
    // non-zero; false when no weight changed (nothing is written).
    bool rebuildVA();

    ZU_FIELD_HANDLE(ObjectRef, base);
    ZU_FIELD_HANDLE(ObjectRef, coef);
    ZU_FIELD_HANDLE(ObjectRef, oldCoef);
    ZU_FIELD_HANDLE(ObjectRef, coefSource);
    ZU_FIELD_HANDLE(ObjectRef, dirty);
    ZU_FIELD_HANDLE(ObjectRef, morphVa);
    ZU_FIELD_HANDLE(ObjectRef, morphSeq);
    ZU_FIELD_HANDLE(ObjectRef, privateBase);
    ZU_FIELD_HANDLE(ObjectRef, dirtyNormal);

protected:
    // Makes the weight lists when missing; true when one of the first
    // `count` weights differs from the weight of the last rebuild.
    bool updateCoef(int count);

    zuSmartPointer<zuMorphBase> _base;
    zuSmartPointer<Qel::Core::zuFloatList> _coef;
    zuSmartPointer<Qel::Core::zuFloatList> _oldCoef;
    zuSmartPointer<Qel::Core::zuUnsignedCharList> _coefSource;
    zuSmartPointer<zuBitMask> _dirty; // created
    zuSmartPointer<zuVertexArray> _morphVa;
    zuSmartPointer<zuMorphSequence> _morphSeq;
    zuSmartPointer<zuMorphBase> _privateBase;
    zuSmartPointer<zuBitMask> _dirtyNormal; // created
};

class zuMorphInstance2 : public zuGeometry {
    ZU_DECLARE_CLASS(zuMorphInstance2)
public:
    // Weights below this magnitude are left out of the morph list.
    static constexpr float kNegligibleWeight = 5e-7f;

    bool isTransformable() const override { return false; }
    void setMorphSequence(zuMorphSequence* sequence) { _morphSequence = sequence; }
    zuMorphSequence* getMorphSequence() const { return _morphSequence; }
    Qel::Core::zuFloatList* getCoefficient() const { return _coefficient; }
    Qel::Core::zuIntList* getNonNullCoefficientIndex() const { return _nonNullCoefficientIndex; }
    zuMorphedGeometryAttr* getMorphGeometry() const { return _morphGeometry; }
    void setMorphGeometry(zuMorphedGeometryAttr* g) { _morphGeometry = g; }

    // The sequence's weights for `time`, then the morph list.
    void update(int64_t time);
    // The targets whose weight is not negligible, in order, handed as
    // (weight, target) entries to the morphed geometry's morph list.
    void updateCoefficientList();

    ZU_FIELD_HANDLE(ObjectRef, coefficient);
    ZU_FIELD_HANDLE(ObjectRef, nonNullCoefficientIndex);
    ZU_FIELD_HANDLE(ObjectRef, morphSequence);
    ZU_FIELD_HANDLE(ObjectRef, morphGeometry);

protected:
    zuSmartPointer<Qel::Core::zuFloatList> _coefficient;           // created
    zuSmartPointer<Qel::Core::zuIntList> _nonNullCoefficientIndex; // created
    zuSmartPointer<zuMorphSequence> _morphSequence;
    zuSmartPointer<zuMorphedGeometryAttr> _morphGeometry;
};

// The render traversal's functions of the two instance forms: the weights
// at the traversal's time, the rebuild (or the morph list), then the
// geometry function.
ZU_TRAVERSAL_RETURN zuCommonTraverseMorphInstance(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseMorphInstance2(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
