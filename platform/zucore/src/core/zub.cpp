// Directories, the ZUB writer and reader, and the ZUB resource manager.
#include "internal.h"

#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>
#include <zlib.h>

// Numbers are copied as they lie in memory: the files are little-endian
// because this machine is.
static_assert(std::endian::native == std::endian::little, "ZUB files are written little-endian");

namespace Qel::Core {

// ---- content writer / reader ------------------------------------------------------------

void zuContentWriter::writeString(const char* s, size_t n)
{
    // The length goes first and no closing zero follows; readString expects this same form.
    writeU32(uint32_t(n));
    if (n) writeBytes(s, n);
}

// Without an encoder each reference is written as 0, the code for null. In a ZUB file encodeRef
// supplies the code.
void zuContentWriter::writeRef(const zuObject* o) { writeU32(_enc ? _enc(o, _ctx) : 0); }

bool zuContentReader::fail(const char* why)
{
    // Only the first error is kept, as later ones mostly follow from it. The failed state stays,
    // so further reads refuse and a caller may chain several before testing.
    if (!_failed) {
        _failed = true;
        _error = why ? why : "damaged data";
    }
    return false;
}

bool zuContentReader::readBytes(void* p, size_t n)
{
    if (_failed) return false;
    // Comparing n with what remains avoids forming a pointer beyond the data, which a large n
    // would do.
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
    // Checked before a caller allocates or loops by the count. Dividing cannot overflow as a
    // product could: with 10 bytes left and 4-byte elements, 2 passes and 3 is refused.
    if (elementBytes && n > remaining() / elementBytes) return fail("a count exceeds the data");
    return true;
}

bool zuContentReader::readString(zuStringRef& s)
{
    uint32_t n;
    // One byte per element makes this prove that the whole text lies in the data, so the pointer
    // may be moved without another test.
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
    // Without a decoder only the null code can be understood.
    if (!_dec) return code == 0 || fail("reference without objects");
    if (!_dec(code, o, _ctx)) return fail("reference out of range");
    // The decoder may succeed and still leave o null, for a null code or while the objects are not
    // made yet; the class is then not checked here.
    if (o && expected && !o->isOfType(expected)) return fail("an object of the wrong class is referenced");
    return true;
}

// ---- directories ----------------------------------------------------------------------------

struct zuDirectory::Impl {
    // From an object to its place in _entries. It must change together with that list, since
    // findEntryByEntryRef goes from here straight to the entry.
    std::unordered_map<const zuObject*, int> index;
};

zuDirectory::Impl* zuDirectory::impl() const
{
    // Made on first need, even from const methods. Plain lookups test _impl themselves and so do
    // not create it.
    if (!_impl) _impl = new Impl();
    return _impl;
}

zuDirectory::~zuDirectory()
{
    delete _impl;
    _impl = nullptr;
}

void zuDirectory::userDeallocateFields()
{
    delete _impl;
    // Set to null after deleting, so that the destructor running afterwards finds nothing to
    // delete twice.
    _impl = nullptr;
    _entries = nullptr;
    _infos = nullptr;
    _dependencies = nullptr;
    _externals = nullptr;
}

namespace {
struct WalkFn {
    zuReferenceFn fn;
    void* data;
};

void visitField(zuObject* o, zuMetaField* f, zuReferenceFn fn, void* data)
{
    // A single reference has one slot, the other reference kinds one per array element. Empty
    // slots are reported as well, so a callback must be ready for null.
    int n = f->getKind() == zuFieldKind::ObjectRef ? 1 : f->getArrayCount();
    for (int i = 0; i < n; ++i) fn(f->getObject(o, i), data);
}
} // namespace

void zuDirectory::forEachReference(zuObject* o, ReferenceFn fn, void* data, bool followRunTime)
{
    if (!o || !o->getType()) return;
    zuMetaObject* m = o->getType();
    for (int i = 0; i < m->getMetaFieldCount(); ++i) {
        zuMetaField* f = m->getIndexedMetaField(i);
        // References that do not hold their object are not followed; an object reached only
        // through such a field gets no entry and is written as null by encodeRef.
        if (!f->isReference() || !f->holdsReference()) continue;
        // Fields that are not persistent do not reach a file, so they are followed only when the
        // caller asks for run-time references.
        if (!f->isPersistent() && !followRunTime) continue;
        visitField(o, f, fn, data);
    }
    // Some classes keep references outside their meta fields, such as the items of a list; their
    // content handler reports those. A list that does not hold its items is passed over for the
    // same reason as such a field.
    if (const zuContentHandler* h = zuGetContentHandler(m); h && h->references) {
        auto* list = dynamic_cast<zuObjectListBase*>(o);
        if (!list || list->holdsReferences()) h->references(o, fn, data);
    }
}

// Enters the root and whatever it reaches, then returns the root's index. The walk uses a stack of
// its own instead of recursion, so a long chain of objects does not use up the call stack. A root
// that is already entered is only marked and perhaps renamed; its references are not walked or
// counted again.
int zuDirectory::addObject(zuObject* root, const char* name, int)
{
    if (!root) return -1;
    if (!_entries) _entries = zuAdopt(zuObjectList::_instantiateFromPool(getMemoryPool()));
    Impl* im = impl();
    std::vector<zuObject*> stack;
    auto add = [&](zuObject* o) -> int {
        auto it = im->index.find(o);
        // An object already known is not pushed again, which ends the walk on cycles and shared
        // objects.
        if (it != im->index.end()) return it->second;
        zuSmartPointer<zuObjectDirEntry> e = zuAdopt(zuObjectDirEntry::_instantiateFromPool(getMemoryPool()));
        e->_object = o;
        e->_index = _entries->getCount();
        _entries->append(e);
        // Recorded before the object's references are followed, so that a cycle leading back to it
        // finds this entry.
        im->index[o] = e->_index;
        stack.push_back(o);
        return e->_index;
    };
    int rootIndex = add(root);
    auto* rootEntry = static_cast<zuObjectDirEntry*>(_entries->get(rootIndex));
    rootEntry->_root = true;
    if (name) rootEntry->_name = name;
    // The callback is a plain function pointer and a lambda turned into one cannot capture, so the
    // add step and the directory travel through the void pointer.
    struct Ctx {
        decltype(add)* addFn;
        zuDirectory* dir;
    } ctx{&add, this};
    while (!stack.empty()) {
        zuObject* o = stack.back();
        stack.pop_back();
        forEachReference(
            o,
            [](zuObject* r, void* d) {
                if (!r) return;
                auto* c = static_cast<Ctx*>(d);
                int i = (*c->addFn)(r);
                // Counts references and not referrers: an object named by two parents has one
                // entry with a count of 2, and two slots of one parent also count as 2. Each
                // object is popped once, so no reference is counted twice.
                static_cast<zuObjectDirEntry*>(c->dir->_entries->get(i))->_references++;
            },
            &ctx);
    }
    return rootIndex;
}

int zuDirectory::getEntryCount() const { return _entries ? _entries->getCount() : 0; }
zuObjectDirEntry* zuDirectory::getEntry(int i) const
{
    return _entries ? static_cast<zuObjectDirEntry*>(_entries->get(i)) : nullptr;
}

zuObjectDirEntry* zuDirectory::findEntryByEntryRef(const zuObject* o) const
{
    if (!_impl) return nullptr;
    auto it = _impl->index.find(o);
    return it == _impl->index.end() ? nullptr : getEntry(it->second);
}

zuObjectDirEntry* zuDirectory::findEntryByName(const char* name) const
{
    if (!name) return nullptr;
    for (int i = 0; i < getEntryCount(); ++i)
        if (std::strcmp(getEntry(i)->getName(), name) == 0 && *name) return getEntry(i);
    return nullptr;
}

zuObject* zuDirectory::getObjectByName(const char* name) const
{
    // Names given to entries win over the names the objects carry themselves, which are searched
    // only when no entry fits.
    if (zuObjectDirEntry* e = findEntryByName(name)) return e->getObject();
    for (int i = 0; i < getEntryCount(); ++i) {
        auto* n = zuNamedObject::dynamicCast(getEntry(i)->getObject());
        if (n && name && *name && std::strcmp(n->getName(), name) == 0) return n;
    }
    return nullptr;
}

int zuDirectory::getSharedEntryCount() const
{
    int n = 0;
    for (int i = 0; i < getEntryCount(); ++i) n += getEntry(i)->isShared();
    return n;
}

zuObjectDirEntry* zuDirectory::getSharedEntry(int i) const
{
    for (int k = 0; k < getEntryCount(); ++k)
        if (getEntry(k)->isShared() && i-- == 0) return getEntry(k);
    return nullptr;
}

void zuDirectory::removeAll()
{
    if (_entries) _entries->removeAll();
    if (_infos) _infos->removeAll();
    if (_externals) _externals->removeAll();
    // The index goes with the entries, else a later addObject would return places that no longer
    // exist. The external dependencies are kept, as they are set by the caller for writing.
    if (_impl) _impl->index.clear();
    _loaded = false;
}

void zuDirectory::appendInfo(zuInfo* info)
{
    if (!info) return;
    if (!_infos) _infos = zuAdopt(zuInfoList::_instantiateFromPool(getMemoryPool()));
    // An info is listed once, however often it is added.
    if (_infos->find(info) < 0) _infos->append(info);
}

bool zuDirectory::removeInfo(const char* name)
{
    if (!_infos || !name) return false;
    for (int i = 0; i < _infos->getCount(); ++i)
        if (std::strcmp(_infos->get(i)->getName(), name) == 0) {
            // Returns right after the removal, so the loop does not go on over a list that has
            // shifted, and only the first info of that name goes.
            _infos->remove(i);
            return true;
        }
    return false;
}

zuInfo* zuDirectory::getInfoByName(const char* name) const
{
    if (!_infos || !name) return nullptr;
    for (int i = 0; i < _infos->getCount(); ++i)
        if (std::strcmp(_infos->get(i)->getName(), name) == 0) return _infos->get(i);
    return nullptr;
}

zuInfo* zuDirectory::getInfoByType(const char* typeName) const
{
    zuMetaObject* t = zuMetaObject::findType(typeName);
    if (!_infos || !t) return nullptr;
    for (int i = 0; i < _infos->getCount(); ++i)
        if (_infos->get(i)->isOfType(t)) return _infos->get(i);
    return nullptr;
}

zuObject* zuDirectory::getByType(const char* typeName) const
{
    zuMetaObject* t = zuMetaObject::findType(typeName);
    // A type name that is not known gives null rather than matching everything.
    if (!t) return nullptr;
    for (int i = 0; i < getEntryCount(); ++i)
        if (getEntry(i)->getObject()->isOfType(t)) return getEntry(i)->getObject();
    return nullptr;
}

void zuDirectory::addExternalDependency(zuInfo* info)
{
    if (!info) return;
    if (!_dependencies) _dependencies = zuAdopt(zuInfoList::_instantiateFromPool(getMemoryPool()));
    if (_dependencies->find(info) < 0) _dependencies->append(info);
}

int zuDirectory::getExternalEntryCount() const { return _externals ? _externals->getCount() : 0; }
zuExternalDirEntry* zuDirectory::getExternalEntry(int i) const
{
    return _externals ? static_cast<zuExternalDirEntry*>(_externals->get(i)) : nullptr;
}

ZU_CLASS(zuObjectDirEntry, zuObject, ZU_CONCRETE, ZU_FIELD(object), ZU_FIELD(name), ZU_FIELD(index))
ZU_CLASS(zuExternalDirEntry, zuObject, ZU_CONCRETE, ZU_FIELD(infoName), ZU_FIELD(objectName))
ZU_CLASS(zuDirectory, zuObject, ZU_CONCRETE)

// ---- ZUB writer -----------------------------------------------------------------------------------

namespace {
const unsigned char kMagic[4] = {'Z', 'U', 'B', 0x1A};
// A reference code is 0 for null, index + 1 for an object of the file, or this bit plus a place in
// the external table. Object 0 is thus coded 1, and external 2 is 0x80000002.
constexpr uint32_t kExternalBit = 0x80000000u;
// The longest name the reader accepts, in bytes.
constexpr uint32_t kMaxName = 4096;

// Used by the writer to pick fields and by the reader to match them, so both agree on which fields
// a file can carry.
bool persisted(const zuMetaField* f)
{
    return f->isPersistent() && f->getKind() != zuFieldKind::RawRef && f->getKind() != zuFieldKind::None &&
           f->getKind() <= zuFieldKind::Last;
}

// The bytes a value takes in memory and, copied as it lies, in the file. 0 means the kind is not
// plain, which callers use as the test. The largest result, 128, is also the size of the buffer in
// readFields, so a larger kind needs both changed.
size_t plainBytes(zuFieldKind k)
{
    switch (k) {
    case zuFieldKind::Bool:
    case zuFieldKind::Char:
    case zuFieldKind::UnsignedChar: return 1;
    case zuFieldKind::Short:
    case zuFieldKind::UnsignedShort: return 2;
    case zuFieldKind::Int:
    case zuFieldKind::UnsignedInt:
    case zuFieldKind::Enum:
    case zuFieldKind::Float: return 4;
    case zuFieldKind::Long:
    case zuFieldKind::UnsignedLong:
    case zuFieldKind::Double: return 8;
    case zuFieldKind::Vec2f: return 8;
    case zuFieldKind::Vec2d: return 16;
    case zuFieldKind::Vec3f: return 12;
    case zuFieldKind::Vec3d: return 24;
    case zuFieldKind::Vec3uc: return 3;
    case zuFieldKind::Vec4f: return 16;
    case zuFieldKind::Vec4d: return 32;
    case zuFieldKind::Vec4uc: return 4;
    case zuFieldKind::Matrix44f: return 64;
    case zuFieldKind::Matrix44d: return 128;
    default: return 0;
    }
}
size_t arrayElementBytes(zuFieldKind k)
{
    switch (k) {
    case zuFieldKind::FloatArray:
    case zuFieldKind::IntArray: return 4;
    case zuFieldKind::UnsignedCharArray: return 1;
    default: return 0;
    }
}

// externalNames lists whatever may stay outside the file, while externals holds only those a
// reference really met, in the order of their numbers.
struct WriteState {
    std::unordered_map<const zuObject*, uint32_t> index;         // object -> index
    std::unordered_map<const zuObject*, uint32_t> externalIndex; // object -> external k
    std::vector<std::pair<std::string, std::string>> externals;
    std::unordered_map<const zuObject*, std::pair<std::string, std::string>> externalNames;
};

uint32_t encodeRef(const zuObject* o, void* ctx)
{
    if (!o) return 0;
    auto* st = static_cast<WriteState*>(ctx);
    auto it = st->index.find(o);
    // Looked up before the external names, so an object that is written is referred to inside the
    // file even if it was named as external before.
    if (it != st->index.end()) return it->second + 1;
    auto ext = st->externalNames.find(o);
    if (ext == st->externalNames.end()) return 0; // not in the file (a non-counting reference)
    auto k = st->externalIndex.find(o);
    if (k == st->externalIndex.end()) {
        // A number is given on the first meeting, so dependency objects that nothing refers to
        // take no room in the table.
        k = st->externalIndex.emplace(o, uint32_t(st->externals.size())).first;
        st->externals.push_back(ext->second);
    }
    return kExternalBit | k->second;
}

void putU32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void putStr(std::string& s, const char* t, size_t n)
{
    putU32(s, uint32_t(n));
    s.append(t, n);
}
} // namespace

// Finds and numbers the objects first, then writes header, classes, external names, object
// records, roots, infos and a checksum. The order matters: the tables come before the records in
// the file, so they must be complete before the first record is written. Returns 0 on failure and
// then leaves out untouched.
int zuZUBFile::writeToMemory(std::string& out)
{
    WriteState st;
    // Objects of the external dependencies that can be named stay outside.
    if (_dependencies) {
        for (int d = 0; d < _dependencies->getCount(); ++d) {
            zuInfo* info = _dependencies->get(d);
            if (!info->hasName()) {
                zuReportError("an external dependency of a ZUB file has no name");
                return 0;
            }
            // An empty object name stands for the info itself; the reader tests for just that.
            st.externalNames[info] = {info->getName(), ""};
            zuSmartPointer<zuDirectory> dir = zuAdopt(zuDirectory::_instantiateFromPool(nullptr));
            // A temporary directory does the walk, so that everything the info reaches can be
            // looked at without entering it here.
            dir->addObject(info);
            for (int i = 0; i < dir->getEntryCount(); ++i) {
                auto* n = zuNamedObject::dynamicCast(dir->getEntry(i)->getObject());
                // An object shared by several dependencies keeps the name from the first one.
                // Objects without a name cannot be found again by the reader, so they are not made
                // external and are written if reached.
                if (n && n != info && n->hasName() && !st.externalNames.count(n))
                    st.externalNames[n] = {info->getName(), n->getName()};
            }
        }
    }
    // Roots: the directory's roots, then its infos.
    std::vector<zuObject*> roots;
    std::vector<std::string> rootNames;
    for (int i = 0; i < getEntryCount(); ++i)
        if (getEntry(i)->isRoot()) {
            roots.push_back(getEntry(i)->getObject());
            rootNames.emplace_back(getEntry(i)->getName());
        }
    if (_infos)
        for (int i = 0; i < _infos->getCount(); ++i) {
            roots.push_back(_infos->get(i));
            rootNames.emplace_back("");
        }

    std::vector<zuObject*> objects;
    std::vector<zuObject*> stack;
    st.index.reserve(1024);
    auto discover = [&](zuObject* o) {
        if (!o || st.index.count(o)) return;
        if (st.externalNames.count(o)) {
            // The code is not needed here; the call gives the object its place in the external
            // table while that table can still grow. Its references are not followed, so what lies
            // behind it stays outside unless reached another way.
            encodeRef(o, &st);
            return;
        } // numbered in the order met
        // Called before the references are followed, so that what the object changes in them is
        // still seen by the walk.
        o->preWrite();
        // The number is the object's place in objects and so the order of the records. Setting it
        // before the push ends cycles.
        st.index[o] = uint32_t(objects.size());
        objects.push_back(o);
        stack.push_back(o);
    };
    for (zuObject* r : roots) {
        if (st.externalNames.count(r) && !st.index.count(r))
            st.externalNames.erase(r); // a root is always written
        discover(r);
        // The stack is emptied for each root before the next, so objects are numbered root by
        // root.
        while (!stack.empty()) {
            zuObject* o = stack.back();
            stack.pop_back();
            forEachReference(
                o, [](zuObject* x, void* d) { (*static_cast<decltype(discover)*>(d))(x); }, &discover);
        }
    }

    // Class records.
    std::vector<zuMetaObject*> classList;
    std::unordered_map<zuMetaObject*, uint32_t> classIndex;
    std::vector<uint32_t> objectClass;
    objectClass.reserve(objects.size());
    for (zuObject* o : objects) {
        // emplace keeps an existing number, so the number equals the list's size only for a new
        // class. With two classes listed, a third gets 2 and is appended, while an object of the
        // first gets 0.
        auto it = classIndex.emplace(o->getType(), uint32_t(classList.size())).first;
        if (it->second == classList.size()) classList.push_back(o->getType());
        objectClass.push_back(it->second);
    }

    std::string body;
    body.reserve(64 + objects.size() * 64);
    body.append(reinterpret_cast<const char*>(kMagic), 4);
    putU32(body, kVersion);
    // A zero word that fills the header to 12 bytes; the reader starts behind it.
    putU32(body, 0);
    putU32(body, uint32_t(classList.size()));
    std::vector<std::vector<zuMetaField*>> classFields(classList.size());
    for (size_t c = 0; c < classList.size(); ++c) {
        zuMetaObject* m = classList[c];
        // Each class is described by its field names, kinds and sizes, so that the reader can step
        // over fields its own class does not have.
        putStr(body, m->getName(), std::strlen(m->getName()));
        for (int i = 0; i < m->getMetaFieldCount(); ++i)
            if (persisted(m->getIndexedMetaField(i))) classFields[c].push_back(m->getIndexedMetaField(i));
        putU32(body, uint32_t(classFields[c].size()));
        for (zuMetaField* f : classFields[c]) {
            putStr(body, f->getName(), std::strlen(f->getName()));
            body.push_back(char(f->getKind()));
            putU32(body, uint32_t(f->getArrayCount()));
            putU32(body, uint32_t(f->getElementSize()));
        }
    }
    // Complete by now, because discovery has already met the external references.
    putU32(body, uint32_t(st.externals.size()));
    for (auto& e : st.externals) {
        putStr(body, e.first.data(), e.first.size());
        putStr(body, e.second.data(), e.second.size());
    }

    // Objects: each payload is written in place and its sizes patched after.
    putU32(body, uint32_t(objects.size()));
    zuContentWriter w(&body, &encodeRef, &st);
    // Works with an offset and not a pointer, since body may move in memory as it grows.
    auto patch = [&body](size_t at, size_t value) {
        uint32_t v = uint32_t(value);
        std::memcpy(&body[at], &v, 4);
    };
    for (size_t k = 0; k < objects.size(); ++k) {
        zuObject* o = objects[k];
        putU32(body, objectClass[k]);
        size_t sizeAt = body.size();
        // Holds the place of the record's size, known only once fields and content are written.
        putU32(body, 0);
        for (zuMetaField* f : classFields[objectClass[k]]) {
            const void* v = f->getValueAddress(o);
            zuFieldKind kind = f->getKind();
            if (size_t n = plainBytes(kind)) {
                if (kind == zuFieldKind::Bool)
                    w.writeU8(*static_cast<const bool*>(v) ? 1 : 0);
                else
                    w.writeBytes(v, n);
            } else if (size_t es = arrayElementBytes(kind)) {
                // The count goes in front of the elements, so that a class whose array has another
                // length can still read them.
                w.writeU32(uint32_t(f->getArrayCount()));
                w.writeBytes(v, es * size_t(f->getArrayCount()));
            } else if (kind == zuFieldKind::String) {
                auto* s = static_cast<const zuStringRef*>(v);
                // The flag keeps a null text apart from an empty one, which a length of 0 alone
                // could not do.
                w.writeU8(s->isNull() ? 0 : 1);
                if (!s->isNull()) w.writeString(*s);
            } else if (kind == zuFieldKind::ObjectRef) {
                w.writeRef(f->getObject(o));
            } else if (kind == zuFieldKind::ObjectRefArray) {
                w.writeU32(uint32_t(f->getArrayCount()));
                for (int a = 0; a < f->getArrayCount(); ++a) w.writeRef(f->getObject(o, a));
            } else if (kind == zuFieldKind::MemoryRef) {
                auto* mr = static_cast<const zuMemoryRef<unsigned char>*>(v);
                // A null block or a negative count is written as no elements, so the copy below is
                // not reached for either.
                uint32_t count = mr->_data ? uint32_t(std::max(0, mr->_count)) : 0;
                w.writeU32(count);
                w.writeU32(uint32_t(f->getElementSize()));
                if (count) w.writeBytes(mr->_data, size_t(count) * f->getElementSize());
            }
        }
        size_t contentAt = body.size();
        // Written for each object, with or without a content handler, so a record is never shorter
        // than these 4 bytes.
        putU32(body, 0);
        if (const zuContentHandler* h = zuGetContentHandler(o->getType()); h && h->write) h->write(o, w);
        // Tested before patching, as the size field has 32 bits and a larger value would be cut
        // without notice. The 4 leaves out the size word itself.
        if (body.size() - sizeAt - 4 > 0xFFFFFFFFu) {
            zuReportError("an object of class %s is too large for a ZUB file", o->getType()->getName());
            return 0;
        }
        // If the word lies at 100 and the handler adds 20 bytes, body ends at 124 and 124 - 100 -
        // 4 gives 20.
        patch(contentAt, body.size() - contentAt - 4);
        patch(sizeAt, body.size() - sizeAt - 4);
    }
    putU32(body, uint32_t(roots.size()));
    for (size_t i = 0; i < roots.size(); ++i) {
        putU32(body, st.index[roots[i]]);
        putStr(body, rootNames[i].data(), rootNames[i].size());
    }
    uint32_t infoCount = _infos ? uint32_t(_infos->getCount()) : 0;
    putU32(body, infoCount);
    // The infos were also written as roots; this second list of indexes lets the reader put them
    // back among the directory's infos.
    for (uint32_t i = 0; i < infoCount; ++i) putU32(body, st.index[_infos->get(int(i))]);
    // Covers everything before it, magic and header included; the reader computes it over the same
    // bytes.
    uLong crc = crc32_z(0L, reinterpret_cast<const Bytef*>(body.data()), body.size());
    putU32(body, uint32_t(crc));
    // The caller's string changes only here, when nothing can fail any more.
    out.swap(body);
    return 1;
}

int zuZUBFile::write(const char* fileName)
{
    std::string bytes;
    // The whole content is built before the file is opened, so a failed conversion does not empty
    // an existing file.
    if (!fileName || !writeToMemory(bytes)) return 0;
    zuSmartPointer<zuFile> f = zuAdopt(zuFile::_instantiateFromPool(nullptr));
    if (!f || !f->open(fileName, "wb")) {
        zuReportError("cannot write the ZUB file \"%s\"", fileName);
        return 0;
    }
    bool ok = f->write(bytes.data(), bytes.size()) == bytes.size();
    f->close();
    if (!ok) {
        zuReportError("writing the ZUB file \"%s\" failed", fileName);
        return 0;
    }
    setFileName(fileName);
    return 1;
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
// payload points into the bytes given to readFromMemory and is not a copy, so those must stay in
// place until the read is done.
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
    if (code & kExternalBit) {
        uint32_t k = code & ~kExternalBit;
        if (k >= st->externals.size()) return false;
        // The table was filled before any record is decoded, so externals can be handed out even
        // in the checking pass.
        o = st->externals[k];
        return true;
    }
    // The code is not 0 here, so subtracting 1 cannot wrap around.
    if (code - 1 >= st->records.size()) return false;
    // The two sizes are equal only once the last object is made. Before that, in the checking
    // pass, o stays null and true says only that the code is in range.
    if (st->objects.size() == st->records.size()) o = st->objects[code - 1];
    return true;
}

// The class an encoded reference would make, for checks before creation.
zuMetaObject* classOfRef(const ReadState& st, uint32_t code)
{
    if (code == 0) return nullptr;
    if (code & kExternalBit) {
        uint32_t k = code & ~kExternalBit;
        return k < st.externals.size() && st.externals[k] ? st.externals[k]->getType() : nullptr;
    }
    if (code - 1 >= st.records.size()) return nullptr;
    // The class index needs no test, as readFromMemory checks it when it reads the record.
    return st.classes[st.records[code - 1].classIndex].made;
}

// Reads (and with `target`, applies) one object's field values.
bool readFields(ReadState& st, const FileClass& fc, zuContentReader& r, zuObject* target)
{
    for (const FileField& ff : fc.fields) {
        zuMetaField* own = ff.own;
        // Null in the checking pass and for a field the class no longer has; the value is then
        // read past and dropped.
        void* slot = (target && own) ? own->getValueAddress(target) : nullptr;
        zuFieldKind k = ff.kind;
        if (size_t n = plainBytes(k)) {
            unsigned char buf[128];
            if (!r.readBytes(buf, n)) return false;
            if (slot) {
                // A bool holding a byte other than 0 or 1 would be invalid in memory.
                if (k == zuFieldKind::Bool) buf[0] = buf[0] ? 1 : 0;
                std::memcpy(slot, buf, n);
            }
        } else if (size_t es = arrayElementBytes(k)) {
            uint32_t count;
            if (!r.readCount(count, es)) return false;
            const unsigned char* src = r.position();
            if (!r.skip(size_t(count) * es)) return false;
            if (slot) {
                // With 16 elements in the file and room for 8, the first 8 are stored and the rest
                // skipped. With too few, the remaining elements keep the values the object was
                // made with.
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
            // Only an array carries a count in the file; 4 is the size of one code.
            if (k == zuFieldKind::ObjectRefArray && !r.readCount(count, 4)) return false;
            for (uint32_t a = 0; a < count; ++a) {
                uint32_t code;
                if (!r.readU32(code)) return false;
                zuObject* o = nullptr;
                if (!decodeRef(code, o, &st)) return r.fail("reference out of range");
                // For a dropped field the code must still be in range, but there is no class to
                // check it against.
                if (!own) continue;
                zuMetaObject* want = own->getReferencedType();
                // While checking, objects of the file do not exist yet, so the class comes from
                // the record the code points to. This catches a wrong class before anything is
                // made.
                zuMetaObject* got = o ? o->getType() : classOfRef(st, code);
                if (got && want && !got->isDerivedFrom(want))
                    return r.fail("an object of the wrong class is referenced");
                if (target && a < uint32_t(own->getArrayCount())) {
                    zuObject*& ref = static_cast<zuObject**>(slot)[a];
                    // The new object is taken before the old one is released, so that storing the
                    // same object again cannot destroy it in between.
                    if (own->holdsReference()) zuObject::ref(o);
                    zuObject* old = ref;
                    ref = o;
                    if (own->holdsReference()) zuObject::release(old);
                }
            }
        } else if (k == zuFieldKind::MemoryRef) {
            uint32_t count, es;
            if (!r.readU32(count) || !r.readU32(es)) return false;
            // es is tested for 0 before the division. The last test also keeps the product used
            // below within the data, so it cannot overflow. With a count of 0 the product is 0
            // whatever es is.
            if (count && (es == 0 || es > 65536 || count > r.remaining() / es))
                return r.fail("a memory block exceeds the data");
            const unsigned char* src = r.position();
            if (!r.skip(size_t(count) * es)) return false;
            // Elements of another size than the class's own cannot be used, so the block is passed
            // over and the field keeps its value.
            if (slot && es == own->getElementSize() && count > 0 && count <= 0x7FFFFFFF) {
                auto* mr = static_cast<zuMemoryRef<unsigned char>*>(slot);
                // Lets go of what the field holds before its pointer is overwritten.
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
    for (auto& o : objects) {
        if (!o) continue;
        zuMetaObject* m = o->getType();
        for (int i = 0; i < m->getMetaFieldCount(); ++i) {
            zuMetaField* f = m->getIndexedMetaField(i);
            // Cutting the references between the objects is what breaks cycles; releasing the
            // vector alone would leave such objects holding each other.
            if (f->isReference()) f->destroyValue(o);
        }
        // Lists and maps keep items outside their meta fields, so the loop above does not reach
        // these.
        if (auto* l = dynamic_cast<zuObjectListBase*>(o.get())) l->removeAll();
        if (auto* map = dynamic_cast<zuObjectStringMap*>(o.get())) map->removeAll();
    }
    objects.clear();
}

// Reads the file's tables with each step checked against the end, keeping the first error. The
// field values inside records are read by zuContentReader instead.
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
        // minBytes is the least one element can take, which bounds the resize that follows: with
        // 100 bytes left and 8 per element, at most 12 are accepted.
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

// Works in stages: header and checksum, tables, a check of each record, then making, filling and
// finishing the objects. Nothing is made before the whole file has been checked. A failure returns
// 0 with the reason in _error, and the directory's earlier contents are gone in either case.
int zuZUBFile::readFromMemory(const void* bytes, size_t size, zuMetaObject* expectedType)
{
    // The classes are looked up by name below, so the core ones must be registered first.
    ZezCore::registerCoreClasses();
    removeAll();
    _error = zuStringRef();
    auto failWith = [this](const std::string& why) {
        _error = zuStringRef(why);
        return 0;
    };
    auto* data = static_cast<const unsigned char*>(bytes);
    // 16 bytes are the header of 12 and the checksum of 4; with fewer the offsets below would
    // leave the data.
    if (!data || size < 16 || std::memcmp(data, kMagic, 4) != 0) return failWith("not a ZUB file");
    uint32_t version;
    std::memcpy(&version, data + 4, 4);
    if (version != kVersion) return failWith("ZUB version " + std::to_string(version) + " is not supported");
    uint32_t stored;
    std::memcpy(&stored, data + size - 4, 4);
    if (uint32_t(crc32_z(0L, data, size - 4)) != stored) return failWith("the file is damaged (checksum)");

    // Starts behind magic, version and the zero word, and stops in front of the checksum.
    Cursor c{data + 12, data + size - 4, {}};
    ReadState st;
    uint32_t n;
    // Classes.
    if (!c.count(n, 8)) return failWith(c.error);
    st.classes.resize(n);
    for (FileClass& fc : st.classes) {
        std::string name;
        uint32_t fieldCount;
        // A field takes at least 13 bytes: name length 4, kind 1, array count 4 and element size
        // 4.
        if (!c.str(name, kMaxName) || !c.count(fieldCount, 13)) return failWith(c.error);
        fc.stored = zuMetaObject::findType(name.c_str());
        if (!fc.stored || !fc.stored->isRegistered()) return failWith("unknown class \"" + name + "\"");
        fc.made = fc.stored;
        // A concrete class may name a further one, so the chain is followed, but for at most eight
        // steps so that a circular one ends.
        for (int hops = 0; fc.made->getConcreteType() && fc.made->getConcreteType() != fc.made && hops < 8;
             ++hops)
            fc.made = fc.made->getConcreteType();
        if (fc.made->isAbstract() || !fc.made->getVTablePointer())
            return failWith("class \"" + name + "\" is abstract and has no concrete class");
        fc.fields.resize(fieldCount);
        for (FileField& ff : fc.fields) {
            std::string fname;
            uint8_t kind;
            if (!c.str(fname, kMaxName) || !c.u8(kind) || !c.u32(ff.arrayCount) || !c.u32(ff.elementSize))
                return failWith(c.error);
            // Kinds are checked once here, before readFields relies on them to know how many bytes
            // a value takes.
            if (kind == 0 || kind > uint8_t(zuFieldKind::Last) || kind == uint8_t(zuFieldKind::RawRef))
                return failWith("field \"" + fname + "\" of class \"" + name + "\" has an unknown kind");
            ff.name = zuStringRef(fname);
            ff.kind = zuFieldKind(kind);
            zuMetaField* own = fc.made->getMetaField(fname.c_str());
            // Fields are matched by name and kind and not by place, so a class may gain, lose or
            // reorder fields and still read the file. A field that does not match is skipped by
            // its stored kind.
            ff.own = (own && own->getKind() == ff.kind && persisted(own)) ? own : nullptr;
        }
    }
    // External references.
    if (!c.count(n, 8)) return failWith(c.error);
    for (uint32_t i = 0; i < n; ++i) {
        std::string infoName, objectName;
        if (!c.str(infoName, kMaxName) || !c.str(objectName, kMaxName)) return failWith(c.error);
        zuInfo* info = zuZUBResource::getGlobal()->findInfo(infoName.c_str());
        zuObject* o = info ? (objectName.empty() ? info : info->resolve(objectName.c_str())) : nullptr;
        if (!o && info) {
            // The info is known but lacks the object, so it gets one chance to bring it in before
            // the second lookup decides.
            info->attemptResolve(this, nullptr);
            o = objectName.empty() ? info : info->resolve(objectName.c_str());
        }
        if (!o)
            return failWith("external reference \"" + infoName + ":" + objectName + "\" cannot be resolved");
        // The state holds a reference of its own, so the external object stays alive while records
        // are read.
        st.externals.emplace_back(o);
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
        // Only the place is noted. References may point to later records, so the fields can be
        // checked only when the classes of all records are known.
        ro.payload = c.p;
        c.p += ro.size;
    }
    // Roots and infos.
    std::vector<std::pair<uint32_t, std::string>> roots;
    if (!c.count(n, 8)) return failWith(c.error);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t index;
        std::string name;
        if (!c.u32(index) || !c.str(name, kMaxName)) return failWith(c.error);
        if (index >= st.records.size()) return failWith("a root is not in the file");
        zuMetaObject* m = st.classes[st.records[index].classIndex].made;
        // Tested on the class that would be made, so a file of the wrong type is refused before
        // any object exists.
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
        // The cast to zuInfo at the end of the read relies on this test.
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
        // The content size must match the rest of the record exactly, which also shows that the
        // fields were read in step.
        if (!readFields(st, fc, r, nullptr) || !r.readU32(contentSize) || contentSize != r.remaining())
            return failWith(std::string("damaged object of class ") + fc.stored->getName() + ": " +
                            (r.failed() ? r.error() : "bad content size"));
    }

    // Make the objects, then fill them.
    _loading = true;
    st.objects.reserve(st.records.size());
    for (const ReadObject& ro : st.records) {
        // All objects are made before the first is filled, because references may point forward or
        // form cycles, and decodeRef gives out pointers only when the list is full.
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
                // A reader of its own, limited to this object's content, keeps a handler from
                // running on into the next record.
                zuContentReader cr(r.position(), r.position() + contentSize, &decodeRef, &st);
                // Bytes left unread count as damage, since the handler did not understand the
                // content in full.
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
        // Runs after the loop that fills the objects, so postRead may look at the fields of the
        // others. Objects later in the list have not had makeConcrete or postRead yet.
        if (fc.made != fc.stored) st.objects[i]->makeConcrete(fc.stored);
        st.objects[i]->postRead();
    }
    // The directory: every object, roots named.
    if (!_entries) _entries = zuAdopt(zuObjectList::_instantiateFromPool(getMemoryPool()));
    Impl* im = impl();
    for (size_t i = 0; i < st.objects.size(); ++i) {
        zuSmartPointer<zuObjectDirEntry> e = zuAdopt(zuObjectDirEntry::_instantiateFromPool(getMemoryPool()));
        e->_object = st.objects[i];
        // removeAll emptied the list at the start, so entries land in record order and an index
        // from the file is also an entry's index; the roots below depend on that.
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
    // Called last, when the directory with its names and infos is complete, and while _loading is
    // still set.
    for (auto& o : st.objects) o->postFileRead();
    _loading = false;
    _loaded = true;
    return 1;
}

int zuZUBFile::read(const char* fileName, zuMetaObject* expectedType)
{
    std::string bytes;
    if (!fileName || !zuReadWholeFile(fileName, bytes)) {
        // A file that cannot be read empties the directory too, as damaged content does.
        removeAll();
        _error = zuStringRef(std::string("cannot read \"") + (fileName ? fileName : "") + "\"");
        return 0;
    }
    // Set before the content is read, so the name remains even when reading it fails.
    setFileName(fileName);
    return readFromMemory(bytes.data(), bytes.size(), expectedType);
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

// ---- resources
// ----------------------------------------------------------------------------------------------

const char* zuZUBResource::imageDirectoryName = "images";

namespace {
struct ResourceState {
    std::map<std::string, zuSmartPointer<zuDirectory>> loaded;
    zuSmartPointer<zuDirectory> system;
};
ResourceState& resources()
{
    // Allocated once and never deleted, so the loaded directories are not torn down during static
    // destruction.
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
    // The key is the name exactly as given, so the same file under another path is loaded again.
    // expectedType matters only on the first load.
    if (it != st.loaded.end()) return it->second;
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    if (!f->read(fileName, expectedType)) {
        zuReportError("cannot load \"%s\": %s", fileName, f->getLastError());
        return nullptr;
    }
    // Stored only after a good read, so a failed file is tried again next time. This reference
    // keeps the directory alive for callers, who get a plain pointer, until it is unloaded.
    st.loaded[fileName] = f.get();
    return f;
}

bool zuZUBResource::unload(const char* fileName)
{
    // Drops the cache's reference only; objects held elsewhere live on. False when no file of that
    // name is loaded.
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
    // Made on first use and kept apart from the loaded files, so unloadAll does not touch it.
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
    // The system directory has precedence; the files follow in the order of their names, as the
    // map sorts them, so of equal info names the first file in that order wins.
    for (auto& kv : resources().loaded)
        if (zuInfo* i = kv.second->getInfoByName(name)) return i;
    return nullptr;
}

void zuZUBResource::unloadAll() { resources().loaded.clear(); }

} // namespace Qel::Core
