// The ZUB resource manager: loaded ZUB files by name and the system
// directory.
#include "internal.h"

#include <map>
#include <string>

namespace Qel::Core {

// Keeps one process-wide table of loaded ZUB files, keyed by the exact name they were asked for,
// beside a system directory that belongs to no file. Both load overloads fill the table and answer
// repeated requests from it; the lookups search the system directory first and then the table.
const char* zuZUBResource::imageDirectoryName = "images";

namespace {
struct ResourceState {
    std::map<std::string, zuSmartPointer<zuDirectory>> loaded;
    zuSmartPointer<zuDirectory> system;
};
ResourceState& resources()
{
    // Allocated once and never deleted, so the directories held here are not destroyed by static
    // destructors at exit.
    static auto* r = new ResourceState();
    return *r;
}
} // namespace

zuZUBResource* zuZUBResource::getGlobal()
{
    static zuZUBResource r;
    return &r;
}

zuDirectory* zuZUBResource::load(const char* fileName, zuMetaObject* expectedType)
{
    if (!fileName) return nullptr;
    auto& st = resources();
    auto it = st.loaded.find(fileName);
    if (it != st.loaded.end()) return it->second;
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    if (!f->read(fileName, expectedType)) {
        zuReportError("cannot load \"%s\": %s", fileName, f->getLastError());
        return nullptr;
    }
    // Stored only after a successful read, so a failed load leaves no entry and the next call
    // reads again. The table's reference keeps the object alive once f goes out of scope.
    st.loaded[fileName] = f.get();
    return f;
}

zuDirectory* zuZUBResource::load(const zuReferenceTarget& target, zuMetaObject* expectedType,
                                 std::string* error)
{
    auto& st = resources();
    auto it = st.loaded.find(target.location);
    if (it != st.loaded.end()) return it->second;
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    if (!f->read(target, expectedType)) {
        // A caller that passes error gets the message there and nothing is reported.
        if (error)
            *error = f->getLastError();
        else
            zuReportError("cannot load \"%s\": %s", target.location.c_str(), f->getLastError());
        return nullptr;
    }
    st.loaded[target.location] = f.get();
    return f;
}

bool zuZUBResource::unload(const char* fileName)
{
    // erase returns 0 or 1 here, so a null or unknown name gives false.
    return fileName && resources().loaded.erase(fileName) > 0;
}

zuDirectory* zuZUBResource::getLoaded(const char* fileName) const
{
    if (!fileName) return nullptr;
    auto it = resources().loaded.find(fileName);
    return it == resources().loaded.end() ? nullptr : it->second.get();
}

zuDirectory* zuZUBResource::getSystemDirectory()
{
    auto& st = resources();
    if (!st.system) st.system = zuAdopt(zuDirectory::_instantiateFromPool(nullptr));
    return st.system;
}

zuInfo* zuZUBResource::getInfoByType(const char* typeName)
{
    return getSystemDirectory()->getInfoByType(typeName);
}

zuInfo* zuZUBResource::findInfo(const char* name)
{
    if (zuInfo* i = getSystemDirectory()->getInfoByName(name)) return i;
    // The map iterates in name order: an info in both "a.zub" and "b.zub" comes from "a.zub",
    // whichever was loaded first.
    for (auto& kv : resources().loaded)
        if (zuInfo* i = kv.second->getInfoByName(name)) return i;
    return nullptr;
}

zuDirectory* zuZUBResource::findInfoFile(const char* name)
{
    // Null means either that the system directory supplies the info or that nothing does. Keep
    // this order the same as in findInfo, or the file returned may not be the one its info came
    // from.
    if (getSystemDirectory()->getInfoByName(name)) return nullptr;
    for (auto& kv : resources().loaded)
        if (kv.second->getInfoByName(name)) return kv.second;
    return nullptr;
}

// The system directory and its infos stay.
void zuZUBResource::unloadAll() { resources().loaded.clear(); }

} // namespace Qel::Core
