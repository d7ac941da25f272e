// Objects, memory pools, pooled strings, reports and the timer.
#include "internal.h"
#include "smallblocks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Qel::Core {

// ---- memory pools -------------------------------------------------------------

namespace {
// Sits directly before the bytes handed out, so `free`, `reallocate` and `poolOf` find the pool
// and the size from the block pointer alone.
struct BlockHeader {
    zuMemoryPool* pool;
    // The block's bytes; the top bit marks a block that starts on a huge
    // page (see allocateZeroed), the next one a block carved among the
    // small blocks (header included).
    size_t size;
};
static_assert(sizeof(BlockHeader) == 16, "keeps blocks 16-byte aligned");
static_assert(sizeof(BlockHeader) % zuSmallBlocks::kGranule == 0, "small blocks stay 16-byte aligned");

// Sizes up to 2^40 leave the top two bits of the size free for the marks below, and adding the
// header to them cannot overflow.
constexpr size_t kPoolLargestBlock = size_t(1) << 40;
constexpr size_t kPoolStartsOnHugePage = size_t(1) << 63;
constexpr size_t kPoolSmallBlock = size_t(1) << 62;

// Strips the marks: a small block of 100 bytes stores 100 with bit 62 set and reads back as 100.
size_t poolBlockBytes(const BlockHeader* h) { return h->size & ~(kPoolStartsOnHugePage | kPoolSmallBlock); }

bool isSmallBlock(const BlockHeader* h) { return (h->size & kPoolSmallBlock) != 0; }

// Whether a block of `size` bytes is carved among the small blocks.
bool fitsSmallBlock(size_t size)
{
    // The header is subtracted from the limit rather than added to the size, so a huge size cannot
    // wrap around and pass.
    return zuSmallBlocks::enabled() && size <= zuSmallBlocks::kLargestBlock - sizeof(BlockHeader);
}

// A block's header, taken among the small blocks or from the heap.
BlockHeader* takeBlock(size_t size)
{
    // Only the size and its mark are filled in here; the pool and the pool's counters are up to
    // the caller. A failed take is passed on as null rather than tried on the heap.
    if (fitsSmallBlock(size)) {
        auto* h = static_cast<BlockHeader*>(zuSmallBlocks::take(sizeof(BlockHeader) + size));
        if (h) h->size = size | kPoolSmallBlock;
        return h;
    }
    auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (h) h->size = size;
    return h;
}

// What the heap handed out for a block: a block that starts on a huge page
// lies one huge page into it.
void* poolAllocationOf(BlockHeader* h)
{
    return h->size & kPoolStartsOnHugePage ? reinterpret_cast<std::byte*>(h + 1) - kHugePageBytes
                                           : static_cast<void*>(h);
}
} // namespace

// A name too long for the buffer is cut and still ends in a zero.
zuMemoryPool::zuMemoryPool(const char* name) { std::snprintf(_name, sizeof _name, "%s", name ? name : ""); }

zuMemoryPool::~zuMemoryPool() = default;

void* zuMemoryPool::allocate(size_t size)
{
    if (size > kPoolLargestBlock) return nullptr;
    BlockHeader* h = takeBlock(size);
    if (!h) return nullptr;
    h->pool = this;
    // Counts the bytes asked for, without the header or any rounding; `free` subtracts the same
    // figure.
    _bytes += size;
    ++_count;
    return h + 1;
}

// A cleared block of a huge page or more starts on a huge-page boundary and
// is made ready in huge pages before it is cleared, rather than faulting in
// each 4 KiB page. A last part of half a huge page or more
// takes a huge page of its own (at most 1 MiB of it unused); a shorter one
// stays in small pages. The header ends the huge page before the block, of
// which only that 4 KiB page is ever touched.
void* zuMemoryPool::allocateZeroed(size_t size)
{
    if (size < kHugePageBytes) {
        void* p = allocate(size);
        if (p) std::memset(p, 0, size);
        return p;
    }
    if (size > kPoolLargestBlock) return nullptr;
    // With huge pages of 2 MiB, 5 MiB gives 3 pages and 3 huge pages, as the last 1 MiB is half a
    // page. For 4.5 MiB it is 3 pages but only 2 huge ones, and the last 0.5 MiB stays in small
    // pages.
    const size_t pages = (size + kHugePageBytes - 1) / kHugePageBytes;
    const size_t hugePages = (size + kHugePageBytes / 2) / kHugePageBytes;
    void* allocation = nullptr;
    // One page more than the data needs: the header lies at the end of that leading page, so the
    // data itself can start on a boundary.
    if (posix_memalign(&allocation, kHugePageBytes, (pages + 1) * kHugePageBytes) != 0) return nullptr;
    std::byte* data = static_cast<std::byte*>(allocation) + kHugePageBytes;
    zuPrepareHugePages(data, hugePages * kHugePageBytes);
    auto* h = reinterpret_cast<BlockHeader*>(data) - 1;
    h->pool = this;
    h->size = size | kPoolStartsOnHugePage;
    _bytes += size;
    ++_count;
    std::memset(data, 0, size);
    return data;
}

// Resizes in place where the small block still fits, moves marked blocks, and leaves plain heap
// blocks to `realloc`. The pool in the header does the work, not `this`, except for a null block,
// which is a plain allocation here. On failure null comes back and the old block stays valid.
// Added bytes are not cleared.
void* zuMemoryPool::reallocate(void* block, size_t size)
{
    if (!block) return allocate(size);
    auto* h = static_cast<BlockHeader*>(block) - 1;
    zuMemoryPool* owner = h->pool;
    const size_t old = poolBlockBytes(h);
    // When the old and new sizes both round to the same carved block, only the recorded size and
    // the byte count change.
    if (isSmallBlock(h) && fitsSmallBlock(size) &&
        zuSmallBlocks::blockBytes(sizeof(BlockHeader) + size) ==
            zuSmallBlocks::blockBytes(sizeof(BlockHeader) + old)) {
        h->size = size | kPoolSmallBlock;
        owner->_bytes = owner->_bytes - old + size;
        return block;
    }
    // `realloc` accepts only what the heap handed out: a small block was carved elsewhere, and the
    // header of a huge-page block is not the start of its allocation. These are copied to a new
    // block, and the two calls keep the owner's counters right.
    if (h->size & (kPoolStartsOnHugePage | kPoolSmallBlock)) {
        void* moved = owner->allocate(size);
        if (!moved) return nullptr;
        std::memcpy(moved, block, std::min(old, size));
        owner->free(block);
        return moved;
    }
    auto* n = static_cast<BlockHeader*>(std::realloc(h, sizeof(BlockHeader) + size));
    if (!n) return nullptr;
    // Only unmarked blocks get here, and the block stays unmarked however small it becomes, so
    // `free` later hands it to the heap.
    n->size = size;
    owner->_bytes = owner->_bytes - old + size;
    return n + 1;
}

// The owner comes from the header, so a block may be freed through a pool other than the one that
// allocated it.
void zuMemoryPool::free(void* block)
{
    if (!block) return;
    auto* h = static_cast<BlockHeader*>(block) - 1;
    zuMemoryPool* owner = h->pool;
    owner->_bytes -= poolBlockBytes(h);
    --owner->_count;
    // After an in-place `reallocate` the size given here can differ from the one taken, but both
    // round to the same carved block.
    if (isSmallBlock(h))
        zuSmallBlocks::giveBack(h, sizeof(BlockHeader) + poolBlockBytes(h));
    else
        std::free(poolAllocationOf(h));
}

// The pointer must be one a pool handed out, as the header is read from the bytes before it.
zuMemoryPool* zuMemoryPool::poolOf(const void* block)
{
    return block ? (static_cast<const BlockHeader*>(block) - 1)->pool : nullptr;
}

// The process-wide pools are never destroyed: objects may outlive static
// destruction order (plug-ins, class statics).
zuMemoryPool* zuMemoryPool::getDefaultPool()
{
    static auto* p = new zuMemoryPool("default");
    return p;
}
zuMemoryPool* zuMemoryPool::getCorePool()
{
    static auto* p = new zuMemoryPool("core");
    return p;
}
zuMemoryPool* zuMemoryPool::getMetaPool()
{
    static auto* p = new zuMemoryPool("meta");
    return p;
}
// One setting for the whole process; null stands for the default pool, so setting null goes back
// to it.
static zuMemoryPool* g_currentPool = nullptr;
zuMemoryPool* zuMemoryPool::getCurrentPool() { return g_currentPool ? g_currentPool : getDefaultPool(); }
void zuMemoryPool::setCurrentPool(zuMemoryPool* pool) { g_currentPool = pool; }

// ---- objects --------------------------------------------------------------------

void* zuObject::operator new(size_t size, zuMemoryPool* pool)
{
    void* p = zuMemoryPool::resolve(pool)->allocateZeroed(size);
    // The pools answer a failed allocation with null; here it becomes an exception, so a `new`
    // expression never constructs on null.
    if (!p) throw std::bad_alloc();
    return p;
}

void zuObject::operator delete(void* p)
{
    if (p) zuMemoryPool::poolOf(p)->free(p);
}

// Set by `zuObjectAccess::destroy`. While it is set, `release` neither destroys the object a
// second time nor reports a release at count zero.
static constexpr uint32_t kDyingBit = 0x80000000u;
// Set while weak slots are watched for the object.
static constexpr uint32_t kWatchedBit = 0x40000000u;

namespace {
// Weak slots by the object they are watched for.
struct WeakSlots {
    std::mutex lock;
    // A multimap, since several slots can watch the same object.
    std::unordered_multimap<const zuObject*, zuObject**> slots;
};
WeakSlots& weakSlots()
{
    static WeakSlots* s = new WeakSlots; // outlives every static holder
    return *s;
}

// Clears the slots still naming `o` and forgets them.
void clearWeakSlots(const zuObject* o)
{
    WeakSlots& w = weakSlots();
    std::lock_guard<std::mutex> guard(w.lock);
    auto [first, last] = w.slots.equal_range(o);
    for (auto it = first; it != last; ++it)
        if (*it->second == o) *it->second = nullptr;
    w.slots.erase(first, last);
}
} // namespace

// The slot's address is kept and written through when the object goes, so a slot must be detached
// before it moves or ends. The mark on the object lets `destroy` skip the table, and its lock, for
// objects never watched.
void zuWeakAttach(const zuObject* o, zuObject** slot)
{
    if (!o || !slot) return;
    WeakSlots& w = weakSlots();
    std::lock_guard<std::mutex> guard(w.lock);
    w.slots.emplace(o, slot);
    zuObjectAccess::markWatched(o, kWatchedBit);
}

// Removes a single pairing, so a slot attached twice needs two detaches. The object's mark stays
// set; `destroy` then searches the table and may find nothing.
void zuWeakDetach(const zuObject* o, zuObject** slot)
{
    if (!o || !slot) return;
    WeakSlots& w = weakSlots();
    std::lock_guard<std::mutex> guard(w.lock);
    auto [first, last] = w.slots.equal_range(o);
    for (auto it = first; it != last; ++it)
        if (it->second == slot) {
            w.slots.erase(it);
            return;
        }
}

void zuObject::ref() const
{
    uint32_t c = _zuCount & kCountMask;
    // At the highest count the reference is reported and not counted, since one more would carry
    // into the mark bits above the mask.
    if (c >= kCountMask) {
        zuReportInternalError("reference count overflow on an object of class %s",
                              _zuMeta ? _zuMeta->getName() : "?");
        return;
    }
    _zuCount = (_zuCount & ~kCountMask) | (c + 1);
}

namespace {
thread_local bool t_destroying = false;
// Objects whose destruction waits for the one under way. The list is kept
// between releases, so that releasing allocates nothing once it has grown,
// and freed when its thread ends.
thread_local std::vector<zuObject*>* t_pending = nullptr;
// A plain flag without a destructor, so it can still be read after `t_pendingOwner` is gone.
thread_local bool t_threadEnded = false;

struct PendingListOwner {
    bool armed = false;
    ~PendingListOwner()
    {
        delete t_pending;
        t_pending = nullptr;
        t_threadEnded = true;
    }
};
// Its destructor frees the list at thread end. It is registered when the thread first uses the
// object, which is why `pendingList` writes `armed`, a value not read in this code.
thread_local PendingListOwner t_pendingOwner;

std::vector<zuObject*>& pendingList()
{
    if (!t_pending) {
        // Once the thread's owner is gone (objects released by later
        // thread-exit or static destructors), the release frees the list.
        if (!t_threadEnded) t_pendingOwner.armed = true;
        t_pending = new std::vector<zuObject*>();
    }
    return *t_pending;
}

// Destroys the object; the destructions it queues are put in the order
// they will run: the order their releases came, as if each ran at once.
void destroyOne(zuObject* o)
{
    const std::size_t before = t_pending ? t_pending->size() : 0;
    zuObjectAccess::destroy(o);
    // If the object released A, B and C, they were queued in that order, but `release` takes from
    // the back; turned to C, B, A, the list gives A first. Entries below `before` keep their
    // place, so whatever A queues goes before B. A single new entry needs no turning.
    if (t_pending && t_pending->size() > before + 1)
        std::reverse(t_pending->begin() + std::ptrdiff_t(before), t_pending->end());
}
} // namespace

// Drops one reference and destroys the object when the last one goes. The outermost call on a
// thread runs the loop; calls made during a destruction only queue.
void zuObject::release() const
{
    uint32_t c = _zuCount & kCountMask;
    if (c == 0) {
        if (!(_zuCount & kDyingBit))
            zuReportInternalError("release of an object with no reference (class %s)",
                                  _zuMeta ? _zuMeta->getName() : "?");
        return;
    }
    _zuCount = (_zuCount & ~kCountMask) | (c - 1);
    // A dying object that reaches zero again is left alone, as its destruction is already under
    // way.
    if (c - 1 != 0 || (_zuCount & kDyingBit)) return;
    auto* self = const_cast<zuObject*>(this);
    // Destroying one object releases what it holds; those destructions are
    // queued and run here, so a long chain never deepens the stack.
    if (t_destroying) {
        pendingList().push_back(self);
        return;
    }
    t_destroying = true;
    destroyOne(self);
    // The list may not exist, as it is made only when something is queued. It is tested anew on
    // each round because `destroyOne` can add to it.
    while (t_pending && !t_pending->empty()) {
        zuObject* next = t_pending->back();
        t_pending->pop_back();
        destroyOne(next);
    }
    t_destroying = false;
    if (t_threadEnded) {
        delete t_pending;
        t_pending = nullptr;
    }
}

void zuObjectAccess::destroy(zuObject* o)
{
    // Done before the hooks run, so they no longer find the object through a weak slot. The mark
    // must be read now, since the assignment below overwrites it. That leaves a count of 1, so a
    // hook that takes and drops a reference goes 1, 2, 1 and never reaches zero.
    if (o->_zuCount & kWatchedBit) clearWeakSlots(o);
    // Hooks may take and drop references to the object while it goes.
    o->_zuCount = kDyingBit | 1;
    // With a class, `destroyInstance` runs the hooks, lets the fields go and frees the memory. An
    // object without one, as `initCoreObject` leaves it, only needs its destructor and its block
    // freed.
    if (o->_zuMeta) {
        o->_zuMeta->destroyInstance(o);
    } else {
        o->~zuObject();
        zuObject::operator delete(o);
    }
}

void zuObjectAccess::initCoreObject(zuObject* o, zuMemoryPool* pool)
{
    o->_zuMeta = nullptr;
    o->_zuPool = pool;
    o->_zuCount = 1;
}

bool zuObject::isOfType(const zuMetaObject* type) const
{
    return type && _zuMeta && _zuMeta->isDerivedFrom(type);
}

void* zuReadVTablePointer(void* instance, void* asObject)
{
    // The pointer is read from the first word of the instance, so the object part must begin
    // exactly there; otherwise null is returned after a report.
    if (instance != asObject) {
        zuReportInternalError(
            "engine classes must derive from zuObject alone (the object part is not at offset 0)");
        return nullptr;
    }
    return *static_cast<void**>(instance);
}

void zuInstantiateRefDeprecated()
{
    static bool told = false;
    if (!told) {
        told = true;
        zuReportWarning(
            "_instantiate(pool) and _instantiateRef(pool) are deprecated; use the FromPool forms");
    }
}

// ---- pooled strings ---------------------------------------------------------------

struct zuStringEntry {
    int refs;
    size_t length;
    // The text runs on past the end of the struct; `intern` allocates the room for it.
    char text[1];
};

namespace {
// Both overloads hash the same characters, so the pool can be searched by a plain text without
// first making an entry.
struct EntryHash {
    using is_transparent = void;
    size_t operator()(const zuStringEntry* e) const
    {
        return std::hash<std::string_view>()({e->text, e->length});
    }
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
};
struct EntryEq {
    using is_transparent = void;
    static std::string_view view(const zuStringEntry* e) { return {e->text, e->length}; }
    // Comparing addresses is enough between entries, as `intern` keeps one entry per text.
    bool operator()(const zuStringEntry* a, const zuStringEntry* b) const { return a == b; }
    bool operator()(std::string_view a, const zuStringEntry* b) const { return a == view(b); }
    bool operator()(const zuStringEntry* a, std::string_view b) const { return view(a) == b; }
};
using StringPool = std::unordered_set<zuStringEntry*, EntryHash, EntryEq>;
// Never destroyed, so string references let go during static destruction still find the pool.
StringPool& stringPool()
{
    static auto* p = new StringPool();
    return *p;
}

// Returns the entry for the text with one reference counted for the caller, whether the entry was
// found or made. The length decides where the text ends, so it may contain zeros.
zuStringEntry* intern(const char* text, size_t n)
{
    auto& pool = stringPool();
    std::string_view v(text, n);
    auto it = pool.find(v);
    if (it != pool.end()) {
        ++(*it)->refs;
        return *it;
    }
    // The struct already holds one character, which leaves room for the closing zero: for "abc", n
    // is 3 and `text[3]` is still inside.
    auto* e = static_cast<zuStringEntry*>(std::malloc(sizeof(zuStringEntry) + n));
    if (!e) throw std::bad_alloc();
    e->refs = 1;
    e->length = n;
    std::memcpy(e->text, text, n);
    e->text[n] = 0;
    pool.insert(e);
    return e;
}

void unref(zuStringEntry* e)
{
    // The entry leaves the pool before it is freed, because erasing hashes its text.
    if (e && --e->refs == 0) {
        stringPool().erase(e);
        std::free(e);
    }
}
} // namespace

// Null makes no entry at all, while an empty text gets one of length 0; `c_str` and `length` read
// the same for both.
zuStringRef::zuStringRef(const char* text) : _e(text ? intern(text, std::strlen(text)) : nullptr) {}
zuStringRef::zuStringRef(const char* text, size_t length) : _e(text ? intern(text, length) : nullptr) {}
zuStringRef::zuStringRef(const zuStringRef& o) : _e(o._e)
{
    if (_e) ++_e->refs;
}
zuStringRef::~zuStringRef() { unref(_e); }
zuStringRef& zuStringRef::operator=(const zuStringRef& o)
{
    // The new entry is counted before the old one is dropped, so assigning a string to itself
    // cannot free its last reference.
    if (o._e) ++o._e->refs;
    unref(_e);
    _e = o._e;
    return *this;
}
zuStringRef& zuStringRef::operator=(zuStringRef&& o) noexcept
{
    // The reference changes hands without being counted. Without this test a move onto itself
    // would drop the entry and leave the string empty.
    if (this != &o) {
        unref(_e);
        _e = o._e;
        o._e = nullptr;
    }
    return *this;
}
const char* zuStringRef::c_str() const { return _e ? _e->text : ""; }
size_t zuStringRef::length() const { return _e ? _e->length : 0; }
int zuStringRef::getRefCount() const { return _e ? _e->refs : 0; }
size_t zuInternalStringPool::getEntryCount() { return stringPool().size(); }

// ---- string objects ---------------------------------------------------------------

void zuStringObj::printf(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
}

void zuStringObj::vprintf(const char* format, va_list args)
{
    // The arguments are walked twice, once to measure and once to write, and the first walk uses
    // up its list, hence the copy.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        _s.clear();
        return;
    }
    // One byte more for the closing zero, cut off again below: "%d" with 42 measures 2, writes
    // into 3 and ends at 2. The result is built aside and moved in last, so an argument may point
    // into this string's own text.
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
    _s = std::move(out);
}

void zuStringObj::toLower()
{
    // Only the letters A to Z change, whatever the locale; the bytes of UTF-8 characters outside
    // ASCII stay as they are.
    for (char& c : _s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

// Index just past the last separator of either style: 4 for "dir/a.txt", 0 for "a.txt". For "dir/"
// it is the length, which means an empty file name.
static size_t fileNameStart(const std::string& s)
{
    size_t p = s.find_last_of("/\\");
    return p == std::string::npos ? 0 : p + 1;
}

static size_t extensionDot(const std::string& s)
{
    // A dot before the file name belongs to a folder: in "v1.2/readme" the name starts at 5 and
    // the last dot is at 2, so there is no extension. A leading dot does count, so all of
    // ".profile" after the dot is extension.
    size_t start = fileNameStart(s);
    size_t dot = s.rfind('.');
    return (dot == std::string::npos || dot < start) ? std::string::npos : dot;
}

void zuStringObj::appendFileExtension(const char* ext)
{
    if (!ext || !*ext) return;
    // The dot is optional: "txt" and ".txt" both turn "a" into "a.txt". An extension already there
    // is kept.
    if (ext[0] != '.') _s += '.';
    _s += ext;
}

void zuStringObj::removeFileExtension(int maxLength)
{
    size_t dot = extensionDot(_s);
    if (dot == std::string::npos) return;
    // A longer ending is not taken for an extension: "a.txt" has 5 - 1 - 1 = 3 characters after
    // the dot and stays whole with a limit of 2. Zero or less means no limit.
    if (maxLength > 0 && _s.size() - dot - 1 > size_t(maxLength)) return;
    _s.erase(dot);
}

void zuStringObj::keepFileExtension()
{
    size_t dot = extensionDot(_s);
    // Only the part after the last dot stays, without the dot: "a.tar.gz" becomes "gz". A name
    // without an extension becomes empty.
    _s = dot == std::string::npos ? std::string() : _s.substr(dot + 1);
}

// The separator stays with the path: "dir/a.txt" becomes "dir/".
void zuStringObj::keepPathFromFileName() { _s.erase(fileNameStart(_s)); }
void zuStringObj::removePathFromFileName() { _s.erase(0, fileNameStart(_s)); }
std::string zuStringObj::getFileName() const { return _s.substr(fileNameStart(_s)); }

bool zuStringObj::checkFileExtension(const char* ext) const
{
    // The given extension may start with a dot, and case is ignored. A name without an extension
    // matches only an empty one.
    if (!ext) return false;
    if (*ext == '.') ++ext;
    size_t dot = extensionDot(_s);
    if (dot == std::string::npos) return *ext == 0;
    return strcasecmp(_s.c_str() + dot + 1, ext) == 0;
}

// ---- reports ------------------------------------------------------------------------

static int defaultHandler(int type, const char* message)
{
    const char* kind = type == kReportWarning ? "Warning" : type == kReportError ? "Error" : "Internal error";
    std::fprintf(stderr, "%s: %s\n", kind, message);
    return 0;
}

static zuReportHandler g_handler = &defaultHandler;
static int g_level = 2;

zuReportHandler zuSetReportHandler(zuReportHandler h)
{
    zuReportHandler old = g_handler;
    // Null brings back the default, so `g_handler` is never null and can be called without a test.
    g_handler = h ? h : &defaultHandler;
    return old;
}
zuReportHandler zuGetReportHandler() { return g_handler; }
// Goes before the process-wide handler for reports raised on this thread; null hands them back to
// that one.
static thread_local zuReportHandler t_handler = nullptr;
zuReportHandler zuSetThreadReportHandler(zuReportHandler h)
{
    zuReportHandler old = t_handler;
    t_handler = h;
    return old;
}
zuReportHandler zuGetThreadReportHandler() { return t_handler; }
zuReportHandler zuGetDefaultReportHandler() { return &defaultHandler; }
void zuSetReportLevel(int level) { g_level = level; }
int zuGetReportLevel() { return g_level; }

static bool debuggerAttached()
{
    // Linux lists the tracing process here, with 0 for none. The number follows the 10 characters
    // of the label, and `atoi` skips the blank between. If the file cannot be read, the answer is
    // no.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    return false;
}

static thread_local uint64_t t_reportsRaised = 0;
uint64_t zuGetThreadReportCount() { return t_reportsRaised; }

int zuReportAtV(zuReportSite& site, int type, const char* format, va_list args)
{
    // Counted before any filtering, so silenced and filtered reports count too, and a caller can
    // compare the count before and after a call.
    ++t_reportsRaised;
    // Filtered reports return before the text is formatted, so they cost little.
    if (site.silenced || type > g_level) return 0;
    zuStringObj text;
    text.vprintf(format ? format : "", args);
    int answer = (t_handler ? t_handler : g_handler)(type, text.c_str());
    // An answer of 2 mutes this one site for later calls. An answer of 1 stops in the debugger,
    // but only if one is attached, since an unhandled SIGTRAP would end the process.
    if (answer == 2)
        site.silenced = true;
    else if (answer == 1 && debuggerAttached())
        std::raise(SIGTRAP);
    return answer;
}

int zuReportAt(zuReportSite& site, int type, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int r = zuReportAtV(site, type, format, ap);
    va_end(ap);
    return r;
}

// A macro because `va_start` must stand in the variadic function itself; it expects parameters
// named `site` and `format`.
#define ZU_REPORT_BODY(type)                                                                                 \
    va_list ap;                                                                                              \
    va_start(ap, format);                                                                                    \
    int r = zuReportAtV(site, type, format, ap);                                                             \
    va_end(ap);                                                                                              \
    return r;

int zuReportWarningAt(zuReportSite& site, const char* format, ...) { ZU_REPORT_BODY(kReportWarning) }
int zuReportErrorAt(zuReportSite& site, const char* format, ...) { ZU_REPORT_BODY(kReportError) }
int zuReportInternalErrorAt(zuReportSite& site, const char* format, ...)
{
    ZU_REPORT_BODY(kReportInternalError)
}

void zuOutput::toStandardOut(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stdout, format, ap);
    va_end(ap);
}
void zuOutput::flushStandardOut() { std::fflush(stdout); }

// ---- timer ------------------------------------------------------------------------------

int64_t zuTimer::getGlobalTimeAsLong()
{
    using namespace std::chrono;
    // The steady clock never runs backwards and ignores changes to the system time, so only
    // differences between two readings mean anything.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
void zuTimer::start()
{
    _start = getGlobalTimeAsLong();
    _running = true;
}
void zuTimer::stop()
{
    // A second stop changes nothing; the first stop time is kept.
    if (_running) {
        _stop = getGlobalTimeAsLong();
        _running = false;
    }
}
// A running timer measures up to now, a stopped one up to its stop time, so it can be read without
// stopping it.
int64_t zuTimer::getElapsedNanoseconds() const { return (_running ? getGlobalTimeAsLong() : _stop) - _start; }
double zuTimer::getElapsedSeconds() const { return double(getElapsedNanoseconds()) * 1e-9; }

} // namespace Qel::Core
