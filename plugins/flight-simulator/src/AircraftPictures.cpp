#include "volantra/AircraftPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <initializer_list>

namespace nuvra::volantra {

namespace {

const QColor SKY_TOP(70, 130, 200);
const QColor SKY_BOTTOM(190, 220, 245);
const QColor AIRFRAME(225, 228, 232);
const QColor OUTLINE(60, 66, 74);
const QColor CANOPY(40, 70, 110);

// A picture with the sky drawn; the painter works in a 100 x 66 frame
// with the aircraft's nose pointing up.
QImage skyPicture()
{
    QImage image(PICTURE_WIDTH, PICTURE_HEIGHT, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, PICTURE_HEIGHT);
    sky.setColorAt(0, SKY_TOP);
    sky.setColorAt(1, SKY_BOTTOM);
    p.fillRect(image.rect(), sky);
    return image;
}

void drawShape(QPainter& p, std::initializer_list<QPointF> points)
{
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

void prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(OUTLINE, 1.2));
    p.setBrush(AIRFRAME);
}

} // namespace

QImage f16Picture()
{
    QImage image = skyPicture();
    QPainter p(&image);
    prepare(p);
    // Delta wings, tailplanes, then the long fuselage and the fin on top.
    drawShape(p, {{50, 18}, {82, 44}, {82, 48}, {50, 46}, {18, 48}, {18, 44}});
    drawShape(p, {{50, 50}, {66, 60}, {66, 63}, {50, 60}, {34, 63}, {34, 60}});
    drawShape(p, {{50, 3}, {54, 14}, {55, 58}, {52, 63}, {48, 63}, {45, 58}, {46, 14}});
    p.setBrush(CANOPY);
    p.drawEllipse(QPointF(50, 18), 2.2, 5);
    return image;
}

QImage sr22Picture()
{
    QImage image = skyPicture();
    QPainter p(&image);
    prepare(p);
    // Long straight wing, tailplane, fuselage, then the propeller disc.
    drawShape(p, {{6, 22}, {94, 22}, {92, 30}, {8, 30}});
    drawShape(p, {{36, 54}, {64, 54}, {63, 59}, {37, 59}});
    drawShape(p, {{50, 8}, {55, 12}, {55, 26}, {52, 60}, {48, 60}, {45, 26}, {45, 12}});
    p.setBrush(CANOPY);
    p.drawEllipse(QPointF(50, 21), 3.2, 5);
    p.setPen(QPen(OUTLINE, 2));
    p.drawLine(QPointF(40, 7), QPointF(60, 7));
    return image;
}

} // namespace nuvra::volantra
