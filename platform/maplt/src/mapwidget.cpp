/*
 * Shows the map's cached image in a Qt widget and runs its drags and flashes. trackRectangle and
 * trackPan wait in a nested event loop while the map passes mouse moves to dragTo and the release
 * to endDrag; drag_ tells paintEvent whether to show the image shifted. Flashes are stepped by a
 * timer.
 */
#include "maplt/mapwidget.h"

#include <QEventLoop>
#include <QPainter>
#include <QRubberBand>
#include <QTimer>

namespace maplt {

MapWidget::MapWidget(TMapLT& map, QWidget* parent) : QWidget(parent), map_(map)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(70);
    connect(flashTimer_, &QTimer::timeout, this, [this] { flashStep(); });
}

void MapWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (drag_ == Drag::Pan) {
        p.fillRect(rect(), toQColor(map_.BackColor));
        // The finished image is moved as a whole, without drawing the map anew; the fill covers
        // the strip it leaves bare.
        p.drawImage(dragAt_ - map_.pressPosition(), map_.Image());
        return;
    }
    p.drawImage(0, 0, map_.Image());
    if (flashOn_ && flashing_.IsValid()) {
        Symbol s;
        s.Color = RGB(255, 255, 0);
        s.outlineColor = RGB(255, 0, 0);
        // Drawn on this paint only: the map image stays as it was.
        map_.paintShape(p, flashing_, s);
    }
}

// The caller sets drag_ first and it is reset here. True means the button was released; hiding the
// widget ends the wait with false, and the trackers then give no result.
bool MapWidget::runDrag()
{
    dragDone_ = false;
    dragAt_ = map_.pressPosition();
    QEventLoop loop;
    while (!dragDone_ && isVisible() && map_.buttonIsDown())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    drag_ = Drag::None;
    return dragDone_ || !map_.buttonIsDown();
}

std::optional<QRectF> MapWidget::trackRectangle()
{
    // Without a pressed button no release would come to end the drag, and a second drag inside a
    // running one would share its state.
    if (!map_.buttonIsDown() || dragging() || !isVisible()) return std::nullopt;
    drag_ = Drag::Rectangle;
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(map_.pressPosition(), QSize()));
    band_->show();
    const bool done = runDrag();
    delete band_;
    band_ = nullptr;
    if (!done) return std::nullopt;
    return QRectF(QRect(map_.pressPosition(), dragAt_).normalized());
}

std::optional<QPointF> MapWidget::trackPan()
{
    if (!map_.buttonIsDown() || dragging() || !isVisible()) return std::nullopt;
    drag_ = Drag::Pan;
    const bool done = runDrag();
    update();
    if (!done) return std::nullopt;
    return QPointF(dragAt_ - map_.pressPosition());
}

void MapWidget::dragTo(QPoint at)
{
    dragAt_ = at;
    if (band_) band_->setGeometry(QRect(map_.pressPosition(), at).normalized());
    if (drag_ == Drag::Pan) update();
}

void MapWidget::endDrag(QPoint at)
{
    dragAt_ = at;
    dragDone_ = true;
}

void MapWidget::flash(const Feature& feature, int times)
{
    if (!isVisible() || times <= 0) return;
    flashing_ = feature;
    // One flash is a step on and a step off, so 3 flashes take 6 steps, the first at once and the
    // others 70 ms apart. One more tick stops the timer.
    flashSteps_ = 2 * times;
    flashOn_ = false;
    flashStep();
    flashTimer_->start();
}

void MapWidget::flashStep()
{
    if (flashSteps_ <= 0) {
        flashTimer_->stop();
        flashOn_ = false;
        flashing_ = Feature{};
        update();
        return;
    }
    --flashSteps_;
    flashOn_ = !flashOn_;
    update();
}

} // namespace maplt
