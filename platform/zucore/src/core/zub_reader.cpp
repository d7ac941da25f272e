// The ZUB reader: header, checksum, classes, external references, object
// records and roots are read and every field value is checked before any
// object is made; then the objects are made, filled and entered.
#include "zub_internal.h"

#include <zucore/zuImage.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>
#include <zlib.h>

namespace Qel::Core {

namespace {

// Files being read on this thread, outermost first: a reference back to one
// of them is a cycle.
thread_local std::vector<std::string> gFilesBeingRead;

// An external reference whose info name is the path of another ZUB file,
// relative to the folder of the file being read: a ".zub" name with plain
// steps (no absolute path, drive, "\\", empty, "." or ".." step). Answers
// the object of the entry named `entryName` in that file, read through the
// resources (once per file); null when the name is not such a path, the
// file cannot be read or holds no such entry, nesting is too deep, or the
// file is being read already (a cycle).
zuObject* resolveFileReference(const char* referringFile, const std::string& relative,
                               const std::string& entryName)
{
    namespace fs = std::filesystem;
    if (relative.size() < 5 || relative.compare(relative.size() - 4, 4, ".zub") != 0) return nullptr;
    if (relative.find_first_of("\\:") != std::string::npos || relative.front() == '/') return nullptr;
    for (const fs::path& step : fs::path(relative))
        if (step.empty() || step == "." || step == "..") return nullptr;
    if (!referringFile || !*referringFile) return nullptr;
    const std::string path = (fs::path(referringFile).parent_path() / relative).lexically_normal().string();
    if (gFilesBeingRead.size() >= size_t(zuZUBFile::kMaxDependentDepth) ||
        std::find(gFilesBeingRead.begin(), gFilesBeingRead.end(), path) != gFilesBeingRead.end())
        return nullptr;
    zuDirectory* file = zuZUBResource::getGlobal()->load(path.c_str());
    zuObjectDirEntry* entry = file ? file->findEntryByName(entryName.c_str()) : nullptr;
    return entry ? entry->getObject() : nullptr;
}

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

namespace {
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
};

bool decodeRef(uint32_t code, zuObject*& o, void* ctx)
{
    auto* st = static_cast<ReadState*>(ctx);
    o = nullptr;
    if (code == 0) return true;
    if (code & zub::kExternalBit) {
        uint32_t k = code & ~zub::kExternalBit;
        if (k >= st->externals.size()) return false;
        o = st->externals[k];
        return true;
    }
    if (code - 1 >= st->records.size()) return false;
    if (st->objects.size() == st->records.size()) o = st->objects[code - 1];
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

// Reads (and with `target`, applies) one object's field values.
bool readFields(ReadState& st, const FileClass& fc, zuContentReader& r, zuObject* target)
{
    for (const FileField& ff : fc.fields) {
        zuMetaField* own = ff.own;
        void* slot = (target && own) ? own->getValueAddress(target) : nullptr;
        zuFieldKind k = ff.kind;
        if (size_t n = zub::plainBytes(k)) {
            unsigned char buf[128];
            if (!r.readBytes(buf, n)) return false;
            if (slot) {
                if (k == zuFieldKind::Bool) buf[0] = buf[0] ? 1 : 0;
                std::memcpy(slot, buf, n);
            }
        } else if (size_t es = zub::arrayElementBytes(k)) {
            uint32_t count;
            if (!r.readCount(count, es)) return false;
            const unsigned char* src = r.position();
            if (!r.skip(size_t(count) * es)) return false;
            if (slot) {
                size_t take = std::min<size_t>(count, size_t(own->getArrayCount()));
                std::memcpy(slot, src, take * es);
            }
        } else if (k == zuFieldKind::String) {
            uint8_t present;
            if (!r.readU8(present)) return false;
            if (present > 1) return r.fail("damaged text value");
            zuStringRef s;
            if (present && !r.readString(s)) return false;
            if (slot) *static_cast<zuStringRef*>(slot) = s;
        } else if (k == zuFieldKind::ObjectRef || k == zuFieldKind::ObjectRefArray) {
            uint32_t count = 1;
            if (k == zuFieldKind::ObjectRefArray && !r.readCount(count, 4)) return false;
            for (uint32_t a = 0; a < count; ++a) {
                uint32_t code;
                if (!r.readU32(code)) return false;
                zuObject* o = nullptr;
                if (!decodeRef(code, o, &st)) return r.fail("reference out of range");
                if (!own) continue;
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
        } else if (k == zuFieldKind::MemoryRef) {
            uint32_t count, es;
            if (!r.readU32(count) || !r.readU32(es)) return false;
            if (count && (es == 0 || es > 65536 || count > r.remaining() / es))
                return r.fail("a memory block exceeds the data");
            const unsigned char* src = r.position();
            if (!r.skip(size_t(count) * es)) return false;
            if (slot && es == own->getElementSize() && count > 0 && count <= 0x7FFFFFFF) {
                auto* mr = static_cast<zuMemoryRef<unsigned char>*>(slot);
                own->destroyValue(target);
                mr->_data =
                    static_cast<unsigned char*>(zuMemoryPool::getCurrentPool()->allocate(size_t(count) * es));
                if (!mr->_data) return r.fail("out of memory");
                std::memcpy(mr->_data, src, size_t(count) * es);
                mr->_count = int32_t(count);
            }
        } else {
            return r.fail("unknown field kind");
        }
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
} // namespace

int zuZUBFile::readFromMemory(const void* bytes, size_t size, zuMetaObject* expectedType)
{
    ZezCore::registerCoreClasses();
    removeAll();
    _error = zuStringRef();
    auto failWith = [this](const std::string& why) {
        _error = zuStringRef(why);
        return 0;
    };
    auto* data = static_cast<const unsigned char*>(bytes);
    if (!data || size < 16 || std::memcmp(data, zub::kMagic, 4) != 0) return failWith("not a ZUB file");
    uint32_t version;
    std::memcpy(&version, data + 4, 4);
    if (version != kVersion) return failWith("ZUB version " + std::to_string(version) + " is not supported");
    uint32_t stored;
    std::memcpy(&stored, data + size - 4, 4);
    if (uint32_t(crc32_z(0L, data, size - 4)) != stored) return failWith("the file is damaged (checksum)");

    Cursor c{data + 12, data + size - 4, {}};
    ReadState st;
    uint32_t n;
    // Classes.
    if (!c.count(n, 8)) return failWith(c.error);
    st.classes.resize(n);
    for (FileClass& fc : st.classes) {
        std::string name;
        uint32_t fieldCount;
        if (!c.str(name, zub::kMaxName) || !c.count(fieldCount, 13)) return failWith(c.error);
        fc.stored = zuMetaObject::findType(name.c_str());
        if (!fc.stored || !fc.stored->isRegistered()) return failWith("unknown class \"" + name + "\"");
        fc.made = fc.stored;
        for (int hops = 0; fc.made->getConcreteType() && fc.made->getConcreteType() != fc.made && hops < 8;
             ++hops)
            fc.made = fc.made->getConcreteType();
        if (fc.made->isAbstract() || !fc.made->getVTablePointer())
            return failWith("class \"" + name + "\" is abstract and has no concrete class");
        fc.fields.resize(fieldCount);
        for (FileField& ff : fc.fields) {
            std::string fname;
            uint8_t kind;
            if (!c.str(fname, zub::kMaxName) || !c.u8(kind) || !c.u32(ff.arrayCount) ||
                !c.u32(ff.elementSize))
                return failWith(c.error);
            if (kind == 0 || kind > uint8_t(zuFieldKind::Last) || kind == uint8_t(zuFieldKind::RawRef))
                return failWith("field \"" + fname + "\" of class \"" + name + "\" has an unknown kind");
            ff.name = zuStringRef(fname);
            ff.kind = zuFieldKind(kind);
            zuMetaField* own = fc.made->getMetaField(fname.c_str());
            ff.own = (own && own->getKind() == ff.kind && zub::persisted(own)) ? own : nullptr;
        }
    }
    // External references.
    if (!c.count(n, 8)) return failWith(c.error);
    for (uint32_t i = 0; i < n; ++i) {
        std::string infoName, objectName;
        if (!c.str(infoName, zub::kMaxName) || !c.str(objectName, zub::kMaxName)) return failWith(c.error);
        if (infoName.empty()) {
            // An external image: loaded from its folder beside the file read.
            zuObject* image = loadExternalImage(objectName);
            if (!image) return failWith("external image \"" + objectName + "\" cannot be loaded");
            st.externals.emplace_back(image);
            continue;
        }
        zuInfo* info = zuZUBResource::getGlobal()->findInfo(infoName.c_str());
        zuObject* o = info ? (objectName.empty() ? info : info->resolve(objectName.c_str())) : nullptr;
        if (!o && info) {
            info->attemptResolve(this, nullptr);
            o = objectName.empty() ? info : info->resolve(objectName.c_str());
        }
        if (!o && !info) o = resolveFileReference(getFileName(), infoName, objectName);
        if (!o)
            return failWith("external reference \"" + infoName + ":" + objectName + "\" cannot be resolved");
        st.externals.emplace_back(o);
        if (zuDirectory* from = zuZUBResource::getGlobal()->findInfoFile(infoName.c_str())) {
            auto& refs = impl()->referencedFiles;
            bool known = false;
            for (auto& r : refs) known = known || r.get() == from;
            if (!known && from != this) refs.emplace_back(from);
        }
        if (!_externals) _externals = zuAdopt(zuObjectList::_instantiateFromPool(getMemoryPool()));
        zuSmartPointer<zuExternalDirEntry> e =
            zuAdopt(zuExternalDirEntry::_instantiateFromPool(getMemoryPool()));
        e->_infoName = infoName;
        e->_objectName = objectName;
        e->_object = o;
        _externals->append(e);
    }
    // Object records.
    if (!c.count(n, 12)) return failWith(c.error);
    st.records.resize(n);
    for (ReadObject& ro : st.records) {
        if (!c.u32(ro.classIndex) || !c.u32(ro.size)) return failWith(c.error);
        if (ro.classIndex >= st.classes.size())
            return failWith("an object names a class that is not in the file");
        if (ro.size > c.left() || ro.size < 4) return failWith("an object exceeds the file");
        ro.payload = c.p;
        c.p += ro.size;
    }
    // Roots and infos.
    std::vector<std::pair<uint32_t, std::string>> roots;
    if (!c.count(n, 8)) return failWith(c.error);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t index;
        std::string name;
        if (!c.u32(index) || !c.str(name, zub::kMaxName)) return failWith(c.error);
        if (index >= st.records.size()) return failWith("a root is not in the file");
        zuMetaObject* m = st.classes[st.records[index].classIndex].made;
        if (expectedType && !m->isDerivedFrom(expectedType))
            return failWith(std::string("a root is of class ") + m->getName() + ", not " +
                            expectedType->getName());
        roots.emplace_back(index, name);
    }
    std::vector<uint32_t> infos;
    if (!c.count(n, 4)) return failWith(c.error);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t index;
        if (!c.u32(index)) return failWith(c.error);
        if (index >= st.records.size() ||
            !st.classes[st.records[index].classIndex].made->isDerivedFrom(zuInfo::getClassMetaSafe()))
            return failWith("an info of the file is not an info");
        infos.push_back(index);
    }
    if (c.left() != 0) return failWith("unexpected bytes after the content");

    // Check every field value before anything is made.
    for (const ReadObject& ro : st.records) {
        const FileClass& fc = st.classes[ro.classIndex];
        zuContentReader r(ro.payload, ro.payload + ro.size, &decodeRef, &st);
        uint32_t contentSize;
        if (!readFields(st, fc, r, nullptr) || !r.readU32(contentSize) || contentSize != r.remaining())
            return failWith(std::string("damaged object of class ") + fc.stored->getName() + ": " +
                            (r.failed() ? r.error() : "bad content size"));
    }

    // Make the objects, then fill them.
    _loading = true;
    st.objects.reserve(st.records.size());
    for (const ReadObject& ro : st.records) {
        zuObject* o = st.classes[ro.classIndex].made->createInstanceForRead(getMemoryPool());
        if (!o) {
            dismantle(st.objects);
            _loading = false;
            return failWith(std::string("cannot make an object of class ") +
                            st.classes[ro.classIndex].made->getName());
        }
        st.objects.push_back(zuAdopt(o));
    }
    for (size_t i = 0; i < st.records.size(); ++i) {
        const ReadObject& ro = st.records[i];
        const FileClass& fc = st.classes[ro.classIndex];
        zuContentReader r(ro.payload, ro.payload + ro.size, &decodeRef, &st);
        uint32_t contentSize = 0;
        bool ok = readFields(st, fc, r, st.objects[i]) && r.readU32(contentSize);
        if (ok && contentSize) {
            const zuContentHandler* h = zuGetContentHandler(fc.made);
            // Content is read only by the class that wrote it.
            if (h && h->read && zuGetContentHandler(fc.stored) == h) {
                zuContentReader cr(r.position(), r.position() + contentSize, &decodeRef, &st);
                ok = h->read(st.objects[i], cr) && cr.remaining() == 0;
                if (!ok) r.fail(cr.failed() ? cr.error() : "content left over");
            }
        }
        if (!ok) {
            std::string why = std::string("damaged object of class ") + fc.stored->getName() + ": " +
                              (r.failed() ? r.error() : "bad content");
            dismantle(st.objects);
            _loading = false;
            return failWith(why);
        }
    }
    for (size_t i = 0; i < st.objects.size(); ++i) {
        const FileClass& fc = st.classes[st.records[i].classIndex];
        if (fc.made != fc.stored) st.objects[i]->makeConcrete(fc.stored);
        st.objects[i]->postRead();
    }
    // The directory: every object, roots named.
    if (!_entries) _entries = zuAdopt(zuObjectList::_instantiateFromPool(getMemoryPool()));
    Impl* im = impl();
    for (size_t i = 0; i < st.objects.size(); ++i) {
        zuSmartPointer<zuObjectDirEntry> e = zuAdopt(zuObjectDirEntry::_instantiateFromPool(getMemoryPool()));
        e->_object = st.objects[i];
        e->_index = int(i);
        _entries->append(e);
        im->index[st.objects[i].get()] = int(i);
    }
    for (auto& r : roots) {
        auto* e = getEntry(int(r.first));
        e->_root = true;
        if (!r.second.empty()) e->_name = r.second;
    }
    for (uint32_t i : infos) appendInfo(static_cast<zuInfo*>(st.objects[i].get()));
    for (auto& o : st.objects) o->postFileRead();
    _loading = false;
    _loaded = true;
    return 1;
}

namespace {
zuZUBFile::ImageLoaderFn gImageLoader = nullptr;
} // namespace

void zuZUBFile::setImageLoader(ImageLoaderFn loader) { gImageLoader = loader; }
zuZUBFile::ImageLoaderFn zuZUBFile::getImageLoader() { return gImageLoader; }

zuObject* zuZUBFile::loadExternalImage(const std::string& reference)
{
    const size_t slash = reference.rfind('/');
    zuSmartPointer<Qel::Gfx::zuExternalImageEntry> entry =
        zuAdopt(Qel::Gfx::zuExternalImageEntry::_instantiateFromPool(getMemoryPool()));
    entry->setDirectoryName(slash == std::string::npos ? "" : reference.substr(0, slash).c_str());
    entry->setEntryName(slash == std::string::npos ? reference.c_str() : reference.c_str() + slash + 1);
    zuStringObj base(getFileName());
    base.keepPathFromFileName();
    if (!entry->load(gImageLoader, base.c_str(), getMemoryPool())) return nullptr;
    insertEntry(entry);
    return entry->getObject();
}

int zuZUBFile::read(const char* fileName, zuMetaObject* expectedType)
{
    std::string bytes;
    if (!fileName || !zuReadWholeFile(fileName, bytes)) {
        removeAll();
        _error = zuStringRef(std::string("cannot read \"") + (fileName ? fileName : "") + "\"");
        return 0;
    }
    setFileName(fileName);
    // Known while it is read, so that a file it refers to cannot refer back.
    gFilesBeingRead.push_back(std::filesystem::path(fileName).lexically_normal().string());
    const int result = readFromMemory(bytes.data(), bytes.size(), expectedType);
    gFilesBeingRead.pop_back();
    return result;
}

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
