/*
 * Presents dBASE tables to SQLite as read-only virtual tables and keeps a few of them loaded
 * between queries. Asking for a table's SQL name loads the file and creates the virtual table,
 * handing the data over through a map by id. When a statement is planned, the order and the
 * conditions the table takes on are encoded as a number and a string; the cursor decodes them when
 * the scan starts and then walks the records. Each lookup marks its table as in use, and a trim
 * must follow the query to clear the marks and drop surplus tables.
 */
#include "query_engine.h"

#include "column_values.h"

#include <win/path.h>
#include <win/language.h>

#include <QDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace bde::detail {

namespace {

// ---- The dBASE virtual table ----------------------------------------------------

struct DbfVtab : sqlite3_vtab {
    // Shared ownership keeps the records alive while the virtual table exists, whatever happens to
    // the engine's own entry.
    std::shared_ptr<TableData> data;
    std::vector<const double*> numbers; // the columns parsed, by column
};

// Runs a step of the virtual table; an error of the table (a file changed
// meanwhile) becomes the statement's error, with the table's message.
template <typename Step> int tableStep(sqlite3_vtab* vt, Step&& step)
{
    // C++ exceptions must not pass through SQLite's C code, so they end here as an error code.
    // SQLite frees zErrMsg itself, which is why the text comes from sqlite3_mprintf and the
    // previous one is released first.
    try {
        step();
        return SQLITE_OK;
    } catch (const std::exception& e) {
        sqlite3_free(vt->zErrMsg);
        vt->zErrMsg = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

struct DbfCursor : sqlite3_vtab_cursor {
    // The current record in both kinds of walk; a value equal to the record count means the end.
    // In an ordered walk it is derived from step.
    int row = 0;
    // Walk in the order of a numeric column when the query orders by it.
    std::span<const int> order;
    bool ordered = false;
    bool descending = false;
    std::size_t step = 0;
    // "field <> number" conditions the table applies itself.
    struct Exclusion {
        // Points into the table's parsed column. The conditions on one column share an entry, so
        // its value is read and tested for blank once per record.
        const double* column;
        std::vector<double> values;
    };
    std::vector<Exclusion> exclusions;
    std::string buffer;
};

// Tables handed to CREATE VIRTUAL TABLE by id.
std::map<int, std::shared_ptr<TableData>>& pendingTables()
{
    // The arguments of CREATE VIRTUAL TABLE are plain text, so the pointer itself cannot travel in
    // the statement.
    static std::map<int, std::shared_ptr<TableData>> m;
    return m;
}

int vtabConnect(sqlite3* db, void*, int argc, const char* const* argv, sqlite3_vtab** out, char** err)
{
    // The first three arguments are the module, database and table names; the id is the fourth.
    // SQLite can also connect the bare module name as a table, without arguments, and that ends
    // here.
    if (argc < 4) {
        *err = sqlite3_mprintf("missing table id");
        return SQLITE_ERROR;
    }
    auto it = pendingTables().find(std::atoi(argv[3]));
    if (it == pendingTables().end()) {
        *err = sqlite3_mprintf("unknown table");
        return SQLITE_ERROR;
    }
    std::shared_ptr<TableData> data = it->second;
    // A numeric field A and a logical field B give CREATE TABLE x("A" REAL,"B" BOOLEAN). SQLite
    // takes the columns from this and ignores the name x.
    std::string decl = "CREATE TABLE x(";
    const std::vector<QString> names = columnNames(*data);
    for (std::size_t i = 0; i < data->fields.size(); ++i) {
        const FieldInfo& f = data->fields[i];
        if (i) decl += ",";
        decl += "\"" + names[i].toStdString() + "\" ";
        // TQuery::doOpen recognises logical fields by this declared type, so both sides use the
        // same constant.
        decl += f.numeric() ? "REAL" : f.type == kDbfLogical ? kLogicalColumnType : "TEXT";
    }
    // A table declaration needs at least one column.
    if (data->fields.empty()) decl += "\"_none\" TEXT";
    decl += ")";
    int rc = sqlite3_declare_vtab(db, decl.c_str());
    if (rc != SQLITE_OK) return rc;
    auto* v = new DbfVtab;
    v->data = data;
    v->numbers.assign(data->fields.size(), nullptr);
    *out = v;
    return SQLITE_OK;
}

// Called while a statement is planned, possibly several times with different usable constraints.
// It only describes a plan; vtabFilter carries out the one SQLite chooses.
int vtabBestIndex(sqlite3_vtab* vt, sqlite3_index_info* info)
{
    auto* v = static_cast<DbfVtab*>(vt);
    info->estimatedCost = double(v->data->recordCount()) + 1;
    info->estimatedRows = v->data->recordCount();
    // "order by <numeric field>": the table gives its rows in that order
    // from a sorted list kept with the table, instead of a sort per query.
    if (info->nOrderBy == 1) {
        int col = info->aOrderBy[0].iColumn;
        if (col >= 0 && col < int(v->data->fields.size()) && v->data->fields[std::size_t(col)].numeric()) {
            // SQLite then does no sort of its own, so the cursor must really deliver this order.
            info->orderByConsumed = 1;
            // The sign holds the direction, and the column is shifted by one so that column 0 has
            // a sign too: column 2 gives 3 ascending and -3 descending. 0 means record order.
            info->idxNum = (col + 1) * (info->aOrderBy[0].desc ? -1 : 1);
        }
    }
    // "numeric field <> number" (the painters exclude the special codes so):
    // checked on the parsed column, which spares the engine a comparison per
    // condition and row. The row of a blank field fails such a test in SQL
    // too (the comparison is null), so it is skipped as well.
    std::string columns;
    // argvIndex counts from 1, and the column list is built in the same order, so the k-th number
    // in the string belongs to the k-th value vtabFilter receives. Conditions on columns 3, 3 and
    // 5 give "3,3,5,".
    int args = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_NE || c.iColumn < 0 ||
            c.iColumn >= int(v->data->fields.size()) || !v->data->fields[std::size_t(c.iColumn)].numeric())
            continue;
        sqlite3_value* rhs = nullptr;
        // The value is available only when it is known at planning time. Other conditions, such as
        // a comparison with another table's field, are left to SQLite.
        if (sqlite3_vtab_rhs_value(info, i, &rhs) != SQLITE_OK || !rhs) continue;
        int type = sqlite3_value_type(rhs);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) continue;
        info->aConstraintUsage[i].argvIndex = ++args;
        // SQLite will not repeat the test, so excluded() alone decides on these conditions.
        info->aConstraintUsage[i].omit = 1;
        columns += std::to_string(c.iColumn) + ",";
    }
    if (args > 0) {
        // SQLite releases this string with sqlite3_free, so it must come from its own allocator.
        info->idxStr = sqlite3_mprintf("%s", columns.c_str());
        info->needToFreeIdxStr = 1;
        // The lower cost makes the planner prefer the plan in which the table applies the
        // conditions.
        info->estimatedCost /= 2;
    }
    return SQLITE_OK;
}

int vtabDisconnect(sqlite3_vtab* vt)
{
    delete static_cast<DbfVtab*>(vt);
    return SQLITE_OK;
}

int vtabOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = new DbfCursor;
    return SQLITE_OK;
}

int vtabClose(sqlite3_vtab_cursor* c)
{
    delete static_cast<DbfCursor*>(c);
    return SQLITE_OK;
}

// A record must pass the conditions of every column listed. Not-a-number stands for a blank field
// and is tested first, because it compares unequal to every number and would otherwise pass.
bool excluded(const DbfCursor* c, int row)
{
    for (const auto& e : c->exclusions) {
        const double v = e.column[row];
        if (std::isnan(v)) return true;
        for (double x : e.values)
            if (v == x) return true;
    }
    return false;
}

// Moves to the record of the current step, or the next one that the table's
// conditions let through (or past the end).
void settle(DbfCursor* c)
{
    const TableData& t = *static_cast<DbfVtab*>(c->pVtab)->data;
    for (;;) {
        if (c->ordered) {
            const std::span<const int> o = c->order;
            if (c->step >= o.size()) {
                // vtabEof looks only at row, so the end of the sorted list has to be shown there
                // as well.
                c->row = t.recordCount();
                return;
            }
            // A descending walk reads the ascending list from its end: with 5 entries, step 0
            // takes index 4 and step 1 takes index 3.
            c->row = o[c->descending ? o.size() - 1 - c->step : c->step];
            if (!excluded(c, c->row)) return;
            ++c->step;
        } else {
            if (c->row >= t.recordCount()) return;
            if (!t.deleted(c->row) && !excluded(c, c->row)) return;
            ++c->row;
        }
    }
}

// SQLite may restart the same cursor many times, for instance as the inner table of a join, so the
// walk's state is reset before the plan is decoded.
int vtabFilter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<DbfCursor*>(cur);
    auto* v = static_cast<DbfVtab*>(c->pVtab);
    c->row = 0;
    c->step = 0;
    c->order = {};
    c->ordered = false;
    c->exclusions.clear();
    // Parsing or sorting a column can throw, hence the wrapper.
    return tableStep(v, [&] {
        if (idxStr) {
            const char* p = idxStr;
            for (int k = 0; k < argc && *p; ++k) {
                int col = std::atoi(p);
                while (*p && *p != ',') ++p;
                if (*p == ',') ++p;
                const double* n = v->data->numbers(col).data();
                // Parsed columns are told apart by their address. For "3,3,5," the first entry
                // collects two values and the second one.
                auto it = std::find_if(c->exclusions.begin(), c->exclusions.end(),
                                       [n](const DbfCursor::Exclusion& e) { return e.column == n; });
                // insert returns the place of the new entry; the old iterator is invalid once the
                // vector has grown.
                if (it == c->exclusions.end()) it = c->exclusions.insert(c->exclusions.end(), {n, {}});
                it->values.push_back(sqlite3_value_double(argv[k]));
            }
        }
        if (idxNum != 0) {
            // Undoes the encoding of vtabBestIndex: -3 becomes column 2, descending.
            int col = std::abs(idxNum) - 1;
            c->order = v->data->ascending(col);
            c->ordered = true;
            c->descending = idxNum < 0;
        }
        // SQLite asks for the end right after this call, so the cursor must already stand on a
        // record to show or past the last one.
        settle(c);
    });
}

// Only the counter that drives the current walk moves; settle() then skips the records that are
// left out.
int vtabNext(sqlite3_vtab_cursor* cur)
{
    auto* c = static_cast<DbfCursor*>(cur);
    if (c->ordered)
        ++c->step;
    else
        ++c->row;
    settle(c);
    return SQLITE_OK;
}

int vtabEof(sqlite3_vtab_cursor* cur)
{
    auto* c = static_cast<DbfCursor*>(cur);
    return c->row >= static_cast<DbfVtab*>(c->pVtab)->data->recordCount();
}

int vtabColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col)
{
    auto* c = static_cast<DbfCursor*>(cur);
    auto* v = static_cast<DbfVtab*>(c->pVtab);
    // Stands in for the parsed column when the index lies outside the fields.
    const double* dummy = nullptr;
    ColumnValue value;
    const int rc = tableStep(v, [&] {
        value = columnValue(*v->data,
                            col >= 0 && col < int(v->numbers.size()) ? v->numbers[std::size_t(col)] : dummy,
                            c->row, col, c->buffer);
    });
    if (rc != SQLITE_OK) return rc;
    switch (value.kind) {
    case ColumnValue::Kind::Null: sqlite3_result_null(ctx); break;
    case ColumnValue::Kind::Integer: sqlite3_result_int64(ctx, value.integer); break;
    case ColumnValue::Kind::Real: sqlite3_result_double(ctx, value.real); break;
    case ColumnValue::Kind::Text:
        // A stable text is used in place. Otherwise SQLite must copy it, since the cursor's buffer
        // is handed to columnValue again for the next value.
        sqlite3_result_text(ctx, value.text, value.length, value.stable ? SQLITE_STATIC : SQLITE_TRANSIENT);
        break;
    }
    return SQLITE_OK;
}

// The record's index in the table, counted from 0, and not its position in an ordered walk.
int vtabRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* id)
{
    *id = static_cast<DbfCursor*>(cur)->row;
    return SQLITE_OK;
}

// The callbacks not set stay null; without xUpdate SQLite refuses writes to these tables.
sqlite3_module dbfModule()
{
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = vtabConnect;
    m.xConnect = vtabConnect;
    m.xBestIndex = vtabBestIndex;
    m.xDisconnect = vtabDisconnect;
    m.xDestroy = vtabDisconnect;
    m.xOpen = vtabOpen;
    m.xClose = vtabClose;
    m.xFilter = vtabFilter;
    m.xNext = vtabNext;
    m.xEof = vtabEof;
    m.xColumn = vtabColumn;
    m.xRowid = vtabRowid;
    return m;
}

} // namespace

// The canonical path is the key of the engine's entries, so different spellings of one file lead
// to the same loaded table.
QString queryTableFile(const QString& databaseName, const QString& name)
{
    const QString folder = databaseName.isEmpty() ? QDir::currentPath() : win::resolvePath(databaseName);
    QString file = name;
    if (win::ExtractFileExt(file).isEmpty()) file += QStringLiteral(".dbf");
    return canonicalFile(win::resolvePath(win::joinPath(folder, file)));
}

QueryEngine& QueryEngine::instance()
{
    static QueryEngine e;
    return e;
}

QueryEngine::QueryEngine()
{
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw EDatabaseError(tr("The query engine cannot start."));
    // SQLite keeps the pointer and does not copy the structure, so the module must live as long as
    // the connection.
    static sqlite3_module module = dbfModule();
    sqlite3_create_module(db_, "dbf", &module, nullptr);
    // A quoted name that is no field must be an error, not a text.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Large sorts (ordered value lists of hundreds of thousands of rows)
    // stay in memory in one piece.
    sqlite3_exec(db_, "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-262144", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(db_, &QueryEngine::authorize, this);
}

// Finds or loads the table and moves it to the front of the list. The reference stays valid until
// that entry is erased, as list nodes do not move.
QueryEngine::Entry& QueryEngine::entry(const QString& path, const QString& shown)
{
    // Marked before loading. A path may appear twice, which does no harm because only its presence
    // is looked up.
    inUse_.push_back(path);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
    if (it != entries_.end()) {
        // The reader hands out the table it has while the file is unchanged.
        if (it->data->file == TableData::sharedFile(path, shown)) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front();
        }
        // The virtual table still holds the old records, so it goes together with the entry; the
        // new one gets a new name when a query asks for it.
        drop(*it);
        entries_.erase(it);
    }
    entries_.push_front({path, TableData::load(path, shown, TableData::Storage::Mapped), {}});
    return entries_.front();
}

std::shared_ptr<TableData> QueryEngine::table(const QString& path, const QString& shown)
{
    return entry(path, shown).data;
}

std::string QueryEngine::sqlName(const QString& path, const QString& shown)
{
    Entry& e = entry(path, shown);
    if (!e.name.empty()) return e.name;
    // Ids are not reused, so the name of a dropped table never comes to mean other data.
    const int id = ++nextId_;
    const std::string name = "t" + std::to_string(id);
    pendingTables()[id] = e.data;
    const std::string sql = "CREATE VIRTUAL TABLE temp." + name + " USING dbf(" + std::to_string(id) + ")";
    // Lets this statement past authorize(), which refuses CREATE to query texts; it is switched
    // off again before an error can be raised.
    internal_ = true;
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    internal_ = false;
    // The virtual table now has its own share of the data, and after a failure nothing will ask
    // for this id.
    pendingTables().erase(id);
    if (rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        throw EDatabaseError(tr("Table %1 cannot be read: %2.").arg(shown, why));
    }
    e.name = name;
    return name;
}

// TQuery::doOpen uses this to estimate how many rows to reserve.
int QueryEngine::largestInUse() const
{
    int n = 0;
    for (const Entry& e : entries_)
        if (std::find(inUse_.begin(), inUse_.end(), e.path) != inUse_.end())
            n = std::max(n, e.data->recordCount());
    return n;
}

void QueryEngine::checkInUse() const
{
    for (const Entry& e : entries_)
        if (std::find(inUse_.begin(), inUse_.end(), e.path) != inUse_.end()) e.data->checkFile();
}

// The loop does not stop at the first match, so the victim is the last unused entry, the least
// recently used one. With A, B, C, D listed and A and B in use, D goes first and then C. If all
// are in use, more than kKeep stay until a later call.
void QueryEngine::trim()
{
    while (int(entries_.size()) > kKeep) {
        auto victim = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (std::find(inUse_.begin(), inUse_.end(), it->path) == inUse_.end()) victim = it;
        if (victim == entries_.end()) break;
        drop(*victim);
        entries_.erase(victim);
    }
    // Cleared only after the loop, which needs the marks to spare the tables of this query.
    inUse_.clear();
}

// The virtual tables are dropped first, since their names are known only from the entries.
void QueryEngine::clear()
{
    for (Entry& e : entries_) drop(e);
    entries_.clear();
    inUse_.clear();
}

// An entry that no query text has named has no virtual table to drop. Clearing the name makes
// sqlName create a new one if the entry is used again.
void QueryEngine::drop(Entry& e)
{
    if (e.name.empty()) return;
    internal_ = true;
    const std::string sql = "DROP TABLE IF EXISTS temp." + e.name;
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    internal_ = false;
    e.name.clear();
}

int QueryEngine::authorize(void* self, int action, const char*, const char*, const char*, const char*)
{
    if (static_cast<QueryEngine*>(self)->internal_) return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION: return SQLITE_OK;
    default: return SQLITE_DENY;
    }
}

QString engineMessage(const QString& raw)
{
    static const QLatin1String noColumn("no such column: ");
    // The rest of the message after this prefix is taken as the field name, without the double
    // quotes the translated query puts around names.
    if (raw.startsWith(noColumn)) {
        QString name = raw.mid(noColumn.size());
        name.remove(QLatin1Char('"'));
        return tr("Field '%1' not found.").arg(name);
    }
    if (raw.contains(QLatin1String("not authorized")))
        return tr("Invalid SQL statement: the operation is not allowed.");
    return tr("Invalid SQL statement: %1.").arg(raw);
}

} // namespace bde::detail
