// Small numeric tables for the thematic map tests: one square item per row,
// in a row of squares, with the variable V01 at the place the program reads
// it (table field 9, layer field 11).
#pragma once
#include <QString>

#include <vector>

namespace census::test {

struct Unit {
    QString code;
    QString name;
    double value;
};

// Writes `folder`/`base`.dbf/.shp/.shx; `decimals` is the number field's
// decimals.
void writeNumericTable(const QString& folder, const QString& base, const std::vector<Unit>& units,
                       int decimals = 0);
// The centre of unit `index`'s square in map units.
struct Centre {
    double x, y;
};
Centre unitCentre(int index);

// A dictionary line: description, unit, decimals flag, field number, type.
QString dictionaryLine(const QString& description, const QString& unit, char decimals, int field,
                       char type = ' ');

} // namespace census::test
