// Mirror of a TMapLT on screen: shows the drawn map, runs the control's own
// mouse drags (a rubber-band rectangle, a pan that moves the picture) and
// its flashes. Mouse input reaches the control through the window layer.
#pragma once

#include "maplt/map.h"

#include <QWidget>

#include <optional>

class QRubberBand;
class QTimer;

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

    // Flashes without holding the caller: the program flashes the feature
    // under the pointer on every mouse move. A new flash replaces a running one.
    void flash(const Feature& feature, int times);
    bool flashing() const { return flashSteps_ > 0; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool runDrag();
    void flashStep();

    TMapLT& map_;
    enum class Drag { None, Rectangle, Pan } drag_ = Drag::None;
    bool dragDone_ = false;
    QPoint dragAt_;
    QRubberBand* band_ = nullptr;
    Feature flashing_;
    bool flashOn_ = false;
    int flashSteps_ = 0; // on and off phases left
    QTimer* flashTimer_ = nullptr;
};

} // namespace maplt
