// Matrix attributes (model-view, projection, texture, texture generation,
// vertex blending), time, and the blend matrices and palettes of skinning.
#pragma once

#include <zucore/zuAttrBase.h>

namespace Qel::Attrs {

class zuVisualAttribute : public zuAttr {
    ZU_DECLARE_CLASS(zuVisualAttribute)
};

// A matrix attribute: `_m`, the identity by default.
class zuMatrixAttr : public zuVisualAttribute {
    ZU_DECLARE_CLASS(zuMatrixAttr)
public:
    const zuMatrix44f& getMatrix() const { return _m; }
    zuMatrix44f& getMatrix() { return _m; }
    void setMatrix(const zuMatrix44f& m) { _m = m; }
    ZU_FIELD_HANDLE(Matrix44f, m);

protected:
    zuMatrix44f _m;
};

class zuModelViewMatrixAttr : public zuMatrixAttr {
    ZU_DECLARE_CLASS(zuModelViewMatrixAttr)
public:
    // One shared attribute holding the identity.
    static zuModelViewMatrixAttr* getIdentityAttr();
};
class zuProjectionMatrixAttr : public zuMatrixAttr {
    ZU_DECLARE_CLASS(zuProjectionMatrixAttr)
};

class zuTextureMatrixAttr : public zuMatrixAttr {
    ZU_DECLARE_CLASS(zuTextureMatrixAttr)
    ZU_ATTR_UNIT()
    ZU_ATTR_VALUE(UnsignedShort, uint16_t, coordCount, CoordCount) // 2, or 3 / 4 for projective use
    ZU_ATTR_VALUE(Bool, bool, enable, Enable)
public:
    int getUnitCount(const zuCapabilityManager* c) const override;
};

class zuTexGenMatrixAttr : public zuMatrixAttr {
    ZU_DECLARE_CLASS(zuTexGenMatrixAttr)
    ZU_ATTR_UNIT()
public:
    int getUnitCount(const zuCapabilityManager* c) const override;
};

// Unit 1-8: the blend matrix slot.
class zuVertexBlendMatrixAttr : public zuMatrixAttr {
    ZU_DECLARE_CLASS(zuVertexBlendMatrixAttr)
    ZU_ATTR_UNIT()
public:
    int getUnitCount(const zuCapabilityManager*) const override { return 9; }
};

class zuTimeAttr : public zuVisualAttribute {
    ZU_DECLARE_CLASS(zuTimeAttr)
    ZU_ATTR_VALUE(Long, int64_t, time, Time) // nanoseconds
};

class zuVertexBlendStateAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuVertexBlendStateAttr)
    ZU_ATTR_VALUE(Int, int32_t, state, State) // 0 off, n: n weights per vertex
};

class zuVertexBlendMatrixListAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuVertexBlendMatrixListAttr)
public:
    int getMatrixCount() const { return _matrices->getCount(); }
    // New slots hold fresh identity matrix objects.
    // False when the growth was refused (the matrices are then as they were).
    bool setMatrixCount(int n);
    Qel::Utils::zuMatrixObject* getMatrix(int i) const { return _matrices->get(i); }
    void setMatrix(int i, Qel::Utils::zuMatrixObject* m);
    zuMatrix44f* getMatrixPointer(int i) const
    {
        auto* m = getMatrix(i);
        return m ? &m->getMatrix() : nullptr;
    }
    const zuMatrix44f& getSkeletonTransform() const { return _skeletonTransform; }
    const zuMatrix44f& getSkeletonInverseTransform() const { return _skeletonInverseTransform; }
    // Sets the transform and its inverse (identity when it has none).
    void setSkeletonTransform(const zuMatrix44f& m);
    ZU_FIELD_HANDLE(ObjectRef, matrices);
    ZU_FIELD_HANDLE(Matrix44f, skeletonTransform);
    ZU_FIELD_HANDLE(Matrix44f, skeletonInverseTransform);

protected:
    Qel::Core::zuSmartPointer<Qel::Utils::zuMatrixObjectList> _matrices; // created
    zuMatrix44f _skeletonTransform;
    zuMatrix44f _skeletonInverseTransform;
};

class zuBlendMatricesAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuBlendMatricesAttr)
public:
    // False when the growth was refused (the entries are then as they were).
    [[nodiscard]] bool resize(int n) { return _matrices->setCount(n); }
    int getCount() const { return _matrices->getCount(); }
    zuMatrix44f& getEntry(int i) const { return (*_matrices)[i]; }
    void setEntry(int i, const zuMatrix44f& m)
    {
        if (i >= 0 && i < getCount()) _matrices->set(i, m);
    }
    // Entry i = matrix palette[i] of `list` (identity for a bad index).
    void setMatricesUsingPalette(const Qel::Utils::zuMatrixObjectList* list,
                                 const Qel::Core::zuIntList* palette);
    void setMatricesUsingList(const Qel::Utils::zuMatrixObjectList* list);
    ZU_FIELD_HANDLE(ObjectRef, matrices);

protected:
    Qel::Core::zuSmartPointer<Qel::Math::zuMatrix44fList> _matrices; // created
};

class zuBlendMatrixPaletteAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuBlendMatrixPaletteAttr)
public:
    Qel::Core::zuIntList* getPalette() const { return _palette; }
    ZU_FIELD_HANDLE(ObjectRef, palette);

protected:
    Qel::Core::zuSmartPointer<Qel::Core::zuIntList> _palette; // created: matrix index per slot
};

class zuModelViewMatrixAttrList : public Qel::Core::zuTObjectList<zuModelViewMatrixAttr> {
    ZU_DECLARE_CLASS(zuModelViewMatrixAttrList)
};
class zuBlendMatrixPaletteAttrList : public Qel::Core::zuTObjectList<zuBlendMatrixPaletteAttr> {
    ZU_DECLARE_CLASS(zuBlendMatrixPaletteAttrList)
};

} // namespace Qel::Attrs
