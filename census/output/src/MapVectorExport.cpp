// The map as a vector picture (ArquivoVetorialWMF1Click): the map
// control's recorded drawing with the header, title, legend, notes and the
// selection and layer box, written as SVG (polygons as paths, texts as
// text) beside nothing else: no intermediate file.
#include "common/Commands.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/SaveNames.h"
#include "common/FileNameState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/ThematicState.h"
#include "output/MapOutput.h"
#include "output/MapOutputSteps.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "variables/VariableWindow.h"
#include "panels/Unit30.h"

#include <vcl/forms.h>

#include <QBuffer>
#include <QPainter>
#include <QPicture>
#include <QSvgGenerator>

namespace census {

namespace {

// UTF-8 of the characters XML 1.0 does not allow, which the SVG writer
// passes through from texts: the control characters other than tab, line
// feed and carriage return, and U+FFFE and U+FFFF.
bool isControlByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}
bool isNonCharacterAt(const QByteArray& utf8, qsizetype i)
{
    return i + 2 < utf8.size() && utf8[i] == '\xEF' && utf8[i + 1] == '\xBF' &&
           (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF');
}

// The SVG without those characters (a text keeps the others).
QByteArray xmlCharactersOnly(const QByteArray& utf8)
{
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (isNonCharacterAt(utf8, i)) {
            i += 2;
            continue;
        }
        if (!isControlByte(utf8[i])) out.append(utf8[i]);
    }
    return out;
}

// Per screen class: the map's export scale and the legend's anchor.
constexpr double kMediumScale = 0.7, kLargeScale = 0.4;
constexpr int kAnchorX = -240, kMediumAnchorY = 320, kLargeAnchorY = 200;
const QPoint kMapOffset(-261, -100);
constexpr int kLegendGap = 10; // between the legend's right edge and the map
// Texts stand on white, never on the colour of the row's box, where black
// limits and counts could not be read on the dark classes.
constexpr vcl::TColor kTextGround = vcl::clWhite;
constexpr int kCategoryTextStart = 6; // the entry's label starts at its 7th character
// The unit line's room under the variable's title.
constexpr int kUnitLine = 10;
constexpr int kCategoryTextLength = 80;

// The blanks that pad a title or a category to its fixed width are not
// drawn: they would push the map away from the legend.
QString withoutTrailingBlanks(QString s)
{
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

QString categoryLabel(const QString& entry)
{
    return QStringLiteral("  ") +
           withoutTrailingBlanks(entry.mid(kCategoryTextStart).left(kCategoryTextLength));
}

void drawCategories(PageDrawer& d, const VectorLegend& l)
{
    const int y0 = l.y0;
    d.text(-150, y0 + 70, QStringLiteral("Categorias"));
    d.text(-20, y0 + 70, QStringLiteral("Obs:"));
    const int n = int(l.categories.size());
    auto row = [&](int y, vcl::TColor colour, const QString& label, const QString& count) {
        d.box(-240, y, -230, y + 10, colour);
        d.brush = kTextGround;
        d.text(-220, y, label);
        d.text(-20, y, QLatin1Char('(') + count + QLatin1Char(')'));
    };
    if (l.fromCategoryWindow) {
        int r = 0;
        for (const CategoryEntry& e : l.categories) {
            if (e.colour == vcl::clWhite) continue;
            row(y0 + 80 + 10 * r, e.colour, categoryLabel(e.text), QString::number(e.count));
            ++r;
        }
        row(y0 + 90 + 10 * r, vcl::clWhite, QStringLiteral("outras categorias"), l.otherCount);
        if (l.view.categoryLegend == 1) {
            ++r;
            row(y0 + 90 + 10 * r, vcl::clWhite, QStringLiteral("não existe informação"),
                l.noInformationCount);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const CategoryEntry& e = l.categories[size_t(i)];
            row(y0 + 80 + 10 * i, e.colour, categoryLabel(e.text), QString::number(e.count));
        }
        if (l.view.categoryLegend == 1)
            row(y0 + 80 + 10 * n, vcl::clWhite, QStringLiteral("não existe informação"),
                l.noInformationCount);
    }
    // The notes start below the full list.
    const QStringList& notes = l.view.notes;
    d.text(-240, y0 + 100 + 10 * n, notes.value(0));
    for (int i = 1; i < 6; ++i) d.text(-240, y0 + 100 + 10 * n + 10 * i, notes.value(i));
}

// The class legend, with the texts every page of the map shows (the
// legend's view): the unit line under the variable's title, then the
// headings and the rows one line lower.
void drawClasses(PageDrawer& d, const VectorLegend& l)
{
    const int y0 = l.y0;
    const MapLegendView& v = l.view;
    const QStringList& notes = v.notes;
    d.text(-240, y0 + 190, notes.value(0));
    for (int i = 1; i < 6; ++i) d.text(-240, y0 + 190 + 10 * i, notes.value(i));
    d.text(-240, y0 + 70, v.unit.trimmed());
    const int headings = y0 + 70 + kUnitLine;
    d.text(-150, headings, QStringLiteral("Faixas"));
    d.text(-20, headings, v.observationHeading);
    for (int k = 1; k <= 5; ++k) {
        if (!ClassRowDrawn(k, v.classCount)) continue;
        const PageRow& r = v.rows[size_t(k - 1)];
        const int y = headings + 10 * k;
        d.box(-240, y, -230, y + 10, r.colour);
        d.brush = kTextGround;
        d.text(-195, y, r.lower);
        d.text(-135, y, QStringLiteral("-"));
        d.text(-125, y, r.upper);
        d.text(-20, y, r.observation);
    }
    if (v.categoryLegend != 1) return;
    d.box(-240, y0 + 170, -230, y0 + 180, vcl::clWhite);
    d.text(-150, y0 + 170, withoutTrailingBlanks(NoInformationLabel(v)));
    d.text(-20, y0 + 170, v.noInformation.observation);
}

// The frame: four one-pixel black lines, top, bottom, right, left.
void frame(PageDrawer& d, int x1, int y1, int x2, int y2)
{
    d.line(x1, y1, x2, y1);
    d.line(x1, y2, x2, y2);
    d.line(x2, y1, x2, y2);
    d.line(x1, y1, x1, y2);
}

void drawSelectionAndLayers(PageDrawer& d, const VectorLegend& l)
{
    const MapLegendView& v = l.view;
    const bool selection = v.selectionPainted == 1;
    const int n = int(v.layers.size());
    if (!selection && n == 0) return;
    const int y0 = l.y0;
    d.text(20, y0 + 70, QStringLiteral(" Camadas "));
    if (selection) {
        d.text(60, y0 + 80, v.selectionCaption);
        d.box(30, y0 + 85, 40, y0 + 90, v.selectionColour);
    }
    // Below the selection row, the layers move down by five.
    const int shift = selection ? 5 : 0;
    for (int i = 0; i < n; ++i) {
        d.box(30, y0 + 85 + shift + 10 * i, 40, y0 + 90 + shift + 10 * i, v.layers[size_t(i)].colour);
        d.text(60, y0 + 80 + shift + 10 * i, v.layers[size_t(i)].name);
    }
    const int bottom = selection && n > 0 ? y0 + 105 + 10 * n : (n > 0 ? y0 + 90 + 10 * n : y0 + 90);
    frame(d, 20, y0 + 60, 230, bottom);
}

void drawVectorLegend(QPainter& p, const VectorLegend& l)
{
    PageDrawer d(p);
    d.brush = vcl::clWhite;
    d.textColour = vcl::clBlack;
    d.setFont(QStringLiteral("Arial"), 7);
    const MapLegendView& v = l.view;
    d.text(l.x0, l.y0, v.institute);
    d.text(l.x0, l.y0 + 10, v.program);
    if (v.mapPainted == 1) {
        d.text(l.x0, l.y0 + 30, withoutTrailingBlanks(v.title));
        const QStringList title = TitleLines(v.variableTitle, ScreenClass::Medium);
        for (int i = 0; i < 3; ++i) d.text(l.x0, l.y0 + 40 + 10 * i, withoutTrailingBlanks(title[i]));
        if (v.categorical)
            drawCategories(d, l);
        else
            drawClasses(d, l);
    }
    drawSelectionAndLayers(d, l);
}

VectorLegend readVectorLegend(ScreenClass screen)
{
    VectorLegend l;
    l.view = ReadMapLegend();
    l.x0 = kAnchorX;
    l.y0 = screen == ScreenClass::Large ? kLargeAnchorY : kMediumAnchorY;
    l.noInformationCount = QString::number(SpecialRowCount);
    l.fromCategoryWindow = CategoryMapPainted == 1;
    QStringList entries;
    if (!l.fromCategoryWindow)
        entries = PaintedCategoryLines();
    else
        entries = CategoryFileLines();
    for (int i = 0; i < entries.size(); ++i) {
        const size_t at = size_t(i);
        l.categories.push_back({entries[i],
                                at < CategoryColors.size() ? vcl::TColor(CategoryColors[at]) : vcl::clWhite,
                                at < CategoryCounts.size() ? CategoryCounts[at] : 0});
    }
    // The painter keeps the other categories' count after the categories'.
    const size_t others = size_t(entries.size());
    l.otherCount = QString::number(others < CategoryCounts.size() ? CategoryCounts[others] : 0);
    return l;
}

void exportVector()
{
    const std::optional<OutputName> name =
        ChooseOutputFile(QStringLiteral("*.svg"), QStringLiteral("All files (*.svg)|*.svg"),
                         QStringLiteral("SVG"), QStringLiteral("O sistema só grava dados com extensão svg"));
    if (!name || !MayReplace({name->stem + QStringLiteral("svg")})) return;
    const ScreenClass screen = CurrentScreenClass();
    const QPicture map =
        Form7->MapLT1->RecordPicture(screen == ScreenClass::Large ? kLargeScale : kMediumScale);
    WriteWholeFile(VectorPicture(map, kMapOffset, readVectorLegend(screen)),
                   name->stem + QStringLiteral("svg"));
}

} // namespace

QByteArray VectorPicture(const QPicture& map, QPoint mapOffset, const VectorLegend& legend)
{
    QPicture legendPicture;
    {
        QPainter p(&legendPicture);
        drawVectorLegend(p, legend);
    }
    // The picture's bounds follow what is drawn, negative coordinates too.
    // The map stands beside the legend, east of it, their tops level.
    const QRect legendBounds = legendPicture.boundingRect();
    if (!map.isNull() && legendBounds.isValid()) {
        const QRect mapBounds = map.boundingRect().translated(mapOffset);
        mapOffset += QPoint(legendBounds.right() + kLegendGap - mapBounds.left(),
                            legendBounds.top() - mapBounds.top());
    }
    QRect bounds = legendBounds;
    if (!map.isNull()) bounds = bounds.united(map.boundingRect().translated(mapOffset));
    if (!bounds.isValid()) bounds = QRect(0, 0, 1, 1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(bounds.size());
    svg.setViewBox(bounds);
    // Units are screen pixels.
    svg.setResolution(96);
    svg.setTitle(QStringLiteral("Cartograma"));
    QPainter p(&svg);
    if (!map.isNull()) p.drawPicture(mapOffset, map);
    p.drawPicture(0, 0, legendPicture);
    p.end();
    return xmlCharactersOnly(bytes);
}

void ArquivoVetorialWMF1Click(TForm1&, vcl::TObject*) { RunOutputCommand(exportVector); }

} // namespace census
