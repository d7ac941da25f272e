// On-screen view of a TMapLT: shows the drawn map, feeds the mouse back to
// the control's events and runs the control's own mouse loops (rectangle
// tracking, pan) and its flashes.
#pragma once

#include "maplt/map.h"

#include <QWidget>

class QRubberBand;

namespace maplt {

class MapWidget : public QWidget {
public:
    explicit MapWidget(TMapLT& map, QWidget* parent = nullptr);
    ~MapWidget() override;

    TMapLT& map() { return map_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    std::optional<QRectF> trackRectangle();
    std::optional<QPointF> trackPan();
    void flash(const Feature& feature, int times);
    void waitMs(int ms);
    void updateCursor();

    TMapLT& map_;
    QPoint pressAt_;
    QPoint lastAt_;
    bool buttonDown_ = false;
    enum class Loop { None, Rectangle, Pan } loop_ = Loop::None;
    bool loopDone_ = false;
    QRubberBand* band_ = nullptr;
    QPoint panOffset_;
    Feature flashing_;
};

}  // namespace maplt
