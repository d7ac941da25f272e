// Writing the demo files: Windows-1252 text with CR LF line ends, dBASE
// tables and polygon shapefiles (shapelib).
#pragma once
#include "geography.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace demo {

// Writes `lines` as Windows-1252 text, each line ended by CR LF.
void writeText(const QString& path, const QStringList& lines);

// `text` cut or padded with blanks to `width` characters.
QString fixed(const QString& text, int width);

// A dBASE field: 'C' text of `width`, 'N' number of `width` digits and
// `decimals` decimals.
struct Field {
    QString name;
    char type;
    int width;
    int decimals = 0;
};
// One record: texts for 'C' fields and numbers for 'N' fields, in field order.
struct Cell {
    QString text;
    double number = 0;
};
using Record = std::vector<Cell>;

// Writes a dBASE table declared as Windows-1252.
void writeTable(const QString& path, const std::vector<Field>& fields, const std::vector<Record>& records);

// Writes `path` + ".shp" / ".shx" with one polygon per entry.
void writePolygons(const QString& pathWithoutExtension, const std::vector<Polygon>& polygons);
// Writes `path` + ".shp" / ".shx" with one point, or one line, per entry.
void writePoints(const QString& pathWithoutExtension, const std::vector<Point>& points);
void writeLines(const QString& pathWithoutExtension, const std::vector<Ring>& lines);

} // namespace demo
