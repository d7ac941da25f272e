#pragma once
// The one reader of dBASE tables, under the database layer (its tables and
// queries) and the map layers: a table's checked layout, its records (read
// into memory or mapped from the file cache), the numbers of its columns and
// their order parsed once, and one rule for a file changed by another
// program.
//
// Reading. The header passes checkDbfHeader and shapelib's own reading of
// it (both readers get one verdict); the records lie inside the file. A
// table read for reading only is shared: every reader of an unchanged file
// gets the one table, so that a column parsed for a query serves the map
// too (DbfTable::shared).
//
// A file changed by another program. A table shows its file as it was read.
// The reader notices when the file was cut short or written over since
// (its size or time of change differ from those it read; a mapped record
// past the end of a file cut short reads as zeros) and raises DbfError
// Changed when such a table is read again: on checkFile and checkedRecord,
// and when a column is parsed. A file replaced by another under the same
// name leaves the table on the one it read, which is whole. The next
// DbfTable::shared of the name reads the file anew.
//
// Limits: at most DbfHeader::kMaxRecords records; the tables are read and
// written on one thread.
#include "shpio/dbf_header.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shpio {

// Why a table cannot be read, or read on.
class DbfError : public std::runtime_error {
public:
    enum class Kind {
        Missing,    // no such file
        Unreadable, // the file cannot be opened or read
        Damaged,    // reason(): what is wrong ("the header is incomplete", ...)
        Changed,    // cut short or written over since the table was read
    };
    DbfError(Kind kind, std::string reason);
    Kind kind() const { return kind_; }
    const std::string& reason() const { return reason_; }

private:
    Kind kind_;
    std::string reason_;
};

class DbfTable {
public:
    // How the records are held: read into the process's memory (tables that
    // are written), or mapped from the system's file cache where the process
    // guards mapped files (GuardMappedFiles), else read.
    enum class Storage { Read, Mapped };

    // Reads and checks the file at `path`; raises DbfError (Missing,
    // Unreadable, Damaged).
    static std::shared_ptr<DbfTable> open(const std::string& path, Storage storage);
    // The table of the file at `path` read for reading only (mapped where it
    // can be) and shared: the same object while some reader holds it and the
    // file is unchanged (its device, number, size and time of change), else
    // read anew. Its records must not be written.
    static std::shared_ptr<DbfTable> shared(const std::string& path);
    // The program is about to change the file at `path`: the next shared()
    // reads it anew, and the shared tables of it stop checking it (the
    // program's own change is no other program's).
    static void forgetShared(const std::string& path);

    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    const std::string& path() const { return path_; }
    // The layout as read: fields, lengths, the record count at reading.
    const DbfHeader& layout() const { return layout_; }
    // The first headerLength bytes as read.
    const std::string& headerBytes() const { return headerBytes_; }
    // shapelib's code page of the file: the .cpg file's text, "LDID/<n>" from
    // the language byte, or empty.
    const std::string& codePage() const { return codePage_; }
    bool mapped() const;

    int recordCount() const { return recordCount_; }
    int recordLength() const { return layout_.recordLength; }
    int fieldCount() const { return int(layout_.fields.size()); }
    const DbfField& field(int f) const { return layout_.fields[std::size_t(f)]; }

    // Record `r` (0 <= r < recordCount), its deletion flag first.
    const char* record(int r) const { return records_ + std::size_t(r) * std::size_t(layout_.recordLength); }
    bool deleted(int r) const { return record(r)[0] == '*'; }
    std::string_view cell(const char* rec, int f) const
    {
        const DbfField& d = field(f);
        return std::string_view(rec + d.offset, std::size_t(d.width));
    }
    // Record `r` as read again later: a record of a mapped file that reads as
    // zeros lies past the end of a file cut short, which raises Changed.
    const char* checkedRecord(int r) const
    {
        const char* rec = record(r);
        if (rec[0] == '\0') checkZeroRecord();
        return rec;
    }
    // Raises Changed when the file of a shared table was cut short or
    // written over since it was read (one look at the file).
    void checkFile() const;

    // Columns derived from the records, made once (a table read for reading
    // only keeps them as long as it lives). A mapped file's records are read
    // for them in blocks through the file, not the mapping: in file order,
    // without touching each page of the mapping.
    //
    // The numbers of column `f` (parseCellNumber), not-a-number where a
    // record holds none; one per record.
    std::span<const double> numbers(int f);
    // The live records in ascending order of column `f`'s numbers: those
    // without a number first, in file order; then by value, equal values in
    // file order.
    std::span<const int> ascending(int f);
    // The cells of text column `f`, blanks at their end removed.
    class Texts {
    public:
        std::string_view at(int r) const
        {
            const std::uint32_t begin = starts_[std::size_t(r)], end = starts_[std::size_t(r) + 1];
            return std::string_view(bytes_ + begin, end - begin);
        }
        // Hints that record `r`'s text is read soon.
        void prefetch(int r) const { __builtin_prefetch(bytes_ + starts_[std::size_t(r)]); }

    private:
        friend class DbfTable;
        const std::uint32_t* starts_ = nullptr; // one per record, and the end
        const char* bytes_ = nullptr;
    };
    const Texts& texts(int f);
    // Whether each record is live (not deleted): 1 or 0 per record.
    std::span<const std::uint8_t> liveRecords();

    // Writing, for tables read (not mapped, not shared): the bytes of record
    // `r` to change in place; a record added; every record removed. Each
    // drops the parsed columns.
    char* writableRecord(int r);
    void appendRecord(const char* bytes);
    void clearRecords();
    void forgetParsed();

private:
    struct Storage_;
    struct Derived;
    DbfTable();
    void checkZeroRecord() const;
    void ownRecords();
    // Calls visit(bytes, first, count) for the records in blocks, in file
    // order: `count` records from `first`, their bytes at `bytes`.
    template <typename Visit> void forEachBlock(Visit&& visit);

    std::string path_;
    DbfHeader layout_;
    std::string headerBytes_;
    std::string codePage_;
    std::unique_ptr<Storage_> storage_;
    const char* records_ = nullptr;
    int recordCount_ = 0;
    std::unique_ptr<Derived> derived_;
};

} // namespace shpio
