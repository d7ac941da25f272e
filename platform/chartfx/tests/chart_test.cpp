/*
 * Exercises a chart from its data to its output: stored points, axis bounds and steps, drawn
 * pixels, and the bitmap, clipboard and printed page. Points are written to the series chosen by
 * SetThisSerie, after OpenData has fixed how many series and points there are. The rendering tests
 * call Layout and Image with one and the same size, so that the layout's rectangles serve as pixel
 * positions in the picture. The clipboard check needs a QGuiApplication to exist.
 */
#include "chartfx/chart.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace chartfx;

namespace {

// One series of three values, as the chart of a sheet selection builds it.
void buildSelectionChart(Chart& c, const std::vector<double>& values)
{
    c.OpenData(COD_VALUES, 1, int(values.size()));
    c.SetThisSerie(0);
    double largest = 0;
    for (size_t j = 0; j < values.size(); ++j) {
        c.SetValue(int(j), values[j]);
        largest = std::max(largest, values[j]);
    }
    // For 5, 12 and 30 the axis runs from 0 to 40. As `largest` starts at 0, Max is at least 10
    // and so stays above Min even when no value is positive.
    c.SetAdm(Max, largest + 10);
    c.SetAdm(Min, 0);
    c.CloseData(COD_VALUES);
    for (size_t j = 0; j < values.size(); ++j) {
        c.SetKeyLeg(int(j), QString::number(j + 1));
        c.SetLegend(int(j), QStringLiteral("Município %1").arg(j + 1));
    }
    // A tenth of the largest value, not of the axis: 3 for a largest value of 30, and 0 when no
    // value is positive.
    c.SetAdm(STEP, largest / 10);
    c.SetTitle(TitleTop, "VELQ - VELQUARA");
    c.SetTitle(TitleSub, " ");
    for (int i : {0, 1, 2, 3}) c.SetColor(i, 0x00FF0000); // blue
}

// Pure blue and pure red count as dark too, since qGray weighs red, green and blue 11:16:5 and
// gives 39 and 87 for them.
bool isDark(QRgb c) { return qGray(c) < 128; }

int darkPixels(const QImage& img, const QRectF& r)
{
    int n = 0;
    // Rounds outward to whole pixels and clips to the picture, so that pixel() is not asked for a
    // place outside it; a rectangle wholly outside counts 0.
    const QRect box = r.toAlignedRect().intersected(img.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) n += isDark(img.pixel(x, y));
    return n;
}

TEST(ChartData, SeriesPointsAndBounds)
{
    Chart c;
    c.OpenData(COD_VALUES, 2, 3);
    c.SetThisSerie(1);
    c.SetValue(2, 5.5);
    EXPECT_EQ(c.Value(2), 5.5);
    EXPECT_TRUE(std::isnan(c.Value(0))); // a point never given has no value
    // Series 0 keeps its own points: the 5.5 went to point 2 of series 1 only.
    EXPECT_TRUE(std::isnan(c.ValueOf(0, 2)));
    EXPECT_THROW(c.SetValue(3, 1), EChartError);
    EXPECT_THROW(c.SetThisSerie(2), EChartError);
    EXPECT_THROW(c.SetKeyLeg(-1, "x"), EChartError);
    // 10,000,000,000 points are more than a 32-bit int can count.
    EXPECT_THROW(c.OpenData(COD_VALUES, 100000, 100000), EChartError);
    EXPECT_THROW(c.OpenData(7, 1, 1), EChartError);
    EXPECT_THROW(c.SetTitle(4, "x"), EChartError);
    c.SetLegend(0, QString(300, 'a'));
    EXPECT_EQ(c.Legend(0).size(), 199);
}

TEST(ChartAxis, SettingsAndUnusableSteps)
{
    struct Case {
        std::vector<double> values;
        double min, max, step; // as set by the caller; NaN: not set
        double wantMin, wantMax, wantStep;
    };
    const double no = std::nan("");
    // A usable step is kept, as 0.6 on -5..16 with its 35 intervals; a step the chart chooses
    // follows the span: 1 for 10, 100 for 1000, 0.1 for 1.
    const Case cases[] = {
        {{5, 12, 30}, 0, 40, 3, 0, 40, 3},    {{-4, 6}, -5, 16, 0.6, -5, 16, 0.6},
        {{0, 0}, 0, 10, 0, 0, 10, 1},         // step 0: a usable step instead of endless lines
        {{1, 2}, 0, 1000, 0.5, 0, 1000, 100}, // thousands of lines: a usable step
        {{3, 8}, 10, 10, no, 10, 11, 0.1},    // max not above min
        {{3, 8}, no, no, no, 0, 8, 1},        // automatic
    };
    for (const auto& k : cases) {
        Chart c;
        c.OpenData(COD_VALUES, 1, int(k.values.size()));
        for (size_t j = 0; j < k.values.size(); ++j) c.SetValue(int(j), k.values[j]);
        c.CloseData(COD_VALUES);
        if (!std::isnan(k.min)) c.SetAdm(Min, k.min);
        if (!std::isnan(k.max)) c.SetAdm(Max, k.max);
        if (!std::isnan(k.step)) c.SetAdm(STEP, k.step);
        const ChartLayout l = c.Layout(QRectF(0, 0, 600, 400));
        EXPECT_DOUBLE_EQ(l.axisMin, k.wantMin) << k.values[0];
        EXPECT_DOUBLE_EQ(l.axisMax, k.wantMax) << k.values[0];
        EXPECT_NEAR(l.axisStep, k.wantStep, 1e-12) << k.values[0];
    }
}

TEST(ChartRender, BarsAndLabelsOffscreen)
{
    Chart c;
    buildSelectionChart(c, {5, 12, 30});
    const QImage img = c.Image(600, 400);
    const ChartLayout l = c.Layout(QRectF(0, 0, 600, 400));
    ASSERT_EQ(l.bars.size(), 1u);
    const auto& bars = l.bars[0];
    // Heights follow the values on the 0..40 axis.
    EXPECT_NEAR(bars[2].height() / bars[0].height(), 30.0 / 5.0, 0.05);
    EXPECT_NEAR(bars[2].height(), l.plot.height() * 30 / 40, 1.0);
    for (const QRectF& r : bars) {
        const QColor inside = img.pixelColor(r.center().toPoint());
        EXPECT_EQ(inside, QColor(0, 0, 255));
    }
    // Above the short bar the plot is blank.
    EXPECT_NE(img.pixelColor(QPointF(bars[0].center().x(), bars[0].top() - 10).toPoint()), QColor(0, 0, 255));
    // Key labels under the bars, the legend with the long labels, the title.
    for (const QRectF& r : l.keyLabels) EXPECT_GT(darkPixels(img, r), 5);
    ASSERT_FALSE(l.legend.isEmpty());
    EXPECT_GT(darkPixels(img, l.legend.adjusted(2, 2, -2, -2)), 50);
    EXPECT_GT(darkPixels(img, QRectF(0, 0, 600, l.plot.top())), 20);

    // A changed label changes the picture there and nowhere in the plot.
    c.SetKeyLeg(1, "XXXX");
    // The rectangles of the first layout are used for both pictures, so the new label must not
    // move the plot.
    const QImage img2 = c.Image(600, 400);
    EXPECT_NE(img.copy(l.keyLabels[1].toAlignedRect()), img2.copy(l.keyLabels[1].toAlignedRect()));
    EXPECT_EQ(img.copy(l.plot.toAlignedRect()), img2.copy(l.plot.toAlignedRect()));
}

TEST(ChartRender, SeveralSeriesAndLines)
{
    Chart c;
    c.OpenData(COD_VALUES, 2, 2);
    c.SetThisSerie(0);
    c.SetValue(0, 10);
    c.SetValue(1, 20);
    c.SetThisSerie(1);
    c.SetValue(0, 15); // point 1 of series 2 stays without value
    c.CloseData(COD_VALUES);
    c.SetColor(1, 0x000000FF); // red
    c.SetSerLeg(0, "Variável 1");
    c.SetSerLeg(1, "Result1");
    ChartLayout l = c.Layout(QRectF(0, 0, 500, 400));
    // The missing point keeps its place as a null rectangle, so bars stay indexed by series, then
    // point.
    EXPECT_TRUE(l.bars[1][1].isNull());
    EXPECT_LT(l.bars[0][0].right(), l.bars[1][0].left() + 0.01); // side by side
    const QImage img = c.Image(500, 400);
    EXPECT_EQ(img.pixelColor(l.bars[1][0].center().toPoint()), QColor(255, 0, 0));

    c.Type_ = LINES;
    l = c.Layout(QRectF(0, 0, 500, 400));
    const QImage lines = c.Image(500, 400);
    // Series 0 was given no colour, so blue is its default; with LINES the centre of the point's
    // rectangle must still be painted.
    EXPECT_EQ(lines.pixelColor(l.bars[0][1].center().toPoint()), QColor(0, 0, 255));
}

TEST(ChartOutput, BitmapAndPrinterPage)
{
    QTemporaryDir dir;
    Chart c;
    buildSelectionChart(c, {-4, 6});
    const QString bmp = dir.filePath("grafico.BMP");
    c.SaveBitmap(bmp, 640, 480);
    QFile f(bmp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(2), QByteArray("BM"));
    f.close();
    const QImage back(bmp, "BMP");
    EXPECT_EQ(back.size(), QSize(640, 480));
    EXPECT_THROW(c.SaveBitmap(dir.filePath("nao/existe/g.bmp"), 10, 10), EChartError);
    EXPECT_THROW(c.Image(0, 10), EChartError);
    c.CopyToClipboard(320, 240);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(320, 240));

    QPrinter pr(QPrinter::HighResolution);
    pr.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath("grafico.pdf");
    pr.setOutputFileName(pdf);
    c.Print(pr, QRectF(0, 0, 4900, 6300));
    QFile p(pdf);
    // `pr` is still alive, so the header has to reach the file before Print returns, not when the
    // printer is destroyed.
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    EXPECT_TRUE(p.read(4) == "%PDF");
}

} // namespace
