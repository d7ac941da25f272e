/*
 * Full-screen chart window for a selection of sheet cells. ShowChart copies a ready-built
 * SelectionChart into the hidden grid and the chart control, then shows the window modally.
 * Appearance is set once on creation and again on activation, so it is applied over the data
 * already loaded. Printing and saving change or depend on the chart's style, and a scope guard
 * puts style and toolbar back when either command ends.
 */
#include "indicators/Grafico.h"

#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/SaveNames.h"
#include "common/IndicatorState.h"
#include "shell/ToolbarTable.h"

#include <vcl/printers.h>
#include <win/files.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace census {

TFgrafico* Fgrafico = nullptr;

namespace {

constexpr int kToolbarHeight = 30;
constexpr int kButtonSize = 25;
constexpr int kButtonStep = 27;
constexpr int kPanel2Height = 65;
constexpr int kMemoHeight = 25;
// The chart's settings as the window gives them.
constexpr int kChartType = 4354;
constexpr int kCustomTools = 536861504;
constexpr int kLegendWidthOnCreate = 150;
constexpr int kLegendWidthOnActivate = 199;
constexpr int kFixedSpacing = 2;
// The bytes run blue, green, red from the high end, so FF here is blue and not red.
constexpr chartfx::TColor kBlue = 0x00FF0000;
// The print's paint area, in the units of a 600-dot-per-inch printer.
constexpr double kPrintAreaWidth = 4900, kPrintAreaHeight = 6300, kPrintAreaDpi = 600;

// The member pointer lets the constructor create a button and store it in its own field while
// walking one table.
struct ToolbarEntry {
    vcl::TSpeedButton* TFgrafico::*button;
    const char* name;
    const char* hint;
    const char* icon;
};

const ToolbarEntry kToolbar[] = {
    {&TFgrafico::SpeedButton1, "SpeedButton1", "Volta à Tela Anterior", "go-previous"},
    {&TFgrafico::SpeedButton6, "SpeedButton6", "Imprime Gráfico", "document-print"},
    {&TFgrafico::SpeedButton3, "SpeedButton3", "grava gráfico", "document-save"},
    {&TFgrafico::SpeedButton2, "SpeedButton2", "Ajuda", "help-browser"},
};

// Puts the chart's style and toolbar back however a command ends.
class StyleRestore {
public:
    // Restores fixed values, not the ones found at construction, so a style set elsewhere does not
    // survive a print or a save. The chart is held by reference and must outlive the guard.
    explicit StyleRestore(chartfx::Chart& chart) : chart_(chart) {}
    ~StyleRestore()
    {
        chart_.Style = kChartStyleAll;
        chart_.ToolBar = true;
    }
    StyleRestore(const StyleRestore&) = delete;
    StyleRestore& operator=(const StyleRestore&) = delete;

private:
    chartfx::Chart& chart_;
};

// The print area on the printer's page: 4900 x 6300 at 600 dots per inch,
// in the printer's own dots, made smaller when the page is smaller.
QRectF printArea(const vcl::TPrinter& printer)
{
    // On a 300-dot printer the factor is 0.5, so the area starts as 2450 x 3150 dots. A page of
    // 2400 x 3300 then gives a fit of 2400 / 2450, about 0.98, and the result is about 2400 x
    // 3086.
    const double dots = double(printer.PixelsPerInch) / kPrintAreaDpi;
    double w = kPrintAreaWidth * dots, h = kPrintAreaHeight * dots;
    // The 1.0 keeps a larger page from enlarging the area; one factor for both sides keeps the
    // proportions.
    const double fit = std::min({1.0, printer.PageWidth() / w, printer.PageHeight() / h});
    return QRectF(0, 0, w * fit, h * fit);
}

} // namespace

// Runs in two forms: the activation run uses the wider legend and also sets the fixed gap and the
// colour at index 1, which the creation run leaves alone.
void ApplyChartAppearance(chartfx::Chart& chart, bool activation)
{
    chart.Type_ = kChartType;
    chart.ToolBar = true;
    chart.CustTool = kCustomTools;
    chart.LegendWidth = activation ? kLegendWidthOnActivate : kLegendWidthOnCreate;
    if (activation) chart.FixedGap = kFixedSpacing;
    chart.PaletteBar = false;
    for (int i : {3, 2, 0}) chart.SetColor(i, kBlue);
    if (activation) chart.SetColor(1, kBlue);
    chart.SetTitle(chartfx::TitleTop, chartWindowSettings.Banner);
    chart.Decimals = 0;
}

TFgrafico::TFgrafico(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Fgrafico");
    SetCaption(QStringLiteral("Virdantex"));
    SetClientSize(800, 560);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 800, kToolbarHeight);
    Panel1->SetAlign(vcl::alTop);
    Panel1->SetColor(vcl::clScrollBar);
    int left = 4;
    // Table order is the order on screen: with a step of 27 the buttons start at 4, 31, 58 and 85.
    for (const ToolbarEntry& e : kToolbar) {
        this->*e.button = PictureButton(this, QString::fromLatin1(e.name), QString::fromUtf8(e.hint), e.icon,
                                        left, (kToolbarHeight - kButtonSize) / 2, Panel1);
        (this->*e.button)->SetFlat(true);
        left += kButtonStep;
    }
    ChartFX1 = new chartfx::TChartfx(this);
    ChartFX1->Name = QStringLiteral("ChartFX1");
    ChartFX1->SetParent(this);
    ChartFX1->SetBounds(0, kToolbarHeight, 800, 560 - kToolbarHeight - kMemoHeight);
    // Holds the chart's figures as a table; FillChartWindow sizes and fills it.
    StringGrid1 = hiddenControl<vcl::TStringGrid>(this, QStringLiteral("StringGrid1"));
    Memo1 = placedControl<vcl::TMemo>(this, this, QStringLiteral("Memo1"), 0, 560 - kMemoHeight, 800,
                                      kMemoHeight);
    Memo1->SetColor(Color());
    Memo1->SetReadOnly(true);
    Panel2 = makePanel(this, this, QStringLiteral("Panel2"), 0, 0, 800, kPanel2Height);
    // Kept invisible, yet its height still counts: FormCreate subtracts it to leave room under the
    // chart.
    Panel2->SetVisible(false);
    PrintDialog2 = new vcl::TPrintDialog(this);
    PrintDialog2->Name = QStringLiteral("PrintDialog2");
    SaveDialog1 = new vcl::TSaveDialog(this);
    SaveDialog1->Name = QStringLiteral("SaveDialog1");

    // Esc goes back to the sheet, as "Volta à Tela Anterior" does.
    SpeedButton1->Cancel = true;
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](vcl::TObject* s) { SpeedButton3Click(s); };
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TFgrafico::FormCreate(vcl::TObject*)
{
    // Replaces the 800 x 560 design size, so the controls below are laid out again from the new
    // client area.
    SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
    ChartSkipWarning = 0;
    ChartCellCount = 0;
    ApplyChartAppearance(*ChartFX1, false);
    // The chart from the toolbar down to the memo at the window's foot.
    Panel2->SetWidth(ClientWidth());
    // With a client height of 700 the chart is 700 - 65 - 2 = 633 high and ends at 663; the memo,
    // 25 high and 5 above the edge, starts at 670. The lower bound of 1 keeps the height positive
    // in a very small window.
    ChartFX1->SetBounds(0, kToolbarHeight, ClientWidth(), std::max(1, ClientHeight() - Panel2->Height() - 2));
    Memo1->SetBounds(0, ClientHeight() - Memo1->Height() - 5, ClientWidth(), Memo1->Height());
    Panel2->SetTop(0);
}

void TFgrafico::FormActivate(vcl::TObject*)
{
    CentreOnScreen(this);
    ApplyChartAppearance(*ChartFX1, true);
}

void TFgrafico::SpeedButton1Click(vcl::TObject*)
{
    // The application's home folder becomes current again before control returns to the sheet.
    win::SetCurrentDir(HomeDir);
    Close();
}

void TFgrafico::SpeedButton2Click(vcl::TObject*)
{
    win::SetCurrentDir(HomeDir);
    OpenHelpTopic(QStringLiteral("GRAFICO"));
}

void TFgrafico::SpeedButton6Click(vcl::TObject*)
{
    // Declared before the first return, so a refused warning or a cancelled dialog also leaves the
    // chart in its normal style.
    StyleRestore restore(*ChartFX1);
    // The question comes only above the cell limit and while ChartSkipWarning is 0; FormCreate
    // sets both state values to 0.
    if (ChartCellCount > kChartPrintCellLimit && ChartSkipWarning == 0 &&
        vcl::MessageDlg(
            QStringLiteral("A impressão deste Gráfico não terá boa resolução, acima de 30 células "
                           "selecionadas a qualidade da impressão ficará comprometida - Deseja "
                           "continuar ? "),
            vcl::mtCustom, vcl::mbYes | vcl::mbNo) == vcl::mrNo)
        return;
    // Each print asks afresh whether it goes to a file.
    PrintDialog2->PrintToFile = false;
    // Cleared with the flag, so the file name of an earlier print is not offered again.
    PrintDialog2->FileName.clear();
    if (!PrintDialog2->Execute()) return;
    vcl::TPrinter* printer = vcl::Printer();
    // An empty name is assigned when not printing to a file, which drops any name the shared
    // printer object kept from an earlier job.
    printer->FileName = PrintDialog2->PrintToFile ? PrintDialog2->FileName : QString();
    printer->Title = Caption();
    // A copy count of zero or less from the dialog becomes 1.
    printer->Copies = std::max(1, PrintDialog2->Copies);
    printer->BeginDoc();
    // If the canvas has no image nothing is drawn, but the document is still closed by EndDoc.
    if (QImage* page = printer->Canvas()->image()) {
        QPainter p(page);
        ChartFX1->Paint(p, printArea(*printer));
    }
    printer->EndDoc();
}

void TFgrafico::SpeedButton3Click(vcl::TObject*)
{
    SaveDialog1->FileName = QStringLiteral("*.BMP");
    SaveDialog1->Filter = QStringLiteral("All files (*.BMP)|*.BMP");
    // Both a cancelled dialog and a refused replacement end the command before the chart's style
    // is touched.
    if (!SaveDialog1->Execute() || !MayReplace({SaveDialog1->FileName})) return;
    StyleRestore restore(*ChartFX1);
    // Applies to the file and the clipboard picture alike; the guard above undoes it on the way
    // out.
    ChartFX1->Style = kChartStyleForCopy;
    // Bitmap sizes must be positive, hence at least one pixel each way.
    const int w = std::max(1, ChartFX1->Width()), h = std::max(1, ChartFX1->Height());
    try {
        // Written straight from the chart under the name as typed.
        ChartFX1->SaveBitmap(SaveDialog1->FileName, w, h);
    } catch (const chartfx::EChartError& e) {
        // When the file cannot be written the clipboard copy is not tried.
        vcl::ShowMessage(e.message());
        return;
    }
    try {
        ChartFX1->CopyToClipboard(w, h);
    } catch (const chartfx::EChartError&) {
        // Without a clipboard the picture is only in the file.
    }
    // The file dialog can move the current folder, so it is set back here.
    win::SetCurrentDir(StartDir);
}

// Writes a built chart into the chart window's table and chart.
void FillChartWindow(TFgrafico& window, const SelectionChart& chart)
{
    // Each series must hold at least as many values as there are key texts, because the loops
    // below index by both counts.
    const int nSeries = int(chart.values.size());
    const int nPoints = int(chart.keyTexts.size());
    vcl::TStringGrid* grid = window.StringGrid1;
    // One row more than the points and two columns more than the series: 3 series of 10 points
    // make 11 rows by 5 columns.
    grid->SetRowCount(nPoints + 1);
    grid->SetColCount(nSeries + 2);
    for (int r = 0; r < int(chart.grid.size()); ++r)
        for (int c = 0; c < chart.grid[size_t(r)].size(); ++c) grid->SetCell(c, r, chart.grid[size_t(r)][c]);

    chartfx::TChartfx* fx = window.ChartFX1;
    // Opens the data block with its dimensions; values and axis limits are set before CloseData
    // ends it, and labels, step and title follow.
    fx->OpenData(chartfx::COD_VALUES, nSeries, nPoints);
    for (int s = 0; s < nSeries; ++s) {
        fx->SetThisSerie(s);
        for (int j = 0; j < nPoints; ++j) {
            const double v = chart.values[size_t(s)][size_t(j)];
            // NaN marks a missing value: the point is left unset and is not drawn as zero.
            if (!std::isnan(v)) fx->SetValue(j, v);
        }
    }
    fx->SetAdm(chartfx::Max, chart.axis.max);
    fx->SetAdm(chartfx::Min, chart.axis.min);
    fx->CloseData(chartfx::COD_VALUES);
    for (int j = 0; j < nPoints; ++j) {
        fx->SetKeyLeg(j, chart.keyTexts[j]);
        fx->SetLegend(j, chart.pointLabels[j]);
    }
    fx->SetAdm(chartfx::STEP, chart.axis.step);
    for (int s = 0; s < nSeries; ++s) fx->SetSerLeg(s, chart.seriesLegend[s]);
    fx->SetTitle(kChartTitleSlot, chart.title);
}

void ShowChart(const SelectionChart& chart)
{
    // Filled before showing, so the window opens with its data; the call then blocks until the
    // user closes it. Fgrafico must already exist.
    FillChartWindow(*Fgrafico, chart);
    Fgrafico->ShowModal();
}

} // namespace census
