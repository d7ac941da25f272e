/*
 * Paints layers, single features and labels through a QPainter. For a layer, the spatial index
 * yields the features in view; each gets the layer's own symbol or the one of its class, the
 * symbol becomes a pen, a brush and a dot colour, and the geometry is then drawn in pixels. Pen
 * and brush must be set before the geometry is drawn, because the drawing code relies on what the
 * painter holds. Labels are a separate pass: the caller passes in a LabelSpace, and boxes taken in
 * earlier calls with the same one keep later labels out.
 */
#include "render.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <optional>
#include <span>
#include <unordered_map>

namespace maplt {

namespace {

// Widths up to 1 collapse to Qt's cosmetic pen, so an outline does not vanish at a small scale:
// 0.5 still gives one pixel, while 2.5 stays 2.5.
QPen outlinePen(TColor c, double width)
{
    QPen pen(toQColor(c));
    pen.setWidthF(width <= 1.0 ? 0.0 : width); // 0: the fast one-pixel pen
    return pen;
}

// The pen and brush a symbol draws with, and the colour of a feature drawn
// as a single pixel.
struct SymbolPaint {
    QPen pen;
    QBrush brush;
    QColor dot;
};

// The case is chosen by the kind passed in, not by the symbol's own SymbolType. k is the output
// scale and multiplies pen widths here; marker sizes are scaled in drawGeometry.
SymbolPaint symbolPaint(const Symbol& s, int kind, double k)
{
    switch (kind) {
    case PolygonShapes: {
        SymbolPaint sp{s.Outline ? outlinePen(s.outlineColor, k) : QPen(Qt::NoPen), {}, {}};
        switch (s.style) {
        case 1: sp.brush = Qt::NoBrush; break;
        // This border is drawn even when Outline is off, at twice the normal width: k = 1.5 gives
        // a pen 3 wide.
        case 2:
            sp.pen = outlinePen(s.outlineColor, 2 * k);
            sp.brush = Qt::NoBrush;
            break;
        // Hatches take the outline colour, not the fill colour; dot below follows the same rule.
        case 3: sp.brush = QBrush(toQColor(s.outlineColor), Qt::VerPattern); break;
        case 4: sp.brush = QBrush(toQColor(s.outlineColor), Qt::BDiagPattern); break;
        case 5: sp.brush = QBrush(toQColor(s.outlineColor), Qt::FDiagPattern); break;
        case 6: sp.brush = QBrush(toQColor(s.outlineColor), Qt::CrossPattern); break;
        case 7: sp.brush = QBrush(toQColor(s.outlineColor), Qt::DiagCrossPattern); break;
        default: sp.brush = toQColor(s.Color); break;
        }
        // Styles 1 to 7 do not use the fill colour, so their dot has the outline colour. A solid
        // polygon under a pixel in size is practically all border, so its outline colour wins as
        // well when it has one.
        sp.dot = s.style >= 1 && s.style <= 7 ? toQColor(s.outlineColor)
                                              : toQColor(s.Outline ? s.outlineColor : s.Color);
        return sp;
    }
    case LineShapes: {
        // A size of zero or less counts as 1, so with k = 2 both Size 0 and Size 1 give a pen 2
        // wide.
        QPen pen = outlinePen(s.Color, std::max(1, s.Size) * k);
        static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine};
        // The range check keeps the table lookup in bounds; an unknown style becomes a solid line.
        pen.setStyle(s.style >= 0 && s.style < 5 ? styles[s.style] : Qt::SolidLine);
        return {pen, Qt::NoBrush, toQColor(s.Color)};
    }
    default:
        return {s.Outline ? outlinePen(s.outlineColor, k) : QPen(Qt::NoPen), toQColor(s.Color),
                toQColor(s.Color)};
    }
}

// Sets pen and brush of a symbol's paint; returns the colour of a feature
// drawn as a single pixel.
QColor applySymbol(QPainter& p, const SymbolPaint& sp)
{
    p.setPen(sp.pen);
    p.setBrush(sp.brush);
    return sp.dot;
}

// Character markers: marker fonts are not on this machine, so each family
// gets a plain shape of its own.
enum class Marker { Circle, Square, Triangle, Cross, Diamond, Star };

// The first four styles map straight to a shape. Style 4 goes by the font name: the symbol's own
// font comes before the layer's, case is ignored, and the first matching word wins.
Marker markerFor(const Symbol& s, const QString& layerFont)
{
    switch (s.style) {
    case 0: return Marker::Circle;
    case 1: return Marker::Square;
    case 2: return Marker::Triangle;
    case 3: return Marker::Cross;
    case 4: {
        const QString font = (s.Font.isEmpty() ? layerFont : s.Font).toLower();
        if (font.contains(QLatin1String("geometric"))) return Marker::Star;
        if (font.contains(QLatin1String("transportation"))) return Marker::Square;
        if (font.contains(QLatin1String("environmental"))) return Marker::Triangle;
        return Marker::Diamond;
    }
    default: return Marker::Circle;
    }
}

// size is the full extent: each shape fits the square of that side centred on c. Apart from the
// cross, the shapes use the pen and brush already on the painter.
void drawMarker(QPainter& p, QPointF c, double size, Marker m, const Symbol& s)
{
    const double r = size / 2;
    switch (m) {
    case Marker::Circle: p.drawEllipse(c, r, r); break;
    case Marker::Square: p.drawRect(QRectF(c.x() - r, c.y() - r, size, size)); break;
    case Marker::Triangle:
        p.drawPolygon(QPolygonF(
            {QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y() + r), QPointF(c.x() - r, c.y() + r)}));
        break;
    case Marker::Diamond:
        p.drawPolygon(QPolygonF({QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y()),
                                 QPointF(c.x(), c.y() + r), QPointF(c.x() - r, c.y())}));
        break;
    case Marker::Star: {
        QPolygonF star;
        // Ten corners 36 degrees apart alternate between the outer and the inner radius. Pixel y
        // grows downwards, so the start angle of -90 degrees puts the first tip at the top; with r
        // = 10 the notches lie 4.5 from the centre.
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double rr = i % 2 == 0 ? r : r * 0.45;
            star << QPointF(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case Marker::Cross: {
        // Two lines have no area for the brush to fill, so the cross needs a pen in the fill
        // colour, a fifth of its size wide (20 gives 4). The old pen must come back, because
        // drawLayer sets pen and brush only when the class changes.
        const QPen old = p.pen();
        p.setPen(QPen(toQColor(s.Color), std::max(1.0, size / 5)));
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        p.setPen(old);
        break;
    }
    }
}

// Pixel coordinates of one ring or path, dropping points that fall within
// half a pixel of the previous one.
void toPixels(const LayerData& d, std::uint32_t b, std::uint32_t e, const ViewTransform& v, QPolygonF& out)
{
    out.clear();
    // Comparisons with NaN are false, so the first point is kept without a special case.
    double lx = NAN, ly = NAN;
    for (std::uint32_t i = b; i < e; ++i) {
        const double x = v.halfW + (d.points[i].x - v.cx) / v.unitsPerPixel;
        const double y = v.halfH - (d.points[i].y - v.cy) / v.unitsPerPixel;
        // The distance is taken from the last point kept, not the last one seen, so small steps
        // add up: x = 0, 0.3, 0.6 on a level line keeps 0 and 0.6. The final point is kept in any
        // case, so that a path ends where it should.
        if (std::abs(x - lx) < 0.5 && std::abs(y - ly) < 0.5 && i + 1 != e) continue;
        out.append(QPointF(x, y));
        lx = x;
        ly = y;
    }
}

void drawGeometry(QPainter& p, const LayerData& d, int feature, const Symbol& s, const QColor& dotColour,
                  const ViewTransform& v, double k, const QString& layerFont)
{
    const FeatureGeom& g = d.features[std::size_t(feature)];
    // An empty shape must stop here: its firstPart is the index at which the next feature's parts
    // begin.
    if (g.partCount == 0) return;
    if (d.kind == PointShapes) {
        const double size = (s.Size > 0 ? s.Size : 7) * k;
        const Marker m = markerFor(s, layerFont);
        // Reading one part is enough, because the loader puts all vertices of a multipoint into a
        // single part.
        for (std::uint32_t i = d.partBegin(g.firstPart); i < d.partEnd(g.firstPart); ++i)
            drawMarker(p, v.toPixel(d.points[i].x, d.points[i].y), size, m, s);
        return;
    }
    // A feature smaller than a pixel is one pixel: the same picture, much faster.
    const double w = g.box.Width() / v.unitsPerPixel, h = g.box.Height() / v.unitsPerPixel;
    // Both sides must be below a pixel, so a long thin feature is still drawn in full. At 10 units
    // per pixel, a box of 8 by 5 units measures 0.8 by 0.5 and becomes a dot at its top left
    // corner. fillRect uses neither pen nor brush, hence the separate colour.
    if (w < 1.0 && h < 1.0) {
        const QPointF c = v.toPixel(g.box.Left, g.box.Top);
        p.fillRect(QRectF(std::floor(c.x()), std::floor(c.y()), 1, 1), dotColour);
        return;
    }
    // The buffer is reused from ring to ring to save allocations; thread_local gives each drawing
    // thread its own.
    static thread_local QPolygonF ring;
    if (d.kind == LineShapes) {
        // Each part is a polyline of its own, so no line joins the end of one part to the start of
        // the next.
        for (std::uint32_t part = g.firstPart; part < g.firstPart + g.partCount; ++part) {
            toPixels(d, d.partBegin(part), d.partEnd(part), v, ring);
            p.drawPolyline(ring);
        }
        return;
    }
    if (g.partCount == 1) {
        toPixels(d, d.partBegin(g.firstPart), d.partEnd(g.firstPart), v, ring);
        p.drawPolygon(ring, Qt::OddEvenFill);
        return;
    }
    // All rings go into one path so that the odd-even rule can leave holes open: a spot inside
    // both the outer ring and a hole is enclosed twice and stays unfilled. Drawn one by one, the
    // holes would be painted over.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (std::uint32_t part = g.firstPart; part < g.firstPart + g.partCount; ++part) {
        toPixels(d, d.partBegin(part), d.partEnd(part), v, ring);
        path.addPolygon(ring);
        path.closeSubpath();
    }
    p.drawPath(path);
}

// Values of the renderer's field per feature, or null when the renderer
// classifies nothing on this layer.
std::optional<std::span<const double>> classifiedValues(const MapLayer& layer, const LayerData& d,
                                                        std::vector<double>& ids)
{
    if (!layer.Renderer || layer.Renderer->Field.trimmed().isEmpty()) return std::nullopt;
    const int item = layer.FieldIndex(layer.Renderer->Field);
    // Item 0 stands for the feature number, counted from 1. The returned span points into ids, so
    // the caller's vector must outlive it.
    if (item == 0) {
        ids.resize(d.features.size());
        for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = double(i + 1);
        return ids;
    }
    // Table columns start at item 2, so item 2 reads column 0. A negative item or item 1 leaves
    // the layer unclassified.
    if (item < 2) return std::nullopt;
    return d.numbers(item - 2);
}

} // namespace

void drawFeature(QPainter& painter, const LayerData& data, int feature, const Symbol& symbol,
                 const ViewTransform& view, double scale)
{
    // An index out of range draws nothing. After a valid call the painter keeps the symbol's pen
    // and brush.
    if (feature < 0 || feature >= int(data.features.size())) return;
    const QColor dot = applySymbol(painter, symbolPaint(symbol, data.kind, scale));
    drawGeometry(painter, data, feature, symbol, dot, view, scale, QString());
}

void drawLayer(QPainter& painter, const MapLayer& layer, const ViewTransform& view, double scale)
{
    // This shared pointer keeps the data alive for the whole drawing, even if the layer lets go of
    // it meanwhile.
    const std::shared_ptr<const LayerData> data = layer.data();
    if (!data || !layer.Visible) return;
    const LayerData& d = *data;
    const std::vector<std::uint32_t> visible = d.index.query(view.visible(), d.features);
    std::vector<double> ids;
    std::optional<std::span<const double>> values;
    try {
        values = classifiedValues(layer, d, ids);
    } catch (const EMapError&) {
        // A table another program changed since it was read: the features
        // are drawn without classes; reading the layer's values says why.
    }

    const QString font = layer.labelFont.Name;
    Symbol base = layer.Symbol;
    base.SymbolType = d.kind;
    const SymbolPaint basePaint = symbolPaint(base, d.kind, scale);
    if (!values) {
        const QColor dot = applySymbol(painter, basePaint);
        for (std::uint32_t i : visible) drawGeometry(painter, d, int(i), base, dot, view, scale, font);
        return;
    }
    // Classified: each class's pen and brush made once, and set only when
    // the class changes.
    const ClassBreaksRenderer& r = *layer.Renderer;
    std::vector<Symbol> symbols;
    std::vector<SymbolPaint> paints;
    for (int i = 0; i < r.SymbolCount(); ++i) {
        Symbol s = r.Symbol(i);
        s.SymbolType = d.kind;
        symbols.push_back(s);
        paints.push_back(symbolPaint(s, d.kind, scale));
    }
    // -1 already means the base symbol, so the start value has to be another one; otherwise a
    // first feature without a class would be drawn with whatever pen the painter had.
    int current = -2;
    QColor dot;
    for (std::uint32_t i : visible) {
        // Features beyond the end of the values, and those whose value is NaN, get the base
        // symbol. NaN must not reach SymbolIndexFor: it is below no break and would land in the
        // class after the last set one.
        const double v = i < values->size() ? (*values)[i] : NAN;
        const int cls = std::isnan(v) ? -1 : r.SymbolIndexFor(v);
        const Symbol& s = cls < 0 ? base : symbols[std::size_t(cls)];
        if (cls != current) {
            dot = applySymbol(painter, cls < 0 ? basePaint : paints[std::size_t(cls)]);
            current = cls;
        }
        drawGeometry(painter, d, int(i), s, dot, view, scale, font);
    }
}

namespace {

// A point inside the polygon for its label: the box centre when it lies
// inside, else the middle of the widest inside span on the centre's row.
QPointF labelPoint(const LayerData& d, int feature)
{
    const FeatureGeom& g = d.features[std::size_t(feature)];
    const Point c = g.box.Center();
    if (d.kind == PointShapes)
        return {d.points[d.partBegin(g.firstPart)].x, d.points[d.partBegin(g.firstPart)].y};
    if (d.kind == LineShapes) {
        const std::uint32_t b = d.partBegin(g.firstPart), e = d.partEnd(g.firstPart);
        // The middle vertex by count, not by length: of 5 vertices the one at index 2.
        const XY& m = d.points[b + (e - b) / 2];
        return {m.x, m.y};
    }
    if (d.containsPoint(feature, c.x, c.Y)) return {c.x, c.Y};
    std::vector<double> xs;
    for (std::uint32_t part = g.firstPart; part < g.firstPart + g.partCount; ++part) {
        const std::uint32_t b = d.partBegin(part), e = d.partEnd(part);
        // j trails i and starts at the last vertex, so the edge that closes the ring is tested
        // too.
        for (std::uint32_t i = b, j = e - 1; i < e; j = i++) {
            const XY& a = d.points[i];
            const XY& o = d.points[j];
            // An edge counts when exactly one end lies above the row. This skips level edges,
            // which would divide by zero, and counts a vertex on the row consistently, so each
            // ring gives an even number of crossings. An edge from (0,0) to (10,20) meets row 5 at
            // x = 2.5.
            if ((a.y > c.Y) != (o.y > c.Y)) xs.push_back(a.x + (c.Y - a.y) * (o.x - a.x) / (o.y - a.y));
        }
    }
    // Once sorted, the crossings pair up into inside spans, with holes already left out. Crossings
    // 1, 3, 6, 12 give spans of 2 and 6, and the label goes to x = 9.
    std::sort(xs.begin(), xs.end());
    double best = -1, bx = c.x;
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
        if (xs[i + 1] - xs[i] > best) {
            best = xs[i + 1] - xs[i];
            bx = (xs[i] + xs[i + 1]) / 2;
        }
    return {bx, c.Y};
}

} // namespace

// take() files a box under each cell it touches, so looking through the cells of r is enough to
// find an overlap. A box from x = 50 to 130 covers columns 0 to 2. Boxes that merely share an edge
// do not count as overlapping.
bool LabelSpace::isFree(const QRectF& r) const
{
    const int x0 = int(std::floor(r.left() / kCell)), x1 = int(std::floor(r.right() / kCell));
    const int y0 = int(std::floor(r.top() / kCell)), y1 = int(std::floor(r.bottom() / kCell));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const auto it = cells_.find(key(x, y));
            if (it == cells_.end()) continue;
            for (const QRectF& o : it->second)
                if (o.intersects(r)) return false;
        }
    return true;
}

// The cell range must be worked out exactly as in isFree, or later lookups would miss this box. A
// refused box leaves the space unchanged.
bool LabelSpace::take(const QRectF& r)
{
    if (!isFree(r)) return false;
    const int x0 = int(std::floor(r.left() / kCell)), x1 = int(std::floor(r.right() / kCell));
    const int y0 = int(std::floor(r.top() / kCell)), y1 = int(std::floor(r.bottom() / kCell));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) cells_[key(x, y)].push_back(r);
    return true;
}

void drawLabels(QPainter& painter, const MapLayer& layer, const ViewTransform& view, double scale,
                LabelSpace& space)
{
    const std::shared_ptr<const LayerData> data = layer.data();
    if (!data || !layer.Visible || layer.labelfield.trimmed().isEmpty()) return;
    const int item = layer.FieldIndex(layer.labelfield);
    if (item < 0) return;
    const LayerData& d = *data;

    QFont font(layer.labelFont.Name);
    font.setBold(layer.labelFont.Bold);
    if (layer.labelheight > 0) {
        // labelheight is in map units, so the text grows and shrinks with the zoom within limits:
        // 100 units at 5 per pixel give 20 pixels, while at 50 per pixel the 2 pixels are raised
        // to 6 (scale 1).
        const double px = std::clamp(layer.labelheight / view.unitsPerPixel, 6.0 * scale, 64.0 * scale);
        font.setPixelSize(std::max(1, int(std::lround(px))));
    } else {
        font.setPointSizeF(std::max(1, layer.labelFont.Size) * scale);
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(toQColor(layer.labelcolor));
    const QFontMetricsF fm(font, painter.device());
    const Rectangle shown = view.visible();
    const double charWidth = fm.averageCharWidth();
    const double lineHeight = fm.height();
    // Half the marker plus two pixels, with the same default size of 7 as in drawGeometry: 5.5
    // pixels at scale 1.
    const double markerGap = ((layer.Symbol.Size > 0 ? layer.Symbol.Size : 7) / 2.0 + 2) * scale;
    for (std::uint32_t i : d.index.query(shown, d.features)) {
        QString text;
        try {
            text = layer.Value(int(i), item);
        } catch (const EMapError&) {
            // Leaving just the loop, not the function, lets painter.restore() still run.
            break; // a table changed since it was read: no labels from it
        }
        if (text.isEmpty()) continue;
        const QPointF at = labelPoint(d, int(i));
        const QPointF px = view.toPixel(at.x(), at.y());
        // A feature partly in view can have its label point far outside. With halfW = 400,
        // anything more than 2600 pixels from the centre is dropped.
        if (std::abs(px.x() - view.halfW) > 4 * view.halfW + 1000 ||
            std::abs(px.y() - view.halfH) > 4 * view.halfH + 1000)
            continue; // written far out of sight
        // Most labels of a crowded view do not fit; a guess of the box turns
        // them away before the text is measured.
        const double guessWidth = 0.6 * charWidth * text.size();
        const QPointF guessCentre =
            d.kind == PointShapes ? QPointF(px.x() + markerGap + guessWidth / 2, px.y()) : px;
        if (!space.isFree(QRectF(guessCentre.x() - guessWidth / 2, guessCentre.y() - lineHeight / 4,
                                 guessWidth, lineHeight / 2)))
            continue;
        QRectF box = fm.boundingRect(text);
        if (d.kind == PointShapes)
            box.moveTopLeft(QPointF(px.x() + markerGap, px.y() - box.height() / 2));
        else
            box.moveCenter(px);
        if (!space.take(box)) continue;
        // drawText expects the baseline, which lies one ascent below the top of the box.
        painter.drawText(QPointF(box.left(), box.top() + fm.ascent()), text);
    }
    painter.restore();
}

} // namespace maplt
