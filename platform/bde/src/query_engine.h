// The query engine: one SQLite connection over the dBASE tables of the
// queries (each a virtual table over the tables' reader), and the tables
// read for queries and for the painters' column questions, the last ones
// kept while their files are unchanged.
#pragma once

#include "dbf_file.h"

#include <QString>

#include <list>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace bde::detail {

// The engine's declared type of a table's logical field.
inline constexpr const char* kLogicalColumnType = "BOOLEAN";

// The canonical path of the table file `name` ("x", "x.dbf", any case) of
// the folder `databaseName` (the current folder when empty); empty when
// there is none.
QString queryTableFile(const QString& databaseName, const QString& name);

class QueryEngine {
public:
    static QueryEngine& instance();

    sqlite3* db() const { return db_; }

    // The table of the file `path` (canonical) as the file is now: the one
    // kept while its file is unchanged, else read anew. In use by the
    // current query until trim().
    std::shared_ptr<TableData> table(const QString& path, const QString& shown);
    // The engine's name of that table, its virtual table made on first use.
    std::string sqlName(const QString& path, const QString& shown);
    // Records of the largest table the current query uses.
    int largestInUse() const;
    // The files of the tables in use looked at: one changed by another
    // program while the query read it raises EDatabaseError.
    void checkInUse() const;
    // Called after each query: keeps at most kKeep tables, never those the
    // query used.
    void trim();
    void clear();

private:
    struct Entry {
        QString path;
        std::shared_ptr<TableData> data;
        std::string name; // empty until a query text names the table
    };
    // Tables of a few hundred thousand records take tens of megabytes each.
    static constexpr int kKeep = 2;

    QueryEngine();
    Entry& entry(const QString& path, const QString& shown);
    void drop(Entry& e);
    static int authorize(void* self, int action, const char*, const char*, const char*, const char*);

    sqlite3* db_ = nullptr;
    std::list<Entry> entries_; // most recently used first
    std::vector<QString> inUse_;
    int nextId_ = 0;
    bool internal_ = false;
};

// The engine's error text as the layer's message.
QString engineMessage(const QString& raw);

} // namespace bde::detail
