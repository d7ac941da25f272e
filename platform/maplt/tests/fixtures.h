// Small shapefile sets written by the tests.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace maplt::testing {

struct Ring {
    std::vector<double> xy; // x0, y0, x1, y1, ...
};

struct ShapeFixture {
    std::vector<Ring> parts; // points: one part with the point(s)
    QStringList values;      // one text per field
};

struct FieldLayout {
    QString name;
    char type; // 'C' or 'N'
    int width;
    int decimals;
};

// Writes <base>.shp/.shx/.dbf. `shpType` is a shapelib SHPT_* value; texts
// are stored in Windows-1252.
void writeShapefile(const QString& base, int shpType, const std::vector<FieldLayout>& fields,
                    const std::vector<ShapeFixture>& shapes);

// An axis-aligned square ring (clockwise, as shapefiles keep outer rings).
Ring square(double left, double bottom, double right, double top);

} // namespace maplt::testing
