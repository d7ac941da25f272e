// Images kept in their own files beside ZUB files.
#include <zucore/zuImage.h>
#include <zucore/zuReport.h>

namespace Qel::Gfx {

using namespace Qel::Core;

zuImage* zuFileImagePng::zuLoadPngFunction(const char* path, zuMemoryPool* pool)
{
    zuImage* img = zuImage::_instantiateFromPool(pool);
    if (img && !img->load(path)) {
        img->release();
        return nullptr;
    }
    return img;
}

namespace {

// Whether a folder name read from a file stays below the folder it is taken
// in: relative, with forward slashes only, and no step "..".
bool staysInside(const std::string& dir)
{
    if (dir.empty()) return true;
    if (dir.front() == '/' || dir.find_first_of("\\:") != std::string::npos) return false;
    size_t start = 0;
    while (start <= dir.size()) {
        size_t end = dir.find('/', start);
        if (end == std::string::npos) end = dir.size();
        if (dir.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string zuExternalImageEntry::getPath(const char* base) const
{
    const std::string entry = _entryName.c_str();
    if (entry.empty() || entry == "." || entry.find_first_of("/\\") != std::string::npos ||
        entry.find("..") != std::string::npos || !staysInside(_directoryName.c_str()))
        return std::string();
    std::string path = base && *base ? std::string(base) : std::string();
    const std::string dir = _directoryName.c_str();
    if (!dir.empty()) path += (path.empty() || path.back() == '/' ? "" : "/") + dir;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + entry;
}

bool zuExternalImageEntry::load(zuImage* (*loader)(const char*, zuMemoryPool*), const char* base,
                                zuMemoryPool* pool)
{
    const std::string path = getPath(base);
    if (path.empty()) {
        zuReportError("external image entry \"%s\" in folder \"%s\" leaves its base folder or is not a plain "
                      "file name",
                      _entryName.c_str(), _directoryName.c_str());
        return false;
    }
    zuImage* img = (loader ? loader : &zuFileImagePng::zuLoadPngFunction)(path.c_str(), pool);
    if (!img) return false;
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
