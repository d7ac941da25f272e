/*
 * Saves the images a run meets as PNG files and, with _forcePngUsage, records an external entry
 * for each. The three apply methods run the base class's visit inside withEncodingsAhead, which
 * sets _runAhead for that time so that handleImage can take PNG encodings prepared by workers.
 * preVisit notes the image entries present before the visit, and visitor passes each image to
 * handleImage. There a file name is claimed, the encoding saved to it and the entry added, in that
 * order.
 */
#include <zuoptext/zuImageExternal.h>
#include <zuoptext/zuPngEncodingsAhead.h>

#include <zuopt/zuOptInterface.h>

#include <zucore/zuDirectory.h>
#include <zucore/zuImage.h>
#include <zucore/zuReference.h>
#include <zucore/zuPngEncoding.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace Qel::OptExtension {

using Qel::Core::zuAdopt;
using Qel::Core::zuStringObj;
using Qel::Gfx::zuExternalImageEntry;
using Qel::Gfx::zuImage;
using Qel::Gfx::zuPngEncoding;

namespace {
// The images a visit of the objects reachable from `roots` meets, in the
// order of the visiting base's directory.
std::vector<zuImage*> imagesReachable(const std::vector<zuObject*>& roots, Qel::Core::zuMemoryPool* pool)
{
    std::vector<zuImage*> images;
    zuSmartPointer<Qel::Core::zuDirectory> dir = zuAdopt(Qel::Core::zuDirectory::_instantiateFromPool(pool));
    // Null roots are skipped here, since the apply methods pass one when there is nothing to
    // visit.
    for (zuObject* root : roots)
        if (root) dir->addObject(root);
    for (int i = 0; i < dir->getEntryCount(); ++i)
        if (zuImage* image = zuImage::dynamicCast(dir->getEntry(i)->getObject())) images.push_back(image);
    return images;
}

} // namespace

const char* const zuImageExternal::DefaultImageName = "DefaultImageName";

zuMetaObject* zuImageExternal::getVisitedObjectMeta() { return zuImage::getClassMetaSafe(); }

// The folder the files are written to. It is empty when the interface refuses the subdirectory,
// and configure relies on that to tell a refusal.
std::string zuImageExternal::imageFolder() const
{
    std::string path, relative;
    if (!_optInterface) return _imageSubDirectory.c_str();
    return _optInterface->placeInOutputFolder(_imageSubDirectory.c_str(), path, relative) ? path
                                                                                          : std::string();
}

// The same place as imageFolder, but relative to the output folder, as the external entries need
// it.
std::string zuImageExternal::entryFolder() const
{
    std::string path, relative;
    if (!_optInterface) return _imageSubDirectory.c_str();
    return _optInterface->placeInOutputFolder(_imageSubDirectory.c_str(), path, relative) ? relative
                                                                                          : std::string();
}

// The first test that fails supplies the warning, and null means accepted. Later tests rely on
// earlier ones: the writability of the folder is asked only once its path is known to lie within
// the output's folder.
bool zuImageExternal::configure(int section)
{
    const char* what = nullptr;
    const std::string folder = imageFolder();
    if (_imageSubDirectory.isEmpty())
        what =
            "names no folder; zuImageExternal needs imageSubDirectory, the existing folder (in the output's "
            "folder) its PNG files go to, and is not configured";
    else if (folder.empty())
        what = "leaves the folder of the optimized file; zuImageExternal is not configured";
    else if (const std::string relative = entryFolder();
             !relative.empty() && !Qel::Core::zuIsFollowedFileName(relative))
        what = "holds a step the reader of the optimized file does not follow (\"\\\" or \":\"); "
               "zuImageExternal is not configured";
    else if (!Qel::Opt::zuOptInterface::isFolderWritable(folder.c_str()))
        what = "is not an existing folder; zuImageExternal is not configured";
    if (!what) return true;
    warnKey(section, "imageSubDirectory", what);
    return false;
}

void zuImageExternal::preVisit()
{
    // Noted before this run adds entries of its own, so that removeEarlierImageEntries takes away
    // only what was there before.
    _earlierImageEntries->removeAll();
    if (!_optInterface) return;
    Qel::Core::zuObjectList* entries = _optInterface->getFile()->getExternalEntryList();
    for (int i = 0; i < entries->getCount(); ++i)
        if (zuExternalImageEntry::dynamicCast(entries->get(i))) _earlierImageEntries->append(entries->get(i));
}

// The encodings made ahead for one run: the images are listed and the
// workers started when the run meets its first image, so that a run without
// images costs nothing more.
struct zuImageExternal::RunAhead {
    std::vector<zuObject*> roots;
    Qel::Core::zuMemoryPool* pool;
    std::unique_ptr<zuPngEncodingsAhead> encodings;

    std::unique_ptr<zuPngEncoding> take(const zuImage* image)
    {
        if (!encodings) encodings = std::make_unique<zuPngEncodingsAhead>(imagesReachable(roots, pool), 0);
        return encodings->take(image);
    }
};

// Runs the given visit with _runAhead pointing to encodings for these roots. A call made within
// such a run uses the outer run's encodings instead of starting new ones.
template <class Run> bool zuImageExternal::withEncodingsAhead(const std::vector<zuObject*>& roots, Run run)
{
    if (_runAhead) return run();
    RunAhead ahead{roots, getMemoryPool(), nullptr};
    // Clears the pointer on every way out, an exception included; otherwise it would go on
    // pointing to a local object that is gone. Declared after that object, it is destroyed before
    // it.
    struct Current {
        RunAhead*& pass;
        ~Current() { pass = nullptr; }
    } current{_runAhead};
    _runAhead = &ahead;
    return run();
}

bool zuImageExternal::apply(zuSmartPointer<Qel::Sg::zuNode>& root)
{
    return withEncodingsAhead({root.get()}, [&] { return zuOptVisitObject::apply(root); });
}

bool zuImageExternal::applyInfo(Qel::Core::zuInfo* info)
{
    // A refused info is replaced by a null root, so no image is listed for it.
    return withEncodingsAhead({info && canOptimize(info) ? info : nullptr},
                              [&] { return zuOptVisitObject::applyInfo(info); });
}

bool zuImageExternal::applyToInfos()
{
    std::vector<zuObject*> roots;
    Qel::Core::zuInfoList* infos =
        (_optInterface && _optInterface->getFile()) ? _optInterface->getFile()->getInfoList() : nullptr;
    for (int i = 0; infos && i < infos->getCount(); ++i) {
        Qel::Core::zuInfo* info = infos->get(i);
        // Disabled infos and those the pass cannot optimize are left out, so that no worker
        // encodes images only they hold.
        if (info && !_optInterface->infoIsDisabled(info) && canOptimize(info)) roots.push_back(info);
    }
    return withEncodingsAhead(roots, [&] { return zuOptVisitObject::applyToInfos(); });
}

void zuImageExternal::visitor(zuObject* object)
{
    if (zuImage* image = zuImage::dynamicCast(object)) handleImage(image);
}

// Turns an image name into a bare file name: "maps/wood.tga" gives "wood.png". A null name, or one
// that is not a plain file name after the path and extension are gone, gives
// "DefaultImageName.png".
std::string zuImageExternal::pngFileName(const char* imageName)
{
    zuStringObj name(imageName ? imageName : "");
    name.removePathFromFileName();
    name.removeFileExtension();
    std::string plain = name.str();
    if (!Qel::Core::zuIsPlainFileName(plain)) plain = DefaultImageName;
    return plain + ".png";
}

bool zuImageExternal::claimUniqueFileName(const std::string& folder, std::string& name)
{
    // The candidates of the interface's makeNameUnique (name, base0001.ext,
    // base0002.ext, ...), each created exclusively: a name that exists, or
    // that another writer takes between the look and the creation, moves on
    // to the next number.
    zuStringObj base(name.c_str());
    base.removeFileExtension(3);
    zuStringObj extension(name.c_str());
    extension.keepFileExtension();
    // Nothing was removed, so the name has no extension to put back after the number.
    if (base.str() == name) extension.set("");
    for (int counter = 0; counter < 10000; ++counter) {
        zuStringObj candidate(base.c_str());
        if (counter > 0) candidate.printf("%s%04d", base.c_str(), counter);
        if (!extension.isEmpty()) candidate.appendFileExtension(extension.c_str());
        const std::string path = folder.empty() ? candidate.str() : folder + "/" + candidate.str();
        // O_EXCL makes the look and the creation one step. The empty file left behind holds the
        // name until the encoding is saved over it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            name = candidate.str();
            return true;
        }
        // Only a taken name is worth another number; a missing folder, for example, would fail for
        // every candidate. The caller's name is changed only on success.
        if (errno != EEXIST) return false;
    }
    return false;
}

void zuImageExternal::removeEarlierImageEntries()
{
    if (!_optInterface || _earlierImageEntries->getCount() == 0) return;
    Qel::Core::zuObjectList* entries = _optInterface->getFile()->getExternalEntryList();
    for (int i = 0; i < _earlierImageEntries->getCount(); ++i)
        entries->removeByValue(_earlierImageEntries->get(i));
    // Emptied so that the work is done once: for later images of the run the function returns at
    // its first test.
    _earlierImageEntries->removeAll();
}

// Returns true once the PNG is saved. On failure no entry is added, and the run goes on, as
// visitor does not use the result.
bool zuImageExternal::handleImage(zuImage* image)
{
    if (!image) return false;
    const std::string folder = imageFolder();
    std::string name = pngFileName(image->getName());
    if (!claimUniqueFileName(folder, name)) {
        warn("image externalization for file <%s> failed\n", name.c_str());
        return false;
    }
    const std::string path = folder.empty() ? name : folder + "/" + name;
    printf("saving image file <%s>\n", name.c_str());
    // Without a run, or when none was made ahead for this image, the encoding is made here on the
    // spot.
    std::unique_ptr<zuPngEncoding> encoding = _runAhead ? _runAhead->take(image) : nullptr;
    if (!encoding) encoding = std::make_unique<zuPngEncoding>(image);
    if (!encoding->save(path.c_str())) {
        // The file claimed for the image goes again; the image stays inside.
        std::error_code ec;
        // Can only hit the file claimed above, never one that was there before. The error code
        // keeps a failed removal from throwing.
        std::filesystem::remove(path, ec);
        warn("image externalization for file <%s> failed\n", name.c_str());
        return false;
    }
    // Made by this run (claimed exclusively above).
    if (_optInterface) _optInterface->noteMadeForOutput(path.c_str());
    // Waits for the first saved image, so a run that saves none keeps the earlier entries. It must
    // also come before the lookup below, or an earlier entry reused for this image would be
    // removed again.
    if (_forceInternalImage) removeEarlierImageEntries();
    if (_forcePngUsage && _optInterface) {
        zuSmartPointer<zuExternalImageEntry> entry(_optInterface->getExternalImageEntry(image));
        // A new entry is made only when the image has none, so that saving it again updates the
        // existing one.
        if (!entry) entry = zuAdopt(zuExternalImageEntry::_instantiateFromPool(getCreationMemoryPool()));
        entry->setObject(image);
        entry->setDirectoryName(entryFolder().c_str());
        entry->setEntryName(name.c_str());
        _optInterface->addExternalReference(entry.get());
    }
    return true;
}

ZU_CLASS(zuImageExternal, Qel::Opt::zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(forcePngUsage).setDefault(true),
         ZU_FIELD(imageSubDirectory), ZU_FIELD(forceInternalImage),
         ZU_FIELD(earlierImageEntries).created().runTime())

} // namespace Qel::OptExtension
