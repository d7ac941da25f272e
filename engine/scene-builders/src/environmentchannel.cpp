// Cube textures of environment channels and opacity folded into a diffuse
// texture's alpha.
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpShaderChannel.h>

#include <zuopt/zuQuantizeImage.h>
#include <zuopt/zuResizeImage.h>
#include <zusg/zuEnvironmentMapShader2.h>

#include <zucore/zuReport.h>

#include <string>
#include <vector>

namespace Qel::Exp {

using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Attrs::zuTextureCubeAttr;
using Qel::Core::zuAdopt;
using Qel::Gfx::zuImage;
using Qel::Gfx::zuTextureFormatInfo;

namespace {

// The cube slot of each environment face: the pairs of a face axis swap
// (the cube texture counts -X, +X, -Y, +Y, -Z, +Z).
constexpr int kCubeSlotOfFace[zuImpEnvironmentChannel::kFaceCount] = {1, 0, 3, 2, 5, 4};

// Looks up the first image of a pooled texture; the result is null when the bind, the texture or
// the image is missing. texture, if given, is written in each case, with null when nothing is
// found. Both pointers are raw and the local bind is released on return, so the caller depends on
// the pool to keep them alive.
zuImage* pooledImage(zuImpTextureMapBuilder* pool, const zuImpId* id, zuTextureAttr** texture = nullptr)
{
    zuSmartPointer<zuTextureBindAttr> bind = pool->getTexBind(id);
    zuTextureAttr* t = bind ? bind->getTexture() : nullptr;
    if (texture) *texture = t;
    return t ? t->getImage(0) : nullptr;
}

// The cube's filters: from the channel's filter, else the source texture's.
void setCubeFilters(zuTextureCubeAttr* cube, const zuImpTextureFilter* filter, const zuTextureAttr* source)
{
    if (filter) {
        cube->setMinFilter(filter->getMinificationFilterType());
        cube->setMagFilter(filter->getMagnificationFilterType());
    } else if (source) {
        cube->setMinFilter(source->getMinFilter());
        cube->setMagFilter(source->getMagFilter());
    }
}

// The sphere map of six faces of format `format` (n bytes per pixel), the
// size of the first.
zuSmartPointer<zuImage> sphereMapOf(const std::vector<zuSmartPointer<zuImage>>& faces, int format, int n)
{
    const int w = faces[0]->getWidth(), h = faces[0]->getHeight();
    // The factors are widened before multiplying: 32768 x 32768 pixels of 4 bytes make
    // 4,294,967,296, which does not fit an int.
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * size_t(n), 0);
    Qel::Sg::zuEnvironmentMapShader2::GenerateSphereMapData(w, h, n, faces[0], faces[1], faces[2], faces[3],
                                                            faces[4], faces[5], pixels.data());
    zuSmartPointer<zuImage> sphere = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    sphere->setName("sphereImage");
    if (!sphere->loadBuffer(format, w, h, pixels.data(), 1)) return {};
    return sphere;
}

} // namespace

// Builds the cube texture from the sphere map if one is set, else from the faces; with both set,
// the sphere map wins. One missing image or failed conversion gives null, and the cube receives
// its images only after every face has been prepared, so a half-filled one is never returned.
zuSmartPointer<zuTextureCubeAttr>
zuImpEnvironmentChannel::createCubeAttr(zuImpSceneGraphBuilder* builder) const
{
    if (!builder) return {};
    zuImpTextureMapBuilder* pool = builder->getTextureMapPool();
    zuSmartPointer<zuTextureCubeAttr> cube = zuAdopt(zuTextureCubeAttr::_instantiateFromPool(nullptr));

    // The sphere-map form.
    if (_sphereMapId) {
        zuTextureAttr* source = nullptr;
        zuImage* image = pooledImage(pool, _sphereMapId, &source);
        if (!image) return {};
        // Slot 0 holds the sphere map in both forms; in this one no cube faces are set.
        cube->setImage(image, 0);
        setCubeFilters(cube, _filterType, source);
        return cube;
    }

    // The cube form: every face turned and brought to face 0's format d;
    // the sphere map is made in format g (d when it has whole bytes per
    // pixel and no colour table, else RGBA).
    zuTextureAttr* firstTexture = nullptr;
    zuImage* first = pooledImage(pool, _cubeFaceTextureList[0], &firstTexture);
    if (!first) return {};
    const int d = first->getFormat();
    // The sphere map generator works with a byte count per pixel. A 24-bit format passes with 3
    // bytes and g equals d; a 4-bit or an indexed one goes through RGBA with 4.
    const bool wholeBytes = !zuTextureFormatInfo::isIndexed(d) && first->getBitsPerPixel() % 8 == 0 &&
                            first->getBitsPerPixel() > 0;
    const int g = wholeBytes ? d : int(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    const int bytes = wholeBytes ? first->getBitsPerPixel() / 8 : 4;

    // faces holds the pictures for the cube in format d, sphereFaces the input of the sphere map
    // in format g. When the formats are equal, both lists point to the same images.
    std::vector<zuSmartPointer<zuImage>> faces(kFaceCount), sphereFaces(kFaceCount);
    for (int i = 0; i < kFaceCount; ++i) {
        zuImage* image = pooledImage(pool, _cubeFaceTextureList[i]);
        if (!image) return {};
        const char* id = _cubeFaceTextureList[i]->getString();
        zuSmartPointer<zuImage> turned = zuAdopt(image->rotate(_cubeFaceRotationList[i]));
        if (!turned) {
            zuReportError("Cannot turn %s by %g degrees", id, double(_cubeFaceRotationList[i]));
            return {};
        }
        // Face 0 sets the format, so a face that already has it skips the conversion.
        if (turned->getFormat() != d && !turned->convert(d)) {
            zuReportError("Cannot convert %s to the common pixel format", id);
            return {};
        }
        sphereFaces[size_t(i)] = turned;
        if (g != d) {
            // A copy is converted, because turned itself has to stay in format d for the cube.
            sphereFaces[size_t(i)] = zuAdopt(turned->copy());
            if (!sphereFaces[size_t(i)]->convert(g)) {
                zuReportError("Cannot convert %s to the sphere map pixel format", id);
                return {};
            }
        }
        // An image named "sky" becomes "sky.cube_2" as face 2, and one without a name becomes
        // "cubeImage.cube_2".
        const std::string name =
            std::string(image->getName()[0] ? image->getName() : "cubeImage") + ".cube_" + std::to_string(i);
        turned->setName(name.c_str());
        faces[size_t(i)] = turned;
    }

    zuSmartPointer<zuImage> sphere = sphereMapOf(sphereFaces, g, bytes);
    if (!sphere) return {};
    if (zuTextureFormatInfo::isIndexed(d)) {
        // Every face and the sphere map take face 0's colour table.
        zuSmartPointer<Qel::Gfx::zuClut> clut(faces[0]->getClut());
        if (!clut) return {};
        for (int i = 1; i < kFaceCount; ++i)
            if (!faces[size_t(i)]->getClut() || !faces[size_t(i)]->getClut()->equals(clut))
                faces[size_t(i)]->setClut(clut);
        // For an indexed d the sphere map was made in RGBA, so it still has to be brought to the
        // shared colour table.
        if (!Qel::Opt::setImageClut(sphere, clut, d)) return {};
    } else if (g != d && sphere->canConvert(d)) {
        sphere->convert(d);
    }

    cube->setImage(sphere, 0);
    // The table swaps the two faces of each axis: face 0 goes to slot 1 and face 1 to slot 0.
    for (int i = 0; i < kFaceCount; ++i) cube->setCubeImage(kCubeSlotOfFace[i], faces[size_t(i)]);
    setCubeFilters(cube, _filterType, firstTexture);
    return cube;
}

// Sees to it that the channel's texture identifier names a pooled cube. An identifier already in
// the pool is only checked: a texture of another kind is reported and the identifier cleared, and
// a later call would then build a cube. With no pooled texture, the cube is built here and added
// to the pool under a name made from its sources. If building fails, the identifier is left as it
// was.
void zuImpEnvironmentChannel::validate(zuImpSceneGraphBuilder* builder)
{
    if (!builder) return;
    zuImpTextureMapBuilder* pool = builder->getTextureMapPool();
    if (_textureIdentifier && pool->getTextureMap(_textureIdentifier)) {
        zuSmartPointer<zuTextureBindAttr> bind = pool->getTexBind(_textureIdentifier);
        if (!zuTextureCubeAttr::dynamicCast(bind ? bind->getTexture() : nullptr)) {
            // The message reads the identifier, so it has to come before the identifier is
            // cleared.
            zuReportWarning("Texture for channel %s is not a texture cube.", _textureIdentifier->getString());
            _textureIdentifier = nullptr;
        }
        return;
    }
    zuSmartPointer<zuTextureCubeAttr> cube = createCubeAttr(builder);
    if (!cube) return;
    std::string text;
    if (_sphereMapId) {
        text = std::string(kSphereMapPrefix) + _sphereMapId->getString();
    } else {
        // The face names are run together in face order, so "a" to "f" give "abcdef"; unset faces
        // are skipped, and the channel's own name is used when nothing is left.
        for (const auto& id : _cubeFaceTextureList)
            if (id) text += id->getString();
        if (text.empty()) text = getName();
    }
    // Without a name there is no key for the pool, and the cube just built is dropped.
    if (text.empty()) return;
    _textureIdentifier = zuImpMakeStringId(text.c_str());
    zuSmartPointer<zuTextureBindAttr> bind = zuAdopt(zuTextureBindAttr::_instantiateFromPool(nullptr));
    bind->setTexture(cube);
    // Once the pool holds this identifier, the next call stops at the check above and builds no
    // second cube.
    pool->addTextureMap(bind, _textureIdentifier);
}

// ---- opacity into alpha -------------------------------------------------------------------

namespace {

// The image resampled to width x height by the optimizer's image scaling;
// false when it does not come out at that size.
bool resizeTo(zuImage* image, int width, int height)
{
    if (image->getWidth() == width && image->getHeight() == height) return true;
    zuSmartPointer<Qel::Opt::zuResizeImage> resize =
        zuAdopt(Qel::Opt::zuResizeImage::_instantiateFromPool(nullptr));
    // Half a pixel more than the target: the scaled size is truncated.
    resize->setWidthFactor((float(width) + 0.5f) / float(image->getWidth()));
    resize->setHeightFactor((float(height) + 0.5f) / float(image->getHeight()));
    resize->setMaxWidth(width);
    resize->setMaxHeight(height);
    // Rounding to a power of two would miss a target such as 100, and the size test at the end
    // would then fail.
    resize->setUseNextPowerOfTwo(false);
    resize->scale(image);
    return image->getWidth() == width && image->getHeight() == height;
}

} // namespace

// Merges the opacity texture into the alpha of the diffuse texture and returns a channel for the
// result. Without a builder or an opacity image the given channel comes back as it is, which may
// be null. Null also stands for a pair that cannot be merged. On success the caller gets a
// separate channel, and the one passed in is not changed.
zuSmartPointer<zuImpDiffuseShaderChannel>
zuImpOpacityChannel::replaceAlpha(zuImpSceneGraphBuilder* builder, zuImpDiffuseShaderChannel* diffuse) const
{
    zuSmartPointer<zuImpDiffuseShaderChannel> unchanged(diffuse);
    if (!builder) return unchanged;
    zuImpTextureMapBuilder* pool = builder->getTextureMapPool();
    zuImage* opacitySource = pooledImage(pool, _textureIdentifier);
    if (!opacitySource) return unchanged;
    const char* opacityName = getTextureIdentifierText();
    if (diffuse) {
        // Colour and alpha end up in one texture, looked up through one UV set and one
        // transformation, so channels that differ in either cannot be merged.
        if (diffuse->getUVSetIndex() != _uvSetIndex) {
            zuReportWarning("Opacity (%s) and diffuse (%s) channels do not share the same UV set.",
                            opacityName, diffuse->getTextureIdentifierText());
            return {};
        }
        if (!sameUVTransform(diffuse->getUVTransform(), getUVTransform())) {
            zuReportWarning("Opacity (%s) and diffuse (%s) channels do not share the same UV transformation.",
                            opacityName, diffuse->getTextureIdentifierText());
            return {};
        }
    }

    // The opacity as 8-bit alpha (converted to luminance, then relabelled).
    zuSmartPointer<zuImage> alpha = zuAdopt(opacitySource->copy());
    // The order matters: conversion works out the grey level, and the new label then has the same
    // byte read as alpha, so grey 200 ends as alpha 200.
    if (!alpha->convert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8) ||
        !alpha->setFormat(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_A_8))
        return {};

    // The diffuse picture as RGBA: the diffuse texture, or the white one.
    std::string diffuseName;
    zuImage* colourSource = nullptr;
    if (diffuse && diffuse->getTextureIdentifier()) {
        colourSource = pooledImage(pool, diffuse->getTextureIdentifier());
        diffuseName = diffuse->getTextureIdentifierText();
    }
    // This also covers a diffuse channel whose texture has no image in the pool; the name taken
    // from it is replaced as well.
    if (!colourSource) {
        zuSmartPointer<zuTextureBindAttr> white = pool->getWhiteTexture();
        colourSource = white->getTexture()->getImage(0);
        diffuseName = "White Texture";
    }
    // The source belongs to the pool and may be the shared white texture, so conversion and alpha
    // are applied to a copy.
    zuSmartPointer<zuImage> colour = zuAdopt(colourSource->copy());
    if (!colour->convert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) return {};

    // One size: the wider image (at equal widths the taller) gives it.
    if (colour->getWidth() != alpha->getWidth() || colour->getHeight() != alpha->getHeight()) {
        // Width decides before height: with colour at 256 x 64 and alpha at 128 x 512, colour
        // counts as larger and alpha is brought to 256 x 64, although it has more pixels.
        const bool colourLarger =
            colour->getWidth() > alpha->getWidth() ||
            (colour->getWidth() == alpha->getWidth() && colour->getHeight() > alpha->getHeight());
        zuImage* larger = colourLarger ? colour.get() : alpha.get();
        zuImage* smaller = colourLarger ? alpha.get() : colour.get();
        // smaller points at one of the two private copies, so scaling it in place leaves the
        // pooled images alone.
        if (!resizeTo(smaller, larger->getWidth(), larger->getHeight())) {
            zuReportWarning("Resizing of textures for opcaity failed.");
            return {};
        }
    }
    // Both images have the same size by now, so each alpha value has its colour pixel.
    if (!colour->setComponent(zuImage::kAlpha, alpha)) return {};

    // The pool key joins both names: a diffuse "wall" with an opacity "holes" gives "wall -
    // holes".
    const std::string name = diffuseName + " - " + opacityName;
    zuSmartPointer<zuImpStringId> id = zuImpMakeStringId(name.c_str());
    colour->setName(name.c_str());
    zuSmartPointer<zuTextureAttr> texture = zuAdopt(zuTextureAttr::_instantiateFromPool(nullptr));
    texture->setImage(colour, 0);
    zuSmartPointer<zuTextureBindAttr> bind = zuAdopt(zuTextureBindAttr::_instantiateFromPool(nullptr));
    bind->setTexture(texture);
    pool->addTextureMap(bind, id);

    zuSmartPointer<zuImpDiffuseShaderChannel> result;
    if (diffuse) {
        // The copy keeps the diffuse channel's own settings, and only its texture identifier is
        // replaced below.
        result = zuAdopt(static_cast<zuImpDiffuseShaderChannel*>(diffuse->createCopy()));
    } else {
        result = zuAdopt(zuImpDiffuseShaderChannel::_instantiateFromPool(nullptr));
        // With no diffuse channel to copy, filter, blending, UV set and transformation come from
        // the opacity channel, so the merged texture is placed as the opacity was.
        result->setFilterType(_filterType);
        result->setBlendType(_blendType);
        result->setUVSetIndex(_uvSetIndex);
        result->setTransformBuilder(_transformBuilder);
    }
    result->setTextureIdentifier(id);
    return result;
}

} // namespace Qel::Exp
