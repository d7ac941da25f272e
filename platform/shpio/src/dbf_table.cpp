#include "shpio/dbf_table.h"

#include "shpio/dbf_cell.h"
#include "shpio/hooks.h"
#include "shpio/mapped_file.h"

#include <zucore/zuHugePages.h>

#include <shapefil.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace shpio {

DbfError::DbfError(Kind kind, std::string reason)
    : std::runtime_error(reason.empty() ? "the table cannot be read" : reason), kind_(kind),
      reason_(std::move(reason))
{}

namespace detail {

// What tells one state of a file from another.
struct FileStamp {
    dev_t device = 0;
    ino_t number = 0;
    off_t size = -1;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size,
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + std::int64_t(st.st_mtim.tv_nsec)};
}

// `n` items of a plain type in memory of the system's own (whole huge pages
// when large: their first touch faults once per 2 MiB), not initialized;
// grown keeping them.
template <typename T> class PageArray {
public:
    PageArray() = default;
    explicit PageArray(std::size_t n) : block_(n * sizeof(T)) {}
    T* data() const { return static_cast<T*>(block_.data()); }
    std::size_t size() const { return block_.size() / sizeof(T); }
    T& operator[](std::size_t i) const { return data()[i]; }
    void grow(std::size_t n) { block_.grow(n * sizeof(T)); }

private:
    Qel::Core::zuPageBlock block_;
};

} // namespace detail

using detail::FileStamp;
using detail::PageArray;
using detail::stampOf;

namespace {

[[noreturn]] void damaged(const std::string& why) { throw DbfError(DbfError::Kind::Damaged, why); }

// Shared tables by path: the table and the state of the file it read.
struct SharedEntry {
    std::weak_ptr<DbfTable> table;
    FileStamp stamp;
};
std::map<std::string, SharedEntry>& sharedTables()
{
    static std::map<std::string, SharedEntry> tables;
    return tables;
}

// The file's path without links, "." or ".."; as given when it has none.
std::string canonicalPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// The order-keeping bits of a number: unsigned keys in the numbers' order
// (-0 and 0 alike).
std::uint64_t orderKey(double v)
{
    if (v == 0) v = 0;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits & (std::uint64_t(1) << 63) ? ~bits : bits | (std::uint64_t(1) << 63);
}

// Sorts the `n` records of `records` (in file order) by their `keys`, equal
// keys in file order, leaving them in `out`: least significant byte first, a
// stable pass each, the passes whose byte is the same in every key skipped.
void sortByKeys(PageArray<std::uint64_t>& keys, PageArray<int>& records, std::size_t n, int* out)
{
    constexpr int kDigits = 8;
    constexpr std::size_t kBuckets = 256;
    std::array<std::array<std::uint32_t, kBuckets>, kDigits> counts{};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = keys[i];
        for (int d = 0; d < kDigits; ++d) ++counts[std::size_t(d)][(k >> (8 * d)) & 0xFF];
    }
    PageArray<std::uint64_t> keysTo(n);
    PageArray<int> recordsTo(n);
    std::uint64_t* from = keys.data();
    std::uint64_t* to = keysTo.data();
    int* fromRecords = records.data();
    int* toRecords = recordsTo.data();
    for (int d = 0; d < kDigits; ++d) {
        auto& c = counts[std::size_t(d)];
        const int shift = 8 * d;
        if (n == 0 || c[(from[0] >> shift) & 0xFF] == n) continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& b : c) sum += std::exchange(b, sum);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t at = c[(from[i] >> shift) & 0xFF]++;
            to[at] = from[i];
            toRecords[at] = fromRecords[i];
        }
        std::swap(from, to);
        std::swap(fromRecords, toRecords);
    }
    std::memcpy(out, fromRecords, n * sizeof(int));
}

} // namespace

// The bytes of the records and what the reader keeps of the file.
struct DbfTable::Storage_ {
    PageArray<char> own;      // records read, or copied from a mapping on a write
    MappedFile mapped;        // or the file mapped
    std::size_t offset = 0;   // of the first record in `own` or `mapped`
    std::size_t capacity = 0; // record bytes `own` holds room for
    int fd = -1;              // kept open to look at the file (shared tables)
    FileStamp stamp;          // the file as read
    bool watched = false;     // checked against the file (shared, not forgotten)

    ~Storage_()
    {
        if (fd >= 0) ::close(fd);
    }
    const char* base() const { return mapped ? mapped.data() : own.data(); }
};

DbfTable::DbfTable() : storage_(std::make_unique<Storage_>()) {}

bool DbfTable::mapped() const { return bool(storage_->mapped); }

std::shared_ptr<DbfTable> DbfTable::open(const std::string& path, Storage storage)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw DbfError(errno == ENOENT ? DbfError::Kind::Missing : DbfError::Kind::Unreadable, std::string());
    std::shared_ptr<DbfTable> t(new DbfTable);
    Storage_& s = *t->storage_;
    s.fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw DbfError(DbfError::Kind::Unreadable, {});
    s.stamp = stampOf(st);
    std::size_t size = std::size_t(st.st_size);

    // The whole file as it is now: mapped when asked for and the process
    // allows, else read into memory of its own (no zero fill: the read
    // writes every byte).
    if (storage == Storage::Mapped && size > 0) s.mapped = MappedFile(fd, size);
    if (!s.mapped) {
        s.own = PageArray<char>(size + 1);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, s.own.data() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += std::size_t(n);
        }
        size = done; // a file that shrank while read is checked as it is
    }
    const std::string_view image(s.base(), size);

    if (const std::string why = checkDbfHeader(image, std::int64_t(size), true, t->layout_); !why.empty())
        damaged(why);
    const DbfHeader& l = t->layout_;
    {
        // shapelib opens the checked image and must see the same layout.
        ReadImageScope scope(path, image);
        clearError();
        DBFHandle h = DBFOpenLL(path.c_str(), "rb", hooks());
        if (!h) damaged(lastError().empty() ? "it cannot be read" : lastError());
        struct Closer {
            DBFHandle h;
            ~Closer() { DBFClose(h); }
        } closer{h};
        if (h->nFields != int(l.fields.size()) || h->nRecordLength != l.recordLength ||
            h->nHeaderLength != l.headerLength || h->nRecords != int(l.recordCount))
            damaged("the header is inconsistent");
        for (int i = 0; i < h->nFields; ++i) {
            const DbfField& f = l.fields[std::size_t(i)];
            if (h->panFieldOffset[i] != f.offset || h->panFieldSize[i] != f.width)
                damaged("the header is inconsistent");
        }
        const char* cp = DBFGetCodePage(h);
        t->codePage_ = cp ? cp : "";
    }
    t->path_ = path;
    t->headerBytes_.assign(image.data(), std::size_t(l.headerLength));
    t->recordCount_ = int(l.recordCount);
    s.offset = std::size_t(l.headerLength);
    s.capacity =
        s.mapped ? std::size_t(t->recordCount_) * std::size_t(l.recordLength) : s.own.size() - s.offset;
    t->records_ = s.base() + s.offset;
    return t;
}

std::shared_ptr<DbfTable> DbfTable::shared(const std::string& given)
{
    struct stat st {};
    if (::stat(given.c_str(), &st) != 0)
        throw DbfError(errno == ENOENT ? DbfError::Kind::Missing : DbfError::Kind::Unreadable, std::string());
    // One table per file, however its path is written.
    const std::string path = canonicalPath(given);
    auto& tables = sharedTables();
    const auto it = tables.find(path);
    if (it != tables.end()) {
        if (auto t = it->second.table.lock(); t && it->second.stamp == stampOf(st)) return t;
    }
    std::shared_ptr<DbfTable> t = open(path, Storage::Mapped);
    t->storage_->watched = true;
    std::erase_if(tables, [](const auto& entry) { return entry.second.table.expired(); });
    tables[path] = {t, t->storage_->stamp};
    return t;
}

void DbfTable::forgetShared(const std::string& given)
{
    auto& tables = sharedTables();
    const auto it = tables.find(canonicalPath(given));
    if (it == tables.end()) return;
    if (auto t = it->second.table.lock()) t->storage_->watched = false;
    tables.erase(it);
}

void DbfTable::checkFile() const
{
    const Storage_& s = *storage_;
    if (!s.watched) return;
    struct stat st {};
    const std::size_t needed = s.offset + std::size_t(recordCount_) * std::size_t(layout_.recordLength);
    if (::fstat(s.fd, &st) != 0 || std::size_t(st.st_size) < needed || stampOf(st).size != s.stamp.size ||
        stampOf(st).changedNs != s.stamp.changedNs)
        throw DbfError(DbfError::Kind::Changed, "the file was changed by another program");
}

void DbfTable::checkZeroRecord() const
{
    // Zeros where a deletion flag belongs: a page past the end of a file
    // cut short, or a writer's odd record; the file tells which.
    if (storage_->mapped) checkFile();
}

// What the table made of its records.
struct DbfTable::Derived {
    PageArray<std::uint8_t> live;
    bool liveMade = false;
    std::vector<PageArray<double>> numbers; // by field; empty until made
    std::vector<PageArray<int>> orders;
    std::vector<std::size_t> orderSizes;
    struct TextColumn {
        Texts view;
        PageArray<std::uint32_t> starts;
        PageArray<char> bytes;
    };
    std::vector<std::unique_ptr<TextColumn>> texts;

    explicit Derived(std::size_t fields) : numbers(fields), orders(fields), orderSizes(fields), texts(fields)
    {}
};

DbfTable::~DbfTable() = default;

namespace {
// Records read at once from a mapped table's file: about a megabyte.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
} // namespace

template <typename Visit> void DbfTable::forEachBlock(Visit&& visit)
{
    const Storage_& s = *storage_;
    if (!s.mapped) {
        visit(records_, 0, recordCount_);
        return;
    }
    const std::size_t length = std::size_t(recordLength());
    const int perBlock = int(std::max<std::size_t>(1, kBlockBytes / length));
    const std::unique_ptr<char[]> block(new char[std::size_t(perBlock) * length]);
    for (int first = 0; first < recordCount_; first += perBlock) {
        const int count = std::min(perBlock, recordCount_ - first);
        const std::size_t bytes = std::size_t(count) * length;
        const off_t at = off_t(s.offset + std::size_t(first) * length);
        std::size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::pread(s.fd, block.get() + done, bytes - done, at + off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += std::size_t(n);
        }
        if (done < bytes)
            throw DbfError(DbfError::Kind::Changed, "the file was cut short by another program");
        visit(static_cast<const char*>(block.get()), first, count);
    }
    // Read from a file written over meanwhile, the columns are not the file's.
    checkFile();
}

std::span<const std::uint8_t> DbfTable::liveRecords()
{
    if (!derived_) derived_ = std::make_unique<Derived>(layout_.fields.size());
    Derived& d = *derived_;
    if (!d.liveMade) {
        PageArray<std::uint8_t> live{std::size_t(recordCount_)};
        const std::size_t length = std::size_t(recordLength());
        forEachBlock([&](const char* bytes, int first, int count) {
            for (int i = 0; i < count; ++i)
                live[std::size_t(first + i)] = bytes[std::size_t(i) * length] != '*';
        });
        d.live = std::move(live);
        d.liveMade = true;
    }
    return {d.live.data(), std::size_t(recordCount_)};
}

std::span<const double> DbfTable::numbers(int f)
{
    if (!derived_) derived_ = std::make_unique<Derived>(layout_.fields.size());
    Derived& d = *derived_;
    PageArray<double>& slot = d.numbers[std::size_t(f)];
    if (!slot.data()) {
        const std::size_t n = std::size_t(recordCount_);
        PageArray<double> column(n);
        // The live records come with the first column parsed.
        PageArray<std::uint8_t> live(d.liveMade ? 0 : n);
        const DbfField& cell = field(f);
        const std::size_t length = std::size_t(recordLength()), width = std::size_t(cell.width);
        constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
        forEachBlock([&](const char* bytes, int first, int count) {
            double* out = column.data() + first;
            const char* rec = bytes;
            for (int i = 0; i < count; ++i, rec += length) {
                double v = kNone;
                parseCellNumber(std::string_view(rec + cell.offset, width), v);
                out[i] = v;
            }
            if (live.data())
                for (int i = 0; i < count; ++i)
                    live[std::size_t(first + i)] = bytes[std::size_t(i) * length] != '*';
        });
        if (live.data()) {
            d.live = std::move(live);
            d.liveMade = true;
        }
        slot = std::move(column);
    }
    return {slot.data(), std::size_t(recordCount_)};
}

std::span<const int> DbfTable::ascending(int f)
{
    const std::span<const double> values = numbers(f);
    const std::span<const std::uint8_t> live = liveRecords();
    Derived& d = *derived_;
    PageArray<int>& slot = d.orders[std::size_t(f)];
    if (!slot.data()) {
        std::size_t liveCount = 0, valued = 0;
        for (std::size_t r = 0; r < values.size(); ++r) {
            liveCount += live[r];
            valued += live[r] && !std::isnan(values[r]);
        }
        // Blanks first, in file order; then the values sorted by their bits
        // in the numbers' order, equal values in file order.
        PageArray<int> order(std::max<std::size_t>(liveCount, 1));
        PageArray<std::uint64_t> keys(std::max<std::size_t>(valued, 1));
        PageArray<int> records(std::max<std::size_t>(valued, 1));
        std::size_t blanks = 0, k = 0;
        for (std::size_t r = 0; r < values.size(); ++r) {
            if (!live[r]) continue;
            if (std::isnan(values[r])) {
                order[blanks++] = int(r);
            } else {
                keys[k] = orderKey(values[r]);
                records[k++] = int(r);
            }
        }
        sortByKeys(keys, records, valued, order.data() + blanks);
        slot = std::move(order);
        d.orderSizes[std::size_t(f)] = liveCount;
    }
    return {slot.data(), d.orderSizes[std::size_t(f)]};
}

const DbfTable::Texts& DbfTable::texts(int f)
{
    if (!derived_) derived_ = std::make_unique<Derived>(layout_.fields.size());
    auto& slot = derived_->texts[std::size_t(f)];
    if (!slot) {
        const DbfField& cell = field(f);
        const std::size_t n = std::size_t(recordCount_), width = std::size_t(cell.width);
        if (n * width > std::numeric_limits<std::uint32_t>::max())
            throw DbfError(DbfError::Kind::Unreadable, "it is too large");
        auto column = std::make_unique<Derived::TextColumn>();
        // Room for the longest texts; only what the texts take is touched.
        column->starts = PageArray<std::uint32_t>(n + 1);
        column->bytes = PageArray<char>(std::max<std::size_t>(n * width, 1));
        const std::size_t length = std::size_t(recordLength());
        std::uint32_t used = 0;
        column->starts[0] = 0;
        forEachBlock([&](const char* bytes, int first, int count) {
            const char* rec = bytes;
            for (int i = 0; i < count; ++i, rec += length) {
                const std::string_view t = trimCellEnd(std::string_view(rec + cell.offset, width));
                std::memcpy(column->bytes.data() + used, t.data(), t.size());
                used += std::uint32_t(t.size());
                column->starts[std::size_t(first + i) + 1] = used;
            }
        });
        column->view.starts_ = column->starts.data();
        column->view.bytes_ = column->bytes.data();
        slot = std::move(column);
    }
    return slot->view;
}

void DbfTable::ownRecords()
{
    Storage_& s = *storage_;
    if (!s.mapped) return;
    // The mapped bytes move into memory of the process's own.
    PageArray<char> own(s.offset + s.capacity + 4096);
    std::memcpy(own.data(), s.mapped.data(), s.offset + s.capacity);
    s.own = std::move(own);
    s.mapped = MappedFile();
    s.capacity = s.own.size() - s.offset;
    records_ = s.own.data() + s.offset;
}

char* DbfTable::writableRecord(int r)
{
    ownRecords();
    forgetParsed();
    return const_cast<char*>(record(r));
}

void DbfTable::appendRecord(const char* bytes)
{
    ownRecords();
    Storage_& s = *storage_;
    const std::size_t length = std::size_t(recordLength());
    const std::size_t used = std::size_t(recordCount_) * length;
    if (used + length > s.capacity) {
        const std::size_t capacity = std::max(s.capacity + s.capacity / 2, used + length + 4096);
        s.own.grow(s.offset + capacity);
        s.capacity = capacity;
    }
    std::memcpy(s.own.data() + s.offset + used, bytes, length);
    records_ = s.own.data() + s.offset;
    ++recordCount_;
    forgetParsed();
}

void DbfTable::clearRecords()
{
    recordCount_ = 0;
    forgetParsed();
}

void DbfTable::forgetParsed() { derived_.reset(); }

} // namespace shpio
