// Textures (mip levels, cube faces) and the attributes that bind, combine,
// address and unload them per texture unit.
#pragma once

#include <zucore/zuAttrBase.h>

namespace Qel::Attrs {

class zuTextureAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuTextureAttr)
    ZU_ATTR_VALUE(Int, int32_t, imageSource, ImageSource)
    ZU_ATTR_VALUE(Enum, int32_t, minFilter, MinFilter) // ZU_GFX_TEXTURE_FILTER, linear
    ZU_ATTR_VALUE(Enum, int32_t, magFilter, MagFilter) // linear
    ZU_ATTR_VALUE(Int, int32_t, wrapS, WrapS)          // 1 repeat, 0 clamp
    ZU_ATTR_VALUE(Int, int32_t, wrapT, WrapT)
    // The mip-map pair: the "pair of setters" that every texture of the
    // effect shaders receives with 0 is setMipmapped and setMipmapTag; 0
    // turns mip-maps off for the texture.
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
    void reset() override { touch(); }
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

} // namespace Qel::Attrs
