/*
 * A factory registered for the control builds a widget that paints straight from the control's own
 * chart data, and each reported change queues a repaint of that widget.
 */
#include "chartfx/tchartfx.h"

#include <vcl/qt/widgetmirror.h>

#include <QPainter>
#include <QWidget>

namespace chartfx {

namespace {

class ChartWidget : public QWidget {
public:
    ChartWidget(const Chart& chart, QWidget* parent) : QWidget(parent), chart_(chart)
    {
        // Paint fills the whole area white, so Qt need not erase the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        chart_.Paint(p, QRectF(rect()));
    }

private:
    const Chart& chart_;
};

// The front end shows every chart with a ChartWidget, repainted after each change.
[[maybe_unused]] const bool kChartMirror = vcl::qt::addWidgetMirror<TChartfx>(
    [](TChartfx& chart, QWidget* parent) -> QWidget* { return new ChartWidget(chart, parent); });

} // namespace

TChartfx::TChartfx(vcl::TComponent* AOwner) : vcl::TWinControl(AOwner) {}

TChartfx::~TChartfx() = default;

void TChartfx::contentChanged()
{
    // Changes can arrive before a widget exists; update() only queues the repaint.
    if (QWidget* w = Widget()) w->update();
    Chart::contentChanged();
}

} // namespace chartfx
