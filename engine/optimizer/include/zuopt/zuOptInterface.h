// The optimizer interface: what passes talk to. It holds the loaded file (a
// zuFileInfo tree with its infos and external references), the pass classes
// that scripts may name, and the infos passes must skip; it loads and
// writes ZUB files, makes file names unique and answers the status and
// cancel hooks of a user interface (which do nothing here).
#pragma once

#include <zuopt/zuInterfaced.h>
#include <zusg/zuSceneInfo.h>

#include <string>

namespace Qel::Core {
class zuDirectory;
class zuZUBFile;
class zuExternalDirEntry;
class zuStringObj;
} // namespace Qel::Core
namespace Qel::Gfx {
class zuExternalImageEntry;
} // namespace Qel::Gfx

namespace Qel::Opt {

using Qel::Core::zuInfo;
using Qel::Core::zuResult;
using Qel::Sg::zuSceneInfo;

class zuOptBase;
class zuFileInfo;

class zuFileInfoList : public Qel::Core::zuTObjectList<zuFileInfo> {
    ZU_DECLARE_CLASS(zuFileInfoList)
};

// One file: its infos, the external entries that point into other files,
// and one file info per referenced file. Its name is the file's name.
class zuFileInfo : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuFileInfo)
public:
    // Referenced files deeper than this are not registered.
    static constexpr int kMaxFileDepth = 32;

    // Empties the three lists and gives the file info a new, empty ZUB file.
    void reset();
    // Fills the file info from a loaded file: its name, infos, one child
    // file info per referenced file (each file once: a file met again, as in
    // a reference cycle, is not registered again) and its external entries.
    void registerFile(Qel::Core::zuDirectory* directory);
    // Prepares `file` for writing `object` (may be null) with this file
    // info's infos: with `separate` each sub-file info gets a ZUB file of its
    // own, written with `file` as a dependent file; otherwise sub-files are
    // merged into `file`. Without `withInfos` (a single object written into
    // a file of its own) the file holds neither the infos nor the external
    // entries only they reach: the object's file refers to what the object
    // reaches, by names that hold beside it. `folder` is where the file goes
    // relative to the folder the image entries name their folders from (""
    // the same): the entries are named from there, and an image whose file
    // does not lie below it is written inside.
    void setupFile(zuObject* object, Qel::Core::zuZUBFile* file, bool separate, bool withInfos = true,
                   const std::string& folder = std::string());

    Qel::Core::zuObjectList* getExternalEntryList() const { return _externalEntryList; }
    Qel::Core::zuInfoList* getInfoList() const { return _infoList; }
    zuFileInfoList* getFileInfoList() const { return _fileInfoList; }
    Qel::Core::zuZUBFile* getCachedFile() const { return _cachedFile; }

    ZU_FIELD_HANDLE(ObjectRef, externalEntryList);
    ZU_FIELD_HANDLE(ObjectRef, infoList);
    ZU_FIELD_HANDLE(ObjectRef, fileInfoList);
    ZU_FIELD_HANDLE(ObjectRef, cachedFile);

protected:
    void setupFileAt(zuObject* object, Qel::Core::zuZUBFile* file, bool separate, bool withInfos,
                     const std::string& folder, int depth);
    // External entries of the file: zuExternalDirEntry objects, and the
    // zuExternalImageEntry objects of images kept in files of their own.
    zuSmartPointer<Qel::Core::zuObjectList> _externalEntryList; // created
    zuSmartPointer<Qel::Core::zuInfoList> _infoList;            // created
    zuSmartPointer<zuFileInfoList> _fileInfoList;               // created
    zuSmartPointer<Qel::Core::zuZUBFile> _cachedFile;           // created
};

class zuOptInterface : public zuInterface {
    ZU_DECLARE_CLASS(zuOptInterface)
public:
    // Its own optimizer interface is itself.
    void userResetFields(bool fromCreation) override;

    // ---- virtual operations after zuInterfaced's, in slot order: hooks of
    // a user interface ----
    virtual void setOptStatus(int /*current*/, int /*total*/) {}
    virtual void getOptStatus(int& /*current*/, int& /*total*/) {}
    virtual bool getOptCancelState() { return false; }
    virtual void setOptCancelState(bool) {}
    virtual void setOptStatusTitle(zuStringRef) {}
    virtual zuStringRef getOptStatusTitle() { return zuStringRef(); }

    // ---- pass classes ----
    // Registers the library's classes and appends every class derived from
    // zuOptBase (plug-in passes included) not listed yet.
    void updateOptList();
    // Null for a null or unknown class, or one that cannot be instantiated;
    // the new pass gets this interface's interface references.
    zuSmartPointer<zuOptBase> createOptBase(const zuMetaObject* type);
    zuSmartPointer<zuOptBase> createOptBase(zuStringRef className);
    zuSmartPointer<zuOptBase> createOptBase(const Qel::Core::zuStringObj* className);

    // ---- files ----
    // Loads a ZUB file: on success `_filePath` becomes the name, `_file`
    // describes the file, the "datapump" lock cache is marked not valid and
    // `sceneInfo` holds the file's scene info (or one built around its scene
    // graph, or null); false (and `_file`, `_filePath` unchanged) when the
    // file cannot be read.
    bool loadFile(const char* fileName, zuSmartPointer<zuSceneInfo>& sceneInfo);
    zuSmartPointer<zuSceneInfo> loadFile(const char* fileName);
    // Writes the info with the loaded file's infos, external entries and
    // sub-files, or the object (as "root") with the external entries and
    // sub-files (not the infos, which would name other files from the
    // object's folder); kFailure when nothing was written.
    zuResult writeFile(zuObject* object, const char* fileName, bool separate);
    zuResult writeFile(zuInfo* info, const char* fileName, bool separate);

    void addExternalReference(Qel::Core::zuExternalDirEntry* entry);
    Qel::Core::zuExternalDirEntry* getExternalEntry(const zuObject* object) const;
    void removeExternalEntry(const zuObject* object);
    void removeAllExternalEntry();
    // External image entries (zuExternalImageEntry) share the file's list of
    // external entries: writeFile writes each image that has one as a
    // reference to its image file instead of its pixels.
    void addExternalReference(Qel::Gfx::zuExternalImageEntry* entry);
    Qel::Gfx::zuExternalImageEntry* getExternalImageEntry(const zuObject* image) const;

    bool infoIsDisabled(const zuInfo* info) const;
    void disableInfo(zuInfo* info);
    void enableInfo(zuInfo* info);

    // True when the path exists and is a folder.
    static bool isFolderWritable(const char* path);
    // Replaces `name` by the first of name, base0001.ext, base0002.ext, ...
    // that no file in `folder` (null: relative names) holds. False, with the
    // name unchanged, when 9999 numbered names are all taken.
    static bool makeNameUnique(const char* folder, Qel::Core::zuStringObj& name);

    const char* getFilePath() const { return _filePath.c_str(); }
    void setFilePath(const char* p) { _filePath = p ? zuStringRef(p) : zuStringRef(""); }
    // The file the optimized scene is to be written to, when it is not the
    // loaded file (empty: the loaded file itself).
    const char* getOutputPath() const { return _outputPath.c_str(); }
    void setOutputPath(const char* p) { _outputPath = p ? zuStringRef(p) : zuStringRef(""); }
    // The folder of a path: the path itself when it is a folder, else the
    // folder of the file it names; "" for an empty path or a bare file name.
    static std::string folderOf(const char* path);
    // Where passes find the files the loaded file refers to: the folder of
    // `_filePath`.
    std::string getInputFolder() const { return folderOf(_filePath.c_str()); }
    // Where passes put the files the written scene refers to, so that it
    // finds them: the folder of `_outputPath`, else the input folder.
    std::string getOutputFolder() const
    {
        return _outputPath.isEmpty() ? getInputFolder() : folderOf(_outputPath.c_str());
    }
    // Where a pass puts a file or folder `name` that the written scene refers
    // to: in the output folder. A relative name is taken from that folder,
    // an absolute one must lie in it; a name that leaves it (through "..",
    // or absolute elsewhere) is refused with false, so that every pass
    // writes inside the output's folder. `path` gets the place to write,
    // `relative` the name relative to the output folder ("" for the folder
    // itself), as the scene's references name it.
    bool placeInOutputFolder(const char* name, std::string& path, std::string& relative) const;
    // Notes a file that a pass made for the written scene to refer to (one
    // that was not there before), so that a run that ends without its
    // output removes it again (removeFilesMadeForOutput): a failed run
    // leaves nothing beside its output.
    void noteMadeForOutput(const char* path);
    // Removes the files noted, and forgets them.
    void removeFilesMadeForOutput();
    zuFileInfo* getFile() const { return _file; }
    Qel::Core::zuMetaObjectList* getOptimizationList() const { return _optimizationList; }
    Qel::Core::zuInfoList* getDisabledInfos() const { return _disabledInfos; }
    // The animation databases that zuExposeActorSkinGraphs disabled, which
    // zuHideActorSkinGraphs enables again (infos disabled for other reasons
    // are not listed).
    Qel::Core::zuInfoList* getExposedInfos() const { return _exposedInfos; }

    ZU_FIELD_HANDLE(ObjectRef, optimizationList);
    ZU_FIELD_HANDLE(String, filePath);
    ZU_FIELD_HANDLE(ObjectRef, file);
    ZU_FIELD_HANDLE(ObjectRef, disabledInfos);
    ZU_FIELD_HANDLE(ObjectRef, exposedInfos);
    ZU_FIELD_HANDLE(String, outputPath);
    ZU_FIELD_HANDLE(ObjectRef, madeForOutput);

protected:
    zuResult writeFileWith(zuObject* object, zuInfo* info, const char* fileName, bool separate);
    zuSmartPointer<Qel::Core::zuMetaObjectList> _optimizationList; // created
    zuStringRef _filePath;
    zuSmartPointer<zuFileInfo> _file;                     // created
    zuSmartPointer<Qel::Core::zuInfoList> _disabledInfos; // created
    zuSmartPointer<Qel::Core::zuInfoList> _exposedInfos;  // created
    zuStringRef _outputPath;
    // The files noted by noteMadeForOutput: objects named by their paths.
    zuSmartPointer<Qel::Core::zuObjectList> _madeForOutput; // created
};

} // namespace Qel::Opt
