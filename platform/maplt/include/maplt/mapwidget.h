// Mirror of a TMapLT on screen: shows the drawn map, runs the control's own
// mouse drags (a rubber-band rectangle, a pan that moves the picture) and
// its flashes. Mouse input reaches the control through the window layer.
#pragma once

#include "maplt/map.h"

#include <QWidget>

#include <optional>

class QRubberBand;

namespace maplt {

class MapWidget : public QWidget {
public:
    MapWidget(TMapLT& map, QWidget* parent);

    // Modal drags, started from a mouse-down handler while the button is
    // down; they end with the release (or when the widget is hidden).
    std::optional<QRectF> trackRectangle();
    std::optional<QPointF> trackPan();
    bool dragging() const { return drag_ != Drag::None; }
    void dragTo(QPoint at);
    void endDrag(QPoint at);

    void flash(const Feature& feature, int times);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool runDrag();
    void waitMs(int ms);

    TMapLT& map_;
    enum class Drag { None, Rectangle, Pan } drag_ = Drag::None;
    bool dragDone_ = false;
    QPoint dragAt_;
    QRubberBand* band_ = nullptr;
    Feature flashing_;
};

}  // namespace maplt
