/*
 * Paints HUD lines, triangles and text into a QImage through one long-lived QPainter. Each draw
 * call takes HUD coordinates, sends them through toPixel, which applies the stored transform and
 * scales to the image size, and paints at once. The transform and line width are kept here, not in
 * the painter, so a change affects only later calls.
 */
#include "nuvra/vorn_painter.h"

#include <QLinearGradient>
#include <QPolygonF>

namespace nuvra::vorn {

namespace {

QColor colourOf(std::uint32_t argb) { return QColor::fromRgba(argb); }

} // namespace

// Painting on the image begins here and ends when the painter member is destroyed with the canvas.
PainterCanvas::PainterCanvas(QImage& image) : image(image), painter(&image)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
}

QPointF PainterCanvas::toPixel(double x, double y) const
{
    // The point is taken as z = 0 and w = 1: row 2 and column 3 of the transform are not used, so
    // there is no perspective divide.
    const double tx = x * transform(0, 0) + y * transform(1, 0) + transform(3, 0);
    const double ty = x * transform(0, 1) + y * transform(1, 1) + transform(3, 1);
    // With tx = ty = 0 a 200 x 100 image gives (100, 50); tx = -1, ty = 1 gives its top left
    // corner (0, 0).
    return {(tx + 1) / 2 * image.width(), (1 - ty) / 2 * image.height()};
}

void PainterCanvas::drawLine(double x0, double y0, std::uint32_t c0, double x1, double y1, std::uint32_t c1)
{
    const QPointF a = toPixel(x0, y0), b = toPixel(x1, y1);
    QPen pen(colourOf(c0), lineWidth);
    if (c0 != c1) {
        // The gradient runs between the pixel end points, so it must be built from a and b, after
        // the transform.
        QLinearGradient gradient(a, b);
        gradient.setColorAt(0, colourOf(c0));
        gradient.setColorAt(1, colourOf(c1));
        pen.setBrush(gradient);
    }
    painter.setPen(pen);
    painter.drawLine(a, b);
}

void PainterCanvas::drawTriangle(double x0, double y0, std::uint32_t c0, double x1, double y1, std::uint32_t,
                                 double x2, double y2, std::uint32_t)
{
    // One colour per triangle: the first corner's.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colourOf(c0));
    painter.drawPolygon(QPolygonF({toPixel(x0, y0), toPixel(x1, y1), toPixel(x2, y2)}));
    painter.setBrush(Qt::NoBrush);
}

void PainterCanvas::drawText(double x, double y, std::uint32_t colour, const QString& text, int flags,
                             float rotationDegrees)
{
    const QPointF at = toPixel(x, y);
    const QRectF box = painter.fontMetrics().boundingRect(text);
    // Aligned like text in a box at the point: "left" puts its left edge
    // there, "bottom" its bottom edge; "center" and "middle" centre it
    // (and win over the edges). No bits: centred both ways.
    double left = -box.width() / 2, top = -box.height() / 2;
    // Offsets from the point to the box's top left corner. For a box 40 wide LEFT gives 0, RIGHT
    // -40 and CENTER -20; a later test overrides an earlier one, so LEFT with RIGHT acts as RIGHT.
    if (flags & text_placement::LEFT) left = 0;
    if (flags & text_placement::RIGHT) left = -box.width();
    if (flags & text_placement::CENTER) left = -box.width() / 2;
    if (flags & text_placement::TOP) top = 0;
    if (flags & text_placement::BOTTOM) top = -box.height();
    if (flags & text_placement::MIDDLE) top = -box.height() / 2;
    // Without save and restore the move and rotation would also shift later drawing, which hands
    // the painter finished pixel positions.
    painter.save();
    painter.translate(at);
    painter.rotate(-rotationDegrees); // HUD angles turn y up, pixels y down
    painter.setPen(colourOf(colour));
    painter.drawText(QRectF(left, top, box.width() + 1, box.height()), Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

void PainterCanvas::setTransform(const Mat4d& t) { transform = t; }

void PainterCanvas::setLineStyle(double width, bool smooth)
{
    // Zero, negative and NaN widths fall back to 1.
    lineWidth = width > 0 ? width : 1;
    painter.setRenderHint(QPainter::Antialiasing, smooth);
}

void PainterCanvas::resetTransform() { transform = Mat4d(); }

} // namespace nuvra::vorn
