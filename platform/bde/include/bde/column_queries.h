// The painters' two questions about one column of a table, asked by name
// instead of in a query text: the column's statistics, and the table's
// records in the order of the column. Both are answered from the column's
// numbers as the tables' reader parses them once per file (the map layers
// of the same file use the same numbers), without the query engine.
//
// The table is `tableName` ("x", "x.dbf", any case) in the folder
// `databaseName` (the current folder when empty), found as TQuery finds the
// tables of its texts; field names in any case. A column's value is the
// number its cell holds (blank or not a number: none), whatever the field's
// type. Each raises EDatabaseError with the layer's messages: a table that
// does not exist or is damaged, a field that is not there.
#pragma once

#include "bde/dataset.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace bde {

// What ColumnStatistics finds: the values of the live records in file order,
// without the records that hold none and those whose value is excluded.
struct TColumnStatistics {
    int Count = 0;
    // With Count 0: all 0.
    double Minimum = 0;
    double Maximum = 0;
    double Sum = 0;  // added in file order
    double Mean = 0; // Sum / Count
};

// The statistics of column `field`, as "select min(f), max(f), count(f),
// sum(f), avg(f) from t where f <> x1 and f <> x2 ..." gives them for the
// values `excluded`.
TColumnStatistics ColumnStatistics(const QString& databaseName, const QString& tableName,
                                   const QString& field, const QList<double>& excluded = {});

// Whether the painters' questions can read the table: raises
// EDatabaseError with the layer's messages when it does not exist, is
// damaged (cut short, say) or was changed by another program since the
// questions read it; reads no column.
void CheckTable(const QString& databaseName, const QString& tableName);

// The live records of a table in ascending order of one column's values:
// the records without a value first, in file order; then by value, equal
// values in file order. As "select c1, c2, ... from t order by f" gives
// them; with values excluded, as "select ... where f <> x1 and ... order by
// f" (the records without a value are left out too). The fields are the
// listed columns under the table's names; numeric fields read as numbers
// (ftFloat), logical ones as the table reads them (ftBoolean), the others
// as texts (ftString).
//
// The rows read the table as it was when the data set opened; reading them
// after another program cut its file short or wrote over it raises
// EDatabaseError ("changed by another program").
class TColumnOrder : public TDataSet {
public:
    TColumnOrder();
    ~TColumnOrder() override;

    QString DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& folder) { databaseName_ = folder; }
    QString TableName() const { return tableName_; }
    void setTableName(const QString& name) { tableName_ = name; }
    QStringList Columns() const { return columns_; }
    void setColumns(const QStringList& fields) { columns_ = fields; }
    QString OrderField() const { return orderField_; }
    void setOrderField(const QString& field) { orderField_ = field; }
    QList<double> Excluded() const { return excluded_; }
    void setExcluded(const QList<double>& values) { excluded_ = values; }

    QString displayName() const override;

protected:
    std::vector<FieldLayout> doOpen() override;
    void doClose() override;
    int rowCount() const override;
    bool fieldIsNull(int field) const override;
    QString fieldText(int field) const override;
    double fieldNumber(int field) const override;

private:
    struct Rows; // the open table, its order and the texts handed out

    QString databaseName_;
    QString tableName_;
    QStringList columns_;
    QString orderField_;
    QList<double> excluded_;
    std::unique_ptr<Rows> rows_;
};

} // namespace bde
