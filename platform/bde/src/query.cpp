#include "bde/query.h"
#include "bde/table.h"

#include "column_values.h"
#include "dbf_file.h"
#include "direct_query.h"
#include "sql.h"

#include <win/huge_pages.h>
#include <win/path.h>
#include <win/text.h>
#include <win/language.h>

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <string>

namespace bde {

namespace {
QString tr(const char* s) { return win::translated(s); }

// The engine's declared type of a table's logical field.
constexpr const char* kLogicalColumnType = "BOOLEAN";

// UTF-8 bytes as text. Plain ASCII, which most table texts are, is taken
// as Latin-1 (the same characters) without the UTF-8 decoder.
QString utf8Text(const char* bytes, qsizetype n)
{
    if (n == 0) return QString::fromUtf8(bytes, n);
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return QString::fromUtf8(bytes, n);
    return QString::fromLatin1(bytes, n);
}
} // namespace

using detail::Cell;

struct TQuery::Result {
    detail::BigArray<Cell> cells; // row-major
    detail::BigArray<char> text;  // UTF-8 texts of the cells
    // Or the rows in a table's order, made when read (then `cells` is empty).
    std::optional<detail::OrderedRows> ordered;
    // The table whose text columns hold the Cell::RecordText texts, taken
    // when the query opened (a changed file is loaded anew by the next).
    std::shared_ptr<detail::TableData> records;

    Cell at(std::size_t row, int columns, int field) const
    {
        if (ordered) return ordered->cell(row, field);
        return cells[row * std::size_t(columns) + std::size_t(field)];
    }
    std::size_t rows(int columns) const
    {
        if (ordered) return ordered->size();
        return columns == 0 ? 0 : cells.size() / std::size_t(columns);
    }

    // The text of a number cell. The last one of each field is kept, so that
    // the rows of one value, read one after the other (as in a result in the
    // value's order), share one text instead of writing it again.
    struct LastNumber {
        std::uint8_t kind = Cell::Null;
        std::int64_t bits = 0;
        QString text;
    };
    std::vector<LastNumber> lastNumbers; // by field, from the open
    // Fields that are a table's logical field: their 1/0 read as the
    // table reads them, "True"/"False".
    std::vector<bool> logical; // by field, from the open

    // The texts handed out live side by side in blocks, each block shared by
    // the texts in it, so that reading a text column row by row takes one
    // allocation per block instead of one per row. A text changed later is
    // copied first, as any shared text is. Blocks start small and grow
    // fourfold up to a bound, so that a large result takes few blocks, and
    // large blocks are made of huge pages.
    static constexpr qsizetype kFirstTextBlockChars = 4096;
    static constexpr qsizetype kLastTextBlockChars = qsizetype(4) << 20;
    QString::DataPointer textBlock;
    qsizetype textBlockUsed = 0;
    qsizetype nextTextBlockChars = kFirstTextBlockChars;

    // Room for `room` characters in the current block or a new one; null
    // when no block can be had.
    char16_t* textRoom(qsizetype room);
    // The `length` characters written at `start` (by textRoom), followed by
    // their terminating zero, as a text.
    QString takeText(char16_t* start, qsizetype length);
    void forgetTextBlocks()
    {
        textBlock = {};
        textBlockUsed = 0;
        nextTextBlockChars = kFirstTextBlockChars;
    }

    QString numberText(int field, const Cell& c);
    // The text of a Cell::RecordText (blank: empty).
    QByteArrayView recordText(const Cell& c) const;
    bool isNull(const Cell& c) const;
    QString cellText(const Cell& c);
    QString textOf(const char* bytes, qsizetype n);
};

namespace {
double cellNumber(const Cell& c)
{
    if (c.kind == Cell::Integer) return double(c.bits);
    double d = 0;
    if (c.kind == Cell::Real) std::memcpy(&d, &c.bits, sizeof d);
    return d;
}
} // namespace

QString TQuery::Result::numberText(int field, const Cell& c)
{
    LastNumber& last = lastNumbers[std::size_t(field)];
    if (last.kind != c.kind || last.bits != c.bits) {
        const QString text = c.kind == Cell::Integer ? win::IntToStr(c.bits) : win::FloatToStr(cellNumber(c));
        char16_t* start = textRoom(text.size() + 1);
        if (start) {
            std::copy(text.utf16(), text.utf16() + text.size(), start);
            last.text = takeText(start, text.size());
        } else {
            last.text = text;
        }
        last.kind = c.kind;
        last.bits = c.bits;
    }
    return last.text;
}

char16_t* TQuery::Result::textRoom(qsizetype room)
{
    if (!textBlock.d_ptr() || textBlock.freeSpaceAtEnd() - textBlockUsed < room) {
        QString::DataPointer block = win::HugePageArray<char16_t>(std::max(nextTextBlockChars, room));
        if (!block.d_ptr()) return nullptr;
        textBlock = std::move(block);
        textBlockUsed = 0;
        nextTextBlockChars = std::min(nextTextBlockChars * 4, kLastTextBlockChars);
    }
    return textBlock.data() + textBlockUsed;
}

QString TQuery::Result::takeText(char16_t* start, qsizetype length)
{
    start[length] = u'\0';
    textBlockUsed += length + 1;
    textBlock.d_ptr()->ref();
    return QString(QString::DataPointer(textBlock.d_ptr(), start, length));
}

QByteArrayView TQuery::Result::recordText(const Cell& c) const
{
    return records->texts(int(c.length)).at(int(c.bits));
}

bool TQuery::Result::isNull(const Cell& c) const
{
    return c.kind == Cell::Null || (c.kind == Cell::RecordText && recordText(c).isEmpty());
}

QString TQuery::Result::cellText(const Cell& c)
{
    if (c.kind == Cell::RecordText) {
        const QByteArrayView v = recordText(c);
        return v.isEmpty() ? QString() : textOf(v.data(), v.size());
    }
    return textOf(text.data() + c.bits, qsizetype(c.length));
}

QString TQuery::Result::textOf(const char* bytes, qsizetype n)
{
    if (n <= 0) return utf8Text(bytes, 0);
    // UTF-8 never takes fewer bytes than UTF-16 units.
    char16_t* start = textRoom(n + 1);
    if (!start) return utf8Text(bytes, n);
    bool ascii = true;
    for (qsizetype i = 0; ascii && i < n; ++i) ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    qsizetype length = n;
    if (ascii) {
        for (qsizetype i = 0; i < n; ++i) start[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    } else {
        // As QString::fromUtf8 decodes (a byte order mark dropped, each bad
        // sequence one replacement character).
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QChar* first = reinterpret_cast<QChar*>(start);
        length = utf8.appendToBuffer(first, QByteArrayView(bytes, n)) - first;
    }
    return takeText(start, length);
}

namespace detail {
namespace {

// ---- The dBASE virtual table ----------------------------------------------------

struct DbfVtab : sqlite3_vtab {
    std::shared_ptr<TableData> data;
    std::vector<const TableData::NumberColumn*> numbers;
};

struct DbfCursor : sqlite3_vtab_cursor {
    int row = 0;
    // Walk in the order of a numeric column when the query orders by it.
    const std::vector<int>* order = nullptr;
    bool descending = false;
    std::size_t step = 0;
    // "field <> number" conditions the table applies itself.
    struct Exclusion {
        const TableData::NumberColumn* column;
        std::vector<double> values;
    };
    std::vector<Exclusion> exclusions;
    std::string buffer;
};

// Tables handed to CREATE VIRTUAL TABLE by id.
std::map<int, std::shared_ptr<TableData>>& pendingTables()
{
    static std::map<int, std::shared_ptr<TableData>> m;
    return m;
}

int vtabConnect(sqlite3* db, void*, int argc, const char* const* argv, sqlite3_vtab** out, char** err)
{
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
    std::string decl = "CREATE TABLE x(";
    const std::vector<QString> names = columnNames(*data);
    for (std::size_t i = 0; i < data->fields.size(); ++i) {
        const FieldInfo& f = data->fields[i];
        if (i) decl += ",";
        decl += "\"" + names[i].toStdString() + "\" ";
        decl += f.numeric() ? "REAL" : f.type == kDbfLogical ? kLogicalColumnType : "TEXT";
    }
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

int vtabBestIndex(sqlite3_vtab* vt, sqlite3_index_info* info)
{
    auto* v = static_cast<DbfVtab*>(vt);
    info->estimatedCost = double(v->data->recordCount) + 1;
    info->estimatedRows = v->data->recordCount;
    // "order by <numeric field>": the table gives its rows in that order
    // from a sorted list kept with the table, instead of a sort per query.
    if (info->nOrderBy == 1) {
        int col = info->aOrderBy[0].iColumn;
        if (col >= 0 && col < int(v->data->fields.size()) && v->data->fields[std::size_t(col)].numeric()) {
            info->orderByConsumed = 1;
            info->idxNum = (col + 1) * (info->aOrderBy[0].desc ? -1 : 1);
        }
    }
    // "numeric field <> number" (the painters exclude the special codes so):
    // checked on the parsed column, which spares the engine a comparison per
    // condition and row. The row of a blank field fails such a test in SQL
    // too (the comparison is null), so it is skipped as well.
    std::string columns;
    int args = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_NE || c.iColumn < 0 ||
            c.iColumn >= int(v->data->fields.size()) || !v->data->fields[std::size_t(c.iColumn)].numeric())
            continue;
        sqlite3_value* rhs = nullptr;
        if (sqlite3_vtab_rhs_value(info, i, &rhs) != SQLITE_OK || !rhs) continue;
        int type = sqlite3_value_type(rhs);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) continue;
        info->aConstraintUsage[i].argvIndex = ++args;
        info->aConstraintUsage[i].omit = 1;
        columns += std::to_string(c.iColumn) + ",";
    }
    if (args > 0) {
        info->idxStr = sqlite3_mprintf("%s", columns.c_str());
        info->needToFreeIdxStr = 1;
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

bool excluded(const DbfCursor* c, int row)
{
    for (const auto& e : c->exclusions) {
        if (!e.column->present[std::size_t(row)]) return true;
        double v = e.column->values[std::size_t(row)];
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
        if (c->order) {
            const std::vector<int>& o = *c->order;
            if (c->step >= o.size()) {
                c->row = t.recordCount;
                return;
            }
            c->row = o[c->descending ? o.size() - 1 - c->step : c->step];
            if (!excluded(c, c->row)) return;
            ++c->step;
        } else {
            if (c->row >= t.recordCount) return;
            if (!t.deleted(c->row) && !excluded(c, c->row)) return;
            ++c->row;
        }
    }
}

int vtabFilter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<DbfCursor*>(cur);
    auto* v = static_cast<DbfVtab*>(c->pVtab);
    c->row = 0;
    c->step = 0;
    c->order = nullptr;
    c->exclusions.clear();
    if (idxStr) {
        const char* p = idxStr;
        for (int k = 0; k < argc && *p; ++k) {
            int col = std::atoi(p);
            while (*p && *p != ',') ++p;
            if (*p == ',') ++p;
            const TableData::NumberColumn* n = &v->data->numbers(col);
            auto it = std::find_if(c->exclusions.begin(), c->exclusions.end(),
                                   [n](const DbfCursor::Exclusion& e) { return e.column == n; });
            if (it == c->exclusions.end()) it = c->exclusions.insert(c->exclusions.end(), {n, {}});
            it->values.push_back(sqlite3_value_double(argv[k]));
        }
    }
    if (idxNum != 0) {
        int col = std::abs(idxNum) - 1;
        c->order = &v->data->ascending(col);
        c->descending = idxNum < 0;
    }
    settle(c);
    return SQLITE_OK;
}

int vtabNext(sqlite3_vtab_cursor* cur)
{
    auto* c = static_cast<DbfCursor*>(cur);
    if (c->order)
        ++c->step;
    else
        ++c->row;
    settle(c);
    return SQLITE_OK;
}

int vtabEof(sqlite3_vtab_cursor* cur)
{
    auto* c = static_cast<DbfCursor*>(cur);
    return c->row >= static_cast<DbfVtab*>(c->pVtab)->data->recordCount;
}

int vtabColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col)
{
    auto* c = static_cast<DbfCursor*>(cur);
    auto* v = static_cast<DbfVtab*>(c->pVtab);
    const TableData::NumberColumn* dummy = nullptr;
    const ColumnValue value =
        columnValue(*v->data, col >= 0 && col < int(v->numbers.size()) ? v->numbers[std::size_t(col)] : dummy,
                    c->row, col, c->buffer);
    switch (value.kind) {
    case ColumnValue::Kind::Null: sqlite3_result_null(ctx); break;
    case ColumnValue::Kind::Integer: sqlite3_result_int64(ctx, value.integer); break;
    case ColumnValue::Kind::Real: sqlite3_result_double(ctx, value.real); break;
    case ColumnValue::Kind::Text:
        sqlite3_result_text(ctx, value.text, value.length, value.stable ? SQLITE_STATIC : SQLITE_TRANSIENT);
        break;
    }
    return SQLITE_OK;
}

int vtabRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* id)
{
    *id = static_cast<DbfCursor*>(cur)->row;
    return SQLITE_OK;
}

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

// ---- The engine: one connection, tables kept while their files are unchanged --

struct FileStamp {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    struct stat st {};
    FileStamp s;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.size = st.st_size;
        s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return s;
}

class Engine {
public:
    static Engine& instance()
    {
        static Engine e;
        return e;
    }

    sqlite3* db() const { return db_; }

    // The SQLite name of the table file `path` (canonical), loading it when
    // it is new or has changed on disk.
    std::string tableFor(const QString& path, const QString& shown)
    {
        FileStamp stamp = stampOf(path);
        auto it =
            std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
        if (it != entries_.end()) {
            if (it->stamp == stamp && !it->data->outdated) {
                entries_.splice(entries_.begin(), entries_, it);
                inUse_.push_back(path);
                return it->name;
            }
            drop(it->name);
            entries_.erase(it);
        }
        std::shared_ptr<TableData> data = TableData::load(path, shown, TableData::Storage::Mapped);
        int id = ++nextId_;
        std::string name = "t" + std::to_string(id);
        pendingTables()[id] = data;
        std::string sql = "CREATE VIRTUAL TABLE temp." + name + " USING dbf(" + std::to_string(id) + ")";
        internal_ = true;
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        internal_ = false;
        pendingTables().erase(id);
        if (rc != SQLITE_OK) {
            QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
            sqlite3_free(err);
            throw EDatabaseError(tr("Table %1 cannot be read: %2.").arg(shown, why));
        }
        entries_.push_front({path, stamp, name, data->recordCount, data});
        inUse_.push_back(path);
        return name;
    }

    // The table the engine knows as `name`; none when it is not loaded.
    std::shared_ptr<TableData> tableNamed(const std::string& name) const
    {
        for (const Entry& e : entries_)
            if (e.name == name) return e.data;
        return nullptr;
    }

    // Records of the largest table the current query uses.
    int largestInUse() const
    {
        int n = 0;
        for (const Entry& e : entries_)
            if (std::find(inUse_.begin(), inUse_.end(), e.path) != inUse_.end()) n = std::max(n, e.records);
        return n;
    }

    // Called after each query: keeps at most kKeep tables, never those the
    // query just used.
    void trim()
    {
        while (int(entries_.size()) > kKeep) {
            auto victim = entries_.end();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (std::find(inUse_.begin(), inUse_.end(), it->path) == inUse_.end()) victim = it;
            if (victim == entries_.end()) break;
            drop(victim->name);
            entries_.erase(victim);
        }
        inUse_.clear();
    }

    void clear()
    {
        for (const Entry& e : entries_) drop(e.name);
        entries_.clear();
        inUse_.clear();
    }

    static int authorize(void* self, int action, const char*, const char*, const char*, const char*)
    {
        if (static_cast<Engine*>(self)->internal_) return SQLITE_OK;
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_FUNCTION: return SQLITE_OK;
        default: return SQLITE_DENY;
        }
    }

private:
    struct Entry {
        QString path;
        FileStamp stamp;
        std::string name;
        int records = 0;
        std::shared_ptr<TableData> data;
    };
    // Tables of a few hundred thousand records take tens of megabytes each.
    static constexpr int kKeep = 2;

    Engine()
    {
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            throw EDatabaseError(tr("The query engine cannot start."));
        static sqlite3_module module = dbfModule();
        sqlite3_create_module(db_, "dbf", &module, nullptr);
        // A quoted name that is no field must be an error, not a text.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        // Large sorts (ordered value lists of hundreds of thousands of rows)
        // stay in memory in one piece.
        sqlite3_exec(db_, "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-262144", nullptr, nullptr, nullptr);
        sqlite3_set_authorizer(db_, &Engine::authorize, this);
    }

    void drop(const std::string& name)
    {
        internal_ = true;
        std::string sql = "DROP TABLE IF EXISTS temp." + name;
        sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        internal_ = false;
    }

    sqlite3* db_ = nullptr;
    std::list<Entry> entries_; // most recently used first
    std::vector<QString> inUse_;
    int nextId_ = 0;
    bool internal_ = false;
};

// Queries of the two direct shapes, answered from their table's parsed
// columns (the rows in a column's order made when read where they can be);
// false, with nothing added, for every other query.
bool answeredDirectly(const std::string& sql, int columns, const Engine& engine, BigArray<Cell>& cells,
                      BigArray<char>& text, std::optional<OrderedRows>& ordered,
                      std::shared_ptr<TableData>& records, std::size_t limit, bool& overLimit)
{
    if (const auto q = orderedColumns(sql); q && int(q->columns.size()) == columns) {
        const std::shared_ptr<TableData> data = engine.tableNamed(q->table);
        if (!data) return false;
        ordered = OrderedRows::of(*q, *data);
        if (!ordered && !fillOrderedColumns(*q, *data, cells, text, limit, overLimit)) return false;
        records = data;
        return true;
    }
    if (const auto q = columnAggregates(sql); q && int(q->items.size()) == columns) {
        const std::shared_ptr<TableData> data = engine.tableNamed(q->table);
        return data && fillColumnAggregates(*q, *data, cells);
    }
    return false;
}

QString engineMessage(const QString& raw)
{
    static const QLatin1String noColumn("no such column: ");
    if (raw.startsWith(noColumn)) {
        QString name = raw.mid(noColumn.size());
        name.remove(QLatin1Char('"'));
        return tr("Field '%1' not found.").arg(name);
    }
    if (raw.contains(QLatin1String("not authorized")))
        return tr("Invalid SQL statement: the operation is not allowed.");
    return tr("Invalid SQL statement: %1.").arg(raw);
}

} // namespace
} // namespace detail

void ClearQueryCache() { detail::Engine::instance().clear(); }

// ---- TQuery ---------------------------------------------------------------------------

TQuery::TQuery() : result_(std::make_unique<Result>()) {}

TQuery::~TQuery()
{
    try {
        Close();
    } catch (...) {}
}

QString TQuery::displayName() const { return QStringLiteral("Query"); }

std::vector<TDataSet::FieldLayout> TQuery::doOpen()
{
    using detail::Engine;
    Engine& engine = Engine::instance();
    QString text = SQL.Text().trimmed();
    if (text.isEmpty()) throw EDatabaseError(tr("No SQL statement available."));
    QString folder = databaseName_.isEmpty() ? QDir::currentPath() : win::resolvePath(databaseName_);

    std::string sql;
    try {
        auto fileOf = [&folder](const QString& name) {
            QString file = name;
            if (win::ExtractFileExt(file).isEmpty()) file += QStringLiteral(".dbf");
            return detail::canonicalFile(win::resolvePath(win::joinPath(folder, file)));
        };
        sql = detail::translateQuery(
            text,
            [&](const QString& name) {
                QString canon = fileOf(name);
                if (canon.isEmpty()) throw EDatabaseError(tr("Table does not exist: %1.").arg(name));
                return engine.tableFor(canon, name);
            },
            [&](const QString& name) { return !fileOf(name).isEmpty(); });
    } catch (...) {
        engine.trim();
        throw;
    }

    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(engine.db(), sql.c_str(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        QString raw = QString::fromUtf8(sqlite3_errmsg(engine.db()));
        sqlite3_finalize(stmt);
        engine.trim();
        throw EDatabaseError(detail::engineMessage(raw));
    }
    columns_ = sqlite3_column_count(stmt);
    Result& res = *result_;
    res.cells.clear();
    res.text.clear();
    res.ordered.reset();
    res.records.reset();
    res.lastNumbers.assign(std::size_t(columns_), {});
    res.logical.assign(std::size_t(columns_), false);
    res.forgetTextBlocks();
    // Room for one row per record of the largest table (plain selects), within
    // the memory limit; pages not used are never touched.
    const std::size_t limit = ResultMemoryLimit();
    res.cells.reserve(std::min(std::size_t(columns_) * std::size_t(std::min(engine.largestInUse(), 1 << 22)),
                               limit / sizeof(Cell)));
    bool overLimit = false;
    // Columns listed in the order of a numeric one and aggregates of one
    // numeric column come from the table's parsed columns; every other query
    // is stepped by the engine.
    if (detail::answeredDirectly(sql, columns_, engine, res.cells, res.text, res.ordered, res.records, limit,
                                 overLimit))
        rc = SQLITE_DONE;
    while (rc != SQLITE_DONE && !overLimit && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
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
        TFieldType type = TFieldType::ftString;
        for (std::size_t r = 0, rows = res.rows(columns_); r < rows; ++r) {
            const Cell v = res.at(r, columns_, c);
            if (res.isNull(v)) continue;
            type = v.isText()                ? TFieldType::ftString
                   : v.kind == Cell::Integer ? TFieldType::ftInteger
                                             : TFieldType::ftFloat;
            break;
        }
        const char* declared = sqlite3_column_decltype(stmt, c);
        if (declared && std::strcmp(declared, kLogicalColumnType) == 0) {
            res.logical[std::size_t(c)] = true;
            type = TFieldType::ftBoolean;
        }
        const char* name = sqlite3_column_name(stmt, c);
        entries.push_back({QString::fromUtf8(name ? name : ""), type, 0, 0});
    }
    QString raw = QString::fromUtf8(sqlite3_errmsg(engine.db()));
    sqlite3_finalize(stmt);
    engine.trim();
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
    result_->cells.clear();
    result_->text.clear();
    result_->ordered.reset();
    result_->records.reset();
    result_->lastNumbers.clear();
    result_->logical.clear();
    result_->forgetTextBlocks();
    columns_ = 0;
}

int TQuery::rowCount() const { return int(result_->rows(columns_)); }

bool TQuery::fieldIsNull(int field) const
{
    return result_->isNull(result_->at(std::size_t(row()), columns_, field));
}

QString TQuery::fieldText(int field) const
{
    const Cell c = result_->at(std::size_t(row()), columns_, field);
    switch (c.kind) {
    case Cell::Integer:
        if (result_->logical[std::size_t(field)])
            return c.bits ? QStringLiteral("True") : QStringLiteral("False");
        return result_->numberText(field, c);
    case Cell::Real: return result_->numberText(field, c);
    case Cell::Text:
    case Cell::RecordText: return result_->cellText(c);
    default: return {};
    }
}

double TQuery::fieldNumber(int field) const
{
    const Cell c = result_->at(std::size_t(row()), columns_, field);
    if (!c.isText() || result_->isNull(c)) return cellNumber(c);
    QString text = fieldText(field).trimmed();
    double d = 0;
    if (detail::parseNumber(text.toLatin1(), d)) return d;
    throw EDatabaseError(
        tr("'%1' is not a valid floating point value for field '%2'.").arg(text, Fields[field].FieldName()));
}

} // namespace bde
