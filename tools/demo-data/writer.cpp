/*
 * Turns in-memory text, records and shapes into files on disk. Text is encoded into one byte
 * buffer before it is written, table cells go one at a time through shapelib's DBF calls, and
 * outlines are flattened into coordinate arrays for its SHP calls. Polygons and lines share one
 * routine and differ in the shape type, while points have their own loop. A target that cannot be
 * opened or created is reported by std::runtime_error.
 */
#include "writer.h"

#include <win/text.h>

#include <QFile>

#include <shapefil.h>

#include <stdexcept>

namespace demo {

void writeText(const QString& path, const QStringList& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    // Collecting the text first leaves a single write, so one comparison of sizes detects a short
    // one.
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += win::toCp1252(l);
        bytes += "\r\n";
    }
    if (f.write(bytes) != bytes.size()) throw std::runtime_error("cannot write " + path.toStdString());
}

QString fixed(const QString& text, int width)
{
    // Cutting comes before padding, so the result has exactly `width` characters: at width 5,
    // "abcdef" gives "abcde" and "abc" gets two blanks.
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

void writeTable(const QString& path, const std::vector<Field>& fields, const std::vector<Record>& records)
{
    QFile::remove(path);
    // With the LDID form shapelib records the code page in the table's header byte rather than in
    // a separate .cpg file.
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/87");
    if (!h) throw std::runtime_error("cannot create " + path.toStdString());
    for (const Field& f : fields) {
        // An 'N' field with 2 decimals becomes a double and one with 0 an integer; a type other
        // than 'N' is stored as text.
        DBFFieldType t = f.type == 'N' ? (f.decimals ? FTDouble : FTInteger) : FTString;
        if (DBFAddField(h, f.name.toLatin1().constData(), t, f.width, f.decimals) < 0) {
            DBFClose(h);
            throw std::runtime_error("bad field " + f.name.toStdString());
        }
    }
    for (size_t r = 0; r < records.size(); ++r) {
        const Record& rec = records[r];
        // A record shorter than the field list leaves its last fields unwritten, and surplus cells
        // are ignored.
        for (size_t i = 0; i < fields.size() && i < rec.size(); ++i) {
            bool ok;
            if (fields[i].type == 'N')
                ok = DBFWriteDoubleAttribute(h, int(r), int(i), rec[i].number);
            else
                ok = DBFWriteStringAttribute(h, int(r), int(i), win::toCp1252(rec[i].text).constData());
            if (!ok) {
                DBFClose(h);
                throw std::runtime_error("cannot write a record of " + path.toStdString());
            }
        }
    }
    DBFClose(h);
}

namespace {

// Writes one shape of `type` per entry, each entry's rings as its parts.
void writeShapes(const QString& pathWithoutExtension, int type, const std::vector<Polygon>& polygons)
{
    SHPHandle h = SHPCreate(QFile::encodeName(pathWithoutExtension).constData(), type);
    if (!h) throw std::runtime_error("cannot create " + pathWithoutExtension.toStdString() + ".shp");
    std::vector<double> xs, ys;
    std::vector<int> starts;
    for (const Polygon& p : polygons) {
        xs.clear();
        ys.clear();
        starts.clear();
        for (const Ring& r : p) {
            // A part is given by the index of its first vertex: rings of 4 and 5 points give
            // starts 0 and 4 with 9 vertices in total.
            starts.push_back(int(xs.size()));
            for (const Point& pt : r) {
                xs.push_back(pt.x);
                ys.push_back(pt.y);
            }
        }
        // shapelib copies the arrays into the object, so the buffers can be reused for the next
        // polygon.
        SHPObject* o = SHPCreateObject(type, -1, int(starts.size()), starts.data(), nullptr, int(xs.size()),
                                       xs.data(), ys.data(), nullptr, nullptr);
        // Shape number -1 appends, which keeps the shapes in the order of the input.
        SHPWriteObject(h, -1, o);
        SHPDestroyObject(o);
    }
    SHPClose(h);
}

} // namespace

void writePolygons(const QString& pathWithoutExtension, const std::vector<Polygon>& polygons)
{
    writeShapes(pathWithoutExtension, SHPT_POLYGON, polygons);
}

void writePoints(const QString& pathWithoutExtension, const std::vector<Point>& points)
{
    SHPHandle h = SHPCreate(QFile::encodeName(pathWithoutExtension).constData(), SHPT_POINT);
    if (!h) throw std::runtime_error("cannot create " + pathWithoutExtension.toStdString() + ".shp");
    for (const Point& p : points) {
        SHPObject* o = SHPCreateSimpleObject(SHPT_POINT, 1, &p.x, &p.y, nullptr);
        SHPWriteObject(h, -1, o);
        SHPDestroyObject(o);
    }
    SHPClose(h);
}

void writeLines(const QString& pathWithoutExtension, const std::vector<Ring>& lines)
{
    std::vector<Polygon> shapes;
    // Wrapping a line as a one-ring polygon makes it an arc with a single part starting at vertex
    // 0.
    for (const Ring& l : lines) shapes.push_back({l});
    writeShapes(pathWithoutExtension, SHPT_ARC, shapes);
}

} // namespace demo
