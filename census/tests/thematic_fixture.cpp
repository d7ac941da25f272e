/*
 * Builds small polygon layers with a matching attribute table, one square for each unit. The table
 * rows and the shapes are filled in the same loop, so row i always belongs to square i, and
 * unitCentre gives tests the place of that square.
 */
#include "thematic_fixture.h"

#include "writer.h"

namespace census::test {

// Squares of side 2 stand six to a row, rows going down. Index 7 is column 1 of row 1: x is -60 +
// 2 + 1 = -57 and y is -10 - 2 - 1 = -13.
Centre unitCentre(int index) { return {-60.0 + (index % 6) * 2.0 + 1.0, -10.0 - (index / 6) * 2.0 - 1.0}; }

void writeNumericTable(const QString& folder, const QString& base, const std::vector<Unit>& units,
                       int decimals)
{
    std::vector<demo::Field> fields = {{"ID_", 'C', 7}, {"NAME1_", 'C', 40}};
    // Seven filler fields after the two names put V01 at index 9, counted from 0.
    for (int i = 0; i < 7; ++i) fields.push_back({QStringLiteral("F%1").arg(i), 'C', 2});
    fields.push_back({"V01", 'N', 18, decimals});
    std::vector<demo::Record> records;
    std::vector<demo::Polygon> shapes;
    for (size_t i = 0; i < units.size(); ++i) {
        demo::Record r = {{units[i].code}, {units[i].name}};
        for (int f = 0; f < 7; ++f) r.push_back({QStringLiteral("x")});
        r.push_back({QString(), units[i].value});
        records.push_back(r);
        const Centre c = unitCentre(int(i));
        // The ring runs clockwise from the upper left corner and repeats it to close.
        shapes.push_back({{{c.x - 1, c.y + 1},
                           {c.x + 1, c.y + 1},
                           {c.x + 1, c.y - 1},
                           {c.x - 1, c.y - 1},
                           {c.x - 1, c.y + 1}}});
    }
    const QString p = folder + QLatin1Char('/') + base;
    demo::writeTable(p + QStringLiteral(".dbf"), fields, records);
    demo::writePolygons(p, shapes);
}

QString dictionaryLine(const QString& description, const QString& unit, char decimals, int field, char type)
{
    // The field number takes three digits with leading zeros, so 9 is written as 009.
    return demo::fixed(description, 199) + demo::fixed(unit, 35) + QStringLiteral("     ") +
           QLatin1Char(decimals) + QStringLiteral("%1").arg(field, 3, 10, QLatin1Char('0')) +
           QLatin1Char(type);
}

} // namespace census::test
