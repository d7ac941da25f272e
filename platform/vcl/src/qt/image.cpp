// Mirrors of images and gauges: widgets that paint the control.
#include "mirror.h"
#include "mirrors.h"

#include "vcl/extctrls.h"

#include <QPainter>

namespace vcl::qt {

namespace {

class ImageWidget : public QWidget {
public:
    ImageWidget(TImage& i, QWidget* parent) : QWidget(parent), image_(i) {}
    void paintEvent(QPaintEvent*) override
    {
        const TGraphic* g = image_.Picture()->Graphic();
        if (!g || g->Empty()) return;
        QPainter p(this);
        QImage img = g->image();
        if (image_.Transparent()) img = withoutKeyColour(img);
        if (image_.Stretch())
            p.drawImage(rect(), img);
        else if (image_.Center())
            p.drawImage((width() - img.width()) / 2, (height() - img.height()) / 2, img);
        else
            p.drawImage(0, 0, img);
    }

private:
    // The bottom-left pixel's colour is see-through, as for bitmaps.
    static QImage withoutKeyColour(const QImage& img)
    {
        QImage a = img.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = a.pixel(0, a.height() - 1);
        for (int y = 0; y < a.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(a.scanLine(y));
            for (int x = 0; x < a.width(); ++x)
                if (line[x] == key) line[x] = 0;
        }
        return a;
    }
    TImage& image_;
};

class GaugeWidget : public QWidget {
public:
    GaugeWidget(const TGauge& g, QWidget* parent) : QWidget(parent), gauge_(g) {}
    // As the class library's gauge: a new percentage is drawn at once, so
    // that the gauge steps while the handler that advances it still runs.
    void progressChanged()
    {
        if (gauge_.PercentDone() != paintedPercent_ && isVisible())
            repaint();
        else
            update();
    }
    void paintEvent(QPaintEvent*) override
    {
        paintedPercent_ = gauge_.PercentDone();
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.fillRect(r, toQColor(gauge_.BackColor));
        const int pct = gauge_.PercentDone();
        const bool round = gauge_.Kind == gkPie || gauge_.Kind == gkNeedle;
        if (gauge_.Kind == gkHorizontalBar || gauge_.Kind == gkVerticalBar)
            p.fillRect(filled(r, pct, 0), toQColor(gauge_.ForeColor));
        else if (round) {
            p.setBrush(toQColor(gauge_.ForeColor));
            p.drawPie(r, 90 * 16, -pct * 360 * 16 / 100);
        }
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        if (gauge_.ShowText && !round) {
            // The text takes the bar's colour over the empty part and the
            // background's over the filled part.
            const QString text = QStringLiteral("%1%").arg(pct);
            p.setFont(gauge_.Font()->toQFont());
            p.setPen(toQColor(gauge_.ForeColor));
            p.drawText(rect(), Qt::AlignCenter, text);
            p.setClipRect(filled(r, pct, 1));
            p.setPen(toQColor(gauge_.BackColor));
            p.drawText(rect(), Qt::AlignCenter, text);
        }
    }

private:
    // The filled part of the bar, `extra` pixels longer across it.
    QRect filled(const QRect& r, int pct, int extra) const
    {
        if (gauge_.Kind == gkVerticalBar)
            return QRect(r.left(), r.bottom() - r.height() * pct / 100, r.width(),
                         r.height() * pct / 100 + extra);
        return QRect(r.left(), r.top(), r.width() * pct / 100, r.height() + extra);
    }
    const TGauge& gauge_;
    int paintedPercent_ = -1;
};

// The gauge's mirror: each refresh draws a new percentage at once.
std::unique_ptr<ControlView> mirrorGauge(TControl& c, QWidget* parent)
{
    auto* gauge = new GaugeWidget(static_cast<TGauge&>(c), parent);
    return makeWidgetMirror(c, gauge, [gauge](TControl&, QWidget*) { gauge->progressChanged(); });
}

} // namespace

const MirrorFactory imageMirror = [](TControl& c, QWidget* parent) -> std::unique_ptr<ControlView> {
    return makeWidgetMirror(c, new ImageWidget(static_cast<TImage&>(c), parent));
};

const MirrorFactory gaugeMirror = mirrorGauge;

} // namespace vcl::qt
