/*
 * Paints etched and bevelled edges from pairs of light and dark lines, and cuts a masked icon out
 * of a strip of button pictures. The bevel and icon functions keep no state. The group frame holds
 * a reference to its control and reads caption and font at each paint, so a change shows after a
 * repaint and the control must outlive the widget.
 */
#include "painting.h"

#include "vcl/controls.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace vcl::qt {

void drawBevel(QPainter& p, QRect r, bool raised, int width)
{
    const QColor light(255, 255, 255), dark(128, 128, 128);
    for (int i = 0; i < width; ++i) {
        p.setPen(raised ? light : dark);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(raised ? dark : light);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        // Each pass moves one pixel inward, so a width of 2 draws two nested rings.
        r.adjust(1, 1, -1, -1);
    }
}

QIcon glyphIcon(const TBitmap& glyph, int numGlyphs)
{
    if (glyph.Empty()) return QIcon();
    const QImage& img = glyph.image();
    // A strip 36 pixels wide with 2 glyphs gives a first picture 18 wide; a count below 1 is taken
    // as 1.
    const int w = img.width() / std::max(1, numGlyphs);
    QImage first = img.copy(0, 0, w, img.height()).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = first.pixel(0, first.height() - 1);
    QPixmap pm = QPixmap::fromImage(first);
    pm.setMask(QBitmap::fromImage(first.createMaskFromColor(transparent, Qt::MaskInColor)));
    return QIcon(pm);
}

GroupFrame::GroupFrame(const TControl& control, QWidget* parent) : QWidget(parent), control_(control)
{
    setAutoFillBackground(true);
}

void GroupFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFont f = control_.Font()->toQFont();
    const QFontMetrics fm(f);
    const int top = fm.height() / 2;
    // The frame starts half a text height down, so its top line runs behind the middle of the
    // caption: at a height of 16 it starts at 8.
    const QRect r = rect().adjusted(0, top, -1, -1);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QColor(255, 255, 255));
    p.drawRect(r.adjusted(1, 1, 0, 0));
    const QString caption = QString(control_.Caption()).remove(QLatin1Char('&'));
    if (caption.isEmpty()) return;
    const QRect text(8, 0, fm.horizontalAdvance(caption) + 4, fm.height());
    p.fillRect(text, palette().color(QPalette::Window));
    p.setFont(f);
    p.setPen(toQColor(control_.Font()->Color()));
    p.drawText(text, Qt::AlignCenter, caption);
}

} // namespace vcl::qt
