/*
 * Measures, compares and joins recorded pictures. MetafilePicture::bounds unites the rectangles of
 * its shapes, and a text's rectangle comes from its measured size, its reference point and its
 * alignment. Text is measured with Qt's font metrics when a GUI application exists and by fixed
 * ratios otherwise, so the bounds of the same picture can differ between the two.
 */
#include "vcl/metapicture.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

// Without fonts, a character is this part of the height wide and the cell
// this many heights high (the canvas's estimate).
constexpr double kEstimatedCharWidth = 0.55;
constexpr double kEstimatedCellHeight = 1.2;
constexpr double kEstimatedAscent = 0.8;

// QFontMetrics needs a QGuiApplication. With a plain QCoreApplication, or no application at all,
// the cast gives null.
bool fontsAvailable() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

QFont qfontOf(const MetaFont& f)
{
    QFont q(substituteFamily(f.name));
    // The sign of the height is dropped, and 0 becomes 1, since Qt takes only pixel sizes above
    // zero.
    q.setPixelSize(std::max(1, std::abs(f.height)));
    q.setWeight(QFont::Weight(std::clamp(f.weight, 100, 900)));
    q.setItalic(f.italic);
    return q;
}

int ascentOf(const MetaFont& f)
{
    if (!fontsAvailable()) return int(std::lround(std::abs(f.height) * kEstimatedAscent));
    return QFontMetrics(qfontOf(f)).ascent();
}

// The text's cell placed by its reference point and alignment.
QRect textCell(const MetaShape& s)
{
    // The caller must have checked that the shape has a text.
    const MetaText& t = *s.text;
    const QSize size = MetaTextExtent(t.font, t.text);
    QPoint at = s.points.empty() ? QPoint() : s.points.front();
    // The full mask is compared, and before the right-hand test, because in the Windows flags
    // centre includes the bit for right. Baseline and bottom below follow the same pattern. A
    // centred text 40 wide at x = 100 starts at 80.
    if ((t.align & mtaCenter) == mtaCenter)
        at.rx() -= size.width() / 2;
    else if (t.align & mtaRight)
        at.rx() -= size.width();
    if ((t.align & mtaBaseline) == mtaBaseline)
        at.ry() -= ascentOf(t.font);
    else if (t.align & mtaBottom)
        at.ry() -= size.height();
    return QRect(at, size);
}

QRect pointsBounds(const std::vector<QPoint>& points)
{
    if (points.empty()) return {};
    int l = points.front().x(), r = l, t = points.front().y(), b = t;
    for (const QPoint& p : points) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    // Both corners are inclusive, so a single point gives a rectangle of 1 by 1.
    return QRect(QPoint(l, t), QPoint(r, b));
}

QRect shapeBounds(const MetaShape& s)
{
    switch (s.kind) {
    case MetaShapeKind::Text: return s.text ? textCell(s) : QRect();
    case MetaShapeKind::Rectangle:
    case MetaShapeKind::Ellipse:
        // Right and bottom exclusive.
        if (s.points.size() < 2) return {};
        // The corners (0,0) and (10,5) give a rectangle 10 wide and 5 high.
        return QRect(s.points[0], s.points[1] - QPoint(1, 1)).normalized();
    default: {
        QRect r = pointsBounds(s.points);
        // A wide pen reaches half its width beyond the line.
        const int half = s.pen.style == psClear ? 0 : std::max(0, s.pen.width / 2);
        // Null means there were no points. Growing it would turn it into a valid rectangle around
        // the origin.
        return r.isNull() ? r : r.adjusted(-half, -half, half, half);
    }
    }
}

} // namespace

bool MetaShape::operator==(const MetaShape& o) const
{
    // Texts are equal when they are the same object or have equal contents; a missing text equals
    // only another missing one.
    const bool sameText = text == o.text || (text && o.text && *text == *o.text);
    return kind == o.kind && pen == o.pen && brush == o.brush && winding == o.winding && points == o.points &&
           rings == o.rings && sameText;
}

QSize MetaTextExtent(const MetaFont& font, const QString& text)
{
    // At height 20, ten characters are estimated at 110 by 24 when no fonts are available.
    const int h = std::max(1, std::abs(font.height));
    if (!fontsAvailable())
        return QSize(int(std::lround(text.size() * h * kEstimatedCharWidth)),
                     int(std::lround(h * kEstimatedCellHeight)));
    const QFontMetrics fm(qfontOf(font));
    return QSize(fm.horizontalAdvance(text), fm.height());
}

QRect MetafilePicture::bounds() const
{
    QRect all;
    for (const MetaShape& s : shapes) {
        const QRect r = shapeBounds(s);
        // Shapes without area, such as an empty text, are skipped and do not stretch the result
        // towards their position.
        if (r.isValid()) all = all.isValid() ? all.united(r) : r;
    }
    return all;
}

void MetafilePicture::append(const MetafilePicture& other, QPoint offset)
{
    shapes.reserve(shapes.size() + other.shapes.size());
    for (const MetaShape& s : other.shapes) {
        MetaShape moved = s;
        // The points also place texts and boxes, so nothing else has to move. This picture's own
        // frame and resolution stay as they are.
        for (QPoint& p : moved.points) p += offset;
        shapes.push_back(std::move(moved));
    }
}

} // namespace vcl
