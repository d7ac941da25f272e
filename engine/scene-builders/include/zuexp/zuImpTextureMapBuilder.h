// The scene's textures and the attributes that go with them.
//
// zuImpTextureMapBuilder loads each texture once per identifier (a
// zuImpStringId) from an image file or from pixels in memory, copies it
// into an image whose sides are powers of two (resampled up when a side is
// not), makes its zuTextureAttr with the record's filter and wrap modes,
// and keeps the zuTextureBindAttr under the identifier; the first texture
// under an identifier stays. Equal textures share one image and one
// texture attribute (unifyTextureInTextureInfo). It also hands out the
// scene's shared blend functions (by blend type), mip-map attributes (by L
// and K), the one-pixel white texture and the texture and blend enables.
//
// Users: the shader builders and channels (getTexBind, getMipMap,
// getBlendFunction, getWhiteTexture, the enables), the model loader
// (addTextureMap with a zuImpTexture record, getTextureMap) and the
// builders' XML dump (getTexBind by index, getTextureCount).
#pragma once

#include <zuexp/zuImpSortedObjectPool.h>
#include <zuexp/zuImpTexture.h>

#include <zucore/zuRasterAttrs.h>
#include <zucore/zuStateAttrs.h>
#include <zucore/zuTextureAttrs.h>

namespace Qel::Exp {

class impTextureBindAttrPool : public zuImpSortedTObjectPool<Qel::Attrs::zuTextureBindAttr> {
    ZU_DECLARE_CLASS(impTextureBindAttrPool)
};
class impBlendFunctionAttrPool : public zuImpSortedTObjectPool<Qel::Attrs::zuBlendFunctionAttr> {
    ZU_DECLARE_CLASS(impBlendFunctionAttrPool)
};
class impMipMapAttrPool : public zuImpSortedTObjectPool<Qel::Attrs::zuMipMapAttr> {
    ZU_DECLARE_CLASS(impMipMapAttrPool)
};

// Shared mip-map attributes by (L, K).
class zuImpMipMapBuilder : public zuObject {
    ZU_DECLARE_CLASS(zuImpMipMapBuilder)
public:
    zuSmartPointer<Qel::Attrs::zuMipMapAttr> getMipMapAttr(int l, float k);
    ZU_FIELD_HANDLE(ObjectRef, mipMapPool);

protected:
    zuSmartPointer<impMipMapAttrPool> _mipMapPool; // created
};

class zuImpTextureMapBuilder : public zuObject {
    ZU_DECLARE_CLASS(zuImpTextureMapBuilder)
public:
    // Name and identifier of the white texture.
    static constexpr const char* kWhiteTextureName = "SingleWhitePixel";

    // Adds `bind` under `id` after unifying its texture with the scene's
    // textures; an identifier already present keeps its first texture.
    void addTextureMap(Qel::Attrs::zuTextureBindAttr* bind, zuImpStringId* id);
    // Makes the texture of a record under `id`: true when the identifier was
    // known already (nothing is loaded) or the texture was made; false when
    // the image cannot be loaded or made, or has a side of 0. The record's
    // width and height are set from a loaded file.
    bool addTextureMap(zuImpTexture& texture, zuImpStringId* id);
    bool getTextureMap(const zuImpId* id) const { return _texturePool && _texturePool->contains(id); }
    // The bind attribute under `id`; null for a null or missing identifier.
    zuSmartPointer<Qel::Attrs::zuTextureBindAttr> getTexBind(const zuImpId* id) const;
    // The i-th bind attribute in identifier order; null out of range.
    zuSmartPointer<Qel::Attrs::zuTextureBindAttr> getTexBind(int i) const;
    zuImpStringId* getTextureIdentifier(int i) const;
    int getTextureCount() const { return _texturePool ? _texturePool->getCount() : 0; }
    // The mip-map attribute kept for the texture under `id` (textures with
    // L and K); null when none.
    zuSmartPointer<Qel::Attrs::zuMipMapAttr> getMipMap(const zuImpId* id) const;
    // The shared mip-map attribute of (L, K).
    zuSmartPointer<Qel::Attrs::zuMipMapAttr> getMipMap(int l, float k);
    // The shared blend function of the blend type's two functions.
    zuSmartPointer<Qel::Attrs::zuBlendFunctionAttr> getBlendFunction(zuImpBlendType* type);
    // The bind attribute of a 1 x 1 white RGBA texture whose image is named
    // "SingleWhitePixel", made once and kept under that identifier.
    zuSmartPointer<Qel::Attrs::zuTextureBindAttr> getWhiteTexture();
    // Shared states, made on the first call.
    Qel::Attrs::zuTextureStateAttr* getTextureEnable();
    Qel::Attrs::zuTextureStateAttr* getTextureDisable();
    Qel::Attrs::zuBlendStateAttr* getBlendEnable();
    Qel::Attrs::zuTextureMatrixStateAttr* getTextureMatrixEnable();

    // The list of the scene's textures that new textures are unified with
    // (the scene graph builder sets it); null: no unification.
    void setTextureInfo(Qel::Attrs::zuTextureList* list) { _textureInfo = list; }
    Qel::Attrs::zuTextureList* getTextureInfo() const { return _textureInfo; }
    // Makes `bind`'s texture share an image and a texture attribute with
    // equal textures of the list: an image is shared when both images have
    // the same non-empty file name without folder and extension and equal
    // pixels; then the first texture of the list that is alike (same class
    // and settings, the same images) becomes the bind's texture. A texture that
    // finds no alike entry joins the list.
    void unifyTextureInTextureInfo(Qel::Attrs::zuTextureBindAttr* bind);

    // Whether an image can be loaded from the file.
    static bool canLoad(const char* fileName);
    // The image of a record's pixels in memory: rows copied into rows padded
    // to 4 bytes; null for an unknown pixel kind, a bad size or no pixels.
    static zuSmartPointer<Qel::Gfx::zuImage> imageFromPixels(const zuImpTexture& texture);
    // A copy of `source` whose sides are the next powers of two at or above
    // its own (resampled when a side changes).
    static zuSmartPointer<Qel::Gfx::zuImage> powerOfTwoCopy(const Qel::Gfx::zuImage* source);
    static int nextPowerOfTwo(int n);

    ZU_FIELD_HANDLE(ObjectRef, textureEnable);
    ZU_FIELD_HANDLE(ObjectRef, textureDisable);
    ZU_FIELD_HANDLE(ObjectRef, blendEnable);
    ZU_FIELD_HANDLE(ObjectRef, textureMatrixEnable);
    ZU_FIELD_HANDLE(ObjectRef, texturePool);
    ZU_FIELD_HANDLE(ObjectRef, blendFunctions);
    ZU_FIELD_HANDLE(ObjectRef, mipMapBuilder);
    ZU_FIELD_HANDLE(ObjectRef, mipMapPool);
    ZU_FIELD_HANDLE(ObjectRef, textureInfo);

protected:
    zuSmartPointer<Qel::Attrs::zuTextureStateAttr> _textureEnable;
    zuSmartPointer<Qel::Attrs::zuTextureStateAttr> _textureDisable;
    zuSmartPointer<Qel::Attrs::zuBlendStateAttr> _blendEnable;
    zuSmartPointer<Qel::Attrs::zuTextureMatrixStateAttr> _textureMatrixEnable;
    zuSmartPointer<impTextureBindAttrPool> _texturePool;      // created
    zuSmartPointer<impBlendFunctionAttrPool> _blendFunctions; // created
    zuSmartPointer<zuImpMipMapBuilder> _mipMapBuilder;
    zuSmartPointer<impMipMapAttrPool> _mipMapPool; // created
    zuSmartPointer<Qel::Attrs::zuTextureList> _textureInfo;
};

} // namespace Qel::Exp
