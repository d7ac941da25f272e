#include "maplt/mapwidget.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTimer>

namespace maplt {

namespace {

int buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
    }
}

int shiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b)
{
    int s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

}  // namespace

MapWidget::MapWidget(TMapLT& map, QWidget* parent) : QWidget(parent), map_(map)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(map_.Width(), map_.Height());
    map_.changed = [this] { update(); };
    map_.rectangleTracker = [this] { return trackRectangle(); };
    map_.panTracker = [this] { return trackPan(); };
    map_.flasher = [this](const Feature& f, int times) { flash(f, times); };
}

MapWidget::~MapWidget()
{
    map_.changed = nullptr;
    map_.rectangleTracker = nullptr;
    map_.panTracker = nullptr;
    map_.flasher = nullptr;
}

void MapWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (loop_ == Loop::Pan) {
        p.fillRect(rect(), toQColor(map_.BackColor));
        p.drawImage(panOffset_, map_.Image());
        return;
    }
    p.drawImage(0, 0, map_.Image());
    if (flashing_.IsValid()) {
        Symbol s;
        s.Color = RGB(255, 255, 0);
        s.outlineColor = RGB(255, 0, 0);
        // Drawn on this paint only: the map image stays as it was.
        map_.paintShape(p, flashing_, s);
    }
}

void MapWidget::resizeEvent(QResizeEvent*)
{
    map_.setSize(width(), height());
}

void MapWidget::mousePressEvent(QMouseEvent* e)
{
    pressAt_ = lastAt_ = e->position().toPoint();
    buttonDown_ = true;
    map_.mouseDown(buttonOf(e->button()), shiftOf(e->modifiers(), e->buttons()), pressAt_.x(), pressAt_.y());
}

void MapWidget::mouseMoveEvent(QMouseEvent* e)
{
    lastAt_ = e->position().toPoint();
    updateCursor();
    if (loop_ == Loop::Rectangle && band_) {
        band_->setGeometry(QRect(pressAt_, lastAt_).normalized());
        return;
    }
    if (loop_ == Loop::Pan) {
        panOffset_ = lastAt_ - pressAt_;
        update();
        return;
    }
    map_.mouseMove(shiftOf(e->modifiers(), e->buttons()), lastAt_.x(), lastAt_.y());
}

void MapWidget::mouseReleaseEvent(QMouseEvent* e)
{
    lastAt_ = e->position().toPoint();
    buttonDown_ = false;
    if (loop_ != Loop::None) {
        loopDone_ = true;
        return;
    }
    map_.mouseUp(buttonOf(e->button()), shiftOf(e->modifiers(), e->buttons()), lastAt_.x(), lastAt_.y());
}

std::optional<QRectF> MapWidget::trackRectangle()
{
    if (!buttonDown_ || loop_ != Loop::None)
        return std::nullopt;
    loop_ = Loop::Rectangle;
    loopDone_ = false;
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(pressAt_, QSize()));
    band_->show();
    QEventLoop loop;
    while (!loopDone_ && isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    delete band_;
    band_ = nullptr;
    loop_ = Loop::None;
    return QRectF(QRect(pressAt_, lastAt_).normalized());
}

std::optional<QPointF> MapWidget::trackPan()
{
    if (!buttonDown_ || loop_ != Loop::None)
        return std::nullopt;
    loop_ = Loop::Pan;
    loopDone_ = false;
    panOffset_ = QPoint();
    QEventLoop loop;
    while (!loopDone_ && isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    loop_ = Loop::None;
    return QPointF(lastAt_ - pressAt_);
}

void MapWidget::waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void MapWidget::flash(const Feature& feature, int times)
{
    if (!isVisible())
        return;
    for (int i = 0; i < times; ++i) {
        flashing_ = feature;
        repaint();
        waitMs(90);
        flashing_ = Feature{};
        repaint();
        waitMs(60);
    }
}

void MapWidget::updateCursor()
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (map_.MousePointer) {
    case -31: shape = Qt::OpenHandCursor; break;
    case -28: shape = Qt::CrossCursor; break;
    case -11: shape = Qt::WaitCursor; break;
    case -20: shape = Qt::WhatsThisCursor; break;
    default: break;
    }
    if (cursor().shape() != shape)
        setCursor(shape);
}

}  // namespace maplt
