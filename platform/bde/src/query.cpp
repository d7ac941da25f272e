/*
 * Runs a dataset's SQL text on the shared SQLite connection and keeps the whole result in memory.
 * Opening translates the text, steps the statement to its end and copies each value into one cell
 * array, with texts appended to one byte array; the field accessors then read those arrays by
 * current row and field index, without the engine. The column count gives the cell array its
 * shape, so it is set before the cells are filled and zeroed when they are emptied.
 */
#include "bde/query.h"
#include "bde/table.h"

#include "big_array.h"
#include "column_values.h"
#include "query_engine.h"
#include "result_texts.h"
#include "sql.h"

#include <win/text.h>
#include <win/language.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <string>

namespace bde {

namespace {
QString tr(const char* s) { return win::translated(s); }
} // namespace

using detail::Cell;

// The rows of a result, kept between opens to reuse their memory.
struct TQuery::Result {
    detail::BigArray<Cell> cells; // row-major
    // A text cell holds an offset and a length into this array, not a pointer, so growth during
    // the fill leaves earlier cells valid.
    detail::BigArray<char> text;  // UTF-8 texts of the cells
    detail::TextBlocks blocks;    // the texts handed out
    detail::NumberTexts numbers;
    // Fields that are a table's logical field: their 1/0 read as the
    // table reads them, "True"/"False".
    std::vector<bool> logical; // by field, from the open

    // With 3 columns, field 1 of row 2 is cell 2 * 3 + 1 = 7. The caller must pass a valid row and
    // field.
    Cell at(std::size_t row, int columns, int field) const
    {
        return cells[row * std::size_t(columns) + std::size_t(field)];
    }
    // The column count is 0 while nothing is open; testing it avoids a division by zero.
    std::size_t rows(int columns) const { return columns == 0 ? 0 : cells.size() / std::size_t(columns); }
    QString cellText(const Cell& c) { return blocks.utf8(text.data() + c.bits, qsizetype(c.length)); }
    // All parts are emptied together: the offsets in the cells mean nothing without their texts.
    void clear()
    {
        cells.clear();
        text.clear();
        blocks.forget();
        numbers.reset(0);
        logical.clear();
    }
};

namespace {
// A Real cell keeps the bit pattern of its double in the integer bits, so it is copied back
// bytewise; a cast would convert the number instead. Null and Text cells give 0.
double cellNumber(const Cell& c)
{
    if (c.kind == Cell::Integer) return double(c.bits);
    double d = 0;
    if (c.kind == Cell::Real) std::memcpy(&d, &c.bits, sizeof d);
    return d;
}
} // namespace

// Results already open are unaffected, since they hold their own copies of the cells and texts.
void ClearQueryCache() { detail::QueryEngine::instance().clear(); }

// ---- TQuery ---------------------------------------------------------------------------

TQuery::TQuery() : result_(std::make_unique<Result>()) {}

// Closes while result_ still exists. An exception leaving a destructor would end the program, so
// it stops here.
TQuery::~TQuery()
{
    try {
        Close();
    } catch (...) {}
}

QString TQuery::displayName() const { return QStringLiteral("Query"); }

// Translation marks the tables it looks up as in use by this query, so the error exits from that
// point on call engine.trim() as the normal path does.
std::vector<TDataSet::FieldLayout> TQuery::doOpen()
{
    detail::QueryEngine& engine = detail::QueryEngine::instance();
    QString text = SQL.Text().trimmed();
    if (text.isEmpty()) throw EDatabaseError(tr("No SQL statement available."));

    std::string sql;
    try {
        // The first callback turns a table name into the engine's name for it, loading the file if
        // needed; the second only tells whether such a file exists.
        sql = detail::translateQuery(
            text,
            [&](const QString& name) {
                const QString canon = detail::queryTableFile(databaseName_, name);
                if (canon.isEmpty()) throw EDatabaseError(tr("Table does not exist: %1.").arg(name));
                return engine.sqlName(canon, name);
            },
            [&](const QString& name) { return !detail::queryTableFile(databaseName_, name).isEmpty(); });
    } catch (...) {
        engine.trim();
        throw;
    }

    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(engine.db(), sql.c_str(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // Copied first, because finalizing and trimming use the connection and can replace its
        // message.
        QString raw = QString::fromUtf8(sqlite3_errmsg(engine.db()));
        sqlite3_finalize(stmt);
        engine.trim();
        throw EDatabaseError(detail::engineMessage(raw));
    }
    columns_ = sqlite3_column_count(stmt);
    Result& res = *result_;
    res.clear();
    // Sized after clear(), which empties both; fieldText looks them up by field index.
    res.numbers.reset(columns_);
    res.logical.assign(std::size_t(columns_), false);
    // Room for one row per record of the largest table (plain selects), within
    // the memory limit; pages not used are never touched.
    const std::size_t limit = ResultMemoryLimit();
    // With 4 columns and a largest table of 1000 records this reserves 4000 cells. It is only a
    // starting size: a join may give more rows, and the check in the loop enforces the limit.
    res.cells.reserve(std::min(std::size_t(columns_) * std::size_t(std::min(engine.largestInUse(), 1 << 22)),
                               limit / sizeof(Cell)));
    bool overLimit = false;
    while (!overLimit && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        overLimit = (res.cells.size() + std::size_t(columns_)) * sizeof(Cell) + res.text.size() > limit;
        if (overLimit) break;
        for (int c = 0; c < columns_; ++c) {
            Cell v;
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                v.kind = Cell::Integer;
                v.bits = sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT: {
                v.kind = Cell::Real;
                double d = sqlite3_column_double(stmt, c);
                std::memcpy(&v.bits, &d, sizeof d);
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                v.kind = Cell::Text;
                // The text call comes first, since it may convert the value, and the byte count
                // then fits the converted form. The pointer lasts only until the next step, so the
                // bytes are copied.
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                int n = sqlite3_column_bytes(stmt, c);
                v.bits = std::int64_t(res.text.size());
                v.length = std::uint32_t(n);
                res.text.append(p ? p : "", std::size_t(n));
                break;
            }
            default: break;
            }
            res.cells.push_back(v);
        }
    }
    std::vector<FieldLayout> entries;
    for (int c = 0; c < columns_; ++c) {
        // SQLite types values, not columns, so the first non-null value decides: null, 5, 2.5
        // gives ftInteger. A column without values stays ftString.
        TFieldType type = TFieldType::ftString;
        for (std::size_t r = 0, rows = res.rows(columns_); r < rows; ++r) {
            const Cell v = res.at(r, columns_, c);
            if (v.kind == Cell::Null) continue;
            type = v.isText()                ? TFieldType::ftString
                   : v.kind == Cell::Integer ? TFieldType::ftInteger
                                             : TFieldType::ftFloat;
            break;
        }
        // Null for a computed column, so only a field taken directly from a table can become
        // boolean here.
        const char* declared = sqlite3_column_decltype(stmt, c);
        if (declared && std::strcmp(declared, detail::kLogicalColumnType) == 0) {
            res.logical[std::size_t(c)] = true;
            type = TFieldType::ftBoolean;
        }
        const char* name = sqlite3_column_name(stmt, c);
        entries.push_back({QString::fromUtf8(name ? name : ""), type, 0, 0});
    }
    QString raw = QString::fromUtf8(sqlite3_errmsg(engine.db()));
    sqlite3_finalize(stmt);
    try {
        // A table whose file another program changed while the rows were
        // read says so (its own message, not the engine's).
        engine.checkInUse();
    } catch (...) {
        engine.trim();
        doClose();
        throw;
    }
    engine.trim();
    // Tested before rc, which is still SQLITE_ROW when the limit ended the loop and would
    // otherwise be reported as an engine error.
    if (overLimit) {
        doClose();
        throw EDatabaseError(
            tr("The query result is larger than the memory limit of %1 bytes.").arg(qulonglong(limit)));
    }
    if (rc != SQLITE_DONE) {
        doClose();
        throw EDatabaseError(detail::engineMessage(raw));
    }
    return entries;
}

namespace {
// One limit for all queries. doOpen reads it once, so a change takes effect at the next open.
std::size_t& resultMemoryLimit()
{
    static std::size_t limit = TQuery::kDefaultResultMemoryLimit;
    return limit;
}
} // namespace

void TQuery::SetResultMemoryLimit(std::size_t bytes) { resultMemoryLimit() = bytes; }
std::size_t TQuery::ResultMemoryLimit() { return resultMemoryLimit(); }

void TQuery::doClose()
{
    result_->clear();
    columns_ = 0;
}

int TQuery::rowCount() const { return int(result_->rows(columns_)); }

bool TQuery::fieldIsNull(int field) const
{
    return result_->at(std::size_t(row()), columns_, field).kind == Cell::Null;
}

QString TQuery::fieldText(int field) const
{
    const Cell c = result_->at(std::size_t(row()), columns_, field);
    switch (c.kind) {
    case Cell::Integer:
        // The engine carries logical values as integers; any value but 0 reads as "True".
        if (result_->logical[std::size_t(field)])
            return c.bits ? QStringLiteral("True") : QStringLiteral("False");
        return result_->numbers.integer(field, c.bits, result_->blocks);
    case Cell::Real: return result_->numbers.real(field, cellNumber(c), result_->blocks);
    case Cell::Text: return result_->cellText(c);
    default: return {};
    }
}

// Numeric cells are returned directly and a null gives 0 without an error. Text is trimmed and
// parsed, and raises EDatabaseError when it is not a number.
double TQuery::fieldNumber(int field) const
{
    const Cell c = result_->at(std::size_t(row()), columns_, field);
    if (c.kind != Cell::Text) return cellNumber(c);
    QString text = fieldText(field).trimmed();
    double d = 0;
    if (shpio::parseCellNumber(detail::cellView(text.toLatin1()), d)) return d;
    throw EDatabaseError(
        tr("'%1' is not a valid floating point value for field '%2'.").arg(text, Fields[field].FieldName()));
}

} // namespace bde
