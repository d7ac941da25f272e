// dBASE table files: checked loading (shapelib reads the records), field
// values, writing through shapelib, emptying.
#pragma once

#include "codec.h"
#include "mapped_file.h"

#include "bde/dataset.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace bde::detail {

// The bytes a logical field is written with.
constexpr char kLogicalTrueByte = 'T';
constexpr char kLogicalFalseByte = 'F';

struct FieldInfo {
    QString name;
    char type = kDbfText; // as stored: one of the kDbf types (others read as text)
    int offset = 0;       // in the record (byte 0 is the deletion flag)
    int width = 0;
    int decimals = 0;

    bool numeric() const { return type == kDbfNumeric || type == kDbfFloat; }
    TFieldType fieldType() const;
};

// Trailing blanks (and NULs, which some writers use) removed.
QByteArrayView trimRight(QByteArrayView v);
// A stored number ("  12.50", "-3", "1,5"); false when blank or not a number.
bool parseNumber(QByteArrayView raw, double& out);
// Index of the field named `name` (case-insensitive), -1 when absent.
int findField(const std::vector<FieldInfo>& fields, const QString& name);

// A large block of memory for a table's bytes (huge pages where the system
// offers them: tables are walked in any order).
class BigBuffer {
public:
    BigBuffer() = default;
    explicit BigBuffer(std::size_t bytes);
    ~BigBuffer();
    BigBuffer(BigBuffer&& o) noexcept : p_(o.p_), len_(o.len_)
    {
        o.p_ = nullptr;
        o.len_ = 0;
    }
    BigBuffer& operator=(BigBuffer&& o) noexcept;
    char* get() const { return p_; }
    std::size_t size() const { return len_; }
    // Grows to at least `bytes`, keeping the contents (and the pages
    // already touched).
    void grow(std::size_t bytes);

private:
    char* p_ = nullptr;
    std::size_t len_ = 0;
};

// A growing array of plain values in a BigBuffer; `clear` keeps the memory.
template <typename T> class BigArray {
public:
    void clear() { n_ = 0; }
    std::size_t size() const { return n_; }
    void reserve(std::size_t n)
    {
        if (n * sizeof(T) > buf_.size()) buf_.grow(n * sizeof(T));
    }
    void push_back(const T& v)
    {
        if ((n_ + 1) * sizeof(T) > buf_.size())
            buf_.grow(std::max<std::size_t>(buf_.size() * 2, std::size_t(1) << 16));
        reinterpret_cast<T*>(buf_.get())[n_++] = v;
    }
    void append(const T* p, std::size_t n)
    {
        if (n == 0) return; // an empty text adds nothing (and the buffer may not exist yet)
        if ((n_ + n) * sizeof(T) > buf_.size())
            buf_.grow(std::max<std::size_t>(buf_.size() * 2, (n_ + n) * sizeof(T) + (1 << 16)));
        std::memcpy(buf_.get() + n_ * sizeof(T), p, n * sizeof(T));
        n_ += n;
    }
    const T& operator[](std::size_t i) const { return reinterpret_cast<const T*>(buf_.get())[i]; }
    const T* data() const { return reinterpret_cast<const T*>(buf_.get()); }
    void release()
    {
        buf_ = BigBuffer();
        n_ = 0;
    }

private:
    BigBuffer buf_;
    std::size_t n_ = 0;
};

// Record bytes of a table: the file's own buffer as read, grown on appends,
// or the file mapped from the system's cache (read only; an append copies
// the records into a buffer first).
class RecordStore {
public:
    // Takes `buffer`, whose records start at `offset` and fill `size` bytes.
    void adopt(BigBuffer buffer, std::size_t offset, std::size_t size)
    {
        file_ = MappedFile();
        cap_ = buffer.size() - offset;
        buf_ = std::move(buffer);
        offset_ = offset;
        size_ = size;
    }
    void adopt(MappedFile file, std::size_t offset, std::size_t size)
    {
        buf_ = BigBuffer();
        cap_ = size;
        file_ = std::move(file);
        offset_ = offset;
        size_ = size;
    }
    // Writable only when not mapped.
    char* data() { return base() + offset_; }
    const char* data() const { return const_cast<RecordStore*>(this)->base() + offset_; }
    std::size_t size() const { return size_; }
    bool mapped() const { return bool(file_); }
    void append(const char* bytes, std::size_t n);
    void clear() { size_ = 0; }

private:
    char* base() { return file_ ? const_cast<char*>(file_.data()) : buf_.get(); }

    BigBuffer buf_;
    MappedFile file_;
    std::size_t offset_ = 0;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// Contents of one table file as read from disk.
class TableData {
public:
    // How the records are held: read into the process's memory (tables
    // that are written), or mapped from the system's file cache where the
    // system allows (tables only read: the queries' tables, whose records
    // then show the file as it is, and whose parsed columns below are what
    // the records held when each was taken).
    enum class Storage { Read, Mapped };
    // Reads and checks the file; raises EDatabaseError for a missing,
    // unreadable or damaged file. `shownName` is used in messages.
    static std::shared_ptr<TableData> load(const QString& path, const QString& shownName,
                                           Storage storage = Storage::Read);

    QString path;
    QString shownName;
    QByteArray header; // the first headerLength bytes as read
    int recordLength = 0;
    std::vector<FieldInfo> fields;
    Codec codec;
    RecordStore records; // recordCount * recordLength bytes
    int recordCount = 0;

    const char* record(int i) const { return records.data() + std::size_t(i) * recordLength; }
    char* record(int i) { return records.data() + std::size_t(i) * recordLength; }
    bool deleted(int i) const { return record(i)[0] == '*'; }
    QByteArrayView raw(const char* rec, int field) const
    {
        const FieldInfo& f = fields[std::size_t(field)];
        return QByteArrayView(rec + f.offset, f.width);
    }

    // Numeric values of a column, parsed once (queries).
    struct NumberColumn {
        std::vector<double> values;
        std::vector<std::uint8_t> present;
    };
    const NumberColumn& numbers(int field);
    // Live records in ascending order of a numeric column (blanks first,
    // equal values in file order), computed once.
    const std::vector<int>& ascending(int field);
    // The texts of a plain text field as UTF-8, blanks at the end removed
    // (empty for a blank field), taken once.
    class TextColumn {
    public:
        QByteArrayView at(int record) const
        {
            const std::uint32_t begin = starts_[std::size_t(record)], end = starts_[std::size_t(record) + 1];
            return QByteArrayView(bytes_.data() + begin, end - begin);
        }
        // Hints that `record`'s place in the column, then its bytes, are
        // read soon (the latter reads the place: hint it first).
        void fetchPlace(int record) const { __builtin_prefetch(&starts_[std::size_t(record)]); }
        void fetchBytes(int record) const
        {
            __builtin_prefetch(bytes_.data() + starts_[std::size_t(record)]);
        }

    private:
        friend class TableData;
        BigArray<std::uint32_t> starts_; // one per record, and the end
        BigArray<char> bytes_;
    };
    const TextColumn& texts(int field);
    // Forgets what was derived from the records (after a write).
    void changed()
    {
        numberCache_.clear();
        orderCache_.clear();
        textCache_.clear();
    }

    // Set when the program changed the file after a mapped load (see
    // outdateMappedTables): its records no longer show what was loaded.
    bool outdated = false;

private:
    std::vector<std::unique_ptr<NumberColumn>> numberCache_;
    std::vector<std::unique_ptr<std::vector<int>>> orderCache_;
    std::vector<std::unique_ptr<TextColumn>> textCache_;
};

// Value access shared by tables and queries.
bool fieldIsNull(const TableData& t, const char* rec, int field);
QString fieldText(const TableData& t, const char* rec, int field);
// Null gives 0; text fields are converted (raises EDatabaseError).
double fieldNumber(const TableData& t, const char* rec, int field);
// Stores a value into a record buffer (text or number); raises for values
// that do not fit the field.
void storeText(const TableData& t, char* rec, int field, const QString& text);
void storeNumber(const TableData& t, char* rec, int field, double value);
void storeNull(const TableData& t, char* rec, int field);

// A table file opened by TTable objects; shared while any of them has it
// open so that they see each other's writes.
class TableFile {
public:
    ~TableFile();

    // Opens (or joins) the file at `path` (canonical). Exclusive rules:
    // see table.h.
    static std::shared_ptr<TableFile> open(const QString& path, const QString& shownName, bool exclusive);
    // True when some TTable has the file open.
    static bool isOpen(const QString& path);

    TableData& data() { return *data_; }
    const TableData& data() const { return *data_; }
    // Changes whenever a record is written or added.
    std::uint64_t version() const { return version_; }

    // Writes record `i` (i == recordCount appends) from `rec`; the file's
    // header follows at once unless it is held.
    void write(int i, const char* rec);
    // While held (calls nest), writes leave the header (its record count)
    // to the last release, or to the writer's close.
    void holdHeader() { ++headerHolds_; }
    void releaseHeader();
    // Removes every record (file and memory).
    void empty();
    int users() const { return users_; }
    void release();

private:
    TableFile() = default;
    void openWriter();

    std::shared_ptr<TableData> data_;
    void* writer_ = nullptr; // shapelib handle while writing
    std::uint64_t version_ = 0;
    int headerHolds_ = 0;
    bool headerPending_ = false;
    int users_ = 0;
    bool exclusive_ = false;
};

// Writes the table's header with no records (the file keeps its fields).
void emptyTableFile(const QString& path, const QString& shownName);

// Called before the program changes the table file at `path` (canonical):
// the tables mapped from it are marked outdated (a query loads the file
// anew).
void outdateMappedTables(const QString& path);

// Canonical path of an existing file, empty when it does not exist.
QString canonicalFile(const QString& path);

} // namespace bde::detail
