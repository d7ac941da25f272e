/*
 * Checks that a chart filled before it has a widget is drawn by the widget Realize makes, at the
 * size given by SetBounds.
 */
#include "chartfx/tchartfx.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

using namespace chartfx;

namespace {

TEST(TChartfx, ShowsTheChartItHolds)
{
    QWidget parent;
    parent.resize(700, 500);
    TChartfx chart;
    chart.SetBounds(0, 0, 600, 400);
    chart.OpenData(COD_VALUES, 1, 2);
    chart.SetValue(0, 10);
    chart.SetValue(1, 20);
    chart.CloseData(COD_VALUES);
    chart.SetColor(0, 0x000000FF);             // indexed colour 0: red
    // The qualified name picks the control's one-argument SetColor; it must leave the chart's
    // colour 0 as it was set above.
    chart.vcl::TControl::SetColor(0x00FFFFFF); // the control's own colour
    EXPECT_EQ(chart.Color(0), 0x000000FFu);
    chart.Realize(&parent);
    ASSERT_NE(chart.Widget(), nullptr);
    EXPECT_EQ(chart.Widget()->size(), QSize(600, 400));

    const QImage shot = chart.Widget()->grab().toImage();
    const ChartLayout l = chart.Layout(QRectF(0, 0, 600, 400));
    EXPECT_EQ(shot.pixelColor(l.bars[0][1].center().toPoint()), QColor(255, 0, 0));
}

} // namespace
