// The mip-map pass: builds the mip-map chain of every texture attribute of
// the scene. Each level is the previous one halved by the optimizer's image
// resizer with the chosen filter, in 32-bit RGBA, and every level goes back
// to the image's own format at the end. An include or exclude list of image
// file names and the texture's mip-map tag choose the textures treated.
#pragma once

#include <zuoptext/zuExtensionBase.h>

#include <zucore/zuLists.h>

#include <string>

namespace Qel::Core {
class zuFile;
}
namespace Qel::Attrs {
class zuTextureAttr;
}

namespace Qel::OptExtension {

class zuUseMipmap : public Qel::Opt::zuOptVisitObject {
    ZU_DECLARE_CLASS(zuUseMipmap)
public:
    // The names configure reads (formats, filters, "include"/"exclude").
    std::span<const char* const> getOwnKeys() const override;
    // The script keys that configure reads.
    static constexpr const char* minFilterToken = "minFilter";
    static constexpr const char* magFilterToken = "magFilter";
    static constexpr const char* imageListFilenameToken = "imageListFilename";
    static constexpr const char* isExcludeToken = "isExclude";

    using zuOptVisitObject::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    // Reads the filter names ("Nearest" 0 ... "LinearMipmapLinear" 5; an
    // unknown name refuses the pass), the include or exclude mode and the
    // image list file.
    bool configure(int section) override;
    // Builds the chain of one texture attribute.
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    // Fills the image list with the file-name parts of the file's entries;
    // 1 when the file was read, 0 otherwise.
    int parseImageListFile(Qel::Core::zuFile* file);

    // The value of a texture filter name, or -1 for a name not in the table.
    static int textureFilterFromName(const char* name);
    // Levels of a full chain: 1 below 2 pixels, else floor(log2 L) + 1 for
    // the larger side L.
    static int levelCount(int width, int height);
    // The name of level `level` made from the level-0 image's name: the
    // extension stays at the end ("wood.png", 1 -> "wood-1.png").
    static std::string levelName(const char* name, int level);

    int getFilterType() const { return _filterType; }
    void setFilterType(int t) { _filterType = t; }
    bool getMipmapTaggedOnly() const { return mipmapTaggedOnly; }
    void setMipmapTaggedOnly(bool on) { mipmapTaggedOnly = on; }
    int getMinFilter() const { return _minFilter; }
    int getMagFilter() const { return _magFilter; }
    bool getIsExclude() const { return _isExclude; }
    Qel::Core::zuStringObjList* getImageList() const { return _imageList; }
    const char* getImageListFilename() const { return _imageListFilename.c_str(); }

    ZU_FIELD_HANDLE(Enum, filterType);
    inline static ::Qel::Core::zuBoolMetaField* kMipmapTaggedOnly = nullptr;
    ZU_FIELD_HANDLE(Enum, minFilter);
    ZU_FIELD_HANDLE(Enum, magFilter);
    ZU_FIELD_HANDLE(ObjectRef, imageList);
    ZU_FIELD_HANDLE(String, imageListFilename);
    ZU_FIELD_HANDLE(Bool, isExclude);

protected:
    // Step of visitor: whether the include or exclude list lets the image
    // through (the refusal is printed).
    bool isListed(const char* imageName);
    // Step of visitor: the levels of the texture from its converted level 0.
    void buildChain(Qel::Attrs::zuTextureAttr* texture, const std::string& baseName);

    int32_t _filterType;
    bool mipmapTaggedOnly; // named without underscore, as scripts name it
    int32_t _minFilter;
    int32_t _magFilter;
    zuSmartPointer<Qel::Core::zuStringObjList> _imageList;
    // Held as a pooled string (the core's text object is not an engine object).
    Qel::Core::zuStringRef _imageListFilename;
    bool _isExclude;
};

} // namespace Qel::OptExtension
