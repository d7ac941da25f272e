// Images kept in their own files beside ZUB files.
#include <zucore/zuFiles.h>
#include <zucore/zuImage.h>
#include <zucore/zuReference.h>
#include <zucore/zuReport.h>

#include "core/zub_internal.h"

namespace Qel::Gfx {

using namespace Qel::Core;

// Loads and saves images that live in their own files, found through an entry's folder and file
// name under a base folder. load and getPath test both names with hasFollowedNames before they
// build a path. load then reads the file, hands the bytes to a decoder and keeps the image in
// _object, which save writes out as PNG. The two zuFileImagePng functions return an image the
// caller must release, or null on failure.
zuImage* zuFileImagePng::zuLoadPngFunction(const char* path, zuMemoryPool* pool)
{
    zuImage* img = zuImage::_instantiateFromPool(pool);
    if (img && !img->load(path)) {
        img->release();
        return nullptr;
    }
    return img;
}

zuImage* zuFileImagePng::zuDecodeImageFunction(const void* bytes, size_t size, const char* path,
                                               zuMemoryPool* pool)
{
    zuImage* img = zuImage::_instantiateFromPool(pool);
    if (img && !img->loadFromMemory(bytes, size, path)) {
        img->release();
        return nullptr;
    }
    return img;
}

// The folder may be empty, the entry has to be a plain file name. One trailing slash is dropped
// first, so "textures/" is tested as "textures".
bool zuExternalImageEntry::hasFollowedNames() const
{
    const std::string entry = _entryName.c_str();
    std::string dir = _directoryName.c_str();
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    return zuIsPlainFileName(entry) && (dir.empty() || zuIsFollowedFileName(dir));
}

// An empty result means that the names were refused; save relies on this.
std::string zuExternalImageEntry::getPath(const char* base) const
{
    if (!hasFollowedNames()) return std::string();
    return zuPathInFolder(base ? base : "", zub::imageReference(_directoryName.c_str(), _entryName.c_str()));
}

bool zuExternalImageEntry::load(zuImageDecoderFn decoder, const char* base, zuMemoryPool* pool)
{
    // A null or empty base stands for the current folder.
    std::string folder = base && *base ? base : ".";
    if (folder.back() != '/') folder += '/';
    const zuReferenceTarget target =
        hasFollowedNames()
            ? zuResolveReference(folder, zub::imageReference(_directoryName.c_str(), _entryName.c_str()),
                                 zuReferenceSyntax::FileName)
            : zuReferenceTarget();
    if (!target.isLocal()) {
        zuReportError("external image entry \"%s\" in folder \"%s\" leaves its base folder or is not a plain "
                      "file name",
                      _entryName.c_str(), _directoryName.c_str());
        return false;
    }
    std::string bytes, whyNot;
    if (!zuReadLocalTarget(target, bytes, whyNot)) {
        zuReportError("the image file \"%s\": %s", target.location.c_str(), whyNot.c_str());
        return false;
    }
    // The decoder gets the resolved path along with the bytes; a null decoder selects the built-in
    // one.
    zuImage* img = (decoder ? decoder : &zuFileImagePng::zuDecodeImageFunction)(bytes.data(), bytes.size(),
                                                                                target.path.c_str(), pool);
    if (!img) return false;
    // _object takes its own reference, so the decoder's is given back. A failed load returns
    // earlier and keeps the old image.
    _object = img;
    img->release();
    return true;
}

bool zuExternalImageEntry::save(const char* base) const
{
    const std::string path = getPath(base);
    if (path.empty() || !_object) {
        zuReportError("external image entry \"%s\": no image or no plain file name", _entryName.c_str());
        return false;
    }
    return _object->saveAsPNG(path.c_str());
}

ZU_CLASS(zuExternalImageEntry, zuObject, ZU_CONCRETE, ZU_FIELD(directoryName), ZU_FIELD(entryName),
         ZU_FIELD(referenceMode0), ZU_FIELD(referenceMode1), ZU_FIELD(object))

} // namespace Qel::Gfx
