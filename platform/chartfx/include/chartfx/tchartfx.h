// The chart control of the census windows: a window-layer control holding a
// Chart, drawn by a plain widget that paints the chart over its whole area.
#pragma once

#include "chartfx/chart.h"

#include <vcl/controls.h>

namespace chartfx {

class TChartfx : public vcl::TWinControl, public Chart {
public:
    explicit TChartfx(vcl::TComponent* AOwner = nullptr);
    ~TChartfx() override;

    // The indexed chart colours beside the control's own background colour.
    using Chart::Color;
    using Chart::SetColor;
    using vcl::TControl::Color;
    using vcl::TControl::SetColor;

protected:
    void contentChanged() override;
};

} // namespace chartfx
