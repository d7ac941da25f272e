/*
 * Loads a scene file, remembers what it was made of, and writes it or a single object back, either
 * as separate files or as one. Loading turns the directory and the files it references into a tree
 * of zuFileInfo, each holding the infos and external entries of its file. Writing walks that tree
 * and fills one output file per node or one for all. The interface also creates passes by class
 * name, keeps a list of disabled infos, and works out names and places for files in the output
 * folder. A load replaces the tree, so external entries have to be added after it.
 */
#include <zuopt/zuIterateField.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuOpt.h>
#include <zuopt/zuOptInterface.h>

#include <zucore/zuDirectory.h>
#include <zucore/zuFiles.h>
#include <zucore/zuImage.h>
#include <zusg/zuSg.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Core::zuDirectory;
using Qel::Core::zuExternalDirEntry;
using Qel::Core::zuZUBFile;

// ---- zuFileInfo --------------------------------------------------------------

void zuFileInfo::reset()
{
    // The cached file is replaced by a new one as well, so nothing prepared for an earlier write
    // is carried over.
    _externalEntryList->removeAll();
    _infoList->removeAll();
    _fileInfoList->removeAll();
    _cachedFile = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
}

void zuFileInfo::registerFile(zuDirectory* directory)
{
    if (!directory) return;
    // Each file once, breadth first: a file met again (a reference cycle or
    // a file referenced twice) is not registered again.
    struct Step {
        zuFileInfo* info;
        zuDirectory* dir;
        int depth;
    };
    // The vector serves as the queue and is never shortened. A file is met at its smallest depth
    // first, so the depth limit cuts off only files that no shorter path reaches.
    std::vector<Step> todo{{this, directory, 0}};
    std::unordered_set<const zuDirectory*> seen{directory};
    for (size_t k = 0; k < todo.size(); ++k) {
        // The step is copied because push_back below may move the vector's storage, which would
        // leave a reference to the element dangling.
        Step step = todo[k];
        zuFileInfo* fi = step.info;
        zuDirectory* dir = step.dir;
        fi->setName(dir->getFileName());
        // Each list is emptied before it is filled, so registering into the same object again
        // replaces the contents instead of adding to them.
        fi->_infoList->removeAll();
        if (Qel::Core::zuInfoList* infos = dir->getInfoList())
            for (int i = 0; i < infos->getCount(); ++i) fi->_infoList->append(infos->get(i));
        fi->_fileInfoList->removeAll();
        for (int i = 0; i < dir->getReferencedFileCount(); ++i) {
            zuDirectory* ref = dir->getReferencedFile(i);
            // The depth is tested before the insertion, so a file that lies too deep is not marked
            // as seen. The insertion is both test and record: it fails for a file already met.
            if (!ref || step.depth + 1 > kMaxFileDepth || !seen.insert(ref).second) continue;
            zuSmartPointer<zuFileInfo> sub = zuAdopt(zuFileInfo::_instantiateFromPool(nullptr));
            fi->_fileInfoList->append(sub);
            // The queue holds a plain pointer. The sub info is appended to its parent's list
            // beforehand so that it outlives the local smart pointer.
            todo.push_back({sub.get(), ref, step.depth + 1});
        }
        fi->_externalEntryList->removeAll();
        for (int i = 0; i < dir->getExternalEntryCount(); ++i)
            if (zuExternalDirEntry* e = dir->getExternalEntry(i)) fi->_externalEntryList->append(e);
    }
}

void zuFileInfo::setupFile(zuObject* object, zuZUBFile* file, bool separate, bool withInfos,
                           const std::string& folder)
{
    setupFileAt(object, file, separate, withInfos, folder, 0);
}

namespace {
// The image entry as a file in `folder` (relative to the folder the entry
// names its folder from) names it; null when the image's file does not lie
// below `folder`.
zuSmartPointer<Qel::Gfx::zuExternalImageEntry> imageEntryFrom(Qel::Gfx::zuExternalImageEntry* entry,
                                                              const std::string& folder)
{
    // An empty folder means that the names already hold, and the entry itself is returned, not a
    // copy.
    if (folder.empty()) return zuSmartPointer<Qel::Gfx::zuExternalImageEntry>(entry);
    namespace fs = std::filesystem;
    const fs::path from = fs::path(entry->getDirectoryName()).lexically_normal();
    // With folder "textures", the directory "textures/stone" becomes "stone" and "textures"
    // becomes ".". The directory "images" becomes "../images", which lies outside, so no entry is
    // made for it.
    fs::path relative = from.lexically_relative(fs::path(folder).lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return {};
    // A new entry is filled instead of renaming the given one, because that one stays registered
    // and must keep its directory name for later writes of the scene.
    zuSmartPointer<Qel::Gfx::zuExternalImageEntry> moved =
        zuAdopt(Qel::Gfx::zuExternalImageEntry::_instantiateFromPool(entry->getMemoryPool()));
    moved->setObject(entry->getObject());
    moved->setEntryName(entry->getEntryName());
    // The directory of the written file itself is named by an empty string, not by ".".
    moved->setDirectoryName(relative == "." ? "" : relative.generic_string().c_str());
    moved->setReferenceModes(entry->getReferenceMode(0), entry->getReferenceMode(1));
    return moved;
}
} // namespace

void zuFileInfo::setupFileAt(zuObject* object, zuZUBFile* file, bool separate, bool withInfos,
                             const std::string& folder, int depth)
{
    // Referenced files are handled by recursion, and the depth limit bounds it in the same way as
    // in registerFile.
    if (!file || depth > kMaxFileDepth) return;
    if (separate) {
        // Only the external references reachable from what is written.
        if (_externalEntryList->getCount() > 0) {
            // Maps each object to its external entry, so that the walk over the reachable objects
            // needs one lookup per object. When two entries name the same object, emplace keeps
            // the first.
            std::unordered_map<const zuObject*, zuExternalDirEntry*> byObject;
            for (int i = 0; i < _externalEntryList->getCount(); ++i)
                if (auto* e = zuExternalDirEntry::dynamicCast(_externalEntryList->get(i)))
                    byObject.emplace(e->getObject(), e);
            // This directory is never written. It only serves to list the objects that can be
            // reached from the object and, if wanted, from the infos.
            zuSmartPointer<zuDirectory> reach = zuAdopt(zuDirectory::_instantiateFromPool(getMemoryPool()));
            if (object) reach->addObject(object, "object");
            if (withInfos) reach->addObject(_infoList, "_infoList");
            for (int i = 0; i < reach->getEntryCount(); ++i) {
                auto it = byObject.find(reach->getEntry(i)->getObject());
                if (it != byObject.end()) file->insertExternalEntry(it->second);
            }
        }
        for (int i = 0; i < _fileInfoList->getCount(); ++i) {
            zuFileInfo* sub = _fileInfoList->get(i);
            if (!sub) continue;
            // Each referenced file gets an output file of its own, and the parent lists it as a
            // dependent file.
            sub->_cachedFile = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
            // Written next to the main file: the file-name part of its name.
            std::string name = std::filesystem::path(sub->getName()).filename().string();
            // Only the last part of the name is kept: "parts/wheel.zub" is written as "wheel.zub".
            sub->_cachedFile->setFileName(name.c_str());
            file->addDependentFile(sub->_cachedFile);
            // A referenced file has no single object to write, so it passes null and always takes
            // its infos along.
            sub->setupFileAt(nullptr, sub->_cachedFile, true, true, std::string(), depth + 1);
        }
    } else {
        for (int i = 0; i < _fileInfoList->getCount(); ++i) {
            zuFileInfo* sub = _fileInfoList->get(i);
            if (!sub) continue;
            // In a combined write all nodes share the caller's file, and everything below is
            // appended to it. External directory entries are inserted only in the separate case.
            sub->_cachedFile = file;
            sub->setupFileAt(nullptr, file, false, true, std::string(), depth + 1);
        }
    }
    // Images with an external image entry are written as references to
    // their files (an entry that is not reached is not written).
    for (int i = 0; i < _externalEntryList->getCount(); ++i)
        if (auto* e = Qel::Gfx::zuExternalImageEntry::dynamicCast(_externalEntryList->get(i)))
            if (zuSmartPointer<Qel::Gfx::zuExternalImageEntry> named = imageEntryFrom(e, folder))
                file->insertEntry(named);
    // Referenced files arrive here with a null object, so in a combined file their scene infos are
    // left out and do not stand beside that of the main file.
    for (int i = 0; withInfos && i < _infoList->getCount(); ++i) {
        zuInfo* info = _infoList->get(i);
        if (!info || (!separate && !object && zuSceneInfo::dynamicCast(info))) continue;
        file->appendInfo(info);
    }
}

// ---- zuOptInterface: pass classes ---------------------------------------------

void zuOptInterface::userResetFields(bool fromCreation)
{
    zuInterface::userResetFields(fromCreation);
    // Code that reaches its optimization interface through this field finds the interface itself
    // here.
    _optInterface = this;
}

void zuOptInterface::updateOptList()
{
    // The registration has to come first, since the loop sees only types that are already known to
    // the base class.
    Qel::libZUOpt_zezRegister();
    zuMetaObject* base = zuOptBase::getClassMetaSafe();
    for (int i = 0, n = base->getDerivedTypeCount(); i < n; ++i) {
        zuMetaObject* type = base->getDerivedType(i);
        if (!type) break;
        // Each type is added once, so the list can be refreshed before every run without growing.
        if (_optimizationList->find(type) < 0) _optimizationList->append(type);
    }
}

zuSmartPointer<zuOptBase> zuOptInterface::createOptBase(const zuMetaObject* type)
{
    // Abstract classes can be in the list, since updateOptList does not filter them, and are
    // turned down here.
    if (!type || type->isAbstract()) return {};
    zuSmartPointer<zuObject> made = const_cast<zuMetaObject*>(type)->createInstanceRef(nullptr);
    // An instance that is not a pass gives a null cast and is released together with the local
    // pointer.
    zuSmartPointer<zuOptBase> pass(zuOptBase::dynamicCast(made.get()));
    if (pass) setupInterfaced(pass);
    return pass;
}

zuSmartPointer<zuOptBase> zuOptInterface::createOptBase(zuStringRef className)
{
    // Only classes in the list are found, so updateOptList has to run first. The name must match
    // exactly, including upper and lower case.
    for (int i = 0; i < _optimizationList->getCount(); ++i) {
        zuMetaObject* type = _optimizationList->get(i);
        if (type && std::strcmp(type->getName(), className.c_str()) == 0) return createOptBase(type);
    }
    return {};
}

zuSmartPointer<zuOptBase> zuOptInterface::createOptBase(const Qel::Core::zuStringObj* className)
{
    if (!className) return {};
    return createOptBase(zuStringRef(className->c_str()));
}

// ---- zuOptInterface: files ----------------------------------------------------

bool zuOptInterface::loadFile(const char* fileName, zuSmartPointer<zuSceneInfo>& sceneInfo)
{
    // Cleared at once, so that every failure leaves the caller with null. A true result does not
    // promise a scene info: a file with neither a scene info nor a root node still loads.
    sceneInfo = nullptr;
    if (!fileName) return false;
    Qel::Core::zuZUBResource* resources = Qel::Core::zuZUBResource::getGlobal();
    Qel::Sg::zuZezRegisterForZUBFiles();
    // The core reads the whole file before it answers: nothing is left
    // loading in the background.
    zuSmartPointer<zuDirectory> dir(resources->load(fileName));
    if (!dir || !dir->isLoaded()) {
        // The name is released on failure too, so that a later attempt is not answered from this
        // one.
        resources->unload(fileName);
        return false;
    }
    sceneInfo = zuSceneInfo::dynamicCast(dir->getInfoByType("zuSceneInfo"));
    if (!sceneInfo) {
        // A file without a scene info: its first root node becomes the graph
        // of a new scene info.
        zuNode* graph = nullptr;
        // Roots that are not nodes are passed over; the search ends at the first root that is one.
        for (int i = 0; !graph && i < dir->getEntryCount(); ++i)
            if (dir->getEntry(i)->isRoot()) graph = zuNode::dynamicCast(dir->getEntry(i)->getObject());
        if (graph) {
            sceneInfo = zuAdopt(zuSceneInfo::_instantiateFromPool(nullptr));
            sceneInfo->setSceneGraph(graph);
        }
    }
    // The state changes only from here on. A failed load leaves the path and the tree of the
    // earlier file untouched.
    _filePath = fileName;
    _file->reset();
    _file->registerFile(dir);
    // Locks computed for an earlier file do not hold for this one.
    if (_lockInterface) _lockInterface->setObjectCacheValid(zuDataPumpLock::cacheName, false);
    resources->unload(fileName);
    if (sceneInfo) {
        // Cameras and animation times stored in the file are kept; they are computed only when the
        // list is empty or when both times are 0.
        if (!sceneInfo->getCameras() || sceneInfo->getCameras()->getCount() == 0)
            sceneInfo->updateCameraList();
        if (sceneInfo->getAnimationBegin() == 0 && sceneInfo->getAnimationEnd() == 0)
            sceneInfo->updateAnimationTime();
    }
    return true;
}

// Null can mean a failed load or a loaded file without a scene. Use the other overload to tell
// them apart.
zuSmartPointer<zuSceneInfo> zuOptInterface::loadFile(const char* fileName)
{
    zuSmartPointer<zuSceneInfo> info;
    loadFile(fileName, info);
    return info;
}

zuResult zuOptInterface::writeFileWith(zuObject* object, zuInfo* info, const char* fileName, bool separate)
{
    if (!fileName) return Qel::Core::kFailure;
    zuSmartPointer<zuZUBFile> file = zuAdopt(zuZUBFile::_instantiateFromPool(getMemoryPool()));
    // A single object's file holds what the object reaches, not the scene,
    // and may lie in another folder than the scene's file, whose folder the
    // image entries name their folders from.
    std::string folder;
    if (object && !info) {
        namespace fs = std::filesystem;
        std::error_code ec;
        const std::string output = getOutputFolder();
        const fs::path written = fs::path(fileName).parent_path();
        // Makes both folders absolute and drops a trailing slash, so that "out/" and "out" compare
        // as equal. An empty path stands for the current folder.
        auto normal = [&ec](const fs::path& p) {
            fs::path n = fs::absolute(p.empty() ? fs::path(".") : p, ec).lexically_normal();
            return n.has_filename() ? n : n.parent_path();
        };
        // With output folder "/out" and file "/out/maps/a.zub" this gives "maps", and an image
        // entry for "maps/stone" is then written as "stone". Equal folders give ".", which becomes
        // empty so that the entries are used unchanged.
        const fs::path relative = normal(written).lexically_relative(normal(output));
        // Unrelated folders: no image entry holds from there.
        folder = relative.empty()  ? std::string("..")
                 : relative == "." ? std::string()
                                   : relative.generic_string();
    }
    // The infos are left out only for a single object. An info, or a call with neither of the two,
    // writes them all.
    _file->setupFile(info ? static_cast<zuObject*>(info) : object, file, separate, info || !object, folder);
    // The object goes in under the name "root", after the external entries are in place.
    if (object && !info) file->addObject(object, "root");
    int written = file->write(fileName);
    return written < 1 ? Qel::Core::kFailure : Qel::Core::kSuccess;
}

zuResult zuOptInterface::writeFile(zuObject* object, const char* fileName, bool separate)
{
    return writeFileWith(object, nullptr, fileName, separate);
}

zuResult zuOptInterface::writeFile(zuInfo* info, const char* fileName, bool separate)
{
    return writeFileWith(nullptr, info, fileName, separate);
}

void zuOptInterface::addExternalReference(zuExternalDirEntry* entry)
{
    if (entry) _file->getExternalEntryList()->append(entry);
}

// The list holds directory entries and image entries together, so the cast picks the kind that is
// wanted. The first match is returned, and null for a null object.
zuExternalDirEntry* zuOptInterface::getExternalEntry(const zuObject* object) const
{
    Qel::Core::zuObjectList* list = _file->getExternalEntryList();
    for (int i = 0; object && i < list->getCount(); ++i) {
        auto* e = zuExternalDirEntry::dynamicCast(list->get(i));
        if (e && e->getObject() == object) return e;
    }
    return nullptr;
}

void zuOptInterface::removeExternalEntry(const zuObject* object)
{
    if (zuExternalDirEntry* e = getExternalEntry(object)) _file->getExternalEntryList()->removeByValue(e);
}

// Empties the list for both kinds, so the image entries go as well.
void zuOptInterface::removeAllExternalEntry() { _file->getExternalEntryList()->removeAll(); }

void zuOptInterface::addExternalReference(Qel::Gfx::zuExternalImageEntry* entry)
{
    // The same entry is kept only once, but two different entries for one image are not detected.
    if (entry && _file->getExternalEntryList()->find(entry) < 0) _file->getExternalEntryList()->append(entry);
}

Qel::Gfx::zuExternalImageEntry* zuOptInterface::getExternalImageEntry(const zuObject* image) const
{
    Qel::Core::zuObjectList* list = _file->getExternalEntryList();
    for (int i = 0; image && i < list->getCount(); ++i) {
        auto* e = Qel::Gfx::zuExternalImageEntry::dynamicCast(list->get(i));
        if (e && e->getObject() == image) return e;
    }
    return nullptr;
}

// A null info counts as enabled.
bool zuOptInterface::infoIsDisabled(const zuInfo* info) const
{
    return info && _disabledInfos->find(info) >= 0;
}

void zuOptInterface::disableInfo(zuInfo* info)
{
    if (info) _disabledInfos->append(info);
}

void zuOptInterface::enableInfo(zuInfo* info)
{
    if (info) _disabledInfos->removeByValue(info);
}

std::string zuOptInterface::folderOf(const char* path)
{
    if (!path || !*path) return std::string();
    std::error_code ec;
    // An existing folder is returned as it is; for anything else the parent counts. The path
    // "out/a.zub" gives "out", and "a.zub" gives an empty string.
    if (std::filesystem::is_directory(path, ec)) return path;
    return std::filesystem::path(path).parent_path().string();
}

bool zuOptInterface::placeInOutputFolder(const char* name, std::string& path, std::string& relative) const
{
    namespace fs = std::filesystem;
    const std::string folder = getOutputFolder();
    // Resolves the dots in the name, so folder "out" and name "tex/../img/a.png" give the relative
    // name "img/a.png" and the path "out/img/a.png". Both results are assigned only on success.
    fs::path place = fs::path(name ? name : "").lexically_normal();
    if (place.is_absolute()) {
        std::error_code ec;
        fs::path base =
            fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec).lexically_normal();
        if (ec) return false;
        // A trailing slash would count as an additional empty part in the comparison, so it is
        // dropped.
        if (!base.has_filename()) base = base.parent_path();
        place = place.lexically_relative(base);
        if (place.empty()) return false;
    }
    // In a normalized relative path, ".." can stand only at the front, so testing the first part
    // is enough to recognize a place outside the folder.
    if (!place.empty() && *place.begin() == "..") return false;
    relative = place.generic_string();
    if (relative == ".") relative.clear();
    while (!relative.empty() && relative.back() == '/') relative.pop_back();
    if (relative.compare(0, 2, "./") == 0) relative.erase(0, 2);
    // Avoids a leading slash when there is no output folder and a trailing one when the name is
    // the folder itself.
    path = folder.empty() ? relative : relative.empty() ? folder : folder + "/" + relative;
    return true;
}

// The path is only recorded here. It is stored as the name of an object because the list holds
// objects, not strings.
void zuOptInterface::noteMadeForOutput(const char* path)
{
    if (!path || !*path) return;
    zuSmartPointer<Qel::Core::zuNamedObject> made = zuAdopt(Qel::Core::zuNamedObject::_instantiate());
    made->setName(path);
    _madeForOutput->append(made);
}

void zuOptInterface::removeFilesMadeForOutput()
{
    for (int i = 0; i < _madeForOutput->getCount(); ++i) {
        const Qel::Core::zuNamedObject* made = Qel::Core::zuNamedObject::dynamicCast(_madeForOutput->get(i));
        // The error code keeps remove from throwing, so one file that is already gone does not
        // stop the removal of the others.
        std::error_code ec;
        if (made && made->getName()) std::filesystem::remove(made->getName(), ec);
    }
    // The list is emptied so that a second call does not delete files written later under the same
    // names.
    _madeForOutput->removeAll();
}

// Answers whether the path names an existing folder; null and empty paths give false.
bool zuOptInterface::isFolderWritable(const char* path)
{
    std::error_code ec;
    return path && *path && std::filesystem::is_directory(path, ec);
}

namespace {
bool fileExists(const std::string& path)
{
    // A file counts as existing when it can be opened for reading.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}
} // namespace

bool zuOptInterface::makeNameUnique(const char* folder, Qel::Core::zuStringObj& name)
{
    // An empty name is accepted and stays empty.
    if (name.isEmpty()) return true;
    // An extension of up to 3 characters is kept apart; a longer one stays
    // part of the base name (so the first candidate is the name itself).
    Qel::Core::zuStringObj base(name.c_str());
    base.removeFileExtension(3);
    Qel::Core::zuStringObj extension(name.c_str());
    extension.keepFileExtension();
    // When nothing was cut off, there is no separate extension, and appending one would repeat
    // part of the name.
    if (base.str() == name.str()) extension.set("");
    // For "wall.png" the candidates are "wall.png", "wall0001.png" and so on up to "wall9999.png".
    // If all are taken, the result is false and the name is unchanged. No file is created, so the
    // name is not reserved until the caller writes it.
    for (int counter = 0; counter < 10000; ++counter) {
        Qel::Core::zuStringObj candidate(base.c_str());
        if (counter > 0) candidate.printf("%s%04d", base.c_str(), counter);
        if (!extension.isEmpty()) candidate.appendFileExtension(extension.c_str());
        std::string probe = folder ? std::string(folder) + "/" + candidate.str() : candidate.str();
        if (!fileExists(probe)) {
            name.set(candidate.c_str());
            return true;
        }
    }
    return false;
}

} // namespace Qel::Opt

namespace Qel::Opt {
// The member functions use these lists without testing for null, so the fields have to remain
// created ones.
ZU_CLASS(zuFileInfoList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuFileInfo, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(externalEntryList).created(),
         ZU_FIELD(infoList).created(), ZU_FIELD(fileInfoList).created(), ZU_FIELD(cachedFile).created())
ZU_CLASS(zuOptInterface, zuInterface, ZU_CONCRETE, ZU_FIELD(optimizationList).created(),
         ZU_FIELD(filePath).setDefault(""), ZU_FIELD(file).created(), ZU_FIELD(disabledInfos).created(),
         ZU_FIELD(exposedInfos).created().runTime(), ZU_FIELD(outputPath).setDefault("").runTime(),
         ZU_FIELD(madeForOutput).created().runTime())
} // namespace Qel::Opt
