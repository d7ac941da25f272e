// dBASE table files: loading through the tables' reader (platform/shpio),
// field values, writing through shapelib, emptying.
#pragma once

#include "codec.h"

#include "bde/dataset.h"

#include <shpio/dbf_cell.h>
#include <shpio/dbf_table.h>

#include <win/language.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace bde::detail {

// The layer's messages in the program's language.
inline QString tr(const char* s) { return win::translated(s); }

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

// Bytes as the tables' reader takes them.
inline std::string_view cellView(QByteArrayView v)
{
    return std::string_view(v.data(), std::size_t(v.size()));
}
// Trailing blanks (and NULs, which some writers use) removed.
inline QByteArrayView trimRight(QByteArrayView v)
{
    const std::string_view t = shpio::trimCellEnd(cellView(v));
    return QByteArrayView(t.data(), qsizetype(t.size()));
}
// Stored numbers ("  12.50", "-3", "1,5") and texts taken as numbers are read
// by the one rule of the tables' reader, shpio::parseCellNumber.
// Index of the field named `name` (case-insensitive), -1 when absent.
int findField(const std::vector<FieldInfo>& fields, const QString& name);

// Contents of one table file: the reader's table (shpio::DbfTable) with the
// fields' names decoded and the text's code page.
class TableData {
public:
    // How the records are held: read into the process's memory (tables
    // that are written), or the reader's shared table of the file, mapped
    // from the system's file cache where the process allows (tables only
    // read: the queries' tables). A shared table shows the file as it was
    // read; reading it after another program cut the file short or wrote
    // over it raises EDatabaseError (see checked()).
    enum class Storage { Read, Mapped };
    // Reads and checks the file; raises EDatabaseError for a missing,
    // unreadable or damaged file. `shownName` is used in messages.
    static std::shared_ptr<TableData> load(const QString& path, const QString& shownName,
                                           Storage storage = Storage::Read);
    // The reader's shared table of the file at `path` as the file is now
    // (the one a Mapped load takes).
    static std::shared_ptr<shpio::DbfTable> sharedFile(const QString& path, const QString& shownName);

    QString path;
    QString shownName;
    QByteArray header; // the first headerLength bytes as read (record count as written since)
    int recordLength = 0;
    std::vector<FieldInfo> fields;
    Codec codec;
    std::shared_ptr<shpio::DbfTable> file;

    int recordCount() const { return file->recordCount(); }
    const char* record(int i) const { return file->record(i); }
    bool deleted(int i) const { return file->deleted(i); }
    QByteArrayView raw(const char* rec, int field) const
    {
        const FieldInfo& f = fields[std::size_t(field)];
        return QByteArrayView(rec + f.offset, f.width);
    }

    // The reader's work (shpio::DbfTable), its errors as the layer's
    // (EDatabaseError): the numbers of a column (not-a-number where blank),
    // the live records in the ascending order of a column's numbers (blanks
    // first, equal values in file order), whether each record is live, the
    // trimmed texts of a column, record `i` read again later, and a look at
    // the file.
    std::span<const double> numbers(int field);
    std::span<const int> ascending(int field);
    std::span<const std::uint8_t> liveRecords();
    const shpio::DbfTable::Texts& texts(int field);
    const char* checkedRecord(int i) const;
    void checkFile() const;
    // Runs `read`, the reader's errors raised as EDatabaseError.
    template <typename Read> decltype(auto) checked(Read&& read) const
    {
        try {
            return read();
        } catch (const shpio::DbfError& e) {
            raise(e);
        }
    }

private:
    [[noreturn]] void raise(const shpio::DbfError& e) const;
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
// the next query reads the file anew, and the tables read for queries stop
// checking it (the change is the program's own).
void outdateMappedTables(const QString& path);

// Canonical path of an existing file, empty when it does not exist.
QString canonicalFile(const QString& path);

} // namespace bde::detail
