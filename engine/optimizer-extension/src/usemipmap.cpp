/*
 * Replaces the single image of a texture with a chain of ever smaller copies, down to one pixel on
 * the larger side. The settings come from the registry through configure, which also loads the
 * list of image names that isListed consults. For each texture, visitor decides by name, pixel
 * kind and mipmap tag whether to go on, and then buildChain does the work. There the image is
 * converted to a 32-bit RGBA form, each level is scaled from the one before, and all levels are
 * converted back to the starting format.
 */
#include <zuoptext/zuUseMipmap.h>

#include <zuopt/zuConvertImage.h>
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuResizeImage.h>

#include <zucore/zuFiles.h>
#include <zucore/zuImage.h>
#include <zucore/zuRegistry.h>
#include <zucore/zuTextureAttrs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Qel::OptExtension {

using Qel::Attrs::zuTextureAttr;
using Qel::Core::zuAdopt;
using Qel::Gfx::zuImage;
using Qel::Gfx::zuImageUtils;
using Qel::Opt::zuConvertImage;
using Qel::Opt::zuResizeImage;

namespace {

// The texture filter names that configure accepts and their values.
struct FilterName {
    const char* name;
    int value;
};
constexpr FilterName kFilterNames[] = {
    {"Nearest", 0},
    {"Linear", 1},
    {"NearestMipmapNearest", 2},
    {"NearestMipmapLinear", 3},
    {"LinearMipmapNearest", 4},
    {"LinearMipmapLinear", 5},
};

constexpr int kDefaultMinFilter = 3; // NearestMipmapLinear
constexpr int kDefaultMagFilter = 1; // Linear
constexpr int kWorkingOrder = 100;   // the converter's default component order

// A helper pass of libZUOpt, sharing this pass's interfaces when it has them.
template <class T> zuSmartPointer<T> helperPass(Qel::Opt::zuOptInterface* optInterface)
{
    // With an interface the helper is made through it; without one it is instantiated directly.
    if (optInterface) {
        zuSmartPointer<Qel::Opt::zuOptBase> made = optInterface->createOptBase(T::getClassMetaSafe());
        // The result is null when the created object is not a T, so callers check it. The returned
        // pointer takes its own hold before made lets go.
        return zuSmartPointer<T>(T::dynamicCast(made.get()));
    }
    return zuAdopt(T::_instantiate());
}

} // namespace

// Matches the whole name, case included: "Linear" gives 1, while "linear" or null gives -1. No
// table value is negative, so -1 can stand for an unknown name.
int zuUseMipmap::textureFilterFromName(const char* name)
{
    for (const FilterName& f : kFilterNames)
        if (name && std::strcmp(name, f.name) == 0) return f.value;
    return -1;
}

// Counts the full-size image and one level for each halving of the larger side. For 256 by 64 that
// is 9, and for 5 by 3 it is 3 (5, 2, 1). Sizes below 2 give 1, so there is at least the base
// level.
int zuUseMipmap::levelCount(int width, int height)
{
    const int larger = std::max(width, height);
    if (larger < 2) return 1;
    int levels = 1;
    for (int size = larger; size >= 2; size /= 2) ++levels;
    return levels;
}

// Puts the level number before the extension: "maps/brick.tga" at level 2 becomes
// "maps/brick-2.tga". A null name gives just the number part, such as "-2".
std::string zuUseMipmap::levelName(const char* name, int level)
{
    const std::string full = name ? name : "";
    const size_t slash = full.find_last_of("/\\");
    const size_t dot = full.rfind('.');
    // A dot counts only after the last slash, so "maps.old/brick" has no extension and becomes
    // "maps.old/brick-1".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? full.substr(0, dot) : full;
    const std::string extension = hasExtension ? full.substr(dot) : std::string();
    char number[16];
    std::snprintf(number, sizeof number, "-%d", level);
    return stem + number + extension;
}

zuMetaObject* zuUseMipmap::getVisitedObjectMeta() { return zuTextureAttr::getClassMetaSafe(); }

// Takes over the settings found in the section and leaves a field as it was when its key is
// absent. An unknown filter name returns false at once, before the exclude mode and the image list
// are read; a minimum filter accepted earlier stays set.
bool zuUseMipmap::configure(int section)
{
    printf("zuUseMipmap::configure: we are here...\n");
    if (!_registry) return true;
    std::string value;
    const struct {
        const char* key;
        int32_t* field;
    } filters[] = {{minFilterToken, &_minFilter}, {magFilterToken, &_magFilter}};
    for (const auto& f : filters) {
        if (!_registry->getValue(section, f.key, value, "")) continue;
        const int filter = textureFilterFromName(value.c_str());
        if (filter < 0) {
            std::printf("zuUseMipmap: Format %s not recognized\n", value.c_str());
            return false;
        }
        *f.field = filter;
    }
    if (_registry->getValue(section, isExcludeToken, value, "")) {
        // The comparison ignores case. A value other than the two words leaves the mode unchanged.
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (value == "exclude") _isExclude = true;
        if (value == "include") _isExclude = false;
    }
    if (_registry->getValue(section, imageListFilenameToken, value, "")) _imageListFilename = value.c_str();
    // The list is read afresh: a second configure does not add the names again.
    _imageList->removeAll();
    if (!_imageListFilename.isEmpty()) {
        zuSmartPointer<Qel::Core::zuFile> file = zuAdopt(Qel::Core::zuFile::_instantiate());
        // A file that cannot be opened leaves the list empty without failing. In exclude mode
        // every named image then passes isListed; in include mode none does.
        if (file->open(_imageListFilename.c_str(), "r")) {
            parseImageListFile(file);
            file->close();
        }
    }
    return true;
}

int zuUseMipmap::parseImageListFile(Qel::Core::zuFile* file)
{
    // The image converter reads list files of the same form.
    zuSmartPointer<zuConvertImage> reader = zuAdopt(zuConvertImage::_instantiate());
    const int result = reader->parseImageListFile(file);
    for (int i = 0; i < reader->getImageList()->getCount(); ++i)
        _imageList->append((*reader->getImageList())[i]);
    return result;
}

// Compares only the file name, without its path, with the list. Being listed rules an image out in
// exclude mode and is required in include mode.
bool zuUseMipmap::isListed(const char* imageName)
{
    const std::string file = zuImageUtils::getFileName(imageName);
    bool listed = false;
    for (int i = 0; i < _imageList->getCount() && !listed; ++i) listed = file == (*_imageList)[i].str();
    if (_isExclude && listed) {
        printf("zuUseMipmap: (%s) excluded from mipmap generation\n", imageName);
        return false;
    }
    if (!_isExclude && !listed) {
        printf("zuUseMipmap: (%s) not included in mipmap generation\n", imageName);
        return false;
    }
    return true;
}

void zuUseMipmap::visitor(zuObject* object)
{
    zuTextureAttr* texture = zuTextureAttr::dynamicCast(object);
    zuImage* image = texture ? texture->getImage(0) : nullptr;
    if (!image) return;
    if (image->hasName()) {
        if (!isListed(image->getName())) return;
    } else {
        // Unnamed images skip the list check and get a name here, because the names of the levels
        // are built from it.
        image->setName("image");
    }
    if (image->isIndexed()) {
        printf("zuUseMipmap: (%s) skipping palettized image\n", image->getName());
        return;
    }
    // A tag of 1 asks for mipmaps and keeps the texture's own filters. Other textures are passed
    // over when mipmapTaggedOnly is set, and otherwise get the configured filters.
    if (texture->getMipmapTag() != 1) {
        if (mipmapTaggedOnly) return;
        texture->setMinFilter(_minFilter);
        texture->setMagFilter(_magFilter);
    }
    // Clearing the tag keeps a later run limited to tagged textures from building the chain again.
    texture->setMipmapTag(0);
    buildChain(texture, image->getName());
}

void zuUseMipmap::buildChain(zuTextureAttr* texture, const std::string& baseName)
{
    // This pointer keeps the base image alive while the texture's image list is emptied below.
    zuSmartPointer<zuImage> image(texture->getImage(0));
    zuSmartPointer<zuResizeImage> resizer = helperPass<zuResizeImage>(_optInterface);
    zuSmartPointer<zuConvertImage> converter = helperPass<zuConvertImage>(_optInterface);
    if (!resizer || !converter) return;
    printf("Setting Filter Type to %d\n", _filterType);
    resizer->setFilterType(_filterType);
    converter->setConvertIfSmaller(false);

    // Format and order are noted before the conversion, since the last loop needs them to bring
    // every level back.
    const int format = image->getFormat();
    int width = image->getWidth(), height = image->getHeight();
    const int order = zuImage::getPlatformSpecificOrder();
    converter->convertImage(image, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, kWorkingOrder);

    const int levels = levelCount(width, height);
    texture->getImages()->removeAll();
    texture->setImage(image, 0);
    // Both sides are tracked on their own. For 4 by 1 the height factor is 1 from the first level,
    // while the width goes 4, 2, 1.
    for (int level = 1; level < levels; ++level) {
        // A side that reached 1 pixel stays so: its factor is 1 from then on.
        if (width == 1)
            resizer->setWidthFactor(1.0f);
        else
            width /= 2;
        if (height == 1)
            resizer->setHeightFactor(1.0f);
        else
            height /= 2;
        // Scaling works on a copy of the previous level, which leaves that level as it is. The
        // name comes from the base name, so level 2 ends in "-2" and not in "-1-2".
        zuSmartPointer<zuImage> next = zuAdopt(texture->getImage(level - 1)->copy());
        next->setName(levelName(baseName.c_str(), level).c_str());
        printf("zuUseMipmap: generating mipmap level %d.\n", level);
        resizer->scale(next);
        texture->setImage(next, level);
    }
    // This waits until the chain is complete, because each level is scaled from the working form
    // of the one before.
    for (int level = 0; level < levels; ++level)
        converter->convertImage(texture->getImage(level), format, order);
    texture->touch();
}

std::span<const char* const> zuUseMipmap::getOwnKeys() const
{
    // Static storage keeps the array behind the returned span valid after the call.
    static constexpr const char* kKeys[] = {minFilterToken, magFilterToken, isExcludeToken};
    return kKeys;
}

ZU_CLASS(
    zuUseMipmap, Qel::Opt::zuOptVisitObject, ZU_CONCRETE,
    ZU_FIELD(filterType)
        .setDefault(int(zuResizeImage::GAUSSIAN))
        .setEnum(&zuResizeImage::getFilterTypeMetaEnum),
    ::Qel::Core::zuFieldEntry::make(&_zuX::kMipmapTaggedOnly, &_zuX::mipmapTaggedOnly, "mipmapTaggedOnly",
                                    ZU_OFFSETOF(_zuX, mipmapTaggedOnly))
        .setDefault(true),
    ZU_FIELD(minFilter).setDefault(kDefaultMinFilter).setEnum(&Qel::Attrs::getZU_GFX_TEXTURE_FILTERMetaEnum),
    ZU_FIELD(magFilter).setDefault(kDefaultMagFilter).setEnum(&Qel::Attrs::getZU_GFX_TEXTURE_FILTERMetaEnum),
    ZU_FIELD(imageList).created(), ZU_FIELD(imageListFilename), ZU_FIELD(isExclude).setDefault(true))

} // namespace Qel::OptExtension
