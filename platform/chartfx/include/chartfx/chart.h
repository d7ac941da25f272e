// The chart control's state and drawing, free of any window: value data of
// series x points, the value axis, labels, titles, appearance settings and
// painting into any area of a QPainter (screen, image, printer page).
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

class QPainter;
class QImage;
class QPrinter;

namespace chartfx {

class EChartError : public std::runtime_error {
public:
    explicit EChartError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The kind of data OpenData/CloseData work on.
constexpr int COD_VALUES = 1;

// Settings of the value axis (SetAdm / Adm).
enum AxisSetting : int { Min = 0, Max = 1, STEP = 4 };

// Galleries: the low byte of Type_.
enum Gallery : int { LINES = 1, BAR = 2 };

// Title slots.
enum TitleSlot : int { TitleLeft = 0, TitleBottom = 1, TitleTop = 2, TitleSub = 3 };

// Windows colour value $00BBGGRR.
using TColor = std::uint32_t;

// Where things land in an area (for painting and for tests).
struct ChartLayout {
    QRectF plot;                           // the value area
    QRectF legend;                         // point legend box (may be empty)
    std::vector<std::vector<QRectF>> bars; // [series][point], empty rect when no value
    std::vector<QRectF> keyLabels;         // under each point
    double axisMin = 0, axisMax = 1, axisStep = 1;
};

class Chart {
public:
    Chart();
    virtual ~Chart() = default;

    // ---- data ----
    // Opens the value data for nSeries x nPoints (all points without value).
    void OpenData(int kind, int nSeries, int nPoints);
    void CloseData(int kind);
    bool DataOpen() const { return open_; }
    int NSeries() const { return nSeries_; }
    int NValues() const { return nPoints_; }
    int ThisSerie() const { return thisSerie_; }
    void SetThisSerie(int s);
    // Point `p` of the current series; NaN when it has no value.
    double Value(int p) const;
    void SetValue(int p, double v);
    double ValueOf(int s, int p) const;

    // ---- value axis ----
    double Adm(int setting) const;
    void SetAdm(int setting, double v);

    // ---- labels and titles ----
    QString KeyLeg(int p) const;
    void SetKeyLeg(int p, const QString& s);
    QString Legend(int p) const;
    void SetLegend(int p, const QString& s); // at most 199 characters kept
    QString SerLeg(int s) const;
    void SetSerLeg(int s, const QString& text);
    QString Title(int slot) const;
    void SetTitle(int slot, const QString& s);

    // ---- appearance ----
    int Type_ = BAR | 0x1100;
    int Style = -1;
    bool ToolBar = false;
    int CustTool = 0;
    int LegendWidth = 150; // pixels at 100 %
    int FixedGap = 0;
    bool PaletteBar = false;
    int Decimals = 0;
    TColor Color(int i) const;
    void SetColor(int i, TColor c);

    // ---- output ----
    ChartLayout Layout(const QRectF& area) const;
    void Paint(QPainter& p, const QRectF& area) const;
    QImage Image(int width, int height) const;
    // Puts the chart on the system clipboard as a picture.
    void CopyToClipboard(int width, int height) const;
    // Writes the chart as a Windows bitmap; throws EChartError on failure.
    void SaveBitmap(const QString& path, int width, int height) const;
    // One page: the chart painted in `area` (printer pixels).
    void Print(QPrinter& printer, const QRectF& area) const;

    // Called after every change that the screen should show.
    std::function<void()> OnChange;

protected:
    virtual void contentChanged();

private:
    void checkPoint(int p) const;
    void checkSeries(int s) const;
    void axis(double& lo, double& hi, double& step) const;

    bool open_ = false;
    int nSeries_ = 0, nPoints_ = 0;
    int thisSerie_ = 0;
    std::vector<double> values_; // series-major
    double min_ = 0, max_ = 0, step_ = 0;
    bool minSet_ = false, maxSet_ = false, stepSet_ = false;
    QStringList keyLegs_, legends_, serLegs_;
    QString titles_[4];
    std::vector<TColor> colors_;
};

} // namespace chartfx
