// QPainter's drawing recorded as metafile shapes: fills, outlines, lines,
// ellipses and texts in device pixels, cut at the device's rectangle and
// the painter's clip.
#include "vcl/metafiledevice.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

using namespace vcl;

namespace {

// The painter sits in an inner block so that it has finished before the picture is read. The frame
// has to equal the device's rectangle whatever was drawn, even when shapes were cut or dropped.
std::vector<MetaShape> recorded(QSize size, const std::function<void(QPainter&)>& draw)
{
    MetafilePaintDevice device(size);
    {
        QPainter p(&device);
        draw(p);
    }
    EXPECT_EQ(device.picture().frame, QRect(QPoint(0, 0), size));
    return device.picture().shapes;
}

bool inside(const std::vector<QPoint>& points, const QRect& r)
{
    // QRect::right() is the last pixel inside, not the edge: for a width of 100 it is 99, and a
    // cut polygon may have points at 100.
    for (const QPoint& p : points)
        if (p.x() < r.left() || p.x() > r.right() + 1 || p.y() < r.top() || p.y() > r.bottom() + 1)
            return false;
    return true;
}

TEST(MetafileDevice, AFillCoversItsPixelsAndAFilledPolygonKeepsItsOutline)
{
    const auto s = recorded(QSize(200, 100), [](QPainter& p) {
        p.fillRect(QRect(0, 0, 200, 100), QColor(150, 150, 150));
        p.setPen(QColor(0, 0, 0));
        p.setBrush(QColor(255, 0, 0));
        p.drawPolygon(QPolygonF({QPointF(10.4, 10.6), QPointF(50, 10), QPointF(50, 40), QPointF(10, 40)}));
    });
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].kind, MetaShapeKind::Rectangle);
    EXPECT_EQ(s[0].points, (std::vector<QPoint>{{0, 0}, {200, 100}}));
    EXPECT_EQ(s[0].brush.color, RGB(150, 150, 150));
    EXPECT_EQ(s[0].pen.color, RGB(150, 150, 150)) << "the fill's outline is its own colour";
    EXPECT_EQ(s[1].kind, MetaShapeKind::Polygon);
    // Corners go to the nearest whole pixel: (10.4, 10.6) becomes (10, 11).
    EXPECT_EQ(s[1].points, (std::vector<QPoint>{{10, 11}, {50, 10}, {50, 40}, {10, 40}}));
    EXPECT_EQ(s[1].brush, (MetaBrush{RGB(255, 0, 0), bsSolid}));
    EXPECT_EQ(s[1].pen.color, clBlack);
    EXPECT_NE(s[1].pen.style, psClear);
}

TEST(MetafileDevice, APathWithAHoleIsOnePolygonOfTwoRings)
{
    const auto s = recorded(QSize(100, 100), [](QPainter& p) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(10, 10, 60, 60);
        path.addRect(30, 30, 10, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(QColor(0, 128, 0), Qt::BDiagPattern));
        p.drawPath(path);
    });
    ASSERT_EQ(s.size(), 1u);
    // Four points for each rectangle: the path's closing point, which repeats the first, is not
    // kept.
    EXPECT_EQ(s[0].rings, (std::vector<int>{4, 4}));
    EXPECT_FALSE(s[0].winding);
    EXPECT_EQ(s[0].brush, (MetaBrush{RGB(0, 128, 0), bsBDiagonal}));
    EXPECT_EQ(s[0].pen.style, psClear);
}

// A polygon across the edge: its fill is cut at the edge and its outline
// drawn only inside, so the edge gets no line of its own.
TEST(MetafileDevice, WhatCrossesTheEdgeIsCutThere)
{
    const QRect device(0, 0, 100, 80);
    const auto s = recorded(device.size(), [](QPainter& p) {
        p.setPen(QColor(0, 0, 0));
        p.setBrush(QColor(0, 0, 255));
        p.drawPolygon(QPolygonF({QPointF(60, 20), QPointF(160, 20), QPointF(160, 60), QPointF(60, 60)}));
        p.drawLine(QPointF(-50, 70), QPointF(50, 70));
        p.drawEllipse(QPointF(500, 500), 3, 3); // far outside: nothing
    });
    // One for the fill, two for the pieces of the outline and one for the line; the distant
    // ellipse leaves none.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].kind, MetaShapeKind::Polygon);
    EXPECT_EQ(s[0].pen.style, psClear);
    EXPECT_TRUE(inside(s[0].points, device));
    EXPECT_EQ(s[0].brush.color, RGB(0, 0, 255));
    // The outline: the parts of the three sides inside, in the polygon's
    // order from its first corner.
    EXPECT_EQ(s[1].kind, MetaShapeKind::Polyline);
    EXPECT_EQ(s[1].points, (std::vector<QPoint>{{60, 20}, {100, 20}}));
    // The right side at x = 160 is wholly outside, which breaks the outline in two. This piece
    // enters at the edge on the bottom side and runs on up the left side as one polyline.
    EXPECT_EQ(s[2].points, (std::vector<QPoint>{{100, 60}, {60, 60}, {60, 20}}));
    EXPECT_EQ(s[3].kind, MetaShapeKind::Polyline);
    // The half of the line left of x = 0 is gone.
    EXPECT_EQ(s[3].points, (std::vector<QPoint>{{0, 70}, {50, 70}}));
}

TEST(MetafileDevice, ThePaintersClipCutsToo)
{
    const auto s = recorded(QSize(100, 100), [](QPainter& p) {
        // Smaller than the device, so the cut at (50, 50) can come only from the clip.
        p.setClipRect(QRect(0, 0, 50, 50));
        p.fillRect(QRect(0, 0, 100, 100), QColor(255, 255, 255));
    });
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].points, (std::vector<QPoint>{{0, 0}, {50, 50}}));
}

TEST(MetafileDevice, PointSymbolsAndTextsKeepTheirPlacesColoursAndFont)
{
    const auto s = recorded(QSize(200, 100), [](QPainter& p) {
        p.setPen(QColor(0, 0, 0));
        p.setBrush(QColor(255, 255, 0));
        p.drawEllipse(QPointF(20, 20), 3.5, 3.5);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(QColor(0, 0, 128));
        p.drawText(QPointF(40, 50), QStringLiteral("Acrelândia"));
    });
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].kind, MetaShapeKind::Ellipse);
    // The box runs from 20 - 3.5 = 16.5 to 20 + 3.5 = 23.5, and halves round up, giving 17 and 24.
    EXPECT_EQ(s[0].points, (std::vector<QPoint>{{17, 17}, {24, 24}}));
    EXPECT_EQ(s[0].brush.color, clYellow);
    ASSERT_EQ(s[1].kind, MetaShapeKind::Text);
    const MetaText& t = *s[1].text;
    EXPECT_EQ(t.text, QStringLiteral("Acrelândia"));
    EXPECT_EQ(t.font.name, QStringLiteral("Arial"));
    // A pixel size becomes a negative height, the form that measures the characters without
    // leading.
    EXPECT_EQ(t.font.height, -12);
    EXPECT_EQ(t.color, RGB(0, 0, 128));
    // QPainter places text by its baseline, so the point is kept as given and the alignment says
    // how to read it.
    EXPECT_EQ(t.align, mtaBaseline);
    EXPECT_EQ(s[1].points[0], QPoint(40, 50));
    EXPECT_FALSE(t.opaque);
}

TEST(MetafileDevice, WidePensScaleWithTheTransformAndSmallFillsStayOnePixel)
{
    const auto s = recorded(QSize(100, 100), [](QPainter& p) {
        p.scale(2, 2);
        QPen pen(QColor(255, 0, 0));
        pen.setWidthF(3);
        p.setPen(pen);
        p.drawLine(QPointF(1, 1), QPointF(20, 1));
        // Puts the fill back in plain device pixels; under the scale it would cover two pixels
        // each way.
        p.resetTransform();
        p.fillRect(QRectF(5, 6, 1, 1), QColor(0, 255, 0));
    });
    ASSERT_EQ(s.size(), 2u);
    // The pen is 3 wide in the painter's units and 3 * 2 = 6 in device pixels, just as (20, 1)
    // becomes (40, 2).
    EXPECT_EQ(s[0].pen.width, 6);
    EXPECT_EQ(s[0].points, (std::vector<QPoint>{{2, 2}, {40, 2}}));
    // One pixel still needs two different corners, since the second lies just past the fill; equal
    // corners would make it empty.
    EXPECT_EQ(s[1].points, (std::vector<QPoint>{{5, 6}, {6, 7}}));
    EXPECT_EQ(s[1].pen.color, RGB(0, 255, 0));
}

} // namespace
