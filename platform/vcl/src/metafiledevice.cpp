/*
 * Records QPainter calls as a list of MetaShape entries in whole device units instead of drawing
 * them. updateState keeps the current transform, pen, brush and clip; the draw methods map their
 * input with that transform, test it against the clip and append to the device's picture. What
 * lies wholly inside the clip stays one simple shape. What crosses its edge is cut, fills by path
 * intersection and outlines by clipLine. The engine writes through a reference into the device
 * that owns it, so it must not outlive that device.
 */
#include "vcl/metafiledevice.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <limits>
#include <optional>

namespace vcl {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr int kColourDepth = 32;

// Touching edges count, and so does a rectangle without width or height. QRectF::intersects
// refuses those, which would lose horizontal and vertical lines.
bool overlaps(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

// Accepts an inner rectangle of no width or height, such as the bounds of a horizontal line, which
// QRectF::contains refuses.
bool holds(const QRectF& outer, const QRectF& inner)
{
    return outer.left() <= inner.left() && inner.right() <= outer.right() && outer.top() <= inner.top() &&
           inner.bottom() <= outer.bottom();
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
QPoint rounded(QPointF p) { return QPoint(int(std::lround(p.x())), int(std::lround(p.y()))); }

// The vertices rounded to whole units, repeats dropped (and the closing
// vertex of a ring, which the formats close themselves).
std::vector<QPoint> roundedVertices(const QPolygonF& poly, bool ring)
{
    std::vector<QPoint> out;
    out.reserve(std::size_t(poly.size()));
    for (const QPointF& p : poly) {
        const QPoint q = rounded(p);
        // Repeats are judged after rounding, so 10.2 and 10.4 on the same row become one vertex.
        if (out.empty() || out.back() != q) out.push_back(q);
    }
    if (ring && out.size() > 1 && out.front() == out.back()) out.pop_back();
    return out;
}

// The part of the segment a-b inside `r` (Liang and Barsky).
std::optional<std::pair<QPointF, QPointF>> clipSegment(QPointF a, QPointF b, const QRectF& r)
{
    // t0 and t1 bound the visible part as shares of the way from a to b. For (0,5)-(20,5) in a 10
    // by 10 rectangle at the origin, the right edge gives t = 10/20, so t1 drops to 0.5 and the
    // result is (0,5)-(10,5).
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: there is no crossing to divide for, and a segment on the outer
        // side is lost whole. A segment of no length takes this branch for all four edges.
        if (p[i] == 0) {
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this edge, which limits its start; a
        // positive one means it leaves, which limits its end.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return std::nullopt;
    }
    return std::make_pair(QPointF(a.x() + t0 * dx, a.y() + t0 * dy),
                          QPointF(a.x() + t1 * dx, a.y() + t1 * dy));
}

// The pieces of a line inside `r`, each a line of its own.
std::vector<QPolygonF> clipLine(const QPolygonF& line, const QRectF& r)
{
    std::vector<QPolygonF> pieces;
    QPolygonF piece;
    auto flush = [&] {
        if (piece.size() > 1) pieces.push_back(piece);
        piece.clear();
    };
    // Starts at the second vertex, so a line of one vertex or none gives no pieces. The line
    // (0,5), (20,5), (20,8), (0,8) in a 10 by 10 rectangle gives two: (0,5)-(10,5) and
    // (10,8)-(0,8).
    for (qsizetype i = 1; i < line.size(); ++i) {
        const auto part = clipSegment(line[i - 1], line[i], r);
        if (!part) {
            flush();
            continue;
        }
        // A segment that does not go on from the last kept point has come in from outside and
        // starts a new piece.
        if (piece.isEmpty() || piece.back() != part->first) {
            flush();
            piece << part->first;
        }
        piece << part->second;
        // The end was cut off, so the line leaves the rectangle here and the piece is finished. An
        // uncut end leaves the piece open for the next segment.
        if (part->second != line[i]) flush();
    }
    flush();
    return pieces;
}

// `scale` turns the pen's width into device units, never below 1: width 1.5 at scale 2 gives 3,
// width 0.2 at scale 1 gives 1. Cosmetic pens and pens of width 0 stay at 1 whatever the scale.
MetaPen metaPen(const QPen& pen, double scale)
{
    if (pen.style() == Qt::NoPen) return {fromQColor(pen.color()), 1, psClear};
    int width = 1;
    if (!pen.isCosmetic() && pen.widthF() > 0) width = std::max(1, int(std::lround(pen.widthF() * scale)));
    TPenStyle style = psSolid;
    switch (pen.style()) {
    case Qt::DashLine: style = psDash; break;
    case Qt::DotLine: style = psDot; break;
    case Qt::DashDotLine: style = psDashDot; break;
    case Qt::DashDotDotLine: style = psDashDotDot; break;
    // Solid pens and custom dash patterns both end up solid.
    default: break;
    }
    return {fromQColor(pen.color()), width, style};
}

MetaBrush metaBrush(const QBrush& brush)
{
    const TColor c = fromQColor(brush.color());
    switch (brush.style()) {
    case Qt::NoBrush: return {c, bsClear};
    case Qt::HorPattern: return {c, bsHorizontal};
    case Qt::VerPattern: return {c, bsVertical};
    case Qt::CrossPattern: return {c, bsCross};
    case Qt::BDiagPattern: return {c, bsBDiagonal};
    case Qt::FDiagPattern: return {c, bsFDiagonal};
    case Qt::DiagCrossPattern: return {c, bsDiagCross};
    // Dense patterns, gradients and textures are reduced to a solid fill in the brush's colour().
    default: return {c, bsSolid};
    }
}

} // namespace

// The add methods and recordPath take device coordinates; the draw methods take logical ones and
// must map them first. Mapping twice or not at all would misplace the shape without any error.
class MetafilePaintEngine final : public QPaintEngine {
public:
    // AllFeatures tells QPainter not to emulate anything, so coordinates arrive untransformed. The
    // clip starts as the whole device.
    MetafilePaintEngine(MetafilePicture& out, QSize size, int dpi)
        : QPaintEngine(QPaintEngine::AllFeatures), out_(out), device_(QPointF(0, 0), QSizeF(size)),
          clip_(device_), dpi_(dpi)
    {}

    // Nothing is reset here, so a second painter on the same device adds to the shapes already
    // recorded.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override;

    using QPaintEngine::drawEllipse;
    using QPaintEngine::drawLines;
    using QPaintEngine::drawPoints;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawEllipse(const QRectF& r) override;
    void drawPoints(const QPointF* points, int count) override;
    void drawTextItem(const QPointF& p, const QTextItem& item) override;
    // Images are not part of the picture.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}

private:
    // The mean of the two axis scales: 2 across and 8 down give a determinant of 16 and a scale of
    // 4. A pure rotation gives 1, and abs() takes care of mirroring.
    double scale() const { return std::sqrt(std::abs(transform_.determinant())); }
    // Any rotation, even by 90 degrees, counts as not aligned, and the shape then takes the path
    // route.
    bool axisAligned() const { return transform_.type() <= QTransform::TxScale; }
    // A path in device pixels, filled and outlined as the pen and brush say.
    void recordPath(const QPainterPath& path);
    // The fill is taken from brush_, but the pen is passed in, so that a cut fill can be recorded
    // without an outline.
    void addPolygon(const QList<QPolygonF>& rings, bool winding, const MetaPen& pen);
    void addLine(const QPolygonF& line);
    void addLineClipped(const QPolygonF& line);
    // A rectangle or an ellipse between two corners, right and bottom exclusive.
    void addBox(MetaShapeKind kind, const MetaPen& pen, const MetaBrush& brush, QPoint topLeft,
                QPoint bottomRight);

    MetafilePicture& out_;
    // Both in device pixels; clip_ never reaches beyond device_.
    QRectF device_, clip_;
    int dpi_;
    QTransform transform_;
    MetaPen pen_;
    MetaBrush brush_;
    QFont font_;
    TColor textColour_ = clBlack;
};

void MetafilePaintEngine::updateState(const QPaintEngineState& state)
{
    const DirtyFlags flags = state.state();
    // Must come first, because scale() in the pen step below reads transform_.
    if (flags & DirtyTransform) transform_ = state.transform();
    // The recorded pen width is already scaled, so a new transform needs a new pen even when the
    // painter's pen is the same.
    if (flags & (DirtyPen | DirtyTransform)) {
        pen_ = metaPen(state.pen(), scale());
        // Text takes the pen's colour, even from a pen that draws no lines.
        textColour_ = fromQColor(state.pen().color());
    }
    if (flags & DirtyBrush) brush_ = metaBrush(state.brush());
    if (flags & DirtyFont) font_ = state.font();
    // Rebuilt from the full device each time, so that a clip that was lifted or widened takes
    // effect.
    if (flags & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled | DirtyTransform)) {
        clip_ = device_;
        // clipBoundingRect() is in logical coordinates and has to be mapped. A clip that is not a
        // rectangle counts as its bounding rectangle.
        if (const QPainter* p = painter(); p && p->hasClipping())
            clip_ = clip_.intersected(p->transform().mapRect(p->clipBoundingRect()));
    }
}

void MetafilePaintEngine::addPolygon(const QList<QPolygonF>& rings, bool winding, const MetaPen& pen)
{
    MetaShape s;
    s.kind = MetaShapeKind::Polygon;
    s.pen = pen;
    s.brush = brush_;
    s.winding = winding;
    // All rings share one list of points, and `rings` holds the vertex count of each. A square
    // with a square hole gives rings {4, 4} and eight points.
    for (const QPolygonF& ring : rings) {
        std::vector<QPoint> v = roundedVertices(ring, true);
        // Under three vertices a ring has no area. Small rings can shrink to this by rounding, and
        // a shape that loses all its rings is not recorded.
        if (v.size() < 3) continue;
        s.rings.push_back(int(v.size()));
        s.points.insert(s.points.end(), v.begin(), v.end());
    }
    if (!s.rings.empty()) out_.shapes.push_back(std::move(s));
}

void MetafilePaintEngine::addLine(const QPolygonF& line)
{
    MetaShape s;
    s.kind = MetaShapeKind::Polyline;
    s.pen = pen_;
    // A clear brush, so that the line's inside is not filled.
    s.brush = {clWhite, bsClear};
    s.points = roundedVertices(line, false);
    // A line whose vertices all round to the same unit leaves no shape.
    if (s.points.size() >= 2) out_.shapes.push_back(std::move(s));
}

void MetafilePaintEngine::addBox(MetaShapeKind kind, const MetaPen& pen, const MetaBrush& brush,
                                 QPoint topLeft, QPoint bottomRight)
{
    MetaShape s;
    s.kind = kind;
    s.pen = pen;
    s.brush = brush;
    s.points = {topLeft, bottomRight};
    out_.shapes.push_back(std::move(s));
}

void MetafilePaintEngine::addLineClipped(const QPolygonF& line)
{
    if (holds(clip_, line.boundingRect())) {
        addLine(line);
        return;
    }
    for (const QPolygonF& piece : clipLine(line, clip_)) addLine(piece);
}

void MetafilePaintEngine::recordPath(const QPainterPath& path)
{
    const bool fill = brush_.style != bsClear, stroke = pen_.style != psClear;
    if (!fill && !stroke) return;
    // The control points enclose the curve but may reach further than it does. A curve wrongly
    // taken to cross the edge only goes the longer way below.
    const QRectF bounds = path.controlPointRect();
    if (!overlaps(bounds, clip_)) return;
    const bool winding = path.fillRule() == Qt::WindingFill;
    // Curves become short straight segments here, one polygon for each subpath.
    const QList<QPolygonF> subpaths = path.toSubpathPolygons();
    if (holds(clip_, bounds)) {
        if (fill) {
            // One shape carries both fill and outline. All subpaths go in together, since the fill
            // rule needs them side by side to leave holes open.
            addPolygon(subpaths, winding, pen_);
            return;
        }
        // A closed subpath repeats its first vertex at the end, and addLine keeps that repeat, so
        // the outline still closes.
        for (const QPolygonF& sp : subpaths) addLine(sp);
        return;
    }
    // Across the edge: the fill cut at the edge, the outline cut into
    // pieces, so that the edge gets no outline of its own.
    if (fill) {
        QPainterPath edge;
        edge.addRect(clip_);
        addPolygon(path.intersected(edge).toSubpathPolygons(), winding, MetaPen{clBlack, 1, psClear});
    }
    // Added after the fill, so that the outline lies on top of it.
    if (stroke)
        for (const QPolygonF& sp : subpaths) addLineClipped(sp);
}

void MetafilePaintEngine::drawPath(const QPainterPath& path) { recordPath(transform_.map(path)); }

void MetafilePaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode)
{
    if (count <= 0) return;
    QPolygonF poly(count);
    for (int i = 0; i < count; ++i) poly[i] = transform_.map(points[i]);
    if (mode == PolylineMode) {
        // A polyline is never filled, whatever the brush.
        if (pen_.style != psClear) addLineClipped(poly);
        return;
    }
    const bool winding = mode == WindingMode;
    if (holds(clip_, poly.boundingRect())) {
        if (brush_.style != bsClear || pen_.style != psClear) addPolygon({poly}, winding, pen_);
        return;
    }
    QPainterPath path;
    path.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
    path.addPolygon(poly);
    // Adds the side from the last vertex to the first, which the outline would lack when it is cut
    // into lines.
    path.closeSubpath();
    recordPath(path);
}

void MetafilePaintEngine::drawRects(const QRectF* rects, int count)
{
    for (int i = 0; i < count; ++i) {
        const QRectF& r = rects[i];
        if (axisAligned()) {
            const QRectF m = transform_.mapRect(r);
            if (pen_.style == psClear) {
                // A fill: the rectangle outlined in its own colour covers
                // exactly its pixels in the formats.
                if (brush_.style == bsClear) continue;
                // An axis-aligned rectangle cut by the clip is still a rectangle, so a plain fill
                // needs no path.
                const QRectF cut = m.intersected(clip_);
                const QPoint a = rounded(cut.topLeft()), b = rounded(cut.bottomRight());
                // Sides can meet after rounding: a fill from x = 10.1 to 10.4 has no width left
                // and is skipped.
                if (cut.isEmpty() || a.x() == b.x() || a.y() == b.y()) continue;
                // A patterned fill gets no outline, as a solid one would show as a frame around
                // the pattern.
                addBox(MetaShapeKind::Rectangle,
                       brush_.style == bsSolid ? MetaPen{brush_.color, 1, psSolid}
                                               : MetaPen{clBlack, 1, psClear},
                       brush_, a, b);
                continue;
            }
            if (holds(clip_, m)) {
                // The outline runs along the rectangle's right and bottom
                // edges too, which the formats leave out.
                addBox(MetaShapeKind::Rectangle, pen_, brush_, rounded(m.topLeft()),
                       rounded(m.bottomRight()) + QPoint(1, 1));
                continue;
            }
        }
        // Left for this route are rotated or sheared rectangles and outlined ones that cross the
        // clip's edge.
        QPainterPath path;
        path.addRect(r);
        recordPath(transform_.map(path));
    }
}

void MetafilePaintEngine::drawLines(const QLineF* lines, int count)
{
    if (pen_.style == psClear) return;
    for (int i = 0; i < count; ++i) {
        // Each line is cut and recorded on its own; lines that share an end are not joined.
        const auto part = clipSegment(transform_.map(lines[i].p1()), transform_.map(lines[i].p2()), clip_);
        if (part) addLine(QPolygonF({part->first, part->second}));
    }
}

void MetafilePaintEngine::drawEllipse(const QRectF& r)
{
    if (axisAligned()) {
        const QRectF m = transform_.mapRect(r);
        // An ellipse cut by the clip is no longer an ellipse, so it goes on as a path and ends up
        // as polygons or lines.
        if (holds(clip_, m)) {
            addBox(MetaShapeKind::Ellipse, pen_, brush_, rounded(m.topLeft()), rounded(m.bottomRight()));
            return;
        }
    }
    QPainterPath path;
    path.addEllipse(r);
    recordPath(transform_.map(path));
}

void MetafilePaintEngine::drawPoints(const QPointF* points, int count)
{
    if (pen_.style == psClear) return;
    for (int i = 0; i < count; ++i) {
        const QPointF p = transform_.map(points[i]);
        if (!clip_.contains(p)) continue;
        const QPoint at = rounded(p);
        // One unit filled and outlined in the pen's colour, whatever the pen's width: a point at
        // (3,4) gets the corners (3,4) and (4,5).
        addBox(MetaShapeKind::Rectangle, {pen_.color, 1, psSolid}, {pen_.color, bsSolid}, at,
               at + QPoint(1, 1));
    }
}

void MetafilePaintEngine::drawTextItem(const QPointF& p, const QTextItem& item)
{
    const QPointF at = transform_.map(p);
    // Text is kept or dropped whole by where its baseline starts; it is never cut at the clip.
    if (!clip_.contains(at)) return;
    const QFont font = item.font();
    constexpr double kPointsPerInch = 72.0;
    // pixelSize() is -1 for a font set in points. At 96 dpi, 12 points give 12 * 96 / 72 = 16
    // pixels.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi_ / kPointsPerInch;
    auto t = std::make_shared<MetaText>();
    t->text = item.text();
    t->font.name = font.family();
    // Negative by the Windows convention, where it means the height of the characters and not of
    // the cell. 16 pixels at scale 2 give -32.
    t->font.height = -std::max(1, int(std::lround(pixels * scale())));
    t->font.weight = font.weight();
    t->font.italic = font.italic();
    t->font.underline = font.underline();
    t->font.strikeOut = font.strikeOut();
    t->color = textColour_;
    if (const QPainter* painter = this->painter(); painter && painter->backgroundMode() == Qt::OpaqueMode) {
        t->opaque = true;
        t->background = fromQColor(painter->background().color());
    }
    // Qt gives the baseline's start.
    t->align = mtaBaseline;
    MetaShape s;
    s.kind = MetaShapeKind::Text;
    s.points = {rounded(at)};
    s.text = std::move(t);
    out_.shapes.push_back(std::move(s));
}

// ---- The device -----------------------------------------------------------------------------

MetafilePaintDevice::MetafilePaintDevice(QSize size, int dotsPerInch)
    : size_(size.expandedTo(QSize(1, 1))), dpi_(std::max(1, dotsPerInch)),
      engine_(std::make_unique<MetafilePaintEngine>(picture_, size_, dpi_))
{
    // The initializers raise an empty size to 1 by 1 and the resolution to at least 1, so the
    // frame is never empty and metric() never divides by zero.
    picture_.frame = QRect(QPoint(0, 0), size_);
    picture_.unitsPerInch = dpi_;
}

MetafilePaintDevice::~MetafilePaintDevice() = default;

// The same engine each time; the device keeps ownership.
QPaintEngine* MetafilePaintDevice::paintEngine() const { return engine_.get(); }

int MetafilePaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    // 800 units at 96 dpi are 800 * 25.4 / 96 = 211.67, reported as 212 mm.
    case PdmWidthMM: return int(std::lround(size_.width() * kMillimetresPerInch / dpi_));
    case PdmHeightMM: return int(std::lround(size_.height() * kMillimetresPerInch / dpi_));
    case PdmNumColors: return std::numeric_limits<int>::max();
    case PdmDepth: return kColourDepth;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    // Has to agree with the ratio of 1 above: it is that ratio times Qt's fixed scale.
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return 0;
    }
}

} // namespace vcl
