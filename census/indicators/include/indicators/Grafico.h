// Chart window (`TFgrafico`, form variable `Fgrafico`): shows, full screen
// and modally, the chart its caller built in `ChartFX1` from a selected
// block of a sheet; prints it (asking first when more than 30 cells were
// charted), saves it as a Windows bitmap and opens its help topic.
#pragma once
#include "common/IndicatorChartRules.h"

#include <chartfx/tchartfx.h>
#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

namespace census {

// The window's settings: the banner of the chart's title slot 2.
struct ChartWindowSettings {
    QString Banner = QStringLiteral("VELQ - VELQUARA");
};
inline ChartWindowSettings chartWindowSettings;

// The chart's `Style` while it is saved, and the value put back afterwards.
constexpr int kChartStyleForCopy = 16;
constexpr int kChartStyleAll = -1;
// More charted cells than this make the print ask first.
constexpr int kChartPrintCellLimit = 30;

class TFgrafico : public vcl::TForm {
public:
    explicit TFgrafico(vcl::TComponent* AOwner);

    vcl::TPanel* Panel1;             // toolbar strip
    vcl::TSpeedButton* SpeedButton1; // "Volta à Tela Anterior"
    vcl::TSpeedButton* SpeedButton6; // "Imprime Gráfico"
    vcl::TSpeedButton* SpeedButton3; // "grava gráfico"
    vcl::TSpeedButton* SpeedButton2; // "Ajuda"
    chartfx::TChartfx* ChartFX1;     // the chart
    vcl::TStringGrid* StringGrid1;   // hidden: labels (column 1) and values (2 on) from row 1
    vcl::TMemo* Memo1;               // empty strip at the window's foot
    vcl::TPanel* Panel2;             // hidden; its height enters the chart's
    vcl::TPrintDialog* PrintDialog2;
    vcl::TSaveDialog* SaveDialog1;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void SpeedButton1Click(vcl::TObject* Sender); // back
    void SpeedButton2Click(vcl::TObject* Sender); // help
    void SpeedButton3Click(vcl::TObject* Sender); // save as .BMP
    void SpeedButton6Click(vcl::TObject* Sender); // print
};

extern TFgrafico* Fgrafico;

// The chart window filled with a built chart and shown modally.
void ShowChart(const SelectionChart& chart);

// The chart's appearance as the window sets it on creation (`activation`
// false) and on every activation.
void ApplyChartAppearance(chartfx::Chart& chart, bool activation);

// Writes a built chart into the window's hidden table (labels in column 1,
// each series' values after it, from row 1) and into its chart: values,
// axis, key and point labels, series legends and title slot 3.
void FillChartWindow(TFgrafico& window, const SelectionChart& chart);

} // namespace census
