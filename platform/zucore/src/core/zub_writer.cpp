// The ZUB writer: external dependencies, objects numbered from the roots,
// class records, object payloads, roots and infos, then the checksum.
#include "objectnumbering.h"
#include "zub_internal.h"

#include <zucore/zuImage.h>
#include <zucore/zuReference.h>
#include <zucore/zuZUBBlockCopier.h>

#include <filesystem>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include <zlib.h>

namespace Qel::Core {

// ---- content writer ---------------------------------------------------------------------------

void zuContentWriter::writeString(const char* s, size_t n)
{
    writeU32(uint32_t(n));
    if (n) writeBytes(s, n);
}

void zuContentWriter::writeRef(const zuObject* o) { writeU32(_enc ? _enc(o, _ctx) : 0); }

// What a write holds has a name of this file's own, not a file-local one:
// zuZUBFile::Writer, a class the header declares, keeps it.
namespace zub_write {
struct WriteState {
    zuObjectNumbering numbering;                                 // the objects written, in order
    std::unordered_map<const zuObject*, uint32_t> externalIndex; // object -> external k
    std::vector<std::pair<std::string, std::string>> externals;
    std::unordered_map<const zuObject*, std::pair<std::string, std::string>> externalNames;
};
} // namespace zub_write

namespace {
uint32_t encodeRef(const zuObject* o, void* ctx)
{
    if (!o) return 0;
    auto* st = static_cast<zub_write::WriteState*>(ctx);
    if (const uint32_t k = st->numbering.find(o); k != zuObjectNumbering::kNone) return k + 1;
    if (st->externalNames.empty()) return 0;
    auto ext = st->externalNames.find(o);
    if (ext == st->externalNames.end()) return 0; // not in the file (a non-counting reference)
    auto k = st->externalIndex.find(o);
    if (k == st->externalIndex.end()) {
        k = st->externalIndex.emplace(o, uint32_t(st->externals.size())).first;
        st->externals.push_back(ext->second);
    }
    return zub::kExternalBit | k->second;
}

// The bytes the objects' fields take in the file, counted before the body
// is written so that its memory is taken once: arrays and memory blocks
// by their size, texts and content records by a guess (the body still
// grows past the count when it must).
size_t expectedBodyBytes(const std::vector<zuObject*>& objects, const std::vector<uint32_t>& objectClass,
                         const std::vector<std::vector<zuMetaField*>>& classFields)
{
    constexpr size_t kObjectRecord = 32, kGuess = 16;
    size_t bytes = 4096;
    for (size_t k = 0; k < objects.size(); ++k) {
        bytes += kObjectRecord;
        for (zuMetaField* f : classFields[objectClass[k]]) {
            const zuFieldKind kind = f->getKind();
            const size_t count = size_t(std::max(0, f->getArrayCount()));
            if (size_t n = zub::plainBytes(kind))
                bytes += n;
            else if (size_t es = zub::arrayElementBytes(kind))
                bytes += 4 + es * count;
            else if (kind == zuFieldKind::ObjectRefArray)
                bytes += 4 + 4 * count;
            else if (kind == zuFieldKind::MemoryRef) {
                auto* mr = static_cast<const zuMemoryRef<unsigned char>*>(f->getValueAddress(objects[k]));
                bytes += 8 + (mr->_data ? size_t(std::max(0, mr->_count)) * f->getElementSize() : 0);
            } else
                bytes += kGuess;
        }
    }
    return bytes;
}

// Takes the body's memory at once; a large body asks for huge pages, so
// that writing it the first time faults once per 2 MiB, not per 4 KiB.
void reserveBody(std::string& body, size_t bytes)
{
    body.reserve(bytes);
    zuAdviseHugePages(body.data(), body.capacity());
}

void putU32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void putStr(std::string& s, const char* t, size_t n)
{
    putU32(s, uint32_t(n));
    s.append(t, n);
}
} // namespace

int zuZUBFile::writeToMemory(std::string& out)
{
    if (!writeUnsealedToMemory(out)) return 0;
    sealWrittenMemory(out);
    return 1;
}

void zuZUBFile::sealWrittenMemory(std::string& bytes)
{
    const uLong crc = crc32_z(0L, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    putU32(bytes, uint32_t(crc));
}

int zuZUBFile::writeUnsealedToMemory(std::string& out) { return writeUnsealed(&out, nullptr, nullptr); }

int zuZUBFile::writeUnsealedToMemory(zuZUBBlockCopier& copier)
{
    return writeUnsealed(nullptr, nullptr, &copier);
}

int zuZUBFile::writeUnsealedToMemory(zuZUBBlockCopier& copier, size_t mostBytes, size_t& measured)
{
    measured = 0;
    return writeUnsealed(nullptr, &measured, &copier, mostBytes);
}

void zuZUBFile::takeTouchedMemory(std::string& out, size_t bytes)
{
    out.clear();
    reserveBody(out, bytes);
    out.resize(out.capacity());
    out.clear();
}

size_t zuZUBFile::measureUnsealedMemory()
{
    size_t bytes = 0;
    return writeUnsealed(nullptr, &bytes, nullptr) ? bytes : 0;
}

// One write of a ZUB file, in steps: the objects that stay outside are
// named (external dependencies, the dependent files' infos, external
// entries and images); the objects are numbered from the roots in the
// order met; their classes listed; then the header, the class table, the
// external references, the object payloads, the roots and the infos.
class zuZUBFile::Writer {
public:
    // A measuring writer only counts: it calls no object's preWrite. With a
    // copier the large memory blocks are left to it.
    Writer(zuZUBFile& file, bool measuring, zuZUBBlockCopier* copier)
        : _file(file), _measuring(measuring), _copier(copier)
    {}

    // Everything but the bytes; false (with a report) when the file cannot be written.
    bool prepare()
    {
        if (!nameDependencies()) return false;
        nameExternalEntries();
        nameExternalImages();
        collectRoots();
        numberObjects();
        listClasses();
        return true;
    }

    size_t expectedBytes() const { return expectedBodyBytes(objects(), _objectClass, _classFields); }

    // Appends the file's bytes (without the checksum) to `body`.
    bool write(std::string& body)
    {
        writeHeader(body);
        writeClassTable(body);
        writeExternals(body);
        if (!writeObjects(body)) return false;
        writeRoots(body);
        writeInfos(body);
        return true;
    }

private:
    // The objects numbered for the file, in number order.
    const std::vector<zuObject*>& objects() const { return _st.numbering.objects(); }

    // Objects of the external dependencies (and of the dependent files'
    // infos) that can be named stay outside.
    bool nameDependencies()
    {
        if (_file._dependencies)
            for (int d = 0; d < _file._dependencies->getCount(); ++d)
                if (!addDependency(_file._dependencies->get(d))) return false;
        for (int f = 0; f < _file.getDependentFileCount(); ++f) {
            zuInfoList* infos = _file.getDependentFile(f)->getInfoList();
            for (int d = 0; infos && d < infos->getCount(); ++d)
                if (!addDependency(infos->get(d))) return false;
        }
        return true;
    }

    bool addDependency(zuInfo* info)
    {
        if (!info) return true;
        if (!info->hasName()) {
            zuReportError("an external dependency of a ZUB file has no name");
            return false;
        }
        _st.externalNames[info] = {info->getName(), ""};
        zuSmartPointer<zuDirectory> dir = zuAdopt(zuDirectory::_instantiateFromPool(nullptr));
        dir->addObject(info);
        for (int i = 0; i < dir->getEntryCount(); ++i) {
            auto* n = zuNamedObject::dynamicCast(dir->getEntry(i)->getObject());
            if (n && n != info && n->hasName() && !_st.externalNames.count(n) && info->writesAsExternal(n))
                _st.externalNames[n] = {info->getName(), n->getName()};
        }
        return true;
    }

    // External entries inserted into the directory keep their names.
    void nameExternalEntries()
    {
        for (int i = 0; i < _file.getExternalEntryCount(); ++i) {
            zuExternalDirEntry* e = _file.getExternalEntry(i);
            if (e && e->getObject() && !_st.externalNames.count(e->getObject()))
                _st.externalNames[e->getObject()] = {e->getInfoName(), e->getObjectName()};
        }
    }

    // External images: references to them are written as their folder and
    // file name, under an empty info name.
    void nameExternalImages()
    {
        for (int i = 0; i < _file.getImageEntryCount(); ++i) {
            Qel::Gfx::zuExternalImageEntry* e = _file.getImageEntry(i);
            if (!e || !e->getObject() || _st.externalNames.count(e->getObject()) || e->getPath().empty())
                continue;
            _st.externalNames[e->getObject()] = {
                "", zub::imageReference(e->getDirectoryName(), e->getEntryName())};
        }
    }

    // The directory's roots, then its infos.
    void collectRoots()
    {
        for (int i = 0; i < _file.getEntryCount(); ++i)
            if (_file.getEntry(i)->isRoot()) {
                _roots.push_back(_file.getEntry(i)->getObject());
                _rootNames.emplace_back(_file.getEntry(i)->getName());
            }
        if (_file._infos)
            for (int i = 0; i < _file._infos->getCount(); ++i) {
                _roots.push_back(_file._infos->get(i));
                _rootNames.emplace_back("");
            }
    }

    // Every object reachable from the roots, numbered in the order met.
    static constexpr size_t kFirstObjectRoom = 1024;
    void numberObjects()
    {
        _st.numbering.reserve(kFirstObjectRoom);
        for (zuObject* r : _roots) {
            if (_st.externalNames.count(r) && !_st.numbering.contains(r))
                _st.externalNames.erase(r); // a root is always written
            discover(r);
            while (!_stack.empty()) {
                zuObject* o = _stack.back();
                _stack.pop_back();
                forEachReference(
                    o, [](zuObject* x, void* writer) { static_cast<Writer*>(writer)->discover(x); }, this);
            }
        }
    }

    void discover(zuObject* o)
    {
        if (!o) return;
        if (!_st.externalNames.empty() && !_st.numbering.contains(o) && _st.externalNames.count(o)) {
            encodeRef(o, &_st);
            return;
        }
        if (!_st.numbering.add(o)) return;
        if (!_measuring) o->preWrite();
        _stack.push_back(o);
    }

    // The classes in the order their first object comes, with their persistent fields.
    static constexpr size_t kRecentClasses = 64;
    void listClasses()
    {
        std::unordered_map<zuMetaObject*, uint32_t> classIndex;
        // The classes met lately, by their address, so that the many objects
        // of a few classes seldom ask the map.
        struct Recent {
            zuMetaObject* type = nullptr;
            uint32_t index = 0;
        };
        std::array<Recent, kRecentClasses> recent{};
        _objectClass.reserve(objects().size());
        zuAdviseHugePages(_objectClass.data(), _objectClass.capacity() * sizeof(uint32_t));
        for (zuObject* o : objects()) {
            zuMetaObject* type = o->getType();
            Recent& r = recent[size_t(zuHashAddress(type) >> 32) % kRecentClasses];
            if (r.type != type) {
                auto it = classIndex.emplace(type, uint32_t(_classList.size())).first;
                if (it->second == _classList.size()) _classList.push_back(type);
                r = {type, it->second};
            }
            _objectClass.push_back(r.index);
        }
        _classFields.resize(_classList.size());
        for (size_t c = 0; c < _classList.size(); ++c) {
            zuMetaObject* m = _classList[c];
            for (int i = 0; i < m->getMetaFieldCount(); ++i)
                if (zub::persisted(m->getIndexedMetaField(i)))
                    _classFields[c].push_back(m->getIndexedMetaField(i));
        }
    }

    static void writeHeader(std::string& body)
    {
        body.append(reinterpret_cast<const char*>(zub::kMagic), 4);
        putU32(body, kVersion);
        putU32(body, 0);
    }

    void writeClassTable(std::string& body) const
    {
        putU32(body, uint32_t(_classList.size()));
        for (size_t c = 0; c < _classList.size(); ++c) {
            zuMetaObject* m = _classList[c];
            putStr(body, m->getName(), std::strlen(m->getName()));
            putU32(body, uint32_t(_classFields[c].size()));
            for (zuMetaField* f : _classFields[c]) {
                putStr(body, f->getName(), std::strlen(f->getName()));
                body.push_back(char(f->getKind()));
                putU32(body, uint32_t(f->getArrayCount()));
                putU32(body, uint32_t(f->getElementSize()));
            }
        }
    }

    void writeExternals(std::string& body) const
    {
        putU32(body, uint32_t(_st.externals.size()));
        for (auto& e : _st.externals) {
            putStr(body, e.first.data(), e.first.size());
            putStr(body, e.second.data(), e.second.size());
        }
    }

    // Each object's class, payload size, fields and content record; the
    // payload is written in place and its sizes patched after. Sizes count
    // the bytes of the blocks left to the copier.
    bool writeObjects(std::string& body)
    {
        const std::vector<zuObject*>& objects = this->objects();
        putU32(body, uint32_t(objects.size()));
        zuContentWriter w(&body, &encodeRef, &_st);
        auto patch = [&body](size_t at, size_t value) {
            uint32_t v = uint32_t(value);
            std::memcpy(&body[at], &v, 4);
        };
        auto fileOffset = [&body, this] { return body.size() + (_copier ? _copier->getListedBytes() : 0); };
        for (size_t k = 0; k < objects.size(); ++k) {
            zuObject* o = objects[k];
            putU32(body, _objectClass[k]);
            const size_t sizeAt = body.size(), sizeFrom = fileOffset();
            putU32(body, 0);
            for (zuMetaField* f : _classFields[_objectClass[k]]) writeField(w, f, o);
            const size_t contentAt = body.size(), contentFrom = fileOffset();
            putU32(body, 0);
            if (const zuContentHandler* h = zuGetContentHandler(o->getType()); h && h->write) h->write(o, w);
            if (fileOffset() - sizeFrom - 4 > 0xFFFFFFFFu) {
                zuReportError("an object of class %s is too large for a ZUB file", o->getType()->getName());
                return false;
            }
            patch(contentAt, fileOffset() - contentFrom - 4);
            patch(sizeAt, fileOffset() - sizeFrom - 4);
        }
        return true;
    }

    void writeField(zuContentWriter& w, zuMetaField* f, zuObject* o)
    {
        const void* v = f->getValueAddress(o);
        zuFieldKind kind = f->getKind();
        if (size_t n = zub::plainBytes(kind)) {
            if (kind == zuFieldKind::Bool)
                w.writeU8(*static_cast<const bool*>(v) ? 1 : 0);
            else
                w.writeBytes(v, n);
        } else if (size_t es = zub::arrayElementBytes(kind)) {
            w.writeU32(uint32_t(f->getArrayCount()));
            w.writeBytes(v, es * size_t(f->getArrayCount()));
        } else if (kind == zuFieldKind::String) {
            auto* s = static_cast<const zuStringRef*>(v);
            w.writeU8(s->isNull() ? 0 : 1);
            if (!s->isNull()) w.writeString(*s);
        } else if (kind == zuFieldKind::ObjectRef) {
            w.writeRef(f->getObject(o));
        } else if (kind == zuFieldKind::ObjectRefArray) {
            w.writeU32(uint32_t(f->getArrayCount()));
            for (int a = 0; a < f->getArrayCount(); ++a) w.writeRef(f->getObject(o, a));
        } else if (kind == zuFieldKind::MemoryRef) {
            auto* mr = static_cast<const zuMemoryRef<unsigned char>*>(v);
            uint32_t count = mr->_data ? uint32_t(std::max(0, mr->_count)) : 0;
            w.writeU32(count);
            w.writeU32(uint32_t(f->getElementSize()));
            const size_t bytes = size_t(count) * f->getElementSize();
            uint32_t changes = 0;
            if (_copier && bytes >= zuZUBBlockCopier::kSmallestListedBlock && o->getBlockChangeCount(changes))
                _copier->listBlock(o, f, changes);
            else if (count)
                w.writeBytes(mr->_data, bytes);
        }
    }

    void writeRoots(std::string& body) const
    {
        putU32(body, uint32_t(_roots.size()));
        for (size_t i = 0; i < _roots.size(); ++i) {
            const uint32_t k = _st.numbering.find(_roots[i]);
            putU32(body, k != zuObjectNumbering::kNone ? k : 0);
            putStr(body, _rootNames[i].data(), _rootNames[i].size());
        }
    }

    void writeInfos(std::string& body) const
    {
        uint32_t infoCount = _file._infos ? uint32_t(_file._infos->getCount()) : 0;
        putU32(body, infoCount);
        for (uint32_t i = 0; i < infoCount; ++i) {
            const uint32_t k = _st.numbering.find(_file._infos->get(int(i)));
            putU32(body, k != zuObjectNumbering::kNone ? k : 0);
        }
    }

    zuZUBFile& _file;
    bool _measuring;
    zuZUBBlockCopier* _copier;
    zub_write::WriteState _st;
    std::vector<zuObject*> _roots;
    std::vector<std::string> _rootNames;
    std::vector<zuObject*> _stack;
    std::vector<zuMetaObject*> _classList;
    std::vector<uint32_t> _objectClass;
    std::vector<std::vector<zuMetaField*>> _classFields;
};

int zuZUBFile::writeUnsealed(std::string* out, size_t* measured, zuZUBBlockCopier* copier, size_t mostBytes)
{
    if (copier) copier->start();
    const bool measureOnly = !out && !copier;
    Writer writer(*this, measureOnly, copier);
    if (!writer.prepare()) return 0;
    const size_t expected = writer.expectedBytes();
    if (measured) *measured = expected;
    if (measureOnly) return 1;
    if (expected > mostBytes) return 0;
    if (copier) {
        reserveBody(copier->written(), expected);
        if (writer.write(copier->written())) return 1;
        copier->release();
        return 0;
    }
    // The caller's memory is used when it holds the bytes.
    std::string body;
    body.swap(*out);
    body.clear();
    reserveBody(body, expected);
    if (!writer.write(body)) return 0;
    out->swap(body);
    return 1;
}

void zuZUBFile::addDependentFile(zuZUBFile* file)
{
    if (file) impl()->dependentFiles.emplace_back(file);
}

int zuZUBFile::getDependentFileCount() const { return _impl ? int(_impl->dependentFiles.size()) : 0; }

zuZUBFile* zuZUBFile::getDependentFile(int i) const
{
    return (i >= 0 && i < getDependentFileCount()) ? _impl->dependentFiles[size_t(i)].get() : nullptr;
}

namespace {
// Writes the dependent files of `file` (depth first), then `file` itself.
// `chain` holds the files being written above, so that a file that depends
// on itself again is refused instead of written forever.
int writeWithDependents(zuZUBFile* file, const char* fileName, std::vector<const zuZUBFile*>& chain)
{
    if (chain.size() >= size_t(zuZUBFile::kMaxDependentDepth)) {
        zuReportError("the dependent files of \"%s\" nest too deep", fileName);
        return 0;
    }
    for (const zuZUBFile* c : chain)
        if (c == file) {
            zuReportError("the ZUB file \"%s\" depends on itself", fileName);
            return 0;
        }
    chain.push_back(file);
    std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    for (int i = 0; i < file->getDependentFileCount(); ++i) {
        zuZUBFile* dep = file->getDependentFile(i);
        // A dependent file's name names a file inside the folder of the file
        // that holds it.
        if (!zuIsPlainFileName(dep->getFileName())) {
            zuReportError("a dependent file of \"%s\" has no plain file name (\"%s\")", fileName,
                          dep->getFileName());
            chain.pop_back();
            return 0;
        }
        const std::string path = zuPathInFolder(folder.string(), dep->getFileName());
        if (!writeWithDependents(dep, path.c_str(), chain)) {
            chain.pop_back();
            return 0;
        }
    }
    chain.pop_back();
    std::string bytes;
    if (!file->writeToMemory(bytes)) return 0;
    // Whole or not at all: a file that cannot be written whole leaves none
    // of its name behind (nor a cut one).
    std::string reason;
    if (!zuWriteWholeFile(fileName, bytes, &reason)) {
        zuReportError("the ZUB file \"%s\" %s", fileName, reason.c_str());
        return 0;
    }
    return 1;
}
} // namespace

int zuZUBFile::write(const char* fileName)
{
    if (!fileName) return 0;
    std::vector<const zuZUBFile*> chain;
    if (!writeWithDependents(this, fileName, chain)) return 0;
    setFileName(fileName);
    return 1;
}
} // namespace Qel::Core
