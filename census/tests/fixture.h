// Small application folders for the census program's tests, written into a
// temporary folder: the municipal base, the lists the toolbar reads, the
// territorial tables and a few data sets with their layers.
#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Texts in test messages read as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace census::test {

// Four square municipalities (Porto Alegre, Caxias do Sul, Pelotas and one
// with an apostrophe) with two variables.
void writeMunicipalSet(const QString& folder, const QString& base, bool withShapes = true);

struct AppFolder {
    AppFolder();
    QTemporaryDir dir;
    QString root;  // the application folder
    QString bases; // root + "/Base de Informaçoes"
    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }
};

// Reference layers in `folder`: PORTOS (two points), CONDUTO_TUBULACAO (a
// line), areas (a polygon) and Capitais_toponimia (points with names), each
// with a table holding a "MAPID" name.
void writeReferenceLayers(const QString& folder);

// A text file with CR LF line ends, Windows-1252.
void writeLines(const QString& path, const QStringList& lines);

// A fake converter in root/gdalwin32-1.6/bin/ogr2ogr: a script that records
// its arguments in root/ogr2ogr.args, writes a small KML at its output
// argument and a warning on its error output; `exitCode` is what it returns.
void installFakeConverter(const QString& root, int exitCode = 0);

} // namespace census::test
