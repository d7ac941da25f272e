// Render attributes: the state a scene graph pushes to the device, as
// engine objects with persistent field tables (they live in ZUB files).
//
// Every attribute reports a 16-bit unit through getUnit (texture stage,
// blend-matrix slot, ...; 0 for attributes without units) and applies itself
// to a visual context with draw (the recording context writes it down);
// geometry attributes draw themselves. reset() puts the fields back to
// their defaults. The default attribute of a class and unit, and how many
// units a class has under a capability manager, come from
// zuAttrDefaultManager.
//
// Numeric codes the engine leaves to the device (filters, blend factors,
// texture functions, primitive types) are kept as the numbers the callers
// pass; the enumerations below name the ones the callers use.
#pragma once

#include <zucore/zuImage.h>
#include <zucore/zuUtils.h>
#include <zucore/zuVertexArray.h>
#include <zucore/zuVisualContext.h>
#include <zucore/zuVolume.h>

namespace Qel::Attrs {

using Qel::Gfx::zuCapabilityManager;
using Qel::Gfx::zuImage;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVisualContext;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

enum ZU_GFX_TEXTURE_FILTER {
    ZU_GFX_TEXTURE_FILTER_NEAREST = 0,
    ZU_GFX_TEXTURE_FILTER_LINEAR = 1,
    ZU_GFX_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST = 2,
    ZU_GFX_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST = 3,
    ZU_GFX_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR = 4,
    ZU_GFX_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR = 5,
};
Qel::Core::zuMetaEnum* getZU_GFX_TEXTURE_FILTERMetaEnum();

enum ZU_GFX_BLENDING_FUNCTION {
    ZU_GFX_BLEND_ZERO = 0,
    ZU_GFX_BLEND_ONE = 1,
    ZU_GFX_BLEND_SRC_COLOR = 2,
    ZU_GFX_BLEND_ONE_MINUS_SRC_COLOR = 3,
    ZU_GFX_BLEND_SRC_ALPHA = 4,
    ZU_GFX_BLEND_ONE_MINUS_SRC_ALPHA = 5,
    ZU_GFX_BLEND_DST_ALPHA = 6,
    ZU_GFX_BLEND_ONE_MINUS_DST_ALPHA = 7,
    ZU_GFX_BLEND_DST_COLOR = 8,
    ZU_GFX_BLEND_ONE_MINUS_DST_COLOR = 9,
    ZU_GFX_BLEND_SRC_ALPHA_SATURATE = 10,
};
Qel::Core::zuMetaEnum* getZU_GFX_BLENDING_FUNCTIONMetaEnum();

// Texture combining functions (codes 0-22; 0 modulate, 1 replace, 2 add,
// 3 decal, 4 blend, ...), kept as numbers.
Qel::Core::zuMetaEnum* getTEXTURE_FUNCTIONMetaEnum();

// A value field with its getter and setter.
#define ZU_ATTR_VALUE(Kind, Type, name, Name)                                                                \
public:                                                                                                      \
    const Type& get##Name() const { return _##name; }                                                        \
    void set##Name(const Type& v) { _##name = v; }                                                           \
    ZU_FIELD_HANDLE(Kind, name);                                                                             \
                                                                                                             \
protected:                                                                                                   \
    Type _##name;

// A unit field (16 bits) that getUnit reports.
#define ZU_ATTR_UNIT()                                                                                       \
public:                                                                                                      \
    uint16_t getUnit() const override { return _unit; }                                                      \
    void setUnit(uint16_t u) override { _unit = u; }                                                         \
    ZU_FIELD_HANDLE(UnsignedShort, unit);                                                                    \
                                                                                                             \
protected:                                                                                                   \
    uint16_t _unit;

class zuAttr : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuAttr)
public:
    virtual uint16_t getUnit() const { return 0; }
    virtual void setUnit(uint16_t) {}
    // Units this class has on a device (1 for attributes without units).
    virtual int getUnitCount(const zuCapabilityManager*) const { return 1; }
    // Applies the attribute to the device (recorded by the visual context).
    virtual void draw(zuVisualContext* vc) const;
    void apply(zuVisualContext* vc) const { draw(vc); }
    void reset() { resetFields(); }

    // Room for run-time fields that tools append to every attribute class
    // (appendRunTimeField wants offsets inside the instances): 16 bytes at
    // this offset, zero until such a field uses them.
    static size_t getRunTimeFieldOffset();
    static constexpr size_t kRunTimeFieldBytes = 16;

protected:
    friend struct zuAttrLayout;
    uint32_t _runTimeFieldRoom[kRunTimeFieldBytes / 4];
};

class zuAttrList : public Qel::Core::zuTObjectList<zuAttr> {
    ZU_DECLARE_CLASS(zuAttrList)
};
class zuNonRefCountedAttrList : public Qel::Core::zuTNonRefCountedObjectList<zuAttr> {
    ZU_DECLARE_CLASS(zuNonRefCountedAttrList)
};
class zuAttrListList : public Qel::Core::zuTObjectList<zuAttrList> {
    ZU_DECLARE_CLASS(zuAttrListList)
};

// The default attribute of each (class, unit): an instance with the field
// defaults, made on first request and kept.
class zuAttrDefaultManager : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuAttrDefaultManager)
public:
    zuAttr* getDefaultAttr(Qel::Core::zuMetaObject* type, int unit = 0);
    // Units of an attribute class under `capabilities` (null: the defaults).
    int getUnitCount(Qel::Core::zuMetaObject* type, const zuCapabilityManager* capabilities);
    void removeAll();
    ZU_FIELD_HANDLE(ObjectRef, defaults);

protected:
    Qel::Core::zuSmartPointer<Qel::Core::zuObjectStringMap> _defaults; // created; "class#unit" -> attribute
};
class zuGenericAttrDefaultManager : public zuAttrDefaultManager {
    ZU_DECLARE_CLASS(zuGenericAttrDefaultManager)
};
class zuVisualContextAttrDefaultManager : public zuAttrDefaultManager {
    ZU_DECLARE_CLASS(zuVisualContextAttrDefaultManager)
};

// Base of the attributes that only switch something on or off (`_state`).
class zuStateAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuStateAttr)
public:
    bool getState() const { return _state; }
    void setState(bool on) { _state = on; }
    void enable() { _state = true; }
    void disable() { _state = false; }
    ZU_FIELD_HANDLE(Bool, state);

protected:
    bool _state;
};

#define ZU_STATE_ATTR(Name)                                                                                  \
    class Name : public zuStateAttr {                                                                        \
        ZU_DECLARE_CLASS(Name)                                                                               \
    };
ZU_STATE_ATTR(zuMatrixOptStateAttr)
ZU_STATE_ATTR(zuNormalizeNormalsStateAttr)
ZU_STATE_ATTR(zuClippingStateAttr)
ZU_STATE_ATTR(zuBlendStateAttr)
ZU_STATE_ATTR(zuAlphaStateAttr)
ZU_STATE_ATTR(zuLightingStateAttr)
ZU_STATE_ATTR(zuDepthStateAttr)
ZU_STATE_ATTR(zuDepthWriteStateAttr)
ZU_STATE_ATTR(zuStencilStateAttr)
#undef ZU_STATE_ATTR

// On/off per texture unit.
class zuTextureStateAttr : public zuStateAttr {
    ZU_DECLARE_CLASS(zuTextureStateAttr)
    ZU_ATTR_UNIT()
public:
    int getUnitCount(const zuCapabilityManager* c) const override;
};
class zuTextureMatrixStateAttr : public zuStateAttr {
    ZU_DECLARE_CLASS(zuTextureMatrixStateAttr)
    ZU_ATTR_UNIT()
public:
    int getUnitCount(const zuCapabilityManager* c) const override;
};

// ---- matrices and time ----------------------------------------------------------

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
    void setMatrixCount(int n);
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
    void resize(int n) { _matrices->setCount(n); }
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

// ---- lights ------------------------------------------------------------------------

class zuLightAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuLightAttr)
public:
    enum Type { kDirectional = 0, kPoint = 1, kSpot = 2 };
    ZU_ATTR_VALUE(Int, int32_t, type, Type)
    ZU_ATTR_VALUE(Vec3f, zuVec3f, position, Position)
    ZU_ATTR_VALUE(Vec3f, zuVec3f, direction, Direction) // (0, 0, -1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, ambient, Ambient)     // (0, 0, 0, 1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, diffuse, Diffuse)     // (1, 1, 1, 1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, specular, Specular)   // (1, 1, 1, 1)
    ZU_ATTR_VALUE(Float, float, cutoff, Cutoff)         // degrees, 180
    ZU_ATTR_VALUE(Float, float, falloff, Falloff)
    ZU_ATTR_VALUE(Vec3f, zuVec3f, attenuation, Attenuation) // constant, linear, quadratic: (1, 0, 0)
    ZU_ATTR_VALUE(Float, float, intensity, Intensity)       // 1
    // Position and direction in world space, set by the traversal (run-time).
    ZU_ATTR_VALUE(Vec3f, zuVec3f, worldPosition, WorldPosition)
    ZU_ATTR_VALUE(Vec3f, zuVec3f, worldDirection, WorldDirection)
public:
    bool isPositional() const { return _type == kPoint || _type == kSpot; }
    // World position and direction from the light's placement matrix
    // (position as a point, direction as a normalised vector).
    void updateWorld(const zuMatrix44f& m);
};

class zuLightList : public Qel::Core::zuTObjectList<zuLightAttr> {
    ZU_DECLARE_CLASS(zuLightList)
};

class zuLightStateAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuLightStateAttr)
    ZU_ATTR_VALUE(Bool, bool, enabled, Enabled) // true
public:
    zuLightAttr* getLight() const { return _light; }
    void setLight(zuLightAttr* l) { _light = l; }
    ZU_FIELD_HANDLE(ObjectRef, light);

protected:
    Qel::Core::zuSmartPointer<zuLightAttr> _light;
};
class zuLightStateAttrList : public Qel::Core::zuTObjectList<zuLightStateAttr> {
    ZU_DECLARE_CLASS(zuLightStateAttrList)
};

// ---- geometry ------------------------------------------------------------------------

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

    ZU_FIELD_HANDLE(Enum, primitiveType);
    ZU_FIELD_HANDLE(Int, primitiveCount);
    ZU_FIELD_HANDLE(Int, startOffset);
    ZU_FIELD_HANDLE(ObjectRef, primitiveLengths);
    ZU_FIELD_HANDLE(ObjectRef, vertexArray);
    ZU_FIELD_HANDLE(ObjectRef, indexArray);

protected:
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

class zuMorphedGeometryAttr : public zuGeometryAttr {
    ZU_DECLARE_CLASS(zuMorphedGeometryAttr)
public:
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
    // The vertex array = base + sum of weight x (target - base) for
    // positions and normals (normals normalised); false when a target does not fit.
    bool update();
    ZU_FIELD_HANDLE(ObjectRef, baseArray);
    ZU_FIELD_HANDLE(ObjectRef, morphWeights);
    ZU_FIELD_HANDLE(ObjectRef, morphTargets);

protected:
    Qel::Core::zuSmartPointer<zuVertexArray> _baseArray;
    Qel::Core::zuSmartPointer<Qel::Core::zuFloatList> _morphWeights;  // created
    Qel::Core::zuSmartPointer<Qel::Core::zuObjectList> _morphTargets; // created, vertex arrays
};

class zuParticleAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuParticleAttr)
};

// Several geometry attributes drawn together; usage 0 draws them each
// time, 1 and 2 record them once into a render list of the context and
// call it (2 records again after every reset).
class zuGeometrySetAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuGeometrySetAttr)
    ZU_ATTR_VALUE(Int, int32_t, usage, Usage)
public:
    zuAttrList* getGeometryAttrs() const { return _geometryAttrs; }
    int appendGeometryAttr(zuGeometryAttr* g) { return _geometryAttrs->append(g); }
    int getRenderListHandle() const { return _renderList; }
    void draw(zuVisualContext* vc) const override;
    // Forgets the render list (deleted from the context it was made in).
    void resetRenderList();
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

// ---- textures ------------------------------------------------------------------------

class zuTextureAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuTextureAttr)
    ZU_ATTR_VALUE(Int, int32_t, imageSource, ImageSource)
    ZU_ATTR_VALUE(Enum, int32_t, minFilter, MinFilter) // ZU_GFX_TEXTURE_FILTER, linear
    ZU_ATTR_VALUE(Enum, int32_t, magFilter, MagFilter) // linear
    ZU_ATTR_VALUE(Int, int32_t, wrapS, WrapS)          // 1 repeat, 0 clamp
    ZU_ATTR_VALUE(Int, int32_t, wrapT, WrapT)
    ZU_ATTR_VALUE(Bool, bool, mipmapped, Mipmapped)
    ZU_ATTR_VALUE(Int, int32_t, mipmapTag, MipmapTag) // bit 0: mip-maps wanted
public:
    // Image of mip level l (null when none).
    zuImage* getImage(int level = 0) const { return _images->get(level); }
    // Sets level l (the list grows with empty levels).
    void setImage(zuImage* image, int level = 0);
    int getImageCount() const { return _images->getCount(); }
    Qel::Gfx::zuImageList* getImages() const { return _images; }
    // Marks the texture changed (the device reloads it).
    void touch() { ++_changeCount; }
    uint32_t getChangeCount() const { return _changeCount; }
    ZU_FIELD_HANDLE(ObjectRef, images);

protected:
    Qel::Core::zuSmartPointer<Qel::Gfx::zuImageList> _images; // created
    uint32_t _changeCount;
};
class zuTextureList : public Qel::Core::zuTObjectList<zuTextureAttr> {
    ZU_DECLARE_CLASS(zuTextureList)
};

// Six cube faces besides the texture's own image 0 (a sphere map, or the
// image of the other mappings).
class zuTextureCubeAttr : public zuTextureAttr {
    ZU_DECLARE_CLASS(zuTextureCubeAttr)
    ZU_ATTR_VALUE(Int, int32_t, mapping, Mapping) // 0 cube faces, 1 sphere map (image 0), 2 both
public:
    enum Face { kRight = 0, kLeft = 1, kUp = 2, kDown = 3, kFront = 4, kBack = 5 };
    zuImage* getCubeImage(int face) const
    {
        return (face >= 0 && face < 6) ? _cubeImages[face].get() : nullptr;
    }
    void setCubeImage(int face, zuImage* image)
    {
        if (face >= 0 && face < 6) _cubeImages[face] = image;
    }
    // Drops the images a mapping does not use: mapping 1 keeps only image
    // 0, mapping 0 keeps only the faces, 2 keeps all.
    void releaseImage(int mapping);
    ZU_FIELD_HANDLE(ObjectRefArray, cubeImages);

protected:
    Qel::Core::zuSmartPointer<zuImage> _cubeImages[6];
};

class zuTextureBindAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuTextureBindAttr)
    ZU_ATTR_UNIT()
public:
    zuTextureAttr* getTexture() const { return _texture; }
    void setTexture(zuTextureAttr* t) { _texture = t; }
    int getUnitCount(const zuCapabilityManager* c) const override;
    ZU_FIELD_HANDLE(ObjectRef, texture);

protected:
    Qel::Core::zuSmartPointer<zuTextureAttr> _texture;
};

class zuTextureFunctionAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuTextureFunctionAttr)
    ZU_ATTR_UNIT()
    ZU_ATTR_VALUE(Enum, int32_t, function, Function) // 0-22, 0 modulate
public:
    int getArgument(int i) const { return (i >= 0 && i < 3) ? _arguments[i] : 0; }
    void setArgument(int i, int v)
    {
        if (i >= 0 && i < 3) _arguments[i] = v;
    }
    int getUnitCount(const zuCapabilityManager* c) const override;
    ZU_FIELD_HANDLE(IntArray, arguments);

protected:
    int32_t _arguments[3];
};

class zuTextureCoordSourceAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuTextureCoordSourceAttr)
    ZU_ATTR_UNIT()
    ZU_ATTR_VALUE(Enum, int32_t, source, Source) // ZU_GFX_TEXTURE_COORD_SOURCE
    ZU_ATTR_VALUE(Int, int32_t, coordSet, CoordSet)
public:
    int getUnitCount(const zuCapabilityManager* c) const override;
};

class zuTextureUnloadAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuTextureUnloadAttr)
public:
    zuTextureAttr* getTexture() const { return _texture; }
    void setTexture(zuTextureAttr* t) { _texture = t; }
    ZU_FIELD_HANDLE(ObjectRef, texture);

protected:
    Qel::Core::zuSmartPointer<zuTextureAttr> _texture;
};

class zuMipMapAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuMipMapAttr)
    ZU_ATTR_VALUE(Float, float, l, L)
    ZU_ATTR_VALUE(Float, float, k, K)
};

class zuTextureAddressModeAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuTextureAddressModeAttr)
    ZU_ATTR_UNIT()
    ZU_ATTR_VALUE(Int, int32_t, modeS, ModeS)
    ZU_ATTR_VALUE(Int, int32_t, modeT, ModeT)
public:
    int getUnitCount(const zuCapabilityManager* c) const override;
};

class zuMacroTextureRegionAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuMacroTextureRegionAttr)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, region, Region) // s0, t0, s1, t1
};

// ---- raster state ------------------------------------------------------------------------

class zuBlendFunctionAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuBlendFunctionAttr)
    ZU_ATTR_VALUE(Enum, int32_t, source, Source)           // ZU_GFX_BLENDING_FUNCTION, one
    ZU_ATTR_VALUE(Enum, int32_t, destination, Destination) // zero
    ZU_ATTR_VALUE(Int, int32_t, equation, Equation) // 0 add, 1 subtract, 2 reverse subtract, 3 min, 4 max
};

class zuAlphaFunctionAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuAlphaFunctionAttr)
    ZU_ATTR_VALUE(
        Int, int32_t, function,
        Function) // 0 never, 1 less, 2 equal, 3 less-equal, 4 greater, 5 not-equal, 6 greater-equal, 7 always
    ZU_ATTR_VALUE(Float, float, reference, Reference)
};

class zuCullFaceAttr : public zuStateAttr {
    ZU_DECLARE_CLASS(zuCullFaceAttr)
    ZU_ATTR_VALUE(Int, int32_t, face, Face) // 0 front, 1 back
public:
    enum { kFront = 0, kBack = 1 };
};

class zuColorAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuColorAttr)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, color, Color) // (1, 1, 1, 1)
};

class zuColorMaskAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuColorMaskAttr)
    ZU_ATTR_VALUE(UnsignedChar, uint8_t, mask, Mask) // bits 1 r, 2 g, 4 b, 8 a; 15
};

class zuMaterialAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuMaterialAttr)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, diffuse, Diffuse)   // (0.8, 0.8, 0.8, 1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, ambient, Ambient)   // (0.2, 0.2, 0.2, 1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, specular, Specular) // (0, 0, 0, 1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, emission, Emission) // (0, 0, 0, 1)
    ZU_ATTR_VALUE(Float, float, shininess, Shininess)
};

class zuPolygonModeAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuPolygonModeAttr)
    ZU_ATTR_VALUE(Int, int32_t, mode, Mode) // 0 fill, 1 line, 2 point
};

class zuShadeModelAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuShadeModelAttr)
    ZU_ATTR_VALUE(Int, int32_t, model, Model) // 1 smooth, 0 faceted
};

class zuMaterialModeAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuMaterialModeAttr)
    ZU_ATTR_VALUE(Int, int32_t, mode, Mode) // 0 none, 3 ambient and diffuse, 5 emission
};

class zuStencilFunctionAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuStencilFunctionAttr)
    ZU_ATTR_VALUE(Int, int32_t, function, Function) // as the alpha functions; 7 always
    ZU_ATTR_VALUE(Int, int32_t, reference, Reference)
    ZU_ATTR_VALUE(UnsignedInt, uint32_t, mask, Mask) // 0xFFFFFFFF
    ZU_ATTR_VALUE(Int, int32_t, failOperation,
                  FailOperation) // 0 keep, 1 zero, 2 replace, 3 increment, 4 decrement, 5 invert
    ZU_ATTR_VALUE(Int, int32_t, depthFailOperation, DepthFailOperation)
    ZU_ATTR_VALUE(Int, int32_t, passOperation, PassOperation)
};

// Clears the frame: sets the context's clear colour and depth and clears.
class zuClearAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuClearAttr)
    ZU_ATTR_VALUE(Int, int32_t, flags, Flags)   // zuVisualContext::ClearFlags, colour and depth
    ZU_ATTR_VALUE(Vec4f, zuVec4f, color, Color) // (0, 0, 0, 1)
    ZU_ATTR_VALUE(Float, float, depth, Depth)   // 1
public:
    void draw(zuVisualContext* vc) const override;
};

class zuViewportAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuViewportAttr)
    ZU_ATTR_VALUE(Int, int32_t, x, X)
    ZU_ATTR_VALUE(Int, int32_t, y, Y)
    ZU_ATTR_VALUE(Int, int32_t, width, Width) // 0: the window's
    ZU_ATTR_VALUE(Int, int32_t, height, Height)
};

// ---- render targets ------------------------------------------------------------------------

class zuRenderDestinationAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuRenderDestinationAttr)
    ZU_ATTR_VALUE(Int, int32_t, destination, Destination) // 0 frame buffer, 1 texture
    ZU_ATTR_VALUE(Int, int32_t, width, Width)
    ZU_ATTR_VALUE(Int, int32_t, height, Height)
public:
    enum { kFrameBuffer = 0, kTexture = 1 };
    zuTextureAttr* getTexture() const { return _texture; }
    void setTexture(zuTextureAttr* t) { _texture = t; }
    ZU_FIELD_HANDLE(ObjectRef, texture);

protected:
    Qel::Core::zuSmartPointer<zuTextureAttr> _texture;
};

class zuSetRenderDestinationAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuSetRenderDestinationAttr)
public:
    zuRenderDestinationAttr* getDestination() const { return _destination; }
    void setDestination(zuRenderDestinationAttr* d) { _destination = d; }
    ZU_FIELD_HANDLE(ObjectRef, destination);

protected:
    Qel::Core::zuSmartPointer<zuRenderDestinationAttr> _destination;
};

class zuCopyRenderDestinationAttr : public zuSetRenderDestinationAttr {
    ZU_DECLARE_CLASS(zuCopyRenderDestinationAttr)
public:
    zuImage* getImage() const { return _image; }
    void setImage(zuImage* i) { _image = i; }
    ZU_FIELD_HANDLE(ObjectRef, image);

protected:
    Qel::Core::zuSmartPointer<zuImage> _image;
};

// ---- programmable pipeline ------------------------------------------------------------------

class zuVertexPipelineModeAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuVertexPipelineModeAttr)
    ZU_ATTR_VALUE(Int, int32_t, mode, Mode) // 0 fixed function, 1 vertex programs
};

class zuPixelPipelineModeAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuPixelPipelineModeAttr)
    ZU_ATTR_VALUE(Int, int32_t, mode, Mode) // 0 fixed function, 2 pixel programs
};

// A vertex program as a token stream, with the tracked-element records
// that say which matrices and values the device keeps in its constants.
class zuVertexShaderBindAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuVertexShaderBindAttr)
public:
    void setProgram(const uint32_t* tokens, int count);
    Qel::Core::zuUnsignedIntList* getProgram() const { return _program; }
    Qel::Core::zuIntList* getTrackedElements() const { return _trackedElements; }
    ZU_FIELD_HANDLE(ObjectRef, program);
    ZU_FIELD_HANDLE(ObjectRef, trackedElements);

protected:
    Qel::Core::zuSmartPointer<Qel::Core::zuUnsignedIntList> _program; // created
    Qel::Core::zuSmartPointer<Qel::Core::zuIntList> _trackedElements; // created
};

class zuPixelShaderAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuPixelShaderAttr)
public:
    void setProgram(const void* bytes, int size);
    Qel::Core::zuUnsignedCharList* getProgram() const { return _program; }
    ZU_FIELD_HANDLE(ObjectRef, program);

protected:
    Qel::Core::zuSmartPointer<Qel::Core::zuUnsignedCharList> _program; // created
};

class zuPixelShaderBindAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuPixelShaderBindAttr)
public:
    zuPixelShaderAttr* getShader() const { return _shader; }
    void setShader(zuPixelShaderAttr* s) { _shader = s; }
    ZU_FIELD_HANDLE(ObjectRef, shader);

protected:
    Qel::Core::zuSmartPointer<zuPixelShaderAttr> _shader;
};

class zuPixelShaderConstantAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuPixelShaderConstantAttr)
    ZU_ATTR_VALUE(Int, int32_t, register, Register)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, value, Value)
};

class zuVectorConstantAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuVectorConstantAttr)
    ZU_ATTR_VALUE(Int, int32_t, register, Register)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, value, Value)
};

// ---- typed lists ------------------------------------------------------------------------------
class zuModelViewMatrixAttrList : public Qel::Core::zuTObjectList<zuModelViewMatrixAttr> {
    ZU_DECLARE_CLASS(zuModelViewMatrixAttrList)
};
class zuBlendMatrixPaletteAttrList : public Qel::Core::zuTObjectList<zuBlendMatrixPaletteAttr> {
    ZU_DECLARE_CLASS(zuBlendMatrixPaletteAttrList)
};

} // namespace Qel::Attrs

namespace Qel {
// Registers every render-attribute class.
void libZUAttrs_zezRegister();
} // namespace Qel
