#include "chartfx/tchartfx.h"

#include <QPainter>
#include <QWidget>

namespace chartfx {

namespace {

class ChartWidget : public QWidget {
public:
    ChartWidget(const Chart& chart, QWidget* parent) : QWidget(parent), chart_(chart)
    {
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

} // namespace

TChartfx::TChartfx(vcl::TComponent* AOwner) : vcl::TWinControl(AOwner) {}

TChartfx::~TChartfx() = default;

QWidget* TChartfx::CreateWidget(QWidget* parent) { return new ChartWidget(*this, parent); }

void TChartfx::UpdateWidget()
{
    vcl::TWinControl::UpdateWidget();
    if (QWidget* w = Widget()) w->update();
}

void TChartfx::contentChanged()
{
    if (QWidget* w = Widget()) w->update();
    Chart::contentChanged();
}

} // namespace chartfx
