// Loading a shapefile set through shapelib. Every count and offset read from
// the files is checked before use, so a damaged set gives an error text
// instead of a crash.
#include "layerdata.h"
#include "shapefile.h"

#include <win/huge_pages.h>
#include <win/path.h>
#include <win/text.h>
#include <win/language.h>

#include <shapefil.h>
#include <shpio/dbf_table.h>
#include <shpio/hooks.h>
#include <shpio/shape_header.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>

namespace maplt {

namespace {

// shapelib derives the companion names itself (".shx", ".SHX"); they are
// found without regard to case, as on Windows.
SAHooks* fileHooks() { return shpio::hooks(shpio::Names::CaseInsensitive); }

// Closes the file on each early return of readGeometry as well as at its end.
struct ShpCloser {
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
struct ObjectDeleter {
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};

// The Z and M variants count as their flat forms, since readGeometry takes just x and y from them.
// Types not listed, the null shape among them, give NoShapes, which readGeometry refuses as the
// type of a whole file.
int kindOf(int shpType)
{
    switch (shpType) {
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
    case SHPT_MULTIPOINT:
    case SHPT_MULTIPOINTZ:
    case SHPT_MULTIPOINTM: return PointShapes;
    case SHPT_ARC:
    case SHPT_ARCZ:
    case SHPT_ARCM: return LineShapes;
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM: return PolygonShapes;
    default: return NoShapes;
    }
}

// The appended text is whatever error was recorded last, which is why loadShapefileSet clears it
// before it starts.
QString withError(const QString& text)
{
    const std::string& shapelibError = shpio::lastError();
    return shapelibError.empty()
               ? text
               : text + QStringLiteral(" (") + QString::fromStdString(shapelibError) + QLatin1Char(')');
}

// The headers' file lengths checked against the bytes on disk before
// shapelib sizes its arrays from them.
bool checkGeometryHeaders(const QString& shpPath, const QString& shxPath, QString& error)
{
    for (const auto& [path, kind] : {std::pair{shpPath, shpio::ShapeFileKind::Shapes},
                                     std::pair{shxPath, shpio::ShapeFileKind::Index}}) {
        shpio::ShapeFileHeader header;
        if (const std::string why = shpio::checkShapeFile(path.toStdString(), kind, header); !why.empty()) {
            error = QStringLiteral("The shapefile %1 is damaged: %2").arg(path, QString::fromStdString(why));
            return false;
        }
    }
    return true;
}

// Fills features, points and partStart in file order, so that feature i is record i of the file.
// On failure d is left partly filled and must be thrown away, as loadShapefileSet does.
bool readGeometry(LayerData& d, const QString& shpPath, const QString& shxPath, QString& error)
{
    if (!checkGeometryHeaders(shpPath, shxPath, error)) return false;
    std::unique_ptr<SHPInfo, ShpCloser> shp(SHPOpenLL(shpPath.toUtf8().constData(), "rb", fileHooks()));
    if (!shp) {
        error = withError(win::translated("Cannot open the shapefile %1").arg(shpPath));
        return false;
    }
    int count = 0, type = 0;
    SHPGetInfo(shp.get(), &count, &type, nullptr, nullptr);
    d.kind = kindOf(type);
    if (d.kind == NoShapes) {
        error = QStringLiteral("The shapefile %1 holds an unsupported shape type %2").arg(shpPath).arg(type);
        return false;
    }
    if (count < 0) {
        error = QStringLiteral("The shapefile %1 is damaged").arg(shpPath);
        return false;
    }
    d.features.reserve(std::size_t(count));
    // About 16 bytes a vertex in the file: reserve once instead of growing.
    d.points.reserve(std::size_t(std::max<qint64>(0, QFileInfo(shpPath).size() / 16)));
    // One entry per part and a closing one; features with several parts make it grow beyond this.
    d.partStart.reserve(std::size_t(count) + 1);
    // These calls come after the reserves, when the vectors own their memory, and before the loop
    // starts to fill it.
    win::AdviseHugePages(d.features);
    win::AdviseHugePages(d.points);
    win::AdviseHugePages(d.partStart);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<SHPObject, ObjectDeleter> obj(SHPReadObject(shp.get(), i));
        if (!obj) {
            error = withError(win::translated("Shape %1 of %2 is damaged").arg(i + 1).arg(shpPath));
            return false;
        }
        FeatureGeom g;
        // Taken before this shape's own parts are added, so it is the index of the first of them.
        g.firstPart = std::uint32_t(d.partStart.size());
        // A shape without vertices still takes its place in the list. Skipping it would shift all
        // later features against the rows of the table.
        if (obj->nSHPType == SHPT_NULL || obj->nVertices <= 0) {
            d.features.push_back(g);
            continue;
        }
        if (kindOf(obj->nSHPType) != d.kind) {
            error = win::translated("Shape %1 of %2 has another shape type than its file")
                        .arg(i + 1)
                        .arg(shpPath);
            return false;
        }
        const int nv = obj->nVertices;
        std::vector<int> starts;
        // Points get one part that holds all their vertices, which is what drawGeometry reads for
        // them.
        if (obj->nParts <= 0 || d.kind == PointShapes) {
            starts.push_back(0);
        } else {
            for (int p = 0; p < obj->nParts; ++p) {
                const int s = obj->panPartStart[p];
                // Starts must lie within the vertices and must not go backwards, or a part would
                // end before it begins. With 10 vertices, 0, 4, 4, 7 becomes 0, 4, 7, while 0, 7,
                // 4 is refused.
                if (s < 0 || s >= nv || (!starts.empty() && s < starts.back())) {
                    error = win::translated("Shape %1 of %2 has damaged parts").arg(i + 1).arg(shpPath);
                    return false;
                }
                if (!starts.empty() && s == starts.back()) continue; // an empty part
                starts.push_back(s);
            }
        }
        // Part starts count from the shape's first vertex, while partStart counts through all
        // points. With 100 points already stored, the starts 0 and 4 become 100 and 104.
        const std::uint32_t base = std::uint32_t(d.points.size());
        // The box comes from the vertices themselves, not from the one stored in the file. There
        // is at least one vertex here, so none of the infinities survives.
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (int v = 0; v < nv; ++v) {
            const double x = obj->padfX[v], y = obj->padfY[v];
            // Refused here because NaN would slip through the min and max below, and an infinity
            // would spoil the box and the extent.
            if (!std::isfinite(x) || !std::isfinite(y)) {
                error = win::translated("Shape %1 of %2 has invalid coordinates").arg(i + 1).arg(shpPath);
                return false;
            }
            d.points.push_back({x, y});
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        for (int s : starts) d.partStart.push_back(base + std::uint32_t(s));
        g.partCount = std::uint32_t(starts.size());
        // The order is left, top, right, bottom; map y grows upwards, so maxY is the top.
        g.box = {minX, maxY, maxX, minY};
        d.features.push_back(g);
        d.extent = d.extent.United(g.box);
    }
    // The total number of points closes the last part, as the start of the next part does for the
    // others.
    d.partStart.push_back(std::uint32_t(d.points.size()));
    return true;
}

bool readTable(LayerData& d, const QString& dbfPath, QString& error)
{
    // The one reader of the tables, whose check and table the database
    // layer shares: one verdict and one parse per file.
    try {
        // A table that cannot be used arrives as an exception and leaves as an error text; the
        // reason is passed on only when the table is damaged.
        d.table = shpio::DbfTable::shared(QFile::encodeName(dbfPath).toStdString());
    } catch (const shpio::DbfError& e) {
        if (e.kind() == shpio::DbfError::Kind::Damaged)
            error = QStringLiteral("The table %1 is damaged: %2")
                        .arg(dbfPath, QString::fromStdString(e.reason()));
        else
            error = win::translated("Cannot open the table %1").arg(dbfPath);
        return false;
    }
    d.tableName = win::ExtractFileName(dbfPath);
    for (const shpio::DbfField& f : d.table->layout().fields)
        d.fieldNames << win::fromCp1252(QByteArrayView(f.name.data(), qsizetype(f.name.size())));
    // This count is not compared with the number of shapes, so code that pairs rows with features
    // has to check the range, as drawLayer does.
    d.recordCount = d.table->recordCount();
    return true;
}

// The companion file `base` + `ext`, found without regard to case.
QString companion(const QString& base, const QString& ext)
{
    for (const QString& e : {ext.toLower(), ext.toUpper()}) {
        const QString p = win::resolvePath(base + e);
        if (QFileInfo::exists(p)) return p;
    }
    return {};
}

// Identity of a file's present content: path, size and modification time.
QString fileStamp(const QString& path)
{
    // With an error code these calls do not throw; a file that cannot be queried still gives a
    // stamp, made of their failure values.
    std::error_code ec;
    const std::filesystem::path p(path.toStdString());
    const auto size = std::filesystem::file_size(p, ec);
    const auto time = std::filesystem::last_write_time(p, ec).time_since_epoch().count();
    return QStringLiteral("%1|%2|%3;")
        .arg(QFileInfo(path).absoluteFilePath())
        .arg(qulonglong(size))
        .arg(qlonglong(time));
}

} // namespace

// Only the three known extensions are cut, in any case: "roads.v2.SHP" gives "roads.v2", and
// "roads.v2" stays as it is. A dot in first place is not taken for an extension.
QString layerBaseName(const QString& file)
{
    QString name = win::ExtractFileName(file);
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot > 0) {
        const QString ext = name.mid(dot).toLower();
        if (ext == QLatin1String(".shp") || ext == QLatin1String(".shx") || ext == QLatin1String(".dbf"))
            name.truncate(dot);
    }
    return name;
}

std::shared_ptr<const LayerData> loadShapefileSet(const QString& file, QString& error)
{
    shpio::clearError();
    if (file.trimmed().isEmpty()) {
        error = QStringLiteral("No file given for the layer");
        return nullptr;
    }
    const QString name = layerBaseName(file);
    const QString base = win::ExtractFilePath(file) + name;
    const QString shp = companion(base, QStringLiteral(".shp"));
    if (shp.isEmpty()) {
        error = QStringLiteral("File not found: %1.shp").arg(base);
        return nullptr;
    }
    const QString shx = companion(base, QStringLiteral(".shx"));
    if (shx.isEmpty()) {
        error = QStringLiteral("File not found: %1.shx").arg(base);
        return nullptr;
    }
    const QString dbf = companion(base, QStringLiteral(".dbf"));
    if (dbf.isEmpty()) {
        error = QStringLiteral("File not found: %1.dbf").arg(base);
        return nullptr;
    }
    // Loaded sets are shared while some layer holds them: the program makes
    // a new layer object on the base layer's files at every redraw. The sets
    // loaded last stay loaded after their layers are gone, so that a repaint
    // (which removes the layers and adds them anew) reads no file again.
    static std::map<QString, std::weak_ptr<const LayerData>> loaded;
    // loaded holds weak pointers and keeps nothing alive by itself; kept owns the most recent
    // sets, newest first.
    static std::deque<std::shared_ptr<const LayerData>> kept;
    constexpr std::size_t kKeptSets = 2;
    auto keep = [](const std::shared_ptr<const LayerData>& d) {
        // Removing the set first moves it to the front instead of listing it twice. After A, B, C
        // the list holds C, B; using B again makes it B, C.
        std::erase(kept, d);
        kept.push_front(d);
        if (kept.size() > kKeptSets) kept.pop_back();
    };
    // All three stamps are part of the key, so a change of size or time in any one file leads to a
    // fresh read.
    const QString key = fileStamp(shp) + fileStamp(shx) + fileStamp(dbf);
    if (auto it = loaded.find(key); it != loaded.end()) {
        // The lock fails once the last holder is gone; the entry is then dropped and the set read
        // again.
        if (auto shared = it->second.lock()) {
            keep(shared);
            return shared;
        }
        loaded.erase(it);
    }
    try {
        auto d = std::make_shared<LayerData>();
        // The set enters the cache further down, after both reads have succeeded, so a partly
        // filled one is never shared.
        if (!readGeometry(*d, shp, shx, error) || !readTable(*d, dbf, error)) return nullptr;
        // The index needs the finished feature boxes and the full extent, so it comes after the
        // reading.
        d->index.build(d->features, d->extent);
        // Without this, keys of changed files and of released sets would pile up in the map.
        std::erase_if(loaded, [](const auto& entry) { return entry.second.expired(); });
        loaded[key] = d;
        keep(d);
        return d;
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("Not enough memory to load %1").arg(shp);
        return nullptr;
    }
}

} // namespace maplt
