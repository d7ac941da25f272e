// The base of the render attributes: zuAttr (unit, draw, reset), attribute
// lists, the default attribute of each class and unit, the device codes the
// callers name, and ZU_ATTR_VALUE / ZU_ATTR_UNIT, the field declarations the
// attribute classes use.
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
    // Releases device-side state (render lists, loaded textures, targets);
    // the fields stay as they are (resetFields gives the defaults back).
    virtual void reset() {}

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
// The defaults of one visual context (held while the manager lives).
class zuVisualContextAttrDefaultManager : public zuAttrDefaultManager {
    ZU_DECLARE_CLASS(zuVisualContextAttrDefaultManager)
public:
    zuVisualContext* getVisualContext() const { return _visualContext; }
    void setVisualContext(zuVisualContext* vc) { _visualContext = vc; }
    ZU_FIELD_HANDLE(ObjectRef, visualContext);

protected:
    Qel::Core::zuSmartPointer<zuVisualContext> _visualContext; // run-time
};

} // namespace Qel::Attrs
