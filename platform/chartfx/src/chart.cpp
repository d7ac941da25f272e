/*
 * Holds a grid of numbers with its labels, colours and axis settings, turns them into rectangles
 * for a given area, and draws those rectangles. Data goes in by opening the grid, writing values
 * into the current series and closing it; closing announces the change, while the label, title,
 * axis and colour setters announce theirs at once, even while the grid is open. Layout works out
 * the geometry without a painter, and Paint calls it again on each draw, so no geometry is cached.
 * Image and Print both go through Paint, and the clipboard and bitmap outputs go through Image.
 * Lengths scale with the height of the area, which keeps proportions alike on screen and paper.
 */
#include "chartfx/chart.h"

#include "win/path.h"
#include "win/text.h"

#include <QClipboard>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace chartfx {

namespace {

constexpr int kMaxCells = 1 << 22; // series x points
constexpr int kLegendChars = 199;
// Marks a point without value. NaN is unequal even to itself, so the drawing code tests with
// isfinite, which also leaves out infinities.
const double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Red sits in the low byte: 0x00FF0000 comes out as pure blue.
QColor toQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// A step of 1, 2 or 5 times a power of ten giving about ten intervals.
double niceStep(double span)
{
    // Written as a negation so that NaN is caught along with zero and negative spans, for which
    // log10 has no usable result.
    if (!(span > 0) || !std::isfinite(span)) return 1;
    // Rounds a tenth of the span up to the next 1, 2 or 5 step: a span of 37 gives raw 3.7 and mag
    // 1, so the step is 5.
    const double raw = span / 10;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * mag >= raw) return m * mag;
    return 10 * mag;
}

} // namespace

Chart::Chart()
{
    // Default palette (Windows colours $00BBGGRR).
    colors_ = {0x00FF0000, 0x000000FF, 0x0000C000, 0x0000FFFF, 0x00FF00FF, 0x00FFFF00,
               0x00800000, 0x00000080, 0x00008000, 0x00008080, 0x00800080, 0x00808000,
               0x00C0C0C0, 0x00808080, 0x00404040, 0x00FF8080};
}

// Every setter that affects the picture ends here; a derived class that overrides this must call
// it to keep OnChange working.
void Chart::contentChanged()
{
    if (OnChange) OnChange();
}

void Chart::OpenData(int kind, int nSeries, int nPoints)
{
    if (kind != COD_VALUES)
        throw EChartError(QStringLiteral("Tipo de dados do gráfico inválido: %1").arg(kind));
    // Dividing the limit instead of multiplying the sizes avoids int overflow, and the nPoints
    // test keeps the division away from zero. With 2048 points, up to 2048 series pass.
    if (nSeries < 0 || nPoints < 0 || (nPoints > 0 && nSeries > kMaxCells / nPoints))
        throw EChartError(
            QStringLiteral("Dimensões do gráfico inválidas: %1 x %2").arg(nSeries).arg(nPoints));
    // Nothing is changed before both checks have passed, so a rejected call leaves the previous
    // data intact. No change is announced here; that waits for CloseData.
    open_ = true;
    nSeries_ = nSeries;
    nPoints_ = nPoints;
    thisSerie_ = 0;
    values_.assign(size_t(nSeries) * size_t(nPoints), kNoValue);
    while (keyLegs_.size() < nPoints) keyLegs_.push_back({});
    while (legends_.size() < nPoints) legends_.push_back({});
    while (serLegs_.size() < nSeries) serLegs_.push_back({});
    // Values are wiped but labels that still fit survive: reopening with 3 points after 5 keeps
    // the first three key labels. The lists always match the grid sizes, which Layout and Paint
    // rely on when indexing.
    keyLegs_ = keyLegs_.mid(0, nPoints);
    legends_ = legends_.mid(0, nPoints);
    serLegs_ = serLegs_.mid(0, nSeries);
}

// Values stay readable and writable after closing; the flag only decides whether SetValue
// announces each write.
void Chart::CloseData(int kind)
{
    if (kind != COD_VALUES)
        throw EChartError(QStringLiteral("Tipo de dados do gráfico inválido: %1").arg(kind));
    open_ = false;
    contentChanged();
}

void Chart::checkPoint(int p) const
{
    if (p < 0 || p >= nPoints_)
        throw EChartError(QStringLiteral("Ponto do gráfico fora do intervalo: %1").arg(p));
}

void Chart::checkSeries(int s) const
{
    if (s < 0 || s >= nSeries_)
        throw EChartError(QStringLiteral("Série do gráfico fora do intervalo: %1").arg(s));
}

void Chart::SetThisSerie(int s)
{
    checkSeries(s);
    thisSerie_ = s;
}

double Chart::Value(int p) const { return ValueOf(thisSerie_, p); }

double Chart::ValueOf(int s, int p) const
{
    checkSeries(s);
    checkPoint(p);
    // Series are stored one after another: with 4 points per series, series 2 point 1 is at index
    // 9.
    return values_[size_t(s) * size_t(nPoints_) + size_t(p)];
}

void Chart::SetValue(int p, double v)
{
    // Needed even though SetThisSerie checks its argument, because OpenData selects series 0 also
    // when there are no series.
    checkSeries(thisSerie_);
    checkPoint(p);
    values_[size_t(thisSerie_) * size_t(nPoints_) + size_t(p)] = v;
    // Filling an open grid stays silent, so loading many points costs one notification at
    // CloseData instead of one per point.
    if (!open_) contentChanged();
}

// Returns the stored setting, not the range in use: it is 0 until set, even when axis() derives
// other limits from the data.
double Chart::Adm(int setting) const
{
    switch (setting) {
    case Min: return min_;
    case Max: return max_;
    case STEP: return step_;
    default: throw EChartError(QStringLiteral("Ajuste de eixo inválido: %1").arg(setting));
    }
}

// A limit once set stays in force, since no method clears the flags. Min above Max is accepted
// here and resolved in axis(); a step of zero or less makes axis() choose one.
void Chart::SetAdm(int setting, double v)
{
    if (!std::isfinite(v)) throw EChartError(QStringLiteral("Valor de eixo inválido"));
    switch (setting) {
    case Min:
        min_ = v;
        minSet_ = true;
        break;
    case Max:
        max_ = v;
        maxSet_ = true;
        break;
    case STEP:
        step_ = v;
        stepSet_ = true;
        break;
    default: throw EChartError(QStringLiteral("Ajuste de eixo inválido: %1").arg(setting));
    }
    contentChanged();
}

QString Chart::KeyLeg(int p) const
{
    checkPoint(p);
    return keyLegs_[p];
}
void Chart::SetKeyLeg(int p, const QString& s)
{
    checkPoint(p);
    keyLegs_[p] = s;
    contentChanged();
}
QString Chart::Legend(int p) const
{
    checkPoint(p);
    return legends_[p];
}
void Chart::SetLegend(int p, const QString& s)
{
    checkPoint(p);
    legends_[p] = s.left(kLegendChars);
    contentChanged();
}
QString Chart::SerLeg(int s) const
{
    checkSeries(s);
    return serLegs_[s];
}
void Chart::SetSerLeg(int s, const QString& text)
{
    checkSeries(s);
    serLegs_[s] = text;
    contentChanged();
}
QString Chart::Title(int slot) const
{
    if (slot < 0 || slot > 3) throw EChartError(QStringLiteral("Título inválido: %1").arg(slot));
    return titles_[slot];
}
void Chart::SetTitle(int slot, const QString& s)
{
    if (slot < 0 || slot > 3) throw EChartError(QStringLiteral("Título inválido: %1").arg(slot));
    titles_[slot] = s;
    contentChanged();
}

TColor Chart::Color(int i) const
{
    if (i < 0 || i >= int(colors_.size())) throw EChartError(QStringLiteral("Cor inválida: %1").arg(i));
    return colors_[size_t(i)];
}
void Chart::SetColor(int i, TColor c)
{
    if (i < 0 || i >= 256) throw EChartError(QStringLiteral("Cor inválida: %1").arg(i));
    // Skipped entries become grey: setting colour 20 on the initial 16 entries also creates 16 to
    // 19. The palette only grows, so the modulo in Paint has no zero divisor.
    if (i >= int(colors_.size())) colors_.resize(size_t(i) + 1, 0x00808080);
    colors_[size_t(i)] = c & 0x00FFFFFF;
    contentChanged();
}

// Combines explicit settings with the data range. Layout and Paint divide by hi - lo, so an empty
// or reversed range must not get through.
void Chart::axis(double& lo, double& hi, double& step) const
{
    double mn = 0, mx = 0;
    bool any = false;
    for (double v : values_)
        if (std::isfinite(v)) {
            // The first value is compared with zero, so an automatic axis includes it: values 5
            // and 8 give 0 to 8, and -3 and -1 give -3 to 0.
            mn = any ? std::min(mn, v) : std::min(0.0, v);
            mx = any ? std::max(mx, v) : std::max(0.0, v);
            any = true;
        }
    lo = minSet_ ? min_ : mn;
    hi = maxSet_ ? max_ : (any ? mx : 1);
    // With Min set to 10 and a data maximum of 8, the axis becomes 10 to 11.
    if (!(hi > lo)) hi = lo + 1;
    // A step of 5 on a range of 1000 would make 200 intervals, so niceStep replaces it with 100.
    step = stepSet_ ? step_ : 0;
    // A step of zero or one giving hundreds of lines would hide the chart.
    if (!(step > 0) || (hi - lo) / step > 100) step = niceStep(hi - lo);
}

ChartLayout Chart::Layout(const QRectF& area) const
{
    ChartLayout l;
    axis(l.axisMin, l.axisMax, l.axisStep);
    // Paint computes the same scale and repeats the title offsets below; change both together or
    // texts and plot drift apart. An 800 pixel high area gives 2, and anything under 100 pixels
    // stays at 0.25.
    const double u = std::max(0.25, area.height() / 400.0); // 1 at 400 pixels high
    const double margin = 8 * u;
    const double line = 14 * u;
    double top = area.top() + margin;
    if (!titles_[TitleTop].isEmpty()) top += line * 1.3;
    if (!titles_[TitleSub].isEmpty()) top += line;
    double bottom = area.bottom() - margin - line * 1.2; // key labels
    if (!titles_[TitleBottom].isEmpty()) bottom -= line;
    double right = area.right() - margin;
    bool hasLegend = false;
    for (const QString& s : legends_) hasLegend = hasLegend || !s.trimmed().isEmpty();
    for (const QString& s : serLegs_) hasLegend = hasLegend || !s.trimmed().isEmpty();
    if (hasLegend) {
        // The cap leaves room for the plot in narrow areas: at 400 high and 300 wide, the default
        // 150 is cut to 135.
        const double w = std::min(LegendWidth * u, area.width() * 0.45);
        l.legend = QRectF(right - w, top, w, bottom - top);
        right -= w + margin;
    }
    double left = area.left() + margin + 50 * u; // value labels
    if (!titles_[TitleLeft].isEmpty()) left += line;
    // Keeps the plot at least one unit wide and high when titles and legend use up a small area.
    l.plot = QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));

    const auto yOf = [&](double v) {
        // Values outside the axis are drawn at its edge: 120 on an axis from 0 to 100 ends at the
        // top of the plot.
        v = std::clamp(v, l.axisMin, l.axisMax);
        return l.plot.bottom() - (v - l.axisMin) / (l.axisMax - l.axisMin) * l.plot.height();
    };
    // Bars grow from zero, or from the nearest edge when zero is off the axis, such as the bottom
    // for 50 to 100.
    const double base = yOf(0);
    const double group = nPoints_ > 0 ? l.plot.width() / nPoints_ : 0;
    // The gap is 20 % of a point's width by default, held between 5 % and 80 %. With 100 pixels
    // per point and four series, it is 20, each bar is 20 wide, and they start at 10, 30, 50 and
    // 70.
    const double gap = group * std::clamp(0.2 + FixedGap * 0.02, 0.05, 0.8);
    const double barW = nSeries_ > 0 ? (group - gap) / nSeries_ : 0;
    const bool lines = (Type_ & 0xFF) == LINES;
    l.bars.assign(size_t(nSeries_), std::vector<QRectF>(size_t(nPoints_)));
    for (int s = 0; s < nSeries_; ++s)
        for (int p = 0; p < nPoints_; ++p) {
            const double v = values_[size_t(s) * size_t(nPoints_) + size_t(p)];
            // The rectangle stays null, which is how Paint recognises a missing value.
            if (!std::isfinite(v)) continue;
            const double y = yOf(v);
            if (lines) {
                const double cx = l.plot.left() + group * (p + 0.5);
                l.bars[size_t(s)][size_t(p)] = QRectF(cx - 3 * u, y - 3 * u, 6 * u, 6 * u);
            } else {
                const double x = l.plot.left() + group * p + gap / 2 + barW * s;
                // Below zero the value lies under the base line, so the two ends are ordered to
                // keep the height from going negative.
                l.bars[size_t(s)][size_t(p)] =
                    QRectF(QPointF(x, std::min(y, base)), QPointF(x + barW, std::max(y, base)));
            }
        }
    for (int p = 0; p < nPoints_; ++p)
        l.keyLabels.push_back(QRectF(l.plot.left() + group * p, l.plot.bottom() + 2 * u, group, line));
    return l;
}

void Chart::Paint(QPainter& p, const QRectF& area) const
{
    const ChartLayout l = Layout(area);
    const double u = std::max(0.25, area.height() / 400.0);
    const double line = 14 * u;
    // Pairs with the restore at the end, so the caller's painter gets back its clip, pen, font and
    // hints.
    p.save();
    p.setClipRect(area);
    p.fillRect(area, Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Pixel sizes follow the area's scale whatever the device resolution; Qt requires them to be
    // above zero.
    font.setPixelSize(std::max(1, int(9 * u)));
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(std::max(1, int(11 * u)));
    p.setPen(Qt::black);

    // Titles.
    double y = area.top() + 8 * u;
    if (!titles_[TitleTop].isEmpty()) {
        p.setFont(bold);
        p.drawText(QRectF(area.left(), y, area.width(), line * 1.3), Qt::AlignCenter, titles_[TitleTop]);
        y += line * 1.3;
    }
    p.setFont(font);
    if (!titles_[TitleSub].isEmpty())
        p.drawText(QRectF(area.left(), y, area.width(), line), Qt::AlignCenter, titles_[TitleSub]);
    if (!titles_[TitleBottom].isEmpty())
        p.drawText(QRectF(l.plot.left(), l.plot.bottom() + line * 1.2, l.plot.width(), line), Qt::AlignCenter,
                   titles_[TitleBottom]);
    if (!titles_[TitleLeft].isEmpty()) {
        p.save();
        // After the turn, the painter's x axis runs up the page, so the text box takes the plot's
        // height as its width.
        p.translate(area.left() + 8 * u + line / 2, l.plot.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-l.plot.height() / 2, -line / 2, l.plot.height(), line), Qt::AlignCenter,
                   titles_[TitleLeft]);
        p.restore();
    }

    // Value axis: grid lines and labels.
    const QString picture =
        Decimals > 0 ? "### ### ##0," + QString(std::min(Decimals, 10), '0') : "### ### ##0";
    const auto yOf = [&](double v) {
        return l.plot.bottom() - (v - l.axisMin) / (l.axisMax - l.axisMin) * l.plot.height();
    };
    // The small allowance keeps the last line when division falls just short: 0.3 / 0.1 gives
    // slightly under 3 in doubles and would lose the line at 0.3.
    const int steps = int(std::floor((l.axisMax - l.axisMin) / l.axisStep + 1e-9));
    for (int k = 0; k <= steps; ++k) {
        // Multiplying from the minimum avoids the rounding error that repeated adding would pile
        // up.
        const double v = l.axisMin + k * l.axisStep;
        const double gy = yOf(v);
        // A pen of width 0 is one device pixel wide at any scale.
        p.setPen(QPen(QColor(210, 210, 210), 0));
        p.drawLine(QPointF(l.plot.left(), gy), QPointF(l.plot.right(), gy));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), gy - line / 2, l.plot.left() - area.left() - 4 * u, line),
                   Qt::AlignRight | Qt::AlignVCenter, win::FormatFloat(picture, v));
    }
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(l.plot.bottomLeft(), l.plot.bottomRight());
    p.drawLine(l.plot.bottomLeft(), l.plot.topLeft());

    // Data.
    const bool lines = (Type_ & 0xFF) == LINES;
    for (int s = 0; s < nSeries_; ++s) {
        // Colours repeat when there are more series than entries: with 16 colours, series 16 looks
        // like series 0.
        const QColor c = toQColor(colors_[size_t(s) % colors_.size()]);
        QPointF prev;
        bool havePrev = false;
        for (int pt = 0; pt < nPoints_; ++pt) {
            const QRectF& r = l.bars[size_t(s)][size_t(pt)];
            // isNull needs both width and height to be zero, so a bar for the value 0, which has
            // width but no height, still gets its outline. In line charts a missing point is
            // bridged by joining its neighbours.
            if (r.isNull()) continue;
            if (lines) {
                if (havePrev) {
                    p.setPen(QPen(c, 2 * u));
                    p.drawLine(prev, r.center());
                }
                prev = r.center();
                havePrev = true;
            }
            p.fillRect(r, c);
            p.setPen(QPen(Qt::black, 0));
            p.drawRect(r);
        }
    }

    // Key labels under the points (their number when none was given).
    p.setPen(Qt::black);
    for (int pt = 0; pt < nPoints_; ++pt) {
        const QString key = keyLegs_[pt].isEmpty() ? QString::number(pt + 1) : keyLegs_[pt];
        p.drawText(l.keyLabels[size_t(pt)], Qt::AlignHCenter | Qt::AlignTop, key);
    }

    // Legend: series first, then the points' long labels.
    if (!l.legend.isEmpty()) {
        p.setPen(QPen(Qt::black, 0));
        p.drawRect(l.legend);
        double ly = l.legend.top() + 4 * u;
        const double lx = l.legend.left() + 4 * u;
        const double lw = l.legend.width() - 8 * u;
        // Rows that no longer fit are left out, and blank names take up no row. Points continue
        // from the same ly, so series have priority.
        for (int s = 0; s < nSeries_ && ly + line <= l.legend.bottom(); ++s) {
            if (serLegs_[s].trimmed().isEmpty()) continue;
            p.fillRect(QRectF(lx, ly + 2 * u, line - 4 * u, line - 4 * u),
                       toQColor(colors_[size_t(s) % colors_.size()]));
            p.drawText(QRectF(lx + line, ly, lw - line, line), Qt::AlignLeft | Qt::AlignVCenter, serLegs_[s]);
            ly += line;
        }
        // Must measure with the font the painter currently uses, or the shortened text would not
        // match the row width.
        const QFontMetricsF fm(font);
        for (int pt = 0; pt < nPoints_ && ly + line <= l.legend.bottom(); ++pt) {
            if (legends_[pt].trimmed().isEmpty()) continue;
            const QString key = keyLegs_[pt].isEmpty() ? QString::number(pt + 1) : keyLegs_[pt];
            const QString text = fm.elidedText(key + "  " + legends_[pt], Qt::ElideRight, lw);
            p.drawText(QRectF(lx, ly, lw, line), Qt::AlignLeft | Qt::AlignVCenter, text);
            ly += line;
        }
    }
    p.restore();
}

QImage Chart::Image(int width, int height) const
{
    // Checked before allocating, as the largest accepted size already needs about 1.6 GB at four
    // bytes per pixel.
    if (width < 1 || height < 1 || width > 20000 || height > 20000)
        throw EChartError(QStringLiteral("Tamanho de imagem inválido: %1 x %2").arg(width).arg(height));
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    Paint(p, QRectF(0, 0, width, height));
    // The painter must let go of the image before it is handed to the caller.
    p.end();
    return img;
}

void Chart::CopyToClipboard(int width, int height) const
{
    QClipboard* clip = QGuiApplication::clipboard();
    if (!clip) throw EChartError(QStringLiteral("Área de transferência indisponível"));
    clip->setImage(Image(width, height));
}

void Chart::SaveBitmap(const QString& path, int width, int height) const
{
    const QImage img = Image(width, height);
    // The format is named explicitly, so the file is a bitmap whatever its extension.
    if (!img.save(win::resolvePath(path), "BMP"))
        throw EChartError(QStringLiteral("Não foi possível gravar a imagem %1").arg(path));
}

// Begins and ends its own print job, so each call yields a separate one.
void Chart::Print(QPrinter& printer, const QRectF& area) const
{
    QPainter p;
    if (!p.begin(&printer)) throw EChartError(QStringLiteral("Não foi possível iniciar a impressão"));
    Paint(p, area);
    p.end();
}

} // namespace chartfx
