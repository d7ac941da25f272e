// Translation of the program's query texts into SQLite.
//
// The accepted language is one SELECT statement: keywords and functions from
// fixed lists, plain identifiers (letters, digits, '_'), numbers, quoted
// strings and operators. Table names after FROM are file names of the query's
// folder ("ini_municipio.dbf", "x", or "x.dbf" in double quotes); each is
// handed to `resolveTable`, which returns the SQLite name to use (or raises).
// Every other identifier is emitted quoted, so no word of the text can become
// an SQL keyword that the lists do not hold.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace bde::detail {

// `resolveTable` receives the file name as written (extension included when
// given) and returns the engine's table name. `isTableFile` tells whether a
// name is an existing table file of the folder: names in the FROM list that,
// joined with ", ", name such a file are that one file, never a join of its
// parts (a file may be called "a.dbf, b.dbf").
std::string translateQuery(const QString& text,
                           const std::function<std::string(const QString&)>& resolveTable,
                           const std::function<bool(const QString&)>& isTableFile = {});

} // namespace bde::detail
