// The picture a metafile holds, as values: the shapes drawn, in order, each
// with the pen, brush and font it was drawn with, in logical units of the
// reference device (screen pixels for the recording canvas). The metafile
// formats are written from it and read into it (vcl/metafile.h); nothing
// here draws.
#pragma once

#include "vcl/graphics.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace vcl {

enum class MetaShapeKind : std::uint8_t { Polygon, Polyline, Rectangle, Ellipse, Text };

struct MetaPen {
    TColor color = clBlack;
    int width = 1;
    TPenStyle style = psSolid; // psClear: no outline
    bool operator==(const MetaPen&) const = default;
};

struct MetaBrush {
    TColor color = clWhite;
    TBrushStyle style = bsSolid; // bsClear: no fill
    bool operator==(const MetaBrush&) const = default;
};

// A font as the formats describe it: `height` in logical units, negative
// for the height of the characters (the class library's Font.Height),
// positive for the height of the cell; `weight` 100 to 900 (400 normal).
struct MetaFont {
    QString name = QStringLiteral("Arial");
    int height = -9;
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    bool operator==(const MetaFont&) const = default;
};

// Text alignment flags of the formats: the reference point is the text's
// top left corner when none is set.
enum MetaTextAlign : std::uint16_t {
    mtaTop = 0,
    mtaUpdateCP = 1,
    mtaRight = 2,
    mtaCenter = 6,
    mtaBottom = 8,
    mtaBaseline = 24,
};

struct MetaText {
    QString text;
    MetaFont font;
    TColor color = clBlack;
    bool opaque = false; // the text's cell is filled with `background`
    TColor background = clWhite;
    std::uint16_t align = mtaTop;
    bool operator==(const MetaText&) const = default;
};

struct MetaShape {
    MetaShapeKind kind = MetaShapeKind::Polygon;
    MetaPen pen;
    MetaBrush brush;
    bool winding = false; // polygons: the nonzero fill rule, else alternate (even-odd)
    // Polygon and Polyline: the vertices; Rectangle and Ellipse: the two
    // corners, right and bottom exclusive; Text: the reference point.
    std::vector<QPoint> points;
    // Polygon: the vertices of each ring, in order (their sum is the number
    // of points); one ring is a simple polygon.
    std::vector<int> rings;
    std::shared_ptr<const MetaText> text; // Text only
    bool operator==(const MetaShape& o) const;
};

class MetafilePicture {
public:
    std::vector<MetaShape> shapes;
    // The rectangle the picture covers (right and bottom exclusive); when it
    // is not valid, the picture covers what is drawn.
    QRect frame;
    // Logical units per inch of the reference device.
    int unitsPerInch = 96;

    bool empty() const { return shapes.empty(); }
    // The rectangle the shapes cover: outlines by their pen's width, texts
    // by their measured cell.
    QRect bounds() const;
    // The frame, or the bounds without one.
    QRect area() const { return frame.isValid() ? frame : bounds(); }
    // Adds the shapes of `other`, moved by `offset`.
    void append(const MetafilePicture& other, QPoint offset);
};

// The cell of `text` in `font` (logical units equal to pixels): measured
// with the font that stands in for it when a Qt GUI application runs,
// estimated from the height otherwise.
QSize MetaTextExtent(const MetaFont& font, const QString& text);

} // namespace vcl
