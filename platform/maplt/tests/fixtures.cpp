/*
 * Writes small shapefile sets for the tests from rings and text values. Each shape becomes one
 * record in the geometry file and one row of the same number in the table, which is how the loader
 * pairs them.
 */
#include "fixtures.h"

#include <win/text.h>

#include <shapefil.h>

#include <stdexcept>

namespace maplt::testing {

Ring square(double left, double bottom, double right, double top)
{
    // Clockwise from the bottom left, the direction of an outer ring in a shapefile, with the
    // first corner repeated to close it.
    return Ring{{left, bottom, left, top, right, top, right, bottom, left, bottom}};
}

void writeShapefile(const QString& base, int shpType, const std::vector<FieldLayout>& fields,
                    const std::vector<ShapeFixture>& shapes)
{
    const QByteArray path = base.toUtf8();
    SHPHandle shp = SHPCreate(path.constData(), shpType);
    DBFHandle dbf = DBFCreate(path.constData());
    if (!shp || !dbf) throw std::runtime_error("cannot create the test shapefile");
    for (const FieldLayout& f : fields)
        DBFAddField(dbf, f.name.toLatin1().constData(), f.type == 'N' ? FTDouble : FTString, f.width,
                    f.decimals);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        std::vector<double> xs, ys;
        std::vector<int> starts;
        for (const Ring& r : shapes[i].parts) {
            // Taken before the ring's points are added, so it is the index of its first vertex.
            starts.push_back(int(xs.size()));
            for (std::size_t k = 0; k + 1 < r.xy.size(); k += 2) {
                xs.push_back(r.xy[k]);
                ys.push_back(r.xy[k + 1]);
            }
        }
        // A single point has no parts, so no part list is passed.
        const bool single = shpType == SHPT_POINT;
        SHPObject* o =
            SHPCreateObject(shpType, -1, single ? 0 : int(starts.size()), single ? nullptr : starts.data(),
                            nullptr, int(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        for (int f = 0; f < int(fields.size()); ++f) {
            // Missing values count as empty: null in a number field, an empty text otherwise.
            const QString v = f < shapes[i].values.size() ? shapes[i].values[f] : QString();
            if (fields[std::size_t(f)].type == 'N') {
                if (v.isEmpty())
                    DBFWriteNULLAttribute(dbf, int(i), f);
                else
                    DBFWriteDoubleAttribute(dbf, int(i), f, v.toDouble());
            } else {
                // Text is stored as Windows-1252, matching how readTable decodes the field names.
                DBFWriteStringAttribute(dbf, int(i), f, win::toCp1252(v).constData());
            }
        }
    }
    // Closing writes the final headers, so the set can be read only after this.
    SHPClose(shp);
    DBFClose(dbf);
}

} // namespace maplt::testing
