// dBASE tables (`TTable`) and the table files themselves.
//
// A table is `DatabaseName` (a folder, Windows-style paths accepted and
// looked up without regard to case) + `TableName` (a file name; ".dbf" is
// added when it has no extension).
//
// Named orders. The program's tables were shipped with index files whose key
// expressions it never states; this layer defines the orders by name
// (case-insensitive) and builds them in memory when the table opens or the
// index is chosen. Equal keys keep the file's record order.
//
//   "cod"               the code: field "ID_" when the table has one, else
//                       field 0.
//   "codNOME", "codnome" the name: field "NAME1_" or "NOME" when present,
//                       else field 1; letters compared without regard to case
//                       or accents; equal names by code.
//   "cont"              field "CONT" when present, else the file's record
//                       order (the indicator tables' rows follow the sheet).
//   "uf"                field 0  (member tables: state code)
//   "meso"              field 1  (member tables: mesoregion code)
//   "micro"             field 2  (member tables: microregion code)
//   "rm"                field 0  (member tables: metropolitan region code)
//
// An index added with `IndexDefs.AddIndex` takes precedence over a built-in
// name while the TTable object lives (`IndexDefs.Clear` removes those).
// Text keys compare as stored (case matters) except for "codNOME"; numeric
// keys compare as numbers. `FindKey` finds the first record of the current
// order whose key equals the values exactly (trailing blanks ignored).
//
// Exclusive access is tracked inside this process: a table open exclusively
// cannot be opened again, and an exclusive open or `EmptyTable` fails while
// another TTable has the file open.
//
// Writes go to the file at `Post` through shapelib; numbers are stored
// right-aligned with the field's decimals, text in the table's code page.
#pragma once

#include "bde/dataset.h"

#include <QStringList>

#include <memory>

namespace bde {

namespace detail {
class TableFile;
struct Order;
} // namespace detail

enum TIndexOption : unsigned { ixPrimary = 1, ixUnique = 2 };
using TIndexOptions = unsigned;

struct TIndexDef {
    QString Name;
    QString Fields; // field names separated by ';'
    TIndexOptions Options = 0;
};

class TIndexDefs {
public:
    void Clear() { defs_.clear(); }
    // Fields: one name or several separated by ';'. With the table open the
    // order is built at once (ixUnique: duplicate keys raise "Key violation.").
    void AddIndex(const QString& name, const QString& fields, TIndexOptions options = 0);
    int Count() const { return int(defs_.size()); }
    const TIndexDef& operator[](int i) const { return defs_.at(i); }
    const TIndexDef* find(const QString& name) const;

private:
    friend class TTable;
    class TTable* owner_ = nullptr;
    QList<TIndexDef> defs_;
};

// Layout of a field for CreateTable. Types: kDbfText, kDbfNumeric (Size
// digits including sign and point, Decimals after the point), kDbfFloat
// (as kDbfNumeric), kDbfLogical, kDbfDate (Size 8).
struct TFieldDef {
    QString Name; // 1-10 characters A-Z, a-z, 0-9, '_'
    char Type = kDbfText;
    int Size = 10;
    int Decimals = 0;
};

// Creates (or replaces) a dBASE table with no records, Windows-1252 text
// (declared by the language byte and a ".cpg" file beside the table).
void CreateTable(const QString& path, const QList<TFieldDef>& fields);

// The header byte that tells whether a production index file belongs to
// the table.
constexpr int kIndexFlagOffset = 28;
// Marks the table at `path` as having no production index file (that byte
// set to 0). The table must be sound and open nowhere.
void ClearIndexFlag(const QString& path);

// Whether `name` may stand as a table or field name in a query text.
bool IsValidIdentifier(const QString& name);

class TTable : public TDataSet {
public:
    TTable();
    ~TTable() override;

    QString DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& folder);
    QString TableName() const { return tableName_; }
    void setTableName(const QString& name);
    bool Exclusive() const { return exclusive_; }
    void setExclusive(bool on);
    // Empty: the file's record order. May change while open (the cursor goes
    // to the first record of the new order). Unknown names raise
    // "Index 'x' not found." (at once when open, else at Open).
    QString IndexName() const { return indexName_; }
    void setIndexName(const QString& name);

    TIndexDefs IndexDefs;

    // Moves to the first record of the current order whose key equals
    // `values` (one per key field, as text) and returns true; returns false
    // and leaves the cursor where it was when there is none.
    bool FindKey(const QStringList& values);
    bool FindKey(const QString& value) { return FindKey(QStringList{value}); }

    // Edit the current record / start a new record; Post writes it.
    void Edit();
    void Append();
    void Insert() { Append(); }
    // Between BeginWrites and EndWrites the posted records update the file's
    // header (its record count) once, at EndWrites, instead of at every
    // Post: for many records written in one go. Closing the table ends the
    // writes too. Both need the table open.
    void BeginWrites();
    void EndWrites();
    // Removes every record. The table may be closed (it must not be open
    // elsewhere) or open by this object alone.
    void EmptyTable();
    // Creates the table file from the given layout (replacing one that exists).
    void CreateTable(const QList<TFieldDef>& fields);
    bool Exists() const;

    // The file this table names on this machine.
    QString filePath() const;
    QString displayName() const override;

protected:
    std::vector<FieldLayout> doOpen() override;
    void doClose() override;
    int rowCount() const override;
    bool fieldIsNull(int field) const override;
    QString fieldText(int field) const override;
    double fieldNumber(int field) const override;
    void fieldWrite(int field, const QString* text, const double* number) override;
    void doPost() override;
    void doCancel() override;

private:
    friend class TIndexDefs;
    int currentRecord() const;
    const char* currentBytes() const;
    void buildOrder();
    void syncOrder() const;
    void indexAdded(const TIndexDef& def);

    QString databaseName_;
    QString tableName_;
    QString indexName_;
    bool exclusive_ = false;
    std::shared_ptr<detail::TableFile> file_;
    std::unique_ptr<detail::Order> order_;
    QByteArray buffer_; // record being edited or appended
    int editRecord_ = -1;
    bool writesBegun_ = false;
};

} // namespace bde
