#include "start/StartPicture.h"

#include <QPainter>
#include <QSvgRenderer>

namespace census {

namespace {

const QString kStartMenuPicture = QStringLiteral(":/start/start-menu.svg");

} // namespace

QImage StartMenuPicture(QSize size)
{
    if (size.isEmpty()) return {};
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QSvgRenderer picture(kStartMenuPicture);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Stretched over the whole image, as the menu's picture is.
    picture.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace census
