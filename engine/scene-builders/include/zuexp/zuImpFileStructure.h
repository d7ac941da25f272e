// What the scene-graph builder writes and where: one master ZUB file holding
// the scene info "Scene Graph", one object sub-file per external subtree,
// info sub-files made of info lists, and images kept outside the files as
// external .png or .tga entries.
//
// Contents of the master file, in order: object sub-files as external
// dependencies (pool order), info sub-files (external ones as dependencies,
// the infos of the others appended directly, in `_modules` order), the
// external image entries of the scene graph, the scene info last.
//
// Object and sub-file names become file names only when they are plain
// names (no folder separator, not "." or "..", not empty); others are
// refused with a warning and make writeToDisk false.
#pragma once

#include <zuexp/zuImpSortedObjectPool.h>

#include <zucore/zuDirectory.h>

namespace Qel::Exp {

class zuImpSceneGraphBuilder;
class zuImpFileStructure;
class zuImpTreeBuilder;

class zuImpSubfileStructure : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuImpSubfileStructure)
public:
    // `_fileName` = the path without folders, ".zub" appended; `_filePath` =
    // the folders of the path.
    void setFileName(const char* path);
    // `_fileName` = the name without folders and without an extension of up
    // to three characters, ".zub" appended; `_filePath` = the folder.
    void setFileName(const char* folder, const char* name);
    const char* getFileName() const { return _fileName.c_str(); }
    const char* getFilePath() const { return _filePath.c_str(); }
    void setExternalFile(bool on) { _externalFile = on; }
    bool getExternalFile() const { return _externalFile; }
    void setWriteFile(bool on) { _writeFile = on; }
    bool getWriteFile() const { return _writeFile; }
    void appendInfo(Qel::Core::zuInfo* info);
    Qel::Core::zuInfoList* getInfoList() const { return _infos; }

    // The folder, "/" when the folder is not empty, then the name.
    static zuStringRef createFullFileName(const char* folder, const char* name);

    // Puts the infos into their own file (made a dependency of `master`) or
    // into `master`; writes the own file when asked. False when that write
    // was asked and failed or the file name was refused.
    bool updateFile(zuImpFileStructure* structure, Qel::Core::zuDirectory* master, bool forceFull);

    ZU_FIELD_HANDLE(String, fileName);
    ZU_FIELD_HANDLE(String, filePath);
    ZU_FIELD_HANDLE(ObjectRef, infos);
    ZU_FIELD_HANDLE(Bool, externalFile);
    ZU_FIELD_HANDLE(Bool, writeFile);

protected:
    zuStringRef _fileName;
    zuStringRef _filePath;
    zuSmartPointer<Qel::Core::zuInfoList> _infos; // created
    bool _externalFile;
    bool _writeFile;
};

class zuImpSubfileStructureList : public Qel::Core::zuTObjectList<zuImpSubfileStructure> {
    ZU_DECLARE_CLASS(zuImpSubfileStructureList)
};

class zuImpFileStructure : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuImpFileStructure)
public:
    // Registers everything a ZUB file can hold (the core's and the scene
    // graph's classes).
    static void zezRegisterUser();

    // Stores the name with ".zub" appended (also to a name that has it).
    void setMasterFileName(const char* name);
    const char* getMasterFileName() const { return _masterFileName.c_str(); }
    void setObjectPath(const char* path) { _objectPath = path ? zuStringRef(path) : zuStringRef(); }
    const char* getObjectPath() const { return _objectPath.c_str(); }
    void setWriteMaster(bool on) { _writeMaster = on; }
    bool getWriteMaster() const { return _writeMaster; }
    void setWriteObject(bool on) { _writeObject = on; }
    bool getWriteObject() const { return _writeObject; }
    void setForceFullZUB(bool on) { _forceFullZUB = on; }
    bool getForceFullZUB() const { return _forceFullZUB; }
    void setExtractObject(bool on) { _extractObject = on; }
    bool getExtractObject() const { return _extractObject; }
    void setWriteImage(bool on) { _writeImage = on; }
    bool getWriteImage() const { return _writeImage; }
    void setExtractPng(bool on) { _extractPng = on; }
    bool getExtractPng() const { return _extractPng; }
    void setExtractTga(bool on) { _extractTga = on; }
    bool getExtractTga() const { return _extractTga; }
    zuImpSubfileStructureList* getModules() const { return _modules; }
    impTreePool* getExternalSubtrees() const { return _externalSubtrees; }

    // Optimizing is allowed unless objects are extracted into sub-files
    // without a full master file.
    bool enableOptimization() const { return !_extractObject || _forceFullZUB; }
    void addExternalDependency(zuImpSubfileStructure* module);
    // Enters `tree` under a new string identifier of `name` (the first tree
    // under a name stays).
    void addExternalEntry(zuImpTreeBuilder* tree, const char* name);

    // kFailure without a master file name; else the object path defaults to
    // the master file's folder.
    Qel::Core::zuResult checkInformation();
    // Writes the master file (when `_writeMaster`) and the sub-files. False
    // when the information is not coherent, the builder has no scene, the
    // master write failed, or a sub-file was refused or failed to write.
    bool writeToDisk(zuImpSceneGraphBuilder* builder);

    // The steps of writeToDisk; each answers false when one of its files was
    // refused or failed.
    bool updateObjectfiles(Qel::Core::zuZUBFile* master);
    void updateMasterfile(zuImpSceneGraphBuilder* builder, Qel::Core::zuZUBFile* master);
    bool updateExternalDependencies(Qel::Core::zuDirectory* master);
    // Inserts an external image entry into `directory` for every image
    // reachable from `root` whose file name ends in an extracted extension.
    void updateExternalizedImage(Qel::Core::zuDirectory* directory, zuObject* root);

    // Whether `name` may become a file name: not empty, no folder separator,
    // not "." or "..".
    static bool isPlainFileName(const char* name);

    ZU_FIELD_HANDLE(String, masterFileName);
    ZU_FIELD_HANDLE(String, objectPath);
    ZU_FIELD_HANDLE(ObjectRef, modules);
    ZU_FIELD_HANDLE(ObjectRef, externalSubtrees);
    ZU_FIELD_HANDLE(Bool, writeMaster);
    ZU_FIELD_HANDLE(Bool, writeObject);
    ZU_FIELD_HANDLE(Bool, forceFullZUB);
    ZU_FIELD_HANDLE(Bool, extractObject);
    ZU_FIELD_HANDLE(Bool, writeImage);
    ZU_FIELD_HANDLE(Bool, extractPng);
    ZU_FIELD_HANDLE(Bool, extractTga);

protected:
    zuStringRef _masterFileName;
    zuStringRef _objectPath;
    zuSmartPointer<zuImpSubfileStructureList> _modules; // created
    zuSmartPointer<impTreePool> _externalSubtrees;      // created
    bool _writeMaster;
    bool _writeObject;
    bool _forceFullZUB;
    bool _extractObject;
    bool _writeImage;
    bool _extractPng;
    bool _extractTga;
};

} // namespace Qel::Exp
