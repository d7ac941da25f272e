/*
 * Turns texture records into bind attributes pooled by string id, and hands out shared state,
 * blend-function and mip map attributes that are made on first request. A record's image comes
 * from a file or from memory, is brought to power-of-two sides and is wrapped in a texture and a
 * bind attribute. Before the bind enters the pool, its image and texture are matched against the
 * texture list, if one is set, so that equal ones become a single object. The pool keys must not
 * change once they are inserted.
 */
#include <zuexp/zuImpTextureMapBuilder.h>

#include <zucore/zuReport.h>

#include <cstring>
#include <string>
#include <vector>

namespace Qel::Exp {

using Qel::Attrs::zuBlendFunctionAttr;
using Qel::Attrs::zuBlendStateAttr;
using Qel::Attrs::zuMipMapAttr;
using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Attrs::zuTextureList;
using Qel::Attrs::zuTextureMatrixStateAttr;
using Qel::Attrs::zuTextureStateAttr;
using Qel::Core::zuAdopt;
using Qel::Gfx::zuImage;

namespace {

// Largest side a texture of pixels in memory may have.
constexpr int kMaxSide = 32768;

// The slot owns the attribute and the caller gets a plain pointer to it. The value of on counts
// just at creation; later calls return the attribute as it stands.
template <class T> T* stateOnce(zuSmartPointer<T>& slot, bool on)
{
    if (!slot) {
        slot = zuAdopt(T::_instantiateFromPool(nullptr));
        slot->setState(on);
    }
    return slot;
}

// The file name without its folder and its extension.
std::string baseName(const char* path)
{
    std::string s = path ? path : "";
    // The folder goes first, so that a dot in a folder name is not taken for the start of the
    // extension. "maps.v2/wood.tga" gives "wood", and "wood.tar.gz" gives "wood.tar" because just
    // the last extension is cut.
    const size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s.erase(0, slash + 1);
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos) s.erase(dot);
    return s;
}

// Two textures alike: the same class, settings and images (by identity).
bool sameTexture(const zuTextureAttr* a, const zuTextureAttr* b)
{
    if (a->getType() != b->getType() || a->getMinFilter() != b->getMinFilter() ||
        a->getMagFilter() != b->getMagFilter() || a->getWrapS() != b->getWrapS() ||
        a->getWrapT() != b->getWrapT() || a->getMipmapped() != b->getMipmapped() ||
        a->getMipmapTag() != b->getMipmapTag() || a->getImageSource() != b->getImageSource() ||
        a->getImageCount() != b->getImageCount())
        return false;
    for (int i = 0; i < a->getImageCount(); ++i)
        if (a->getImage(i) != b->getImage(i)) return false;
    const auto* cubeA = Qel::Attrs::zuTextureCubeAttr::dynamicCast(a);
    const auto* cubeB = Qel::Attrs::zuTextureCubeAttr::dynamicCast(b);
    // The types were found equal above, so when a is a cube map b is one too, and cubeB needs no
    // check of its own.
    if (!cubeA) return true;
    if (cubeA->getMapping() != cubeB->getMapping()) return false;
    for (int face = 0; face < 6; ++face)
        if (cubeA->getCubeImage(face) != cubeB->getCubeImage(face)) return false;
    return true;
}

bool samePixels(const zuImage* a, const zuImage* b)
{
    // The sizes in memory must agree before memcmp runs, or it could read past the end of the
    // smaller image.
    if (a->getWidth() != b->getWidth() || a->getHeight() != b->getHeight() ||
        a->getFormat() != b->getFormat() || a->getComponentOrder() != b->getComponentOrder() ||
        a->getMemorySize() != b->getMemorySize())
        return false;
    const size_t n = a->getMemorySize();
    // With no bytes to compare, the pixel pointers are not touched, as memcmp may not be given
    // null even for a zero length.
    return n == 0 || std::memcmp(a->getPixels(), b->getPixels(), n) == 0;
}

} // namespace

// ---- mip maps ----------------------------------------------------------------------------

zuSmartPointer<zuMipMapAttr> zuImpMipMapBuilder::getMipMapAttr(int l, float k)
{
    zuSmartPointer<zuImpMipMapKLId> id = zuAdopt(zuImpMipMapKLId::_instantiateFromPool(nullptr));
    // setKL takes k before l, the reverse of this method's own parameters.
    id->setKL(k, l);
    if (zuMipMapAttr* shared = _mipMapPool->get(id.get())) return zuSmartPointer<zuMipMapAttr>(shared);
    zuSmartPointer<zuMipMapAttr> a = zuAdopt(zuMipMapAttr::_instantiateFromPool(nullptr));
    a->setL(float(l));
    a->setK(k);
    _mipMapPool->insert(a, id);
    return a;
}

ZU_CLASS(impTextureBindAttrPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(impBlendFunctionAttrPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(impMipMapAttrPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(zuImpMipMapBuilder, zuObject, ZU_CONCRETE, ZU_FIELD(mipMapPool).created())

// ---- shared states -----------------------------------------------------------------------

zuTextureStateAttr* zuImpTextureMapBuilder::getTextureEnable() { return stateOnce(_textureEnable, true); }
zuTextureStateAttr* zuImpTextureMapBuilder::getTextureDisable() { return stateOnce(_textureDisable, false); }
zuBlendStateAttr* zuImpTextureMapBuilder::getBlendEnable() { return stateOnce(_blendEnable, true); }
zuTextureMatrixStateAttr* zuImpTextureMapBuilder::getTextureMatrixEnable()
{
    return stateOnce(_textureMatrixEnable, true);
}

zuSmartPointer<zuMipMapAttr> zuImpTextureMapBuilder::getMipMap(int l, float k)
{
    // This overload shares by the values of l and k, through a builder made on first use. The
    // overload below looks in a different pool, which addTextureMap fills by texture id.
    if (!_mipMapBuilder) _mipMapBuilder = zuAdopt(zuImpMipMapBuilder::_instantiateFromPool(nullptr));
    return _mipMapBuilder->getMipMapAttr(l, k);
}

zuSmartPointer<zuMipMapAttr> zuImpTextureMapBuilder::getMipMap(const zuImpId* id) const
{
    return zuSmartPointer<zuMipMapAttr>(id ? _mipMapPool->get(id) : nullptr);
}

zuSmartPointer<zuBlendFunctionAttr> zuImpTextureMapBuilder::getBlendFunction(zuImpBlendType* type)
{
    if (!type) return {};
    zuSmartPointer<zuImpBlendId> id = zuAdopt(zuImpBlendId::_instantiateFromPool(nullptr));
    // The lookup borrows the caller's blend type, so a copy is made only when no shared attribute
    // is found.
    id->setBlendType(type);
    if (zuBlendFunctionAttr* shared = _blendFunctions->get(id.get()))
        return zuSmartPointer<zuBlendFunctionAttr>(shared);
    zuSmartPointer<zuBlendFunctionAttr> a = zuAdopt(zuBlendFunctionAttr::_instantiateFromPool(nullptr));
    a->setSource(type->getSourceFunction());
    a->setDestination(type->getDestinationFunction());
    // The key keeps its own blend type: later changes to the caller's must
    // not move it inside the sorted pool.
    id->setBlendType(zuAdopt(static_cast<zuImpBlendType*>(type->createCopy())));
    _blendFunctions->insert(a, id);
    return a;
}

// ---- the texture pool --------------------------------------------------------------------

zuSmartPointer<zuTextureBindAttr> zuImpTextureMapBuilder::getTexBind(const zuImpId* id) const
{
    return zuSmartPointer<zuTextureBindAttr>(id ? _texturePool->get(id) : nullptr);
}

zuSmartPointer<zuTextureBindAttr> zuImpTextureMapBuilder::getTexBind(int i) const
{
    if (i < 0 || i >= getTextureCount()) return {};
    return zuSmartPointer<zuTextureBindAttr>(_texturePool->get(i));
}

zuImpStringId* zuImpTextureMapBuilder::getTextureIdentifier(int i) const
{
    if (i < 0 || i >= getTextureCount()) return nullptr;
    // The cast holds because both addTextureMap overloads insert under zuImpStringId keys.
    return static_cast<zuImpStringId*>(_texturePool->getIdentifier(i));
}

// Works in two passes whose order matters. The first replaces the texture's image by an equal one
// from the list; the second looks for an alike texture, and sameTexture compares images by
// identity. Two separate loads of one picture would therefore fail the second pass if the first
// had not made them share an image.
void zuImpTextureMapBuilder::unifyTextureInTextureInfo(zuTextureBindAttr* bind)
{
    if (!_textureInfo || !bind || !bind->getTexture()) return;
    zuTextureAttr* texture = bind->getTexture();
    zuImage* image = texture->getImage(0);
    const std::string name = image ? baseName(image->getFileName()) : std::string();
    // Share an equal image of the list.
    for (int i = 0; i < _textureInfo->getCount(); ++i) {
        zuTextureAttr* entry = _textureInfo->get(i);
        if (entry == texture) return;
        zuImage* other = entry ? entry->getImage(0) : nullptr;
        if (!other || !image) continue;
        // The image is shared already, so go straight on to the search for an alike texture.
        if (other == image) break;
        // The names are compared before the pixels because that is cheaper. An image without a
        // file name is never merged by its pixels.
        if (!name.empty() && baseName(other->getFileName()) == name && samePixels(other, image)) {
            texture->setImage(other, 0);
            break;
        }
    }
    // Share an alike texture.
    for (int i = 0; i < _textureInfo->getCount(); ++i) {
        zuTextureAttr* entry = _textureInfo->get(i);
        if (entry && sameTexture(entry, texture)) {
            bind->setTexture(entry);
            return;
        }
    }
    // Nothing alike was found, so this texture joins the list and later ones can share it.
    _textureInfo->append(texture);
}

void zuImpTextureMapBuilder::addTextureMap(zuTextureBindAttr* bind, zuImpStringId* id)
{
    // The first bind under an id wins; a later one with the same id is dropped before its texture
    // is touched.
    if (!bind || !id || _texturePool->contains(id)) return;
    // This may point the bind at another texture, so callers should not assume it still holds the
    // one they set.
    unifyTextureInTextureInfo(bind);
    _texturePool->insert(bind, id);
}

bool zuImpTextureMapBuilder::canLoad(const char* fileName)
{
    if (!fileName || !*fileName) return false;
    // The probe loads the whole image and then drops it, so a check costs as much as a real load.
    zuSmartPointer<zuImage> probe = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    return probe->load(fileName);
}

int zuImpTextureMapBuilder::nextPowerOfTwo(int n)
{
    // Gives the smallest power of two not below n: 5 becomes 8, 300 becomes 512 and 512 stays.
    // Zero and negative values give 1. The limit of 2^30 keeps the shift from overflowing an int.
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

zuSmartPointer<zuImage> zuImpTextureMapBuilder::imageFromPixels(const zuImpTexture& t)
{
    int bytes = 0, format = 0;
    switch (t.pixelType) {
    case zuImpTexture::kRGBA32: bytes = 4, format = Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32; break;
    case zuImpTexture::kRGB24: bytes = 3, format = Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24; break;
    case zuImpTexture::kLuminance8: bytes = 1, format = Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8; break;
    default: return {};
    }
    if (!t.pixels || t.width <= 0 || t.height <= 0 || t.width > kMaxSide || t.height > kMaxSide) return {};
    const size_t row = size_t(t.width) * size_t(bytes);
    // The record's rows are packed tightly, while loadBuffer is told below that rows are aligned
    // to 4 bytes. An RGB row 5 pixels wide has 15 bytes and is padded to 16, so the rows must be
    // copied one by one.
    const size_t padded = (row + 3) & ~size_t(3);
    std::vector<uint8_t> buffer(padded * size_t(t.height), 0);
    for (int y = 0; y < t.height; ++y)
        std::memcpy(buffer.data() + size_t(y) * padded,
                    static_cast<const uint8_t*>(t.pixels) + size_t(y) * row, row);
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    if (!image->loadBuffer(format, t.width, t.height, buffer.data(), 4)) return {};
    return image;
}

zuSmartPointer<zuImage> zuImpTextureMapBuilder::powerOfTwoCopy(const zuImage* source)
{
    if (!source) return {};
    // The work is done on a copy, so the source keeps its size. A 300 x 200 image gives a 512 x
    // 256 copy, and one with fitting sides is copied without resampling. A failed resample gives
    // an empty pointer.
    zuSmartPointer<zuImage> target = zuAdopt(source->copy());
    const int w = nextPowerOfTwo(source->getWidth()), h = nextPowerOfTwo(source->getHeight());
    if ((w != source->getWidth() || h != source->getHeight()) && !target->resample(w, h)) return {};
    return target;
}

bool zuImpTextureMapBuilder::addTextureMap(zuImpTexture& record, zuImpStringId* id)
{
    if (!id) return false;
    // A known id counts as success, and the record is then neither read nor changed.
    if (_texturePool->contains(id)) return true;
    // The source image: from the file, or from the pixels in memory.
    zuSmartPointer<zuImage> source;
    // A file name takes precedence over pixels in memory, which are used just when the name is
    // empty.
    if (record.fileName.c_str()[0]) {
        source = zuAdopt(zuImage::_instantiateFromPool(nullptr));
        if (!source->load(record.fileName.c_str()) || source->getWidth() == 0 || source->getHeight() == 0)
            return false;
        // The record gets the size found in the file, before the sides are raised to powers of
        // two.
        record.width = source->getWidth();
        record.height = source->getHeight();
    } else {
        source = imageFromPixels(record);
        if (!source) return false;
    }
    zuSmartPointer<zuImage> image = powerOfTwoCopy(source);
    if (!image) return false;
    image->setName(record.name.c_str());

    // The texture attribute with the record's filter and wrap modes.
    zuSmartPointer<zuImpTextureFilter> filter = record.filter;
    // A record without a filter is given a default one for this call; the record itself stays
    // without.
    if (!filter) filter = zuAdopt(zuImpTextureFilter::_instantiateFromPool(nullptr));
    zuSmartPointer<zuTextureAttr> texture = zuAdopt(zuTextureAttr::_instantiateFromPool(nullptr));
    texture->setMinFilter(filter->getMinificationFilterType());
    texture->setMagFilter(filter->getMagnificationFilterType());
    switch (filter->getMipmapMode()) {
    // The mip map attribute is stored under the texture's id, where getMipMap(id) finds it. The
    // case then falls through because such a texture needs the mipmap flag and tag as well.
    case zuImpTextureFilter::AutoGeneratedMipMapWithLAndK:
        _mipMapPool->insert(getMipMap(filter->getMipmapL(), filter->getMipmapK()), id);
        [[fallthrough]];
    case zuImpTextureFilter::AutoGeneratedMipMap:
        texture->setMipmapped(true);
        texture->setMipmapTag(1);
        break;
    default: break;
    }
    // The record's wrap values are the reverse of the texture's: 0 is stored as 1, and 1 as 0.
    // Other values leave the texture's default in place.
    if (record.wrapS == 0 || record.wrapS == 1) texture->setWrapS(record.wrapS == 0 ? 1 : 0);
    if (record.wrapT == 0 || record.wrapT == 1) texture->setWrapT(record.wrapT == 0 ? 1 : 0);
    texture->setImage(image, 0);

    zuSmartPointer<zuTextureBindAttr> bind = zuAdopt(zuTextureBindAttr::_instantiateFromPool(nullptr));
    bind->setTexture(texture);
    // The image and the modes must be complete by now, since this call compares them with the
    // listed textures.
    addTextureMap(bind, id);
    return true;
}

zuSmartPointer<zuTextureBindAttr> zuImpTextureMapBuilder::getWhiteTexture()
{
    zuSmartPointer<zuImpStringId> id = zuImpMakeStringId(kWhiteTextureName);
    if (zuTextureBindAttr* white = _texturePool->get(id.get()))
        return zuSmartPointer<zuTextureBindAttr>(white);
    // One pixel with all four channels at 255. Its row is exactly 4 bytes long, so it meets the
    // alignment passed below without padding.
    const uint8_t pixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    image->loadBuffer(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 1, 1, pixel, 4);
    image->setName(kWhiteTextureName);
    zuSmartPointer<zuTextureAttr> texture = zuAdopt(zuTextureAttr::_instantiateFromPool(nullptr));
    texture->setImage(image, 0);
    zuSmartPointer<zuTextureBindAttr> bind = zuAdopt(zuTextureBindAttr::_instantiateFromPool(nullptr));
    bind->setTexture(texture);
    // Adding it under its own name lets the next call find it in the pool instead of building it
    // again.
    addTextureMap(bind, id);
    return getTexBind(id.get());
}

// The pools marked created are used above without a null check and depend on that mark. The
// unmarked state slots and mipMapBuilder are filled on first use, and textureInfo may stay null,
// in which case unifying is skipped.
ZU_CLASS(zuImpTextureMapBuilder, zuObject, ZU_CONCRETE, ZU_FIELD(textureEnable), ZU_FIELD(textureDisable),
         ZU_FIELD(blendEnable), ZU_FIELD(textureMatrixEnable), ZU_FIELD(texturePool).created(),
         ZU_FIELD(blendFunctions).created(), ZU_FIELD(mipMapBuilder), ZU_FIELD(mipMapPool).created(),
         ZU_FIELD(textureInfo))

} // namespace Qel::Exp
