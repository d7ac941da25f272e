// Object directories, ZUB files and the ZUB resource manager.
//
// ZUB file format (version 1, all numbers little-endian):
//   header   "ZUB" 0x1A, u32 version (1), u32 flags (0)
//   classes  u32 n; n x { str className; u32 fieldCount;
//                         fieldCount x { str fieldName; u8 kind; u32 arrayCount; u32 elementSize } }
//   externals u32 n; n x { str infoName; str objectName }
//   objects  u32 n; n x { u32 classIndex; u32 payloadSize; payload }
//   entries  u32 n; n x { u32 objectIndex; str name }   (roots added by addObject)
//   infos    u32 n; n x u32 objectIndex
//   trailer  u32 CRC-32 of every byte before it
//   str = u32 byte count + bytes (UTF-8, no terminator).
// A payload holds the values of the class's persistent fields in the order
// of its class record, then u32 contentSize + content (list elements, and
// the like; empty for plain objects). Field values: scalars and vectors as
// their bytes; Bool one byte; String u8 present + str; ObjectRef a reference;
// arrays u32 count + elements; MemoryRef u32 count + u32 elementSize +
// bytes. A reference is u32: 0 null, i + 1 the object i of the file,
// 0x80000000 | k the external reference k. Raw references are not written.
// Reading matches fields by name and kind, so a class that gained or lost a
// field still reads older files (missing fields keep their defaults).
//
// Reading is checked throughout: every count and size against the bytes
// left, class names against the registered classes, each reference against
// the class its field (or list) expects, the file's checksum first; a null
// reference in a field its class cannot be without (zuMetaField::kNeeded)
// refuses the file, the class and the field named, before any object is
// made. A damaged file gives an error text and no objects, never a crash.
// Read within the budget of a load (zuLoadContext.h, the load the file is
// read for, else zuLoadBudget.h, the one in use on the thread), a file counts its objects and the bytes of
// their memory blocks before any object is made, the places a walk from its roots and infos meets through
// shared objects once they are filled, and the pixels of its external images (each name loaded once) and what
// the files it refers to count; what the classes' read hooks (postRead, postFileRead) build counts as it is
// built, refused where it is counted, and the read stops before the next object once the budget refused or
// the load was canceled (checked between objects and around each hook); a file beyond the budget gives its
// reason, naming the setting, and what it counted goes back. Limits: names of at most 4096 bytes, memory
// blocks of elements of at most 65536 bytes, no count larger than the bytes that follow can hold; objects
// that refer to each other in cycles are taken apart when the read fails and when the file lets its objects
// go (unless something outside holds them), and no object that stays keeps an uncounted address of one that
// went.
#pragma once

#include <zucore/zuNamedObject.h>
#include <zucore/zuReference.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Qel::Gfx {
class zuImage;
class zuExternalImageEntry;
} // namespace Qel::Gfx

namespace Qel::Core {

class zuLoadContext;
class zuZUBBlockCopier;

class zuObjectDirEntry : public zuObject {
    ZU_DECLARE_CLASS(zuObjectDirEntry)
public:
    zuObject* getObject() const { return _object; }
    const char* getName() const { return _name.c_str(); }
    int getIndex() const { return _index; }
    // How many references to the object the directory walk found.
    int getReferenceCount() const { return _references; }
    bool isShared() const { return _references > 1; }
    bool isRoot() const { return _root; }

    ZU_FIELD_HANDLE(ObjectRef, object);
    ZU_FIELD_HANDLE(String, name);
    ZU_FIELD_HANDLE(Int, index);

protected:
    friend class zuDirectory;
    friend class zuZUBFile;
    zuSmartPointer<zuObject> _object;
    zuStringRef _name;
    int _index;
    int _references;
    bool _root;
};

class zuExternalDirEntry : public zuObject {
    ZU_DECLARE_CLASS(zuExternalDirEntry)
public:
    const char* getInfoName() const { return _infoName.c_str(); }
    const char* getObjectName() const { return _objectName.c_str(); }
    zuObject* getObject() const { return _object; }
    // An entry made by a program for an object it wrote to another file:
    // the info (or file) name, the object's name there, and the object.
    void setInfoName(const char* n) { _infoName = n ? zuStringRef(n) : zuStringRef(); }
    void setObjectName(const char* n) { _objectName = n ? zuStringRef(n) : zuStringRef(); }
    void setObject(zuObject* o) { _object = o; }

    ZU_FIELD_HANDLE(String, infoName);
    ZU_FIELD_HANDLE(String, objectName);

protected:
    friend class zuDirectory;
    friend class zuZUBFile;
    zuStringRef _infoName;
    zuStringRef _objectName;
    zuSmartPointer<zuObject> _object;
};

// Every object reachable from the roots added, once each, in the order
// found; the infos of a file; the infos whose objects stay outside.
class zuDirectory : public zuObject {
    ZU_DECLARE_CLASS(zuDirectory)
public:
    // Adds `root` and every object reachable from it (through object
    // references and list elements). Answers the root's entry index.
    int addObject(zuObject* root, const char* name = nullptr, int flags = 0);
    // The objects that addObject(root) enters in a new directory, in its
    // order, without making entries: for callers that only look at them.
    static std::vector<zuObject*> reachableFrom(zuObject* root);
    // Calls `fn(object, data)` for each object reachableFrom(root) answers,
    // in its order, without keeping them all.
    static void forEachReachable(zuObject* root, void (*fn)(zuObject* object, void* data), void* data);
    int getEntryCount() const;
    zuObjectDirEntry* getEntry(int i) const;
    zuObjectDirEntry* findEntryByEntryRef(const zuObject* o) const;
    zuObjectDirEntry* findEntryByName(const char* name) const;
    zuObject* getObjectByName(const char* name) const;
    int getSharedEntryCount() const;
    zuObjectDirEntry* getSharedEntry(int i) const;
    // Drops every entry. For a read file, objects that only the file's own
    // objects hold (reference cycles) are taken apart first so that they go;
    // the objects that stay, and what they reach, forget every address of
    // them that they keep without a count (a list of parents, a field that
    // holds no reference), so that none is read after it went.
    void removeAll();

    // Infos (also added as roots when the directory is written).
    void appendInfo(zuInfo* info);
    bool removeInfo(const char* name);
    zuInfoList* getInfoList() const { return _infos; }
    zuInfo* getInfoByName(const char* name) const;
    // First info of the class named, or of a class derived from it.
    zuInfo* getInfoByType(const char* typeName) const;
    // First object of the directory of that class (or derived).
    zuObject* getByType(const char* typeName) const;

    // Objects reachable from these infos are written as external
    // references by (info name, object name) when they are named.
    void addExternalDependency(zuInfo* info);
    zuInfoList* getExternalDependencies() const { return _dependencies; }
    int getExternalEntryCount() const;
    zuExternalDirEntry* getExternalEntry(int i) const;
    // Adds an external entry: when the directory is written, references to
    // the entry's object are written as the entry's (info, object) names.
    void insertExternalEntry(zuExternalDirEntry* entry);
    // Makes and inserts the entry that names `object` as `objectName` of
    // `info` (an info's own entry has the name ""). False, nothing added,
    // for a null info or object, or an object that already has an entry.
    bool addExternalEntry(zuInfo* info, const char* objectName, zuObject* object);

    // External image entries: when the directory is written, references to
    // an entry's image are written as its folder and file name (not its
    // pixels); a file read back loads each such image through the image
    // loader of zuZUBFile, from that folder beside the file read, and lists
    // its entry here. An entry whose names give no path
    // (zuExternalImageEntry::getPath) leaves its image inside the file.
    void insertEntry(Qel::Gfx::zuExternalImageEntry* entry);
    int getImageEntryCount() const;
    Qel::Gfx::zuExternalImageEntry* getImageEntry(int i) const;

    // The loaded files whose infos resolved the external references of this
    // file when it was read, in the order first used (each once).
    int getReferencedFileCount() const;
    zuDirectory* getReferencedFile(int i) const;

    void setFileName(const char* n) { _fileName = n; }
    const char* getFileName() const { return _fileName.c_str(); }
    bool isLoaded() const { return _loaded; }
    bool isLoadingInProgress() const { return _loading; }

    // Calls fn(object, data) for each object directly referenced by `o`
    // (fields and list elements), nulls included when withNulls.
    typedef void (*ReferenceFn)(zuObject* referenced, void* data);
    static void forEachReference(zuObject* o, ReferenceFn fn, void* data, bool followRunTime = false);

    // Drops every reference held by `root` and by each object reachable from
    // it, so that a graph whose objects refer to each other in cycles goes
    // once its last outside holder lets go.
    static void releaseGraph(zuObject* root);

    ~zuDirectory() override;
    void userDeallocateFields() override;

protected:
    friend class zuZUBFile;
    struct Impl;
    Impl* impl() const;
    // Takes apart the read objects that nothing outside the file holds.
    void releaseUnreachableCycles();
    zuSmartPointer<zuObjectList> _entries;
    zuSmartPointer<zuInfoList> _infos;
    zuSmartPointer<zuInfoList> _dependencies;
    zuSmartPointer<zuObjectList> _externals;
    zuSmartPointer<zuObjectList> _imageEntries;
    zuStringRef _fileName;
    bool _loaded;
    bool _loading;
    mutable Impl* _impl;
};

class zuZUBFile : public zuDirectory {
    ZU_DECLARE_CLASS(zuZUBFile)
public:
    static constexpr uint32_t kVersion = 1;
    // Writes the directory's roots and infos (preWrite on each object
    // first). Answers 1 on success, 0 (and a report) on failure.
    // The dependent files (addDependentFile) are written first, each into
    // the folder of `fileName` under its own file name.
    int write(const char* fileName);
    int writeToMemory(std::string& out);
    // writeToMemory in two steps, for a caller that holds a lock while the
    // objects are read but need not hold it while the bytes are sealed: the
    // bytes without their checksum (answers as writeToMemory), then the
    // checksum appended.
    // The bytes are written into the memory `out` holds when it is enough.
    int writeUnsealedToMemory(std::string& out);
    static void sealWrittenMemory(std::string& bytes);
    // writeUnsealedToMemory leaving the large memory blocks' bytes out (of
    // owners that count their changes): the copier is given the rest and
    // puts the file together later, a step at a time, under the lock that
    // guards the objects (zuZUBBlockCopier.h). It references the blocks'
    // owners until it is released.
    int writeUnsealedToMemory(zuZUBBlockCopier& copier);
    // The same for a file of at most `mostBytes` bytes without its checksum,
    // numbering the objects once: `measured` is set to the bytes
    // measureUnsealedMemory counts (0 when the write fails before), and a
    // file measured larger than `mostBytes` is not written (answers 0
    // without a report, before any memory is taken for its bytes).
    int writeUnsealedToMemory(zuZUBBlockCopier& copier, size_t mostBytes, size_t& measured);
    // The bytes writeUnsealedToMemory would write, counted from the objects
    // it would write (texts and content records by a guess) without calling
    // their preWrite, so that a caller can take and touch the memory before
    // it takes the lock that the write needs; 0 when the write would fail.
    size_t measureUnsealedMemory();
    // Takes memory for `bytes` bytes into `out` (emptied) and touches it,
    // in huge pages where it is large.
    static void takeTouchedMemory(std::string& out, size_t bytes);
    // A file written together with this one: its infos are this file's
    // external dependencies while it is written. The file's name must be a
    // plain file name (no folder, not "." or ".."); a file that depends on
    // this one again, or nesting deeper than kMaxDependentDepth, makes the
    // write fail with a report.
    void addDependentFile(zuZUBFile* file);
    int getDependentFileCount() const;
    zuZUBFile* getDependentFile(int i) const;
    static constexpr int kMaxDependentDepth = 32;
    // Reads a file into this directory (replacing its content); answers 1
    // on success, 0 on failure with getLastError() telling why. The roots
    // must be of `expectedType` or derived (null: any engine class).
    // `location` (zuReference.h: a path, or a URL with a reference reader)
    // becomes the file name.
    // `load` is the load the file is read for (zuLoadContext.h): the read
    // counts against its budget, and the ZUB files and images its
    // references reach (and theirs in turn) are read once per load, however
    // many files of the load name them. A read given no load, as the core's
    // generic reader, counts against the budget in use on the thread, else
    // against a budget of the bound of reads when one is set, and each file
    // reads what it names once. Not owned; it must outlive the read.
    int read(const char* location, zuMetaObject* expectedType = nullptr, zuLoadContext* load = nullptr);
    // The same for the file a reference reached (zuResolveReference): its
    // bytes through the reference reader, else the local file opened beneath
    // the folder it was held to (zuReadLocalTarget), so that the file read
    // is the file checked. The target's location becomes the file name.
    int read(const zuReferenceTarget& target, zuMetaObject* expectedType = nullptr,
             zuLoadContext* load = nullptr);
    // The same for bytes in memory. The external references of the bytes
    // are resolved against the file name set before (setFileName: the
    // location the bytes came from); bytes without one reach no other file.
    int readFromMemory(const void* bytes, size_t size, zuMetaObject* expectedType = nullptr,
                       zuLoadContext* load = nullptr);
    // What reads the files that the external references reach (images and
    // other ZUB files, through zuResolveReference against the file's
    // location) while this file is read, and the files those files read in
    // turn; the ZUB files reached so are kept with this one
    // (getReferencedFile). Null, the default: local files only, the ZUB
    // files through the ZUB resource. Not owned; it must outlive the read.
    void setReferenceReader(zuReferenceReader* reader) { _referenceReader = reader; }
    zuReferenceReader* getReferenceReader() const { return _referenceReader; }
    const char* getLastError() const { return _error.c_str(); }
    // Whether the last read took the file as it stands: false when it
    // failed, or when the classes' read hooks changed what was read, each
    // with a report (a child that closes a cycle left out, an array that
    // does not match its count emptied).
    bool wasReadWhole() const;
    // The roots read, in file order.
    int getRootCount() const;
    zuObject* getRoot(int i) const;

    // The decoder of the external images met while reading (null:
    // zuFileImagePng::zuDecodeImageFunction, every image file type the core
    // knows). It is given the bytes the reader read (through the reference
    // reader, else beneath the file's folder), never a path to open.
    typedef Qel::Gfx::zuImage* (*ImageLoaderFn)(const void* bytes, size_t size, const char* path,
                                                zuMemoryPool* pool);
    static void setImageLoader(ImageLoaderFn loader);
    // Whether this thread is running the postFileRead hooks of the objects
    // a read has just made: none of them has run its hook before, so a hook
    // finds the objects as the file left them (no run-time list of theirs,
    // a parent list among them, holds anything the hooks add).
    static bool isRunningReadHooks();
    static ImageLoaderFn getImageLoader();

    ZU_FIELD_HANDLE(String, error);

protected:
    // writeUnsealedToMemory into *out or the copier (when measured at most
    // `mostBytes`), or without either only the count; `measured` (when
    // given) is set to the count.
    int writeUnsealed(std::string* out, size_t* measured, zuZUBBlockCopier* copier,
                      size_t mostBytes = SIZE_MAX);
    // Loads the external image of a reference read from the file for the
    // load (null: none) (null, with the reason in `whyNot`, on failure); its
    // entry joins the image entries.
    zuObject* loadExternalImage(const std::string& reference, std::string& whyNot, zuLoadContext* load);
    // The read of the file at `location`: through `target` (the reference
    // reader, else beneath its folder), or by the name as it stands when
    // the target is refused (a location no reference resolved).
    int readAt(const std::string& location, const zuReferenceTarget& target, zuMetaObject* expectedType,
               zuLoadContext* load);
    // The steps of a read (header, class table, external references,
    // objects and their fields, the directory) and of a write (what stays
    // outside, the objects in order, class records, payloads, roots).
    class Reader;
    class Writer;
    zuStringRef _error;
    zuReferenceReader* _referenceReader;
};

// Loaded ZUB files by name, and the system directory whose infos resolve
// external references of every file read.
class zuZUBResource {
public:
    static zuZUBResource* getGlobal();
    // Loads (once; later calls answer the same directory) and answers the
    // directory, or null with a report.
    zuDirectory* load(const char* fileName, zuMetaObject* expectedType = nullptr);
    // The same for the file a reference reached, by its location, read
    // beneath the folder it was held to (zuZUBFile::read of a target); why
    // it is not goes to `error` when given, else to a report.
    zuDirectory* load(const zuReferenceTarget& target, zuMetaObject* expectedType = nullptr,
                      std::string* error = nullptr);
    bool unload(const char* fileName);
    zuDirectory* getLoaded(const char* fileName) const;
    zuDirectory* getSystemDirectory();
    zuInfo* getInfoByType(const char* typeName);
    // The info of this name among the system directory and the loaded files.
    zuInfo* findInfo(const char* name);
    // The loaded file that holds the info of this name (null when only the
    // system directory or nothing holds it).
    zuDirectory* findInfoFile(const char* name);
    void unloadAll();
    // Folder where image files referenced by resources are looked up.
    static const char* imageDirectoryName;

private:
    zuZUBResource() = default;
};

} // namespace Qel::Core
