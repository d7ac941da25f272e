// The ZUB reader: header, checksum, classes, external references, object
// records and roots are read and every field value is checked before any
// object is made; then the objects are made, filled and entered.
#include "zub_internal.h"

#include <zucore/zuImage.h>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuReport.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include <sys/stat.h>
#include <zlib.h>

namespace Qel::Core {

namespace {

// Files being read on this thread, outermost first: a reference back to one
// of them is a cycle.
thread_local std::vector<std::string> gFilesBeingRead;
// Set while a read runs the postFileRead hooks of the objects it made.
thread_local bool gRunningReadHooks = false;

// The bytes at a target: through the reader when there is one, else from a
// local file opened beneath the folder it was held to.
bool readTarget(zuReferenceReader* reader, const zuReferenceTarget& target, std::string& bytes,
                std::string& whyNot)
{
    if (reader) return reader->read(target, bytes, whyNot);
    if (!target.isLocal()) {
        whyNot = "it is on the web, and this reader reads local files only";
        return false;
    }
    return zuReadLocalTarget(target, bytes, whyNot);
}

// The size of a regular local file, 0 when it tells none (not there, not
// a file, a memory file standing under the name).
uint64_t localFileSize(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
    return uint64_t(st.st_size);
}

constexpr const char* kReadCanceledText = "the load was canceled";

} // namespace

// ---- content reader ------------------------------------------------------------------------

bool zuContentReader::fail(const char* why)
{
    if (!_failed) {
        _failed = true;
        _error = why ? why : "damaged data";
    }
    return false;
}

bool zuContentReader::readBytes(void* p, size_t n)
{
    if (_failed) return false;
    if (n > remaining()) return fail("data ends early");
    if (n) std::memcpy(p, _p, n);
    _p += n;
    return true;
}

bool zuContentReader::skip(size_t n)
{
    if (_failed) return false;
    if (n > remaining()) return fail("data ends early");
    _p += n;
    return true;
}

bool zuContentReader::readCount(uint32_t& n, size_t elementBytes)
{
    if (!readU32(n)) return false;
    if (elementBytes && n > remaining() / elementBytes) return fail("a count exceeds the data");
    return true;
}

bool zuContentReader::readString(zuStringRef& s)
{
    uint32_t n;
    if (!readCount(n, 1)) return false;
    s = zuStringRef(reinterpret_cast<const char*>(_p), n);
    _p += n;
    return true;
}

bool zuContentReader::readRef(zuObject*& o, zuMetaObject* expected)
{
    uint32_t code;
    if (!readU32(code)) return false;
    o = nullptr;
    if (!_dec) return code == 0 || fail("reference without objects");
    if (!_dec(code, o, _ctx)) return fail("reference out of range");
    if (o && expected && !o->isOfType(expected)) return fail("an object of the wrong class is referenced");
    return true;
}

// ---- ZUB reader ------------------------------------------------------------------------------------

// What a read holds has names of this file's own, not file-local ones:
// zuZUBFile::Reader, a class the header declares, keeps it.
namespace zub_read {
struct FileField {
    zuStringRef name;
    zuFieldKind kind;
    uint32_t arrayCount;
    uint32_t elementSize;
    zuMetaField* own; // the class's field of that name and kind, or null
};
struct FileClass {
    zuMetaObject* stored; // the class named in the file
    zuMetaObject* made;   // the class made (its concrete class when abstract)
    std::vector<FileField> fields;
    // The fields of the made class that hold numbers a read checks.
    std::vector<const zuMetaField*> numberFields;
};
struct ReadObject {
    uint32_t classIndex;
    const unsigned char* payload;
    uint32_t size;
};

struct ReadState {
    std::vector<FileClass> classes;
    std::vector<zuSmartPointer<zuObject>> externals;
    std::vector<ReadObject> records;
    std::vector<zuSmartPointer<zuObject>> objects;
    bool creating = false;
    // The bytes the memory blocks of the objects take once read.
    uint64_t blockBytes = 0;
    // While the objects are filled: the objects of the file each one
    // refers to, one after the other (external reference k as the number
    // of records + k).
    std::vector<uint32_t>* referenced = nullptr;
};
} // namespace zub_read
using namespace zub_read;

namespace {
bool decodeRef(uint32_t code, zuObject*& o, void* ctx)
{
    auto* st = static_cast<ReadState*>(ctx);
    o = nullptr;
    if (code == 0) return true;
    if (code & zub::kExternalBit) {
        uint32_t k = code & ~zub::kExternalBit;
        if (k >= st->externals.size()) return false;
        o = st->externals[k];
        if (st->referenced) st->referenced->push_back(uint32_t(st->records.size() + k));
        return true;
    }
    if (code - 1 >= st->records.size()) return false;
    if (st->objects.size() == st->records.size()) o = st->objects[code - 1];
    if (st->referenced) st->referenced->push_back(code - 1);
    return true;
}

// The class an encoded reference would make, for checks before creation.
zuMetaObject* classOfRef(const ReadState& st, uint32_t code)
{
    if (code == 0) return nullptr;
    if (code & zub::kExternalBit) {
        uint32_t k = code & ~zub::kExternalBit;
        return k < st.externals.size() && st.externals[k] ? st.externals[k]->getType() : nullptr;
    }
    if (code - 1 >= st.records.size()) return nullptr;
    return st.classes[st.records[code - 1].classIndex].made;
}

// One value of a fixed size (a number, vector or matrix); a bool is read as 0 or 1.
bool readPlainValue(zuContentReader& r, zuFieldKind k, size_t n, void* slot)
{
    unsigned char buf[128];
    if (!r.readBytes(buf, n)) return false;
    if (slot) {
        if (k == zuFieldKind::Bool) buf[0] = buf[0] ? 1 : 0;
        std::memcpy(slot, buf, n);
    }
    return true;
}

// A counted array of fixed-size elements; as many as the class's array holds are kept.
bool readArrayValue(zuContentReader& r, size_t elementBytes, const zuMetaField* own, void* slot)
{
    uint32_t count;
    if (!r.readCount(count, elementBytes)) return false;
    const unsigned char* src = r.position();
    if (!r.skip(size_t(count) * elementBytes)) return false;
    if (slot) {
        size_t take = std::min<size_t>(count, size_t(own->getArrayCount()));
        std::memcpy(slot, src, take * elementBytes);
    }
    return true;
}

// A text, or none (a presence byte first).
bool readStringValue(zuContentReader& r, void* slot)
{
    uint8_t present;
    if (!r.readU8(present)) return false;
    if (present > 1) return r.fail("damaged text value");
    zuStringRef s;
    if (present && !r.readString(s)) return false;
    if (slot) *static_cast<zuStringRef*>(slot) = s;
    return true;
}

// Why a record whose field `field`, one its class cannot be without, is
// null is refused.
std::string neededReferenceMissingText(const zuMetaField& field)
{
    return std::string("its field ") + field.getName() +
           " refers to no object, and the class cannot be without one";
}

// One reference, or a counted array of them: each in range and of the
// class the field refers to; with a target, stored (counted where the
// field holds references).
bool readReferenceValue(ReadState& st, zuContentReader& r, zuFieldKind k, zuMetaField* own, void* slot,
                        zuObject* target)
{
    uint32_t count = 1;
    if (k == zuFieldKind::ObjectRefArray && !r.readCount(count, 4)) return false;
    for (uint32_t a = 0; a < count; ++a) {
        uint32_t code;
        if (!r.readU32(code)) return false;
        zuObject* o = nullptr;
        if (!decodeRef(code, o, &st)) return r.fail("reference out of range");
        if (!own) continue;
        if (code == 0 && own->isNeeded() && a < uint32_t(own->getArrayCount()))
            return r.fail(neededReferenceMissingText(*own).c_str());
        zuMetaObject* want = own->getReferencedType();
        zuMetaObject* got = o ? o->getType() : classOfRef(st, code);
        if (got && want && !got->isDerivedFrom(want))
            return r.fail("an object of the wrong class is referenced");
        if (target && a < uint32_t(own->getArrayCount())) {
            zuObject*& ref = static_cast<zuObject**>(slot)[a];
            if (own->holdsReference()) zuObject::ref(o);
            zuObject* old = ref;
            ref = o;
            if (own->holdsReference()) zuObject::release(old);
        }
    }
    return true;
}

// A memory block: its count and element size, then the bytes, taken from
// the current pool when the element size matches the class's; the bytes
// it will take are added to `kept`.
bool readMemoryValue(zuContentReader& r, zuMetaField* own, void* slot, zuObject* target, uint64_t& kept)
{
    uint32_t count, es;
    if (!r.readU32(count) || !r.readU32(es)) return false;
    if (count && (es == 0 || es > 65536 || count > r.remaining() / es))
        return r.fail("a memory block exceeds the data");
    const unsigned char* src = r.position();
    if (!r.skip(size_t(count) * es)) return false;
    if (own && es == own->getElementSize() && count <= 0x7FFFFFFF) kept += uint64_t(count) * es;
    if (slot && es == own->getElementSize() && count > 0 && count <= 0x7FFFFFFF) {
        auto* mr = static_cast<zuMemoryRef<unsigned char>*>(slot);
        own->destroyValue(target);
        mr->_data = static_cast<unsigned char*>(zuMemoryPool::getCurrentPool()->allocate(size_t(count) * es));
        if (!mr->_data) return r.fail("out of memory");
        std::memcpy(mr->_data, src, size_t(count) * es);
        mr->_count = int32_t(count);
    }
    return true;
}

// Reads (and with `target`, applies) one object's field values.
bool readFields(ReadState& st, const FileClass& fc, zuContentReader& r, zuObject* target)
{
    for (const FileField& ff : fc.fields) {
        zuMetaField* own = ff.own;
        void* slot = (target && own) ? own->getValueAddress(target) : nullptr;
        const zuFieldKind k = ff.kind;
        bool ok;
        if (size_t n = zub::plainBytes(k))
            ok = readPlainValue(r, k, n, slot);
        else if (size_t es = zub::arrayElementBytes(k))
            ok = readArrayValue(r, es, own, slot);
        else if (k == zuFieldKind::String)
            ok = readStringValue(r, slot);
        else if (k == zuFieldKind::ObjectRef || k == zuFieldKind::ObjectRefArray)
            ok = readReferenceValue(st, r, k, own, slot, target);
        else if (k == zuFieldKind::MemoryRef)
            ok = readMemoryValue(r, own, slot, target, st.blockBytes);
        else
            ok = r.fail("unknown field kind");
        if (!ok) return false;
    }
    return true;
}

// Drops every reference the objects made hold, so that objects of a failed
// read go even when they refer to each other.
void dismantle(std::vector<zuSmartPointer<zuObject>>& objects)
{
    std::vector<zuObject*> raw;
    raw.reserve(objects.size());
    for (auto& o : objects) raw.push_back(o.get());
    zub::dismantle(raw);
    objects.clear();
}
} // namespace

namespace zub_read {
struct Cursor {
    const unsigned char* p;
    const unsigned char* end;
    std::string error;
    bool fail(const std::string& why)
    {
        if (error.empty()) error = why;
        return false;
    }
    size_t left() const { return size_t(end - p); }
    bool u8(uint8_t& v)
    {
        if (left() < 1) return fail("the file ends early");
        v = *p++;
        return true;
    }
    bool u32(uint32_t& v)
    {
        if (left() < 4) return fail("the file ends early");
        std::memcpy(&v, p, 4);
        p += 4;
        return true;
    }
    bool count(uint32_t& n, size_t minBytes)
    {
        if (!u32(n)) return false;
        if (minBytes && n > left() / minBytes) return fail("a count exceeds the file");
        return true;
    }
    bool str(std::string& s, uint32_t limit)
    {
        uint32_t n;
        if (!u32(n)) return false;
        if (n > limit || n > left()) return fail("a name is too long or exceeds the file");
        s.assign(reinterpret_cast<const char*>(p), n);
        p += n;
        return true;
    }
};
} // namespace zub_read

// One read of a file's bytes into a ZUB file, in steps: the header and its
// checksum; the class table; the external references; the object records;
// the roots and infos; then every field value checked before any object is
// made; the objects made and filled; the directory entered. Each step
// answers false with error() telling why.
class zuZUBFile::Reader {
public:
    Reader(zuZUBFile& file, const unsigned char* data, size_t size, zuMetaObject* expectedType,
           zuLoadContext* context, zuLoadBudget* budget)
        : _file(file), _data(data), _size(size), _expectedType(expectedType), _c{nullptr, nullptr, {}},
          _context(context), _budget(budget)
    {
        if (_budget)
            for (int part = 0; part < zuLoadBudget::kPartCount; ++part)
                _before[part] = _budget->count(zuLoadBudget::Part(part));
    }

    // What a read that failed counted against the load's budget (with the
    // images and files it read meanwhile) goes back: it lets go of it all.
    ~Reader()
    {
        if (_done || !_budget) return;
        for (int part = 0; part < zuLoadBudget::kPartCount; ++part) {
            const uint64_t now = _budget->count(zuLoadBudget::Part(part));
            if (now > _before[part]) _budget->giveBack(zuLoadBudget::Part(part), now - _before[part]);
        }
    }

    bool read()
    {
        _done = readSteps();
        if (_done && _context)
            for (const auto& [object, places] : _placesBelow) _context->keepPlaces(object, places);
        // A step that stopped because the load's budget is spent says so.
        if (!_done && _budget && _budget->refused())
            _error = "reading it would take " + _budget->refusalText();
        return _done;
    }
    const std::string& error() const { return _error; }

private:
    bool readSteps()
    {
        if (!readHeader() || !readClassTable() || !readExternalReferences() || !readObjectRecords() ||
            !readRoots() || !readInfos())
            return false;
        if (_c.left() != 0) return fail("unexpected bytes after the content");
        if (!checkFields() || !countObjects()) return false;
        // From here on, a report of a class's read hook is a change to what
        // the file holds.
        const uint64_t reportsBefore = zuGetThreadReportCount();
        if (!makeObjects() || !fillObjects()) return false;
        enterDirectory();
        // What the files' read hooks built counts as well.
        if (stopped()) {
            _st.objects.clear();
            _file.removeAll();
            return fail(stopText());
        }
        _file.impl()->readChanges = zuGetThreadReportCount() - reportsBefore;
        return true;
    }

    bool fail(const std::string& why)
    {
        if (_error.empty()) _error = why;
        return false;
    }
    bool cursorFailed() { return fail(_c.error); }

    // Counts against the load's budget; false once it is spent.
    bool takeFromBudget(zuLoadBudget::Part part, uint64_t count)
    {
        return !_budget || _budget->take(part, count) || fail("the load's budget is spent");
    }

    // Magic bytes, version and the checksum of everything before it.
    bool readHeader()
    {
        if (!_data || _size < 16 || std::memcmp(_data, zub::kMagic, 4) != 0) return fail("not a ZUB file");
        uint32_t version;
        std::memcpy(&version, _data + 4, 4);
        if (version != kVersion) return fail("ZUB version " + std::to_string(version) + " is not supported");
        uint32_t stored;
        std::memcpy(&stored, _data + _size - 4, 4);
        if (uint32_t(crc32_z(0L, _data, _size - 4)) != stored) return fail("the file is damaged (checksum)");
        _c = Cursor{_data + 12, _data + _size - 4, {}};
        return true;
    }

    // Each class by name (a registered class, made as its concrete class
    // when abstract) with the name, kind and sizes of its fields.
    bool readClassTable()
    {
        uint32_t n;
        if (!_c.count(n, 8)) return cursorFailed();
        _st.classes.resize(n);
        for (FileClass& fc : _st.classes)
            if (!readClass(fc)) return false;
        return true;
    }

    bool readClass(FileClass& fc)
    {
        std::string name;
        uint32_t fieldCount;
        if (!_c.str(name, zub::kMaxName) || !_c.count(fieldCount, 13)) return cursorFailed();
        fc.stored = zuMetaObject::findType(name.c_str());
        if (!fc.stored || !fc.stored->isRegistered()) return fail("unknown class \"" + name + "\"");
        fc.made = fc.stored;
        for (int hops = 0; fc.made->getConcreteType() && fc.made->getConcreteType() != fc.made && hops < 8;
             ++hops)
            fc.made = fc.made->getConcreteType();
        if (fc.made->isAbstract() || !fc.made->getVTablePointer())
            return fail("class \"" + name + "\" is abstract and has no concrete class");
        fc.fields.resize(fieldCount);
        for (FileField& ff : fc.fields)
            if (!readField(name, fc, ff)) return false;
        for (const FileField& ff : fc.fields)
            if (zub::holdsCheckedNumbers(ff.own)) fc.numberFields.push_back(ff.own);
        return true;
    }

    bool readField(const std::string& className, const FileClass& fc, FileField& ff)
    {
        std::string fname;
        uint8_t kind;
        if (!_c.str(fname, zub::kMaxName) || !_c.u8(kind) || !_c.u32(ff.arrayCount) ||
            !_c.u32(ff.elementSize))
            return cursorFailed();
        if (kind == 0 || kind > uint8_t(zuFieldKind::Last) || kind == uint8_t(zuFieldKind::RawRef))
            return fail("field \"" + fname + "\" of class \"" + className + "\" has an unknown kind");
        ff.name = zuStringRef(fname);
        ff.kind = zuFieldKind(kind);
        zuMetaField* own = fc.made->getMetaField(fname.c_str());
        ff.own = (own && own->getKind() == ff.kind && zub::persisted(own)) ? own : nullptr;
        return true;
    }

    // Each external reference resolved now: an image beside the file (empty
    // info name), an object of an info, or an entry of another ZUB file.
    bool readExternalReferences()
    {
        uint32_t n;
        if (!_c.count(n, 8)) return cursorFailed();
        for (uint32_t i = 0; i < n; ++i) {
            if (stopped()) return fail(stopText());
            std::string infoName, objectName;
            if (!_c.str(infoName, zub::kMaxName) || !_c.str(objectName, zub::kMaxName)) return cursorFailed();
            if (!(infoName.empty() ? addExternalImage(objectName) : addExternalObject(infoName, objectName)))
                return false;
        }
        return true;
    }

    // An image named again is the image loaded for its first name.
    bool addExternalImage(const std::string& reference)
    {
        zuObject*& image = _images[reference];
        std::string whyNot;
        if (!image) image = _file.loadExternalImage(reference, whyNot, _context);
        if (!image) return fail("external image \"" + reference + "\" cannot be loaded: " + whyNot);
        _st.externals.emplace_back(image);
        return true;
    }

    // An external reference whose info name is the path of another ZUB
    // file, relative to the file being read (zuIsFollowedFileName, ending
    // in ".zub"): the object of its entry named `entryName`. Each file is
    // read once per read; with a reference reader it is read privately and
    // kept with this file, else through the ZUB resource. Null, with the
    // reason in `whyNot`, when the name is no such path, the file cannot be
    // read or holds no such entry, nesting is too deep, or the file is being
    // read already (a cycle).
    zuObject* resolveFileReference(const std::string& relative, const std::string& entryName,
                                   std::string& whyNot)
    {
        constexpr const char* kExtension = ".zub";
        if (relative.size() <= 4 || relative.compare(relative.size() - 4, 4, kExtension) != 0 ||
            !zuIsFollowedFileName(relative)) {
            whyNot = "no info of that name is loaded, and it is no relative path of a ZUB file inside the "
                     "folder";
            return nullptr;
        }
        const zuReferenceTarget target =
            zuResolveReference(_file.getFileName(), relative, zuReferenceSyntax::FileName);
        if (target.isRefused()) {
            whyNot = "the file " + target.whyRefused;
            return nullptr;
        }
        if (gFilesBeingRead.size() >= size_t(zuZUBFile::kMaxDependentDepth)) {
            whyNot = "the files refer to each other too deep";
            return nullptr;
        }
        if (std::find(gFilesBeingRead.begin(), gFilesBeingRead.end(), target.location) !=
            gFilesBeingRead.end()) {
            whyNot = "the file refers back to a file being read";
            return nullptr;
        }
        zuDirectory* file = referencedFile(target, whyNot);
        if (!file) return nullptr;
        zuObjectDirEntry* entry = file->findEntryByName(entryName.c_str());
        if (!entry) whyNot = "the file holds no entry \"" + entryName + "\"";
        return entry ? entry->getObject() : nullptr;
    }

    zuDirectory* referencedFile(const zuReferenceTarget& target, std::string& whyNot)
    {
        zuReferenceReader* reader = _file.getReferenceReader();
        if (!reader) {
            if (!target.isLocal()) {
                whyNot = "the file is on the web, and this reader reads local files only";
                return nullptr;
            }
            std::string error;
            zuDirectory* loaded = zuZUBResource::getGlobal()->load(target, nullptr, &error);
            if (!loaded) whyNot = "the file cannot be read: " + error;
            return loaded;
        }
        for (const auto& [location, read] : _filesRead)
            if (location == target.location) return read;
        // A file the load read already, for this file or another, is that file.
        zuSmartPointer<zuZUBFile> read =
            _context ? zuZUBFile::dynamicCast(_context->findObject(zuLoadContext::kZubFile, target.location))
                     : nullptr;
        if (!read) {
            read = zuAdopt(zuZUBFile::_instantiateFromPool(pool()));
            read->setReferenceReader(reader);
            if (!read->read(target, nullptr, _context)) {
                whyNot = std::string("the file cannot be read: ") + read->getLastError();
                return nullptr;
            }
            if (_context) _context->keepObject(zuLoadContext::kZubFile, target.location, read.get());
        }
        _filesRead.emplace_back(target.location, read);
        _file.impl()->referencedFiles.emplace_back(read.get());
        return read;
    }

    bool addExternalObject(const std::string& infoName, const std::string& objectName)
    {
        zuInfo* info = zuZUBResource::getGlobal()->findInfo(infoName.c_str());
        zuObject* o = info ? (objectName.empty() ? info : info->resolve(objectName.c_str())) : nullptr;
        if (!o && info) {
            info->attemptResolve(&_file, nullptr);
            o = objectName.empty() ? info : info->resolve(objectName.c_str());
        }
        std::string whyNot;
        if (!o && !info) o = resolveFileReference(infoName, objectName, whyNot);
        if (!o)
            return fail("external reference \"" + infoName + ":" + objectName + "\" cannot be resolved" +
                        (whyNot.empty() ? std::string() : ": " + whyNot));
        _st.externals.emplace_back(o);
        rememberReferencedFile(infoName);
        if (!_file._externals) _file._externals = zuAdopt(zuObjectList::_instantiateFromPool(pool()));
        zuSmartPointer<zuExternalDirEntry> e = zuAdopt(zuExternalDirEntry::_instantiateFromPool(pool()));
        e->_infoName = infoName;
        e->_objectName = objectName;
        e->_object = o;
        _file._externals->append(e);
        return true;
    }

    // The loaded file whose info resolved a reference stays loaded with this one.
    void rememberReferencedFile(const std::string& infoName)
    {
        zuDirectory* from = zuZUBResource::getGlobal()->findInfoFile(infoName.c_str());
        if (!from) return;
        auto& refs = _file.impl()->referencedFiles;
        bool known = false;
        for (auto& r : refs) known = known || r.get() == from;
        if (!known && from != &_file) refs.emplace_back(from);
    }

    // Each object's class and the place of its payload.
    bool readObjectRecords()
    {
        uint32_t n;
        if (!_c.count(n, 12)) return cursorFailed();
        _st.records.resize(n);
        for (ReadObject& ro : _st.records) {
            if (!_c.u32(ro.classIndex) || !_c.u32(ro.size)) return cursorFailed();
            if (ro.classIndex >= _st.classes.size())
                return fail("an object names a class that is not in the file");
            if (ro.size > _c.left() || ro.size < 4) return fail("an object exceeds the file");
            ro.payload = _c.p;
            _c.p += ro.size;
        }
        return true;
    }

    zuMetaObject* madeClassOf(uint32_t record) const
    {
        return _st.classes[_st.records[record].classIndex].made;
    }

    // The roots by object number and name, each of the expected class.
    bool readRoots()
    {
        uint32_t n;
        if (!_c.count(n, 8)) return cursorFailed();
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t index;
            std::string name;
            if (!_c.u32(index) || !_c.str(name, zub::kMaxName)) return cursorFailed();
            if (index >= _st.records.size()) return fail("a root is not in the file");
            zuMetaObject* m = madeClassOf(index);
            if (_expectedType && !m->isDerivedFrom(_expectedType))
                return fail(std::string("a root is of class ") + m->getName() + ", not " +
                            _expectedType->getName());
            _roots.emplace_back(index, name);
        }
        return true;
    }

    // The file's infos by object number.
    bool readInfos()
    {
        uint32_t n;
        if (!_c.count(n, 4)) return cursorFailed();
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t index;
            if (!_c.u32(index)) return cursorFailed();
            if (index >= _st.records.size() || !madeClassOf(index)->isDerivedFrom(zuInfo::getClassMetaSafe()))
                return fail("an info of the file is not an info");
            _infos.push_back(index);
        }
        return true;
    }

    // Every field value of every object, read without a target.
    bool checkFields()
    {
        for (size_t i = 0; i < _st.records.size(); ++i) {
            if (canceledAt(i)) return fail(kCanceledText);
            const ReadObject& ro = _st.records[i];
            const FileClass& fc = _st.classes[ro.classIndex];
            zuContentReader r(ro.payload, ro.payload + ro.size, &decodeRef, &_st);
            uint32_t contentSize;
            if (!readFields(_st, fc, r, nullptr) || !r.readU32(contentSize) || contentSize != r.remaining())
                return fail(std::string("damaged object of class ") + fc.stored->getName() + ": " +
                            (r.failed() ? r.error() : "bad content size"));
        }
        return true;
    }

    // The objects and the bytes of their memory blocks, against the load's
    // budget before any object is made.
    bool countObjects()
    {
        return takeFromBudget(zuLoadBudget::kSceneObjects, _st.records.size()) &&
               takeFromBudget(zuLoadBudget::kGeometryBytes, _st.blockBytes);
    }

    // The places a walk from the roots and infos meets, an object held at
    // several places counted at each (a reference back to an object on the
    // way counts nothing); `referenced[first[i]] ...` are the objects of the
    // file that object i refers to. An object of another file read for the
    // load counts the places its own file counted below it. Counted against
    // the load's budget; the places below each root and info are kept with
    // the load for the files that refer to them.
    bool countPlaces(const std::vector<uint32_t>& referenced, const std::vector<size_t>& first)
    {
        if (!_budget) return true;
        constexpr uint64_t kAll = ~uint64_t(0);
        constexpr uint8_t kOpen = 1, kDone = 2;
        const size_t n = _st.records.size();
        std::vector<uint64_t> places(n, 0);
        std::vector<uint8_t> state(n, 0);
        std::vector<std::pair<uint32_t, size_t>> path; // object, its next reference
        auto add = [](uint64_t& to, uint64_t more) { to = more > kAll - to ? kAll : to + more; };
        std::vector<uint32_t> starts(_infos.begin(), _infos.end());
        for (const auto& root : _roots) starts.push_back(root.first);
        uint64_t total = 0;
        for (uint32_t start : starts) {
            if (state[start] == kDone) {
                add(total, places[start]);
                continue;
            }
            state[start] = kOpen;
            places[start] = 1;
            path.emplace_back(start, first[start]);
            while (!path.empty()) {
                auto& [object, next] = path.back();
                if (next < first[object + 1]) {
                    const uint32_t to = referenced[next++];
                    if (to >= n) {
                        add(places[object], externalPlaces(to - n));
                    } else if (state[to] == kDone) {
                        add(places[object], places[to]);
                    } else if (state[to] == 0) {
                        state[to] = kOpen;
                        places[to] = 1;
                        path.emplace_back(to, first[to]);
                    }
                    continue;
                }
                const uint32_t done = object;
                state[done] = kDone;
                path.pop_back();
                if (!path.empty()) add(places[path.back().first], places[done]);
            }
            add(total, places[start]);
        }
        if (_context) {
            for (const auto& root : _roots)
                _placesBelow.emplace_back(_st.objects[root.first], places[root.first]);
            for (uint32_t info : _infos) _placesBelow.emplace_back(_st.objects[info], places[info]);
        }
        return takeFromBudget(zuLoadBudget::kPlaces, total);
    }

    // The places below the object of external reference k: as its file
    // counted them when the load read it, else one.
    uint64_t externalPlaces(size_t k) const
    {
        return k < _st.externals.size() && _context ? _context->placesOf(_st.externals[k]) : 1;
    }

    // The objects, made without their fields; loading until the directory is entered.
    bool makeObjects()
    {
        _file._loading = true;
        _st.objects.reserve(_st.records.size());
        for (const ReadObject& ro : _st.records) {
            if (stopped()) return giveUp(stopText());
            zuObject* o = _st.classes[ro.classIndex].made->createInstanceForRead(pool());
            if (!o)
                return giveUp(std::string("cannot make an object of class ") +
                              _st.classes[ro.classIndex].made->getName());
            _st.objects.push_back(zuAdopt(o));
        }
        return true;
    }

    // Each object's fields, then its content record (read only by the class that wrote it).
    bool fillObjects()
    {
        // Recorded for the budget's places, until the objects are filled or given up.
        std::vector<uint32_t> referenced;
        std::vector<size_t> first(_budget ? _st.records.size() + 1 : 0, 0);
        _st.referenced = _budget ? &referenced : nullptr;
        for (size_t i = 0; i < _st.records.size(); ++i) {
            if (stopped()) return giveUp(stopText());
            if (_budget) first[i] = referenced.size();
            const ReadObject& ro = _st.records[i];
            const FileClass& fc = _st.classes[ro.classIndex];
            zuContentReader r(ro.payload, ro.payload + ro.size, &decodeRef, &_st);
            uint32_t contentSize = 0;
            bool ok = readFields(_st, fc, r, _st.objects[i]) && r.readU32(contentSize);
            if (ok && contentSize) ok = readContent(fc, r, contentSize, _st.objects[i]);
            if (!ok)
                return giveUp(std::string("damaged object of class ") + fc.stored->getName() + ": " +
                              (r.failed() ? r.error() : "bad content"));
            // Numbers no step after the read can work with are repaired, named.
            for (const zuMetaField* field : fc.numberFields) zub::repairReadNumbers(_st.objects[i], field);
        }
        if (_budget) first.back() = referenced.size();
        _st.referenced = nullptr;
        if (!countPlaces(referenced, first)) return giveUp(_error);
        // What a class's read hook builds from its fields counts against the
        // load's budget as it is built: the read stops before the next
        // object once the budget refused or the load was canceled.
        for (size_t i = 0; i < _st.objects.size(); ++i) {
            if (stopped()) return giveUp(stopText());
            const FileClass& fc = _st.classes[_st.records[i].classIndex];
            if (fc.made != fc.stored) _st.objects[i]->makeConcrete(fc.stored);
            _st.objects[i]->postRead();
        }
        return !stopped() || giveUp(stopText());
    }

    bool readContent(const FileClass& fc, zuContentReader& r, uint32_t contentSize, zuObject* target)
    {
        const zuContentHandler* h = zuGetContentHandler(fc.made);
        if (!h || !h->read || zuGetContentHandler(fc.stored) != h) return true;
        zuContentReader cr(r.position(), r.position() + contentSize, &decodeRef, &_st);
        const bool ok = h->read(target, cr) && cr.remaining() == 0;
        if (!ok) r.fail(cr.failed() ? cr.error() : "content left over");
        return ok;
    }

    // Whether the load the file is read for was canceled, asked every
    // kObjectsPerCancelCheck objects of the steps that only look at the bytes.
    static constexpr size_t kObjectsPerCancelCheck = 4096;
    static constexpr const char* kCanceledText = "the load was canceled";
    bool canceledAt(size_t object) const
    {
        return object % kObjectsPerCancelCheck == 0 && _context && _context->canceled();
    }
    // Whether the read stops: the load was canceled or its budget refused a
    // count (read() then says the refusal).
    bool stopped() const { return (_context && _context->canceled()) || (_budget && _budget->refused()); }
    const char* stopText() const
    {
        return _context && _context->canceled() ? kCanceledText : "the load's budget is spent";
    }

    // The objects made so far go, even where they refer to each other.

    bool giveUp(const std::string& why)
    {
        _st.referenced = nullptr;
        dismantle(_st.objects);
        _file._loading = false;
        return fail(why);
    }

    // The directory: every object, roots named, infos appended.
    void enterDirectory()
    {
        if (!_file._entries) _file._entries = zuAdopt(zuObjectList::_instantiateFromPool(pool()));
        Impl* im = _file.impl();
        for (size_t i = 0; i < _st.objects.size(); ++i) {
            zuSmartPointer<zuObjectDirEntry> e = zuAdopt(zuObjectDirEntry::_instantiateFromPool(pool()));
            e->_object = _st.objects[i];
            e->_index = int(i);
            _file._entries->append(e);
            im->index[_st.objects[i].get()] = int(i);
        }
        for (auto& r : _roots) {
            auto* e = _file.getEntry(int(r.first));
            e->_root = true;
            if (!r.second.empty()) e->_name = r.second;
        }
        for (uint32_t i : _infos) _file.appendInfo(static_cast<zuInfo*>(_st.objects[i].get()));
        {
            const struct RunningHooks {
                RunningHooks() { gRunningReadHooks = true; }
                ~RunningHooks() { gRunningReadHooks = false; }
            } running;
            for (auto& o : _st.objects) {
                if (stopped()) break;
                o->postFileRead();
            }
        }
        _file._loading = false;
        _file._loaded = true;
    }

    zuMemoryPool* pool() const { return _file.getMemoryPool(); }

    zuZUBFile& _file;
    const unsigned char* _data;
    size_t _size;
    zuMetaObject* _expectedType;
    Cursor _c;
    ReadState _st;
    std::vector<std::pair<uint32_t, std::string>> _roots;
    std::vector<uint32_t> _infos;
    std::string _error;
    // ZUB files read for references through a reference reader, by location.
    std::vector<std::pair<std::string, zuSmartPointer<zuZUBFile>>> _filesRead;
    // The images loaded for the external references, by reference.
    std::unordered_map<std::string, zuObject*> _images;
    // The load the file is read for (null: none), its budget, and the
    // budget's counts when the read began.
    zuLoadContext* _context;
    zuLoadBudget* _budget;
    // The places below each root and info, kept with the load once the read is done.
    std::vector<std::pair<const zuObject*, uint64_t>> _placesBelow;
    uint64_t _before[zuLoadBudget::kPartCount] = {};
    bool _done = false;
};

int zuZUBFile::readFromMemory(const void* bytes, size_t size, zuMetaObject* expectedType, zuLoadContext* load)
{
    ZezCore::registerCoreClasses();
    removeAll();
    _error = zuStringRef();
    impl()->readChanges = 0;
    // Known while it is read, so that a file it refers to cannot refer back.
    const std::string key = *getFileName() ? zuCanonicalLocation(getFileName()) : std::string();
    if (!key.empty()) gFilesBeingRead.push_back(key);
    // A read outside a load counts against a load of its own of the bound of
    // reads, when one is set.
    zuLoadContext* context = load;
    zuLoadBudget* budget = context ? &context->budget() : zuLoadBudget::current();
    std::unique_ptr<zuLoadContext> own;
    if (!budget && (own = zuLoadContext::makeForRead())) {
        context = own.get();
        budget = &own->budget();
    }
    // The core's lists and images count what the read grows them by there.
    const zuLoadBudget::Use counting(budget);
    Reader reader(*this, static_cast<const unsigned char*>(bytes), size, expectedType, context, budget);
    const bool read = reader.read();
    if (!key.empty()) gFilesBeingRead.pop_back();
    if (read) return 1;
    _error = zuStringRef(reader.error());
    return 0;
}

namespace {
zuZUBFile::ImageLoaderFn gImageLoader = nullptr;
} // namespace

void zuZUBFile::setImageLoader(ImageLoaderFn loader) { gImageLoader = loader; }
bool zuZUBFile::isRunningReadHooks() { return gRunningReadHooks; }
zuZUBFile::ImageLoaderFn zuZUBFile::getImageLoader() { return gImageLoader; }

zuObject* zuZUBFile::loadExternalImage(const std::string& reference, std::string& whyNot, zuLoadContext* load)
{
    const size_t slash = reference.rfind('/');
    zuSmartPointer<Qel::Gfx::zuExternalImageEntry> entry =
        zuAdopt(Qel::Gfx::zuExternalImageEntry::_instantiateFromPool(getMemoryPool()));
    entry->setDirectoryName(slash == std::string::npos ? "" : reference.substr(0, slash).c_str());
    entry->setEntryName(slash == std::string::npos ? reference.c_str() : reference.c_str() + slash + 1);
    if (!entry->hasFollowedNames()) {
        whyNot = "it leaves the folder of the file or is not a plain file name";
        return nullptr;
    }
    const zuReferenceTarget target =
        zuResolveReference(getFileName(), reference, zuReferenceSyntax::FileName);
    if (target.isRefused()) {
        whyNot = "it " + target.whyRefused;
        return nullptr;
    }
    // An image the load decoded already, for this file or another, is that image.
    zuSmartPointer<Qel::Gfx::zuImage> image =
        load ? Qel::Gfx::zuImage::dynamicCast(load->findObject(zuLoadContext::kImage, target.location))
             : nullptr;
    if (!image) {
        std::string bytes;
        if (!readTarget(_referenceReader, target, bytes, whyNot)) {
            if (!_referenceReader) whyNot = "the image \"" + target.location + "\" cannot be read: " + whyNot;
            return nullptr;
        }
        image = zuAdopt((gImageLoader ? gImageLoader : &Qel::Gfx::zuFileImagePng::zuDecodeImageFunction)(
            bytes.data(), bytes.size(), target.path.c_str(), getMemoryPool()));
    }
    if (!image) {
        whyNot = "the image \"" + target.location + "\" cannot be read";
        return nullptr;
    }
    if (load) load->keepObject(zuLoadContext::kImage, target.location, image.get());
    entry->setObject(image);
    insertEntry(entry);
    return entry->getObject();
}

int zuZUBFile::read(const char* location, zuMetaObject* expectedType, zuLoadContext* load)
{
    // Without a reference reader the name is read as it stands (a memory
    // file may stand under it).
    const zuReferenceTarget self = location && *location && _referenceReader
                                       ? zuResolveReference(location, "", zuReferenceSyntax::FileName)
                                       : zuReferenceTarget();
    if (!location) {
        removeAll();
        _error = zuStringRef("cannot read \"\"");
        return 0;
    }
    return readAt(location, self, expectedType, load);
}

int zuZUBFile::read(const zuReferenceTarget& target, zuMetaObject* expectedType, zuLoadContext* load)
{
    if (target.isRefused()) {
        removeAll();
        _error = zuStringRef("the file " + target.whyRefused);
        return 0;
    }
    return readAt(target.location, target, expectedType, load);
}

int zuZUBFile::readAt(const std::string& location, const zuReferenceTarget& target,
                      zuMetaObject* expectedType, zuLoadContext* load)
{
    std::string bytes, whyNot;
    const auto failRead = [&](const std::string& why) {
        removeAll();
        _error = zuStringRef("cannot read \"" + location + "\"" + (why.empty() ? std::string() : ": " + why));
        return 0;
    };
    // The load the file is read within (a read outside loads: a load of its
    // own of the bound of reads, when one is set).
    zuLoadContext* context = load;
    std::unique_ptr<zuLoadContext> own;
    if (!context && !zuLoadBudget::current() && (own = zuLoadContext::makeForRead())) context = own.get();
    // In use on the thread while the file is read (the reader of named
    // files looks at its cancel).
    std::optional<zuLoadContext::Use> reading;
    if (context) reading.emplace(context);
    if (context && context->canceled()) return failRead(kReadCanceledText);
    // The file's bytes are held while its objects are read from them:
    // counted before the first byte is read, so that a file the load has no
    // room left for is refused from its size alone.
    zuLoadBudget::Working held;
    const uint64_t size = target.isRefused() ? localFileSize(location)
                          : target.isLocal() ? localFileSize(target.path)
                                             : 0;
    if (size > 0 && !held.take(size))
        return failRead("reading it would take " + zuLoadBudget::currentRefusalText());
    if (!(target.isRefused() ? zuReadWholeFile(location.c_str(), bytes, &whyNot)
                             : readTarget(_referenceReader, target, bytes, whyNot)))
        return failRead(whyNot);
    setFileName(location.c_str());
    return readFromMemory(bytes.data(), bytes.size(), expectedType, context);
}

bool zuZUBFile::wasReadWhole() const { return _loaded && impl()->readChanges == 0; }

int zuZUBFile::getRootCount() const
{
    int n = 0;
    for (int i = 0; i < getEntryCount(); ++i) n += getEntry(i)->isRoot();
    return n;
}

zuObject* zuZUBFile::getRoot(int i) const
{
    for (int k = 0; k < getEntryCount(); ++k)
        if (getEntry(k)->isRoot() && i-- == 0) return getEntry(k)->getObject();
    return nullptr;
}

ZU_CLASS(zuZUBFile, zuDirectory, ZU_CONCRETE)

} // namespace Qel::Core
