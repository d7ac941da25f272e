// Query texts (`TQuery`) over the dBASE tables of one folder.
//
// The texts are those the program writes in the desktop engine's SQL: a
// single SELECT whose FROM names table files of `DatabaseName`
// ("from ini_municipio.dbf"), field names in any case, aggregates (min, max,
// count, sum, avg) and row terms. They run on SQLite over the tables as they
// are on disk; a table read for one query is kept and reused while its file
// keeps its size and modification time.
//
// Only reading is possible. Table and field names must be plain identifiers
// (letters, digits, '_'; a table may carry a file extension) and every table
// must be an existing file of the folder; anything else is refused with
// EDatabaseError before it reaches the engine. A FROM list whose names,
// joined with ", ", name one existing file is that file, never a join.
//
// Limits: a query's result (rows and texts) takes at most
// ResultMemoryLimit() bytes (1 GiB unless set); a larger result stops the
// query with EDatabaseError.
#pragma once

#include "bde/dataset.h"

#include <QStringList>

#include <cstddef>
#include <memory>

namespace bde {

// The class library's string list as the SQL property uses it.
class TStrings {
public:
    void Clear() { lines_.clear(); }
    void Add(const QString& line) { lines_.append(line); }
    int Count() const { return int(lines_.size()); }
    const QString& operator[](int i) const { return lines_.at(i); }
    // Lines joined with line breaks.
    QString Text() const { return lines_.join(QLatin1Char('\n')); }
    void setText(const QString& text) { lines_ = text.split(QLatin1Char('\n')); }

private:
    QStringList lines_;
};

class TQuery : public TDataSet {
public:
    TQuery();
    ~TQuery() override;

    TStrings SQL;

    QString DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& folder) { databaseName_ = folder; }

    QString displayName() const override;

    // The most memory a query's result may take, for every query.
    static constexpr std::size_t kDefaultResultMemoryLimit = std::size_t(1) << 30;
    static void SetResultMemoryLimit(std::size_t bytes);
    static std::size_t ResultMemoryLimit();

protected:
    std::vector<FieldLayout> doOpen() override;
    void doClose() override;
    int rowCount() const override;
    bool fieldIsNull(int field) const override;
    QString fieldText(int field) const override;
    double fieldNumber(int field) const override;

private:
    struct Result; // the rows, kept between opens to reuse their memory

    QString databaseName_;
    int columns_ = 0;
    std::unique_ptr<Result> result_;
};

// Drops the tables kept for queries (tests and memory pressure).
void ClearQueryCache();

} // namespace bde
