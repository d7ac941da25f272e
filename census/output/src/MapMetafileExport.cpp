// The map saved as a Windows metafile (ArquivoVetorialWMF1Click): the map
// control's view exported as an enhanced metafile at the screen class's
// scale, converted to a placeable Windows metafile and read back, drawn on
// a recording canvas with the legend, and saved under the chosen name. The
// intermediate files live in the command's private folder, so that no
// ".emf" is left and no file of the user's is touched but the one chosen.
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/SaveNames.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/WriteProblems.h"
#include "output/MapMetafile.h"
#include "output/MapOutput.h"
#include "output/MapOutputSteps.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "shell/Unit7.h"
#include "variables/VariableWindow.h"
#include "panels/Unit30.h"

#include <vcl/metafile.h>
#include <win/language.h>

#include <QFile>
#include <QFileInfo>

namespace census {

namespace {

constexpr double kMediumScale = 0.7, kLargeScale = 0.4;
constexpr int kAnchorX = -240, kMediumAnchorY = 320, kLargeAnchorY = 200;
const QPoint kMapOffset(-261, -100);
constexpr int kCategoryTextStart = 6; // the name starts at the line's 7th character
constexpr int kCategoryTextLength = 80;
constexpr int kTitleLines = 6;
constexpr int kNoteLines = 6;
constexpr int kRowStep = 10;
constexpr int kFontSize = 7;

// The legend's columns.
constexpr int kBoxLeft = -240, kBoxRight = -230;
constexpr int kHeadingX = -150, kObservationX = -20;
constexpr int kLowerX = -195, kDashX = -135, kUpperX = -125;
constexpr int kCategoryX = -220;
constexpr int kNotesX = -240;
// The selection and layer box.
constexpr int kFrameLeft = 20, kFrameRight = 230;
constexpr int kLayerBoxLeft = 30, kLayerBoxRight = 40, kLayerNameX = 60;

void box(vcl::TMetafileCanvas& c, int x1, int y1, int x2, int y2, vcl::TColor colour)
{
    c.Brush.Color = colour;
    c.Rectangle(x1, y1, x2, y2);
}

QString counted(const QString& count) { return QLatin1Char('(') + count + QLatin1Char(')'); }

// A text the data gives (a title line, a category's name) without the
// blanks that pad its fixed-width field: drawn, they would only widen the
// picture's box past its content.
QString withoutTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
    text.truncate(end);
    return text;
}

// The source notes from `top` down: the first line always, the others
// when they have text.
void drawNotes(vcl::TMetafileCanvas& c, const MetafileLegend& l, int top)
{
    c.TextOut(kNotesX, top, l.notes.value(0));
    for (int i = 1; i < kNoteLines; ++i)
        if (!l.notes.value(i).isEmpty()) c.TextOut(kNotesX, top + kRowStep * i, l.notes.value(i));
}

// The categories, then the notes below the whole list.
void drawCategories(vcl::TMetafileCanvas& c, const MetafileLegend& l)
{
    const int y0 = l.anchor.y();
    c.TextOut(kHeadingX, y0 + 70, QStringLiteral("Categorias"));
    c.TextOut(kObservationX, y0 + 70, QStringLiteral("Obs:"));
    auto row = [&](int y, vcl::TColor colour, const QString& label, const QString& count) {
        box(c, kBoxLeft, y, kBoxRight, y + kRowStep, colour);
        c.TextOut(kCategoryX, y, label);
        c.TextOut(kObservationX, y, counted(count));
    };
    const int n = int(l.categories.size());
    if (l.fromCategoryWindow) {
        int r = 0;
        for (const MetafileCategory& e : l.categories) {
            if (vcl::ColorToRGB(e.colour) == vcl::clWhite) continue;
            row(y0 + 80 + kRowStep * r, e.colour, MetafileCategoryLabel(e.line), QString::number(e.count));
            ++r;
        }
        row(y0 + 90 + kRowStep * r, vcl::clWhite, QStringLiteral("outras categorias"),
            l.otherCategoriesCount);
        if (l.noInformation) {
            ++r;
            row(y0 + 90 + kRowStep * r, vcl::clWhite, QStringLiteral("não existe informação"),
                QString::number(l.noInformationCount));
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const MetafileCategory& e = l.categories[size_t(i)];
            row(y0 + 80 + kRowStep * i, e.colour, MetafileCategoryLabel(e.line), QString::number(e.count));
        }
        if (l.noInformation)
            row(y0 + 80 + kRowStep * n, vcl::clWhite, QStringLiteral("não existe informação"),
                QString::number(l.noInformationCount));
    }
    drawNotes(c, l, y0 + 100 + kRowStep * n);
}

// The notes, the headings, the class rows and the no-information row.
void drawClasses(vcl::TMetafileCanvas& c, const MetafileLegend& l)
{
    const int y0 = l.anchor.y();
    drawNotes(c, l, y0 + 190);
    c.TextOut(kHeadingX, y0 + 70, QStringLiteral("Faixas"));
    c.TextOut(kObservationX, y0 + 70, QStringLiteral("Obs:"));
    for (int k = 1; k <= 5; ++k) {
        const MetafileClassRow& r = l.rows[size_t(k - 1)];
        if (!r.drawn) continue;
        const int y = y0 + 70 + kRowStep * k;
        box(c, kBoxLeft, y, kBoxRight, y + kRowStep, r.colour);
        c.TextOut(kLowerX, y, r.lower);
        c.TextOut(kDashX, y, QStringLiteral("-"));
        c.TextOut(kUpperX, y, r.upper);
        c.TextOut(kObservationX, y, r.observation);
    }
    if (!l.noInformation) return;
    box(c, kBoxLeft, y0 + 170, kBoxRight, y0 + 170 + kRowStep, vcl::clWhite);
    c.TextOut(kHeadingX, y0 + 170, l.noInformationLabel);
    c.TextOut(kObservationX, y0 + 170, l.noInformationObservation);
}

// The frame: four one-pixel lines in black, top, bottom, right, left.
void frame(vcl::TMetafileCanvas& c, int top, int bottom)
{
    c.Pen.Color = vcl::clBlack;
    c.MoveTo(kFrameLeft, top);
    c.LineTo(kFrameRight, top);
    c.MoveTo(kFrameLeft, bottom);
    c.LineTo(kFrameRight, bottom);
    c.MoveTo(kFrameRight, top);
    c.LineTo(kFrameRight, bottom);
    c.MoveTo(kFrameLeft, top);
    c.LineTo(kFrameLeft, bottom);
}

// The selection and layer box: drawn whether a map is painted or not.
void drawSelectionAndLayers(vcl::TMetafileCanvas& c, const MetafileLegend& l)
{
    const int n = int(l.layers.size());
    if (!l.selectionPainted && n == 0) return;
    const int y0 = l.anchor.y();
    c.TextOut(kFrameLeft, y0 + 70, QStringLiteral(" Camadas "));
    if (l.selectionPainted) {
        c.TextOut(kLayerNameX, y0 + 80, l.selectionCaption);
        box(c, kLayerBoxLeft, y0 + 85, kLayerBoxRight, y0 + 90, l.selectionColour);
    }
    // Below the selection row the layers move down by five.
    const int shift = l.selectionPainted ? 5 : 0;
    for (int i = 0; i < n; ++i) {
        const LayerEntry& layer = l.layers[size_t(i)];
        box(c, kLayerBoxLeft, y0 + 85 + shift + kRowStep * i, kLayerBoxRight, y0 + 90 + shift + kRowStep * i,
            layer.colour);
        c.TextOut(kLayerNameX, y0 + 80 + shift + kRowStep * i, layer.name);
    }
    int bottom = y0 + 90;
    if (n > 0) bottom = l.selectionPainted ? y0 + 105 + kRowStep * n : y0 + 90 + kRowStep * n;
    frame(c, y0 + 60, bottom);
}

// The metafile under the chosen name.
void writeMetafile(const QString& target)
{
    const MetafileLayout layout = MetafileLayoutFor(CurrentScreenClass());
    const OutputScratch scratch;
    const QString name = QFileInfo(target).completeBaseName();
    const QString emf = scratch.file(name + QStringLiteral(".emf"));
    const QString converted = scratch.file(name + QStringLiteral(".wmf"));
    // The map view as an enhanced metafile.
    QString why;
    if (!Form7->MapLT1->ExportMap(0, emf, layout.scale, &why))
        throw vcl::EFCreateError(WithWriteProblem(why, emf));
    // Converted to a placeable Windows metafile.
    {
        vcl::TMetafile map;
        map.LoadFromFile(emf);
        map.SaveToFile(converted);
    }
    // Read back; the enhanced metafile deleted.
    vcl::TMetafile picture;
    picture.LoadFromFile(converted);
    QFile made(emf);
    if (!made.remove())
        throw vcl::Exception(win::translated("Cannot delete file %1").arg(emf) + QStringLiteral(" (") +
                             made.errorString() + QLatin1Char(')'));
    // The map at its offset, then the legend, on one canvas.
    {
        vcl::TMetafileCanvas canvas(picture, 0);
        canvas.Draw(layout.mapOffset.x(), layout.mapOffset.y(), picture);
        canvas.Font.SetColor(vcl::clBlack);
        canvas.Font.SetName(QStringLiteral("Arial"));
        canvas.Font.SetSize(kFontSize);
        DrawMetafileLegend(canvas, ReadMetafileLegend(layout));
    }
    // Saved whole under the chosen name.
    QByteArray bytes;
    try {
        bytes = picture.SaveToBytes(vcl::TMetafileFormat::Placeable);
    } catch (const vcl::Exception& e) {
        throw vcl::EFCreateError(win::translated("Cannot create file %1").arg(target) + QStringLiteral(" (") +
                                 e.Message() + QLatin1Char(')'));
    }
    WriteWholeFile(bytes, target);
}

void exportMetafile()
{
    const std::optional<OutputName> name =
        ChooseOutputFile(QStringLiteral("*.wmf"), QStringLiteral("All files (*.wmf)|*.wmf"),
                         QStringLiteral("WMF"), QStringLiteral("O sistema só grava dados com extensão wmf"));
    if (!name) return;
    const QString target = name->stem + QStringLiteral("wmf");
    if (!MayReplace({target})) return;
    writeMetafile(target);
}

} // namespace

MetafileLayout MetafileLayoutFor(ScreenClass screen)
{
    if (screen == ScreenClass::Large) return {kLargeScale, QPoint(kAnchorX, kLargeAnchorY), kMapOffset};
    return {kMediumScale, QPoint(kAnchorX, kMediumAnchorY), kMapOffset};
}

bool MetafileRowDrawn(int row, bool shownInLegendWindow) { return row == 1 || shownInLegendWindow; }

QString MetafileCategoryLabel(const QString& line)
{
    return withoutTrailingBlanks(QStringLiteral("  ") + line.mid(kCategoryTextStart, kCategoryTextLength));
}

QString MetafileNoInformationLabel(const QString& geoFileName)
{
    return geoFileName == QLatin1String("Mundo") ? QStringLiteral("Não informado") : QStringLiteral("Outros");
}

void DrawMetafileLegend(vcl::TMetafileCanvas& c, const MetafileLegend& l)
{
    const int x0 = l.anchor.x(), y0 = l.anchor.y();
    // The header.
    c.TextOut(x0, y0, l.institute);
    c.TextOut(x0, y0 + 10, l.program);
    // The title and the legend of a painted map.
    if (l.mapPainted) {
        c.TextOut(x0, y0 + 30, QStringLiteral("Variável : "));
        for (int pair = 0; pair < kTitleLines / 2; ++pair)
            c.TextOut(
                x0, y0 + 40 + kRowStep * pair,
                withoutTrailingBlanks(l.variableTitle.value(2 * pair) + l.variableTitle.value(2 * pair + 1)));
        if (l.categorical)
            drawCategories(c, l);
        else
            drawClasses(c, l);
    }
    // The selection and the inserted layers.
    drawSelectionAndLayers(c, l);
}

MetafileLegend ReadMetafileLegend(const MetafileLayout& layout)
{
    const MapLegendView view = ReadMapLegend();
    MetafileLegend l;
    l.anchor = layout.anchor;
    l.institute = view.institute;
    l.program = view.program;
    l.mapPainted = view.mapPainted == 1;
    l.variableTitle = view.variableTitle;
    l.notes = view.notes;
    l.categorical = view.categorical;
    l.noInformation = view.categoryLegend == 1;
    for (int k = 0; k < 5; ++k) {
        MetafileClassRow& r = l.rows[size_t(k)];
        r.lower = Form10->LowerLabels[k]->Caption();
        r.upper = Form10->UpperLabels[k]->Caption();
        r.colour = Form10->ClassSwatches[k]->Color();
        r.observation = view.rows[size_t(k)].observation;
        r.drawn = MetafileRowDrawn(k + 1, Form10->ClassSwatches[k]->Visible());
    }
    l.noInformationLabel = MetafileNoInformationLabel(view.geoFileName);
    l.noInformationObservation = view.noInformation.observation;
    l.fromCategoryWindow = CategoryMapPainted == 1;
    const QStringList lines = l.fromCategoryWindow ? CategoryFileLines() : PaintedCategoryLines();
    for (int i = 0; i < lines.size(); ++i) {
        const size_t at = size_t(i);
        l.categories.push_back({lines[i],
                                at < CategoryColors.size() ? vcl::TColor(CategoryColors[at]) : vcl::clWhite,
                                at < CategoryCounts.size() ? CategoryCounts[at] : 0});
    }
    // The painter keeps the other categories' count after the categories',
    // where the legend window's "outras categorias" row shows it.
    const size_t others = size_t(lines.size());
    l.otherCategoriesCount = QString::number(others < CategoryCounts.size() ? CategoryCounts[others] : 0);
    l.noInformationCount = SpecialRowCount; // `LegendClassCount`
    l.selectionPainted = view.selectionPainted == 1;
    l.selectionCaption = view.selectionCaption;
    l.selectionColour = view.selectionColour;
    l.layers = view.layers;
    return l;
}

void ArquivoVetorialWMF1Click(TForm1&, vcl::TObject*) { RunOutputCommand(exportMetafile); }

} // namespace census
