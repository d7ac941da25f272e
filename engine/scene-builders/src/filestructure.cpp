/*
 * Distributes an exported scene over a master file, one file per extracted object and optional
 * sub-files, then writes them. writeToDisk drives the work: it checks the file names, creates the
 * master and passes it through the object files, the sub-files and the scene info in turn. Object
 * files and separate sub-files leave external dependencies in the master, while merged sub-files
 * put their infos straight into it. Images picked for extraction become external entries in the
 * directory that holds the infos using them. A failed file makes the final result false but does
 * not stop the remaining ones.
 */
#include <zuexp/zuImpFileStructure.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include <zucore/zuImage.h>
#include <zucore/zuReference.h>
#include <zucore/zuReport.h>

#include <cstring>
#include <string>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Core::zuDirectory;
using Qel::Core::zuStringObj;
using Qel::Core::zuZUBFile;

namespace {

constexpr const char* kSceneInfoName = "Scene Graph";
constexpr const char* kFileExtension = "zub";

// Writes `file` at `path`; false with an error report when it fails.
bool writeFileAt(zuZUBFile* file, const char* path)
{
    // A result below 1 counts as failure, so zero is an error here too.
    if (file->write(path) >= 1) return true;
    zuReportError("The file %s could not be written.", path);
    return false;
}

} // namespace

// ---- sub-file entries -----------------------------------------------------------------------

void zuImpSubfileStructure::setFileName(const char* path)
{
    // Splits one path into the two stored parts: the bare name with the extension goes to
    // _fileName and the folder to _filePath. updateFile joins them again when it writes.
    zuStringObj name(path);
    name.removePathFromFileName();
    name.appendFileExtension(kFileExtension);
    _fileName = zuStringRef(name.c_str());
    zuStringObj folder(path);
    folder.keepPathFromFileName();
    _filePath = zuStringRef(folder.c_str());
}

void zuImpSubfileStructure::setFileName(const char* folder, const char* name)
{
    zuStringObj base(name);
    base.removePathFromFileName();
    base.removeFileExtension(3);
    base.appendFileExtension(kFileExtension);
    _fileName = zuStringRef(base.c_str());
    // A null folder gives a default-constructed _filePath instead of a string built from a null
    // pointer.
    _filePath = folder ? zuStringRef(folder) : zuStringRef();
}

void zuImpSubfileStructure::appendInfo(Qel::Core::zuInfo* info)
{
    if (info && _infos) _infos->append(info);
}

zuStringRef zuImpSubfileStructure::createFullFileName(const char* folder, const char* name)
{
    // Null arguments are replaced by "" because a std::string must not be built from a null
    // pointer. The slash is added just for a non-empty folder: "out" and "a.zub" give "out/a.zub",
    // while "" and "a.zub" give "a.zub", which stays relative.
    std::string full = folder ? folder : "";
    if (!full.empty()) full += "/";
    full += name ? name : "";
    return zuStringRef(full);
}

bool zuImpSubfileStructure::updateFile(zuImpFileStructure* structure, zuDirectory* master, bool forceFull)
{
    if (!master) return false;
    // With forceFull, or when the entry is not external, the target stays the master and the infos
    // are merged into it. A separate entry gets its own file object, which reaches the disk when
    // _writeFile is set as well.
    const bool separate = _externalFile && !forceFull;
    const bool write = separate && _writeFile;
    bool ok = true;
    zuSmartPointer<zuZUBFile> own;
    zuDirectory* target = master;
    if (separate) {
        own = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
        own->setFileName(_fileName.c_str());
        // The master records each info as an external dependency even if the sub-file is not
        // written afterwards, so its references expect a file of this name.
        for (int i = 0; _infos && i < _infos->getCount(); ++i) master->addExternalDependency(_infos->get(i));
        target = own;
    }
    // The whole info list serves as the root of the image search, so one call covers the images of
    // every info in this entry.
    if (structure) structure->updateExternalizedImage(target, _infos);
    for (int i = 0; _infos && i < _infos->getCount(); ++i) target->appendInfo(_infos->get(i));
    // An entry without a file name skips the write and still returns true. The name is checked
    // before it is joined to the folder, so that the file lands in _filePath and not in a place
    // named by the string itself.
    if (write && !_fileName.isNull()) {
        if (!zuImpFileStructure::isPlainFileName(_fileName.c_str())) {
            zuReportWarning("The sub-file name \"%s\" is not a plain file name; the sub-file is not written.",
                            _fileName.c_str());
            ok = false;
        } else {
            ok = writeFileAt(own, createFullFileName(_filePath.c_str(), _fileName.c_str()).c_str());
        }
    }
    return ok;
}

// ---- file structure ---------------------------------------------------------------------

void zuImpFileStructure::zezRegisterUser()
{
    Qel::Core::ZezCore::registerCoreClasses();
    Qel::Sg::zuZezRegisterForZUBFiles();
}

void zuImpFileStructure::setMasterFileName(const char* name)
{
    zuStringObj s(name);
    s.appendFileExtension(kFileExtension);
    _masterFileName = zuStringRef(s.c_str());
}

void zuImpFileStructure::addExternalDependency(zuImpSubfileStructure* module)
{
    if (module && _modules) _modules->append(module);
}

void zuImpFileStructure::addExternalEntry(zuImpTreeBuilder* tree, const char* name)
{
    if (!tree || !_externalSubtrees) return;
    // The name travels as the list's identifier. updateObjectfiles casts it back to zuImpStringId
    // without a check, so identifiers of another type must not enter this list.
    auto id = zuImpMakeStringId(name);
    _externalSubtrees->insert(tree, id);
}

bool zuImpFileStructure::isPlainFileName(const char* name)
{
    return name && Qel::Core::zuIsPlainFileName(name);
}

Qel::Core::zuResult zuImpFileStructure::checkInformation()
{
    if (_masterFileName.isNull()) return Qel::Core::kFailure;
    // Without an explicit object path the object files go next to the master. The derived folder
    // is stored, so a later setMasterFileName does not move it. A full file extracts no objects
    // and needs no such path.
    if (!_forceFullZUB && _objectPath.isNull()) {
        zuStringObj folder(_masterFileName.c_str());
        folder.keepPathFromFileName();
        _objectPath = zuStringRef(folder.c_str());
    }
    return Qel::Core::kSuccess;
}

bool zuImpFileStructure::writeToDisk(zuImpSceneGraphBuilder* builder)
{
    if (checkInformation() == Qel::Core::kFailure) {
        zuReportWarning("The file won't be saved: the file information is not coherent.");
        return false;
    }
    if (!builder || !builder->getSceneInfo()) return false;
    auto master = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    bool ok = updateObjectfiles(master);
    // The call stands to the left of && so that it runs even when ok is already false. The master
    // write below follows the same pattern; swapping the operands would skip work after the first
    // failure.
    ok = updateExternalDependencies(master) && ok;
    // The scene info goes in last, after the dependencies on object files and sub-files have been
    // recorded in the master.
    updateMasterfile(builder, master);
    if (_writeMaster) ok = writeFileAt(master, _masterFileName.c_str()) && ok;
    return ok;
}

bool zuImpFileStructure::updateObjectfiles(zuZUBFile* master)
{
    // Nothing to extract counts as success, so a full export does not turn writeToDisk's result
    // false.
    if (!_extractObject || _forceFullZUB || !_externalSubtrees || !master) return true;
    bool ok = true;
    for (int i = 0; i < _externalSubtrees->getCount(); ++i) {
        zuImpTreeBuilder* tree = _externalSubtrees->get(i);
        const auto* id = static_cast<const zuImpStringId*>(_externalSubtrees->getIdentifier(i));
        const char* objectName = id ? id->getString() : "";
        // The object name becomes a file name in _objectPath, so it has to pass the same test as a
        // sub-file name. A refused object is skipped and the loop goes on with the next one.
        if (!isPlainFileName(objectName)) {
            zuReportWarning("The object name \"%s\" is not a plain file name; the object is not extracted.",
                            objectName);
            ok = false;
            continue;
        }
        // Each object file's scene info carries the object's name, so that
        // a reader tells the files apart when it resolves the master's
        // references into them.
        auto info = zuAdopt(Qel::Sg::zuSceneInfo::_instantiateFromPool(nullptr));
        info->setSceneGraph(tree ? tree->getNode() : nullptr);
        info->setName(objectName);
        zuStringObj subName(objectName);
        subName.appendFileExtension(kFileExtension);
        auto sub = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
        sub->setFileName(subName.c_str());
        // The same info object is a dependency of the master and the content of the sub-file,
        // which is how the two files are tied together.
        master->addExternalDependency(info);
        updateExternalizedImage(sub, info->getSceneGraph());
        sub->appendInfo(info);
        // With _writeObject off the file is still assembled and the master still refers to it;
        // just the disk write is left out.
        if (_writeObject)
            ok = writeFileAt(
                     sub, zuImpSubfileStructure::createFullFileName(_objectPath.c_str(), subName.c_str())) &&
                 ok;
    }
    return ok;
}

bool zuImpFileStructure::updateExternalDependencies(zuDirectory* master)
{
    bool ok = true;
    for (int i = 0; _modules && i < _modules->getCount(); ++i)
        if (zuImpSubfileStructure* module = _modules->get(i))
            ok = module->updateFile(this, master, _forceFullZUB) && ok;
    return ok;
}

void zuImpFileStructure::updateMasterfile(zuImpSceneGraphBuilder* builder, zuZUBFile* master)
{
    Qel::Sg::zuSceneInfo* info = builder ? builder->getSceneInfo() : nullptr;
    if (!info || !master) return;
    // This renames the builder's own scene info, not a copy, so the fixed name remains on it after
    // the export.
    info->setName(kSceneInfoName);
    updateExternalizedImage(master, info->getSceneGraph());
    master->appendInfo(info);
}

void zuImpFileStructure::updateExternalizedImage(zuDirectory* directory, zuObject* root)
{
    // A full file keeps its images inside, so no external entries are made for it.
    if (_forceFullZUB || (!_extractPng && !_extractTga) || !directory || !root) return;
    auto gathered = zuAdopt(zuDirectory::_instantiateFromPool(nullptr));
    // A scratch directory does the graph walk: adding the root fills it with entries, and the loop
    // below picks the images out of them.
    gathered->addObject(root, nullptr, 0);
    for (int i = 0; i < gathered->getEntryCount(); ++i) {
        Qel::Core::zuObjectDirEntry* entry = gathered->getEntry(i);
        auto* image = Qel::Gfx::zuImage::dynamicCast(entry ? entry->getObject() : nullptr);
        // The dereference tests the first character, so an image with an empty file name is passed
        // over; there is no name to refer to.
        if (!image || !*image->getFileName()) continue;
        const zuStringObj fileName(image->getFileName());
        // The extension must match a format whose switch is on. With just _extractTga set,
        // "wall.png" gives png false and tga false and is skipped.
        const bool png = _extractPng && fileName.checkFileExtension("png");
        const bool tga = _extractTga && fileName.checkFileExtension("tga");
        if (!png && !tga) continue;
        auto external = zuAdopt(Qel::Gfx::zuExternalImageEntry::_instantiateFromPool(nullptr));
        external->setDirectoryName(Qel::Core::zuZUBResource::imageDirectoryName);
        external->setReferenceModes(2, 0);
        external->setObject(image);
        external->setEntryName(fileName.getFileName().c_str());
        directory->insertEntry(external);
    }
    gathered->removeAll();
}

// writeFile defaults to true, so an entry marked external is written unless the caller turns that
// off.
ZU_CLASS(zuImpSubfileStructure, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(fileName), ZU_FIELD(filePath),
         ZU_FIELD(infos).created(), ZU_FIELD(externalFile), ZU_FIELD(writeFile).setDefault(true))
ZU_CLASS(zuImpSubfileStructureList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpFileStructure, Qel::Core::zuNamedObject, ZU_USER_HOOK, ZU_FIELD(masterFileName),
         ZU_FIELD(objectPath), ZU_FIELD(modules).created(), ZU_FIELD(externalSubtrees).created(),
         ZU_FIELD(writeMaster), ZU_FIELD(writeObject), ZU_FIELD(forceFullZUB), ZU_FIELD(extractObject),
         ZU_FIELD(writeImage), ZU_FIELD(extractPng), ZU_FIELD(extractTga))

} // namespace Qel::Exp
