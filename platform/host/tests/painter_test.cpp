/*
 * Tests PainterCanvas by drawing into transparent images in memory and reading the pixels back.
 * HUD coordinates run from -1 to 1 on both axes with y pointing up, and cover the whole image. The
 * text test measures which columns hold paint instead of comparing letter shapes.
 */
#include "nuvra/vorn_painter.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using nuvra::vorn::PainterCanvas;
namespace placement = nuvra::vorn::text_placement;

namespace {

constexpr std::uint32_t WHITE = 0xffffffff;
constexpr std::uint32_t GREEN = 0xff00ff00;

// Text needs the application's fonts.
void needApplication()
{
    // Static because QGuiApplication keeps references to argc and argv, which must outlive it. The
    // application is made on the first call and reused afterwards.
    static int argc = 1;
    static char name[] = "painter_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

QImage blank(int width = 200, int height = 100)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The columns that hold painted pixels: first and last.
std::pair<int, int> paintedColumns(const QImage& image)
{
    // Both start outside the image, so a blank one returns first greater than last, which the text
    // test rejects.
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

} // namespace

TEST(PainterCanvas, HudCoordinatesSpanTheImageWithYUp)
{
    QImage image = blank();
    PainterCanvas canvas(image);
    EXPECT_EQ(canvas.toPixel(-1, 1), QPointF(0, 0));
    EXPECT_EQ(canvas.toPixel(1, -1), QPointF(200, 100));
    // x 0 is half of 200; y 0.5 lies (1 - 0.5) / 2 of the height down, at 25.
    EXPECT_EQ(canvas.toPixel(0, 0.5), QPointF(100, 25));

    nuvra::Mat4d moved;
    moved(3, 0) = 0.5; // row 3 translates
    canvas.setTransform(moved);
    // A shift of 0.5 is a quarter of the width, 50 pixels right of the centre.
    EXPECT_EQ(canvas.toPixel(0, 0), QPointF(150, 50));
    nuvra::Mat4d turned;
    turned.buildRotation(0, 0, 1, 3.141592653589793 / 2);
    canvas.setTransform(turned);
    const QPointF p = canvas.toPixel(0.5, 0);
    // The point lands on the vertical axis, 0.5 from the centre, which is 25 pixels; the absolute
    // value accepts either turning direction.
    EXPECT_NEAR(p.x(), 100, 1e-9);
    EXPECT_NEAR(std::abs(p.y() - 50), 25, 1e-9); // a quarter turn about the centre
    canvas.resetTransform();
    EXPECT_EQ(canvas.toPixel(0, 0), QPointF(100, 50));
}

TEST(PainterCanvas, LinesAndTrianglesInTheirColours)
{
    QImage image = blank();
    {
        // The canvas ends with this block, before the pixels are read.
        PainterCanvas canvas(image);
        canvas.drawLine(-1, 0.5, WHITE, 1, 0.5, WHITE);
        canvas.drawTriangle(-0.5, -0.2, GREEN, 0.5, -0.2, GREEN, 0, -0.9, GREEN);
    }
    EXPECT_EQ(image.pixel(100, 25), WHITE);
    // Row 70 is y -0.4, between the triangle's base at -0.2 and its tip at -0.9.
    EXPECT_EQ(image.pixel(100, 70), GREEN);
    EXPECT_EQ(qAlpha(image.pixel(10, 90)), 0);
}

TEST(PainterCanvas, TextIsAlignedAtItsPoint)
{
    needApplication();
    struct Case {
        int flags;
        bool rightOfCentre, leftOfCentre;
    };
    const Case cases[] = {{placement::LEFT | placement::MIDDLE, true, false},
                          {placement::RIGHT | placement::MIDDLE, false, true},
                          {placement::CENTER | placement::MIDDLE, false, false}};
    for (const Case& c : cases) {
        QImage image = blank();
        {
            PainterCanvas canvas(image);
            canvas.drawText(0, 0, WHITE, "WWW", c.flags, 0);
        }
        const auto [first, last] = paintedColumns(image);
        ASSERT_LE(first, last) << c.flags;
        // The anchor is column 100, with one pixel of slack on each side. Centred text crosses
        // both bounds, so both comparisons are false.
        EXPECT_EQ(first >= 99, c.rightOfCentre) << c.flags;
        EXPECT_EQ(last <= 101, c.leftOfCentre) << c.flags;
    }
}
