/*
 * Answers spatial and table questions about a loaded shapefile set. GridIndex::build sorts the
 * feature boxes into a grid once, and query gives back candidates by box only; containsPoint and
 * distanceTo do the exact geometry on the flat part and point arrays. The table half reads cells
 * through the shared shpio table, turns its errors into EMapError, and fills two caches on first
 * use: record lists per text and padded number columns. These caches and the query stamps change
 * inside const methods without a lock, so such calls on one object must not overlap in two
 * threads.
 */
#include "layerdata.h"

#include "maplt/types.h"

#include <shpio/dbf_cell.h>

#include <win/language.h>
#include <win/text.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace maplt {

// ---- Grid index -------------------------------------------------------------

namespace {
// With both sides at the bound the grid has 2048 * 2048 = 4,194,304 cells, so an offset array of
// 32-bit numbers stays near 16 MB.
constexpr int kMaxCellsPerSide = 2048;
constexpr long kBigFeatureCells = 64; // features covering more cells are tested always
} // namespace

namespace {
// Clamped before the conversion: a far point over a tiny cell would not fit an int.
int clampedCell(double c, int n) { return c > 0 ? int(std::min(c, double(n - 1))) : 0; }

// A count of cells along a side, from 1 to kMaxCellsPerSide, rounded up;
// clamped before the conversion, so infinite or undefined ratios (points at
// +-1e300 over a flat extent) give a bound instead of an overflow.
int cellsAlongSide(double wanted)
{
    // Written as a negation so that NaN, which fails any comparison, ends here with one cell. The
    // same form below sends infinity to the upper bound.
    if (!(wanted > 1)) return 1;
    if (!(wanted < kMaxCellsPerSide)) return kMaxCellsPerSide;
    return int(std::ceil(wanted));
}
} // namespace

// With Left at 100 and cells 5 wide, x = 112 gives 2.4 and so cell 2. Points outside the extent
// fall into the first or last cell, so a box reaching past the edge still gets valid cells.
int GridIndex::cellX(double x) const { return clampedCell((x - extent_.Left) / cw_, nx_); }

int GridIndex::cellY(double y) const { return clampedCell((y - extent_.Bottom) / ch_, ny_); }

// Stores positions in `features`, not copies, so query must be given the same vector, and a
// changed vector needs a new build.
void GridIndex::build(const std::vector<FeatureGeom>& features, const Rectangle& extent)
{
    extent_ = extent;
    const std::size_t n = features.size();
    stamp_.assign(n, 0);
    stampValue_ = 0;
    // A flat extent (one point, or a straight line along an axis) has no width or height; the
    // floor keeps the divisions below away from zero.
    const double w = std::max(extent.Width(), 1e-12);
    const double h = std::max(extent.Height(), 1e-12);
    const double cells = std::max<double>(1.0, double(n));
    // Aims at roughly square cells and about one feature per cell. For 800 features over 200 by
    // 100 units: sqrt(800 * 2) = 40 columns, 800 / 40 = 20 rows, cells of 5 by 5.
    nx_ = cellsAlongSide(std::sqrt(cells * w / h));
    ny_ = cellsAlongSide(cells / nx_);
    cw_ = w / nx_;
    ch_ = h / ny_;

    // Two passes: count per cell, then fill (compressed rows).
    std::vector<std::uint32_t> counts(std::size_t(nx_) * ny_ + 1, 0);
    big_.clear();
    auto forCells = [&](const FeatureGeom& g, auto&& f) {
        const int x0 = cellX(g.box.Left), x1 = cellX(g.box.Right);
        const int y0 = cellY(g.box.Bottom), y1 = cellY(g.box.Top);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) f(std::size_t(y) * nx_ + x);
    };
    // Both passes ask this and must get the same answer, or the second would write more entries
    // than the first counted. A box over 8 by 8 cells (64) stays in the grid; 9 by 8 (72) goes to
    // big_.
    auto isBig = [&](const FeatureGeom& g) {
        const long cx = cellX(g.box.Right) - cellX(g.box.Left) + 1;
        const long cy = cellY(g.box.Top) - cellY(g.box.Bottom) + 1;
        return cx * cy > kBigFeatureCells;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const FeatureGeom& g = features[i];
        if (g.partCount == 0) continue;
        if (isBig(g)) {
            big_.push_back(std::uint32_t(i));
            continue;
        }
        forCells(g, [&](std::size_t c) { ++counts[c]; });
    }
    // Running sums turn counts into offsets: counts 2, 0, 3 give starts 0, 2, 2 and a final 5. An
    // empty cell has the same start as the next one, and the extra last entry closes the last
    // cell.
    cellStart_.assign(counts.size(), 0);
    std::uint32_t sum = 0;
    for (std::size_t c = 0; c + 1 < counts.size(); ++c) {
        cellStart_[c] = sum;
        sum += counts[c];
    }
    cellStart_.back() = sum;
    items_.assign(sum, 0);
    // The next free slot of each cell. It is a copy because the filling moves it forward, while
    // cellStart_ must keep the starts.
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const FeatureGeom& g = features[i];
        if (g.partCount == 0 || isBig(g)) continue;
        forCells(g, [&](std::size_t c) { items_[fill[c]++] = std::uint32_t(i); });
    }
}

std::vector<std::uint32_t> GridIndex::query(const Rectangle& r,
                                            const std::vector<FeatureGeom>& features) const
{
    std::vector<std::uint32_t> out;
    if (nx_ == 0 || !r.Intersects(extent_)) return out;
    // A feature counts as seen when its stamp equals the number of this query, so nothing is
    // cleared between queries. When the counter wraps to 0, old stamps could match again; they are
    // wiped and counting restarts at 1.
    if (++stampValue_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        stampValue_ = 1;
    }
    const int x0 = cellX(r.Left), x1 = cellX(r.Right);
    const int y0 = cellY(r.Bottom), y1 = cellY(r.Top);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const std::size_t c = std::size_t(y) * nx_ + x;
            for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                const std::uint32_t i = items_[k];
                if (stamp_[i] == stampValue_) continue;
                stamp_[i] = stampValue_;
                // Sharing a cell with `r` only means being near it, so the box itself is still
                // tested.
                if (features[i].box.Intersects(r)) out.push_back(i);
            }
        }
    }
    for (std::uint32_t i : big_)
        if (features[i].box.Intersects(r)) out.push_back(i);
    // In feature order. Each feature comes once (a big one is in no cell);
    // when many come, marking them and reading the marks in order is
    // linear where sorting is not.
    if (out.size() > features.size() / 8) {
        std::vector<std::uint8_t> hit(features.size(), 0);
        for (std::uint32_t i : out) hit[i] = 1;
        // Writes back over the same list. The indices are distinct, so k ends at out.size() and no
        // resize is needed.
        std::size_t k = 0;
        for (std::uint32_t i = 0; i < hit.size(); ++i)
            if (hit[i]) out[k++] = i;
    } else {
        std::sort(out.begin(), out.end());
    }
    return out;
}

// ---- Table --------------------------------------------------------------------

namespace {
// The reader's errors as the map's, in the program's language.
[[noreturn]] void raise(const LayerData& d, const shpio::DbfError& e)
{
    if (e.kind() == shpio::DbfError::Kind::Changed)
        throw EMapError(
            win::translated("Table %1 was changed by another program; open it again.").arg(d.tableName));
    throw EMapError(win::translated("Cannot open the table %1").arg(d.tableName));
}
} // namespace

void LayerData::checkTable() const
{
    try {
        table->checkFile();
    } catch (const shpio::DbfError& e) {
        raise(*this, e);
    }
}

// The match is on exact bytes, so case counts, and `bytes` must come trimmed and in the table's
// own encoding. Each hash sits behind a pointer and is not changed once made, so a returned list
// stays valid while other fields are indexed.
const std::vector<int>& LayerData::recordsWithText(int field, const QByteArray& bytes) const
{
    static const std::vector<int> none;
    if (field < 0 || field >= int(fieldNames.size())) return none;
    if (qsizetype(textIndex_.size()) < fieldNames.size()) textIndex_.resize(std::size_t(fieldNames.size()));
    auto& index = textIndex_[std::size_t(field)];
    // The index is made aside and moved in when whole; if the reader fails, the field stays
    // unindexed and the next call tries again.
    if (!index) {
        // From the column's texts as the reader takes them once for every
        // reader of the file, in file order.
        const shpio::DbfTable::Texts* texts = nullptr;
        try {
            texts = &table->texts(field);
        } catch (const shpio::DbfError& e) {
            raise(*this, e);
        }
        auto made = std::make_unique<QHash<QByteArray, std::vector<int>>>();
        made->reserve(recordCount);
        for (int r = 0; r < recordCount; ++r) {
            const std::string_view cell = shpio::trimCell(texts->at(r));
            (*made)[QByteArray(cell.data(), qsizetype(cell.size()))].push_back(r);
        }
        index = std::move(made);
    }
    const auto it = index->constFind(bytes);
    return it == index->constEnd() ? none : *it;
}

// The result owns no bytes. A caller that wants to keep the text copies it, as recordsWithText
// does for its keys.
QByteArrayView LayerData::cellBytes(int record, int field) const
{
    if (record < 0 || record >= recordCount || field < 0 || field >= int(fieldNames.size())) return {};
    try {
        const std::string_view cell = shpio::trimCell(table->cell(table->checkedRecord(record), field));
        return QByteArrayView(cell.data(), qsizetype(cell.size()));
    } catch (const shpio::DbfError& e) {
        raise(*this, e);
    }
}

bool LayerData::isNumericField(int field) const
{
    const char t = table->field(field).type;
    return t == 'N' || t == 'F';
}

QString LayerData::cellText(int record, int field) const
{
    const QByteArrayView bytes = cellBytes(record, field);
    if (isNumericField(field)) {
        // As the database layer reads the cell: its number, or blank.
        double v = 0;
        const bool number =
            shpio::parseCellNumber(std::string_view(bytes.data(), std::size_t(bytes.size())), v);
        return number ? win::FloatToStr(v) : QString();
    }
    return win::fromCp1252(bytes);
}

std::span<const double> LayerData::numbers(int field) const
{
    std::span<const double> parsed;
    try {
        parsed = table->numbers(field);
    } catch (const shpio::DbfError& e) {
        raise(*this, e);
    }
    // This span can be longer than the feature list when the table has surplus records, so callers
    // should index it by feature and not rely on its size.
    if (parsed.size() >= features.size()) return parsed;
    // More features than records: the features past the table hold none.
    if (paddedNumbers_.size() < std::size_t(fieldNames.size()))
        paddedNumbers_.resize(std::size_t(fieldNames.size()));
    // With 5 features and 3 records the column holds the 3 numbers and then two NaN. It is filled
    // again only when its length no longer equals the feature count.
    std::vector<double>& col = paddedNumbers_[std::size_t(field)];
    if (col.size() != features.size()) {
        col.assign(parsed.begin(), parsed.end());
        col.resize(features.size(), std::numeric_limits<double>::quiet_NaN());
    }
    return col;
}

// Only the wanted name is trimmed, and the first of several equal names wins.
int LayerData::tableField(const QString& name) const
{
    const QString wanted = name.trimmed();
    for (int i = 0; i < int(fieldNames.size()); ++i)
        if (fieldNames[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// ---- Geometry -------------------------------------------------------------------

bool LayerData::containsPoint(int feature, double x, double y) const
{
    const FeatureGeom& g = features[std::size_t(feature)];
    if (kind != PolygonShapes || g.partCount == 0 || !g.box.Contains({x, y})) return false;
    // Even-odd rule over all rings: holes and islands need no ring order.
    bool inside = false;
    for (std::uint32_t p = g.firstPart; p < g.firstPart + g.partCount; ++p) {
        const std::uint32_t b = partBegin(p), e = partEnd(p);
        if (e - b < 3) continue;
        // j trails i by one and starts at the last point, so the ring is closed whether or not its
        // first point is repeated at the end.
        for (std::uint32_t i = b, j = e - 1; i < e; j = i++) {
            const XY& a = points[i];
            const XY& c = points[j];
            // Counts edges crossed by a ray going right from the point. The strict test on both
            // ends skips level edges, so there is no division by zero, and a vertex exactly at y
            // is not counted for both edges of a rising line. For the point (1, 1) in a square
            // from 0 to 4, the right edge gives 1 < 4 and flips, the left gives 1 < 0 and does
            // not: inside.
            if ((a.y > y) != (c.y > y) && x < (c.x - a.x) * (y - a.y) / (c.y - a.y) + a.x) inside = !inside;
        }
    }
    return inside;
}

namespace {
double segmentDistance(const XY& a, const XY& b, double x, double y)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // t is the share of the way from a to b where the point projects. For a (0, 0), b (10, 0) and
    // the point (13, 4), t = 1.3 is clamped to 1 and the distance is 5. Two equal ends give t = 0,
    // the distance to a.
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}
} // namespace

// For a polygon this is the distance to its outline, so a point well inside gets a positive value;
// containsPoint tells the two cases apart. A null shape gives infinity.
double LayerData::distanceTo(int feature, double x, double y) const
{
    const FeatureGeom& g = features[std::size_t(feature)];
    double best = std::numeric_limits<double>::infinity();
    for (std::uint32_t p = g.firstPart; p < g.firstPart + g.partCount; ++p) {
        const std::uint32_t b = partBegin(p), e = partEnd(p);
        // A line or polygon part of one point has no segment to measure, so it is treated as a
        // point.
        if (kind == PointShapes || e - b == 1) {
            for (std::uint32_t i = b; i < e; ++i)
                best = std::min(best, std::hypot(points[i].x - x, points[i].y - y));
            continue;
        }
        for (std::uint32_t i = b + 1; i < e; ++i)
            best = std::min(best, segmentDistance(points[i - 1], points[i], x, y));
        // Closes the ring. Where the first point is already repeated at the end, this segment has
        // no length and adds nothing nearer.
        if (kind == PolygonShapes && e - b > 2)
            best = std::min(best, segmentDistance(points[e - 1], points[b], x, y));
    }
    return best;
}

QString shapeKindName(int kind)
{
    switch (kind) {
    case PointShapes: return QStringLiteral("Point");
    case LineShapes: return QStringLiteral("Line");
    case PolygonShapes: return QStringLiteral("Polygon");
    default: return {};
    }
}

} // namespace maplt
