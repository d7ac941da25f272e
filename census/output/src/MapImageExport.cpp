// The map as raster images: the JPEG page with its "legenda" and "CAMADA"
// companions (ArquivoImagemJPEG1Click) and the map picture with a
// small class legend as a BMP (SpeedButton19Click).
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/SaveNames.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "output/MapOutput.h"
#include "output/MapOutputSteps.h"
#include "output/Unit15.h"
#include "shell/StarterMap.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit16.h"
#include "shell/Unit7.h"

#include <vcl/forms.h>

#include <QPainter>

namespace census {

namespace {

constexpr int kWorldPageWidth = 719, kWorldPageHeight = 577;
constexpr int kWorldMapWidth = 433, kWorldMapHeight = 449;
constexpr int kMediumMapWidth = 385, kMediumMapHeight = 257;

// Sizes the image window for the screen class and level.
void sizeImageWindow(ScreenClass screen, const QString& geoFileName)
{
    // The screen class is tested before the level, so on a large screen a world map gets no page
    // size of its own and Image2 keeps the width and height it already has. Only its left edge is
    // moved there.
    if (screen == ScreenClass::Large) {
        Form15->SetWidth(Form7->Width() + 30);
        Form15->SetHeight(Form7->Height() + 30);
    } else if (IsWorldLevel(geoFileName)) {
        Form15->SetWidth(kWorldPageWidth);
        Form15->SetHeight(kWorldPageHeight);
        Form15->Image2->SetWidth(kWorldMapWidth);
        Form15->Image2->SetHeight(kWorldMapHeight);
    } else {
        Form15->SetWidth(Form7->Width());
        Form15->SetHeight(Form7->Height());
        Form15->Image2->SetWidth(kMediumMapWidth);
        Form15->Image2->SetHeight(kMediumMapHeight);
    }
    // The map's place stays at the right edge of the page.
    Form15->Image2->SetLeft(Form15->Image1->Width() - Form15->Image2->Width());
}

// Works through the live windows: Form15 is resized first, the pictures are composed into it and
// into Form16, and the disk is touched last. Giving up at the file dialog therefore leaves Form15
// resized, and refusing the replacement leaves the new pictures showing, but neither writes an
// output file.
void exportJpeg()
{
    const ScreenClass screen = CurrentScreenClass();
    const MapLegendView view = ReadMapLegend();
    sizeImageWindow(screen, view.geoFileName);
    ProfileWindowSweep();
    const bool recognised = IsRecognisedLevel(view.geoFileName);
    const PageLayout layout{screen, recognised, JpegOffsets(recognised, screen)};
    const std::optional<OutputName> name =
        ChooseOutputFile(QStringLiteral("*.jpg"), QStringLiteral("All files (*.jpg)|*.jpg"),
                         QStringLiteral("JPG"), QStringLiteral("O sistema só grava dados com extensão JPG"));
    if (!name) return;
    const OutputScratch scratch;
    // Every image is made first; the files are written at the end.
    std::vector<std::pair<QString, QImage>> files;
    if (!view.layers.empty())
        files.emplace_back(name->stem + QStringLiteral("CAMADA.jpg"),
                           ComposeLayerLegendWindow(view, LayerLegendStyle::Jpeg));
    const QImage map = TakeMapPicture(scratch, JpegBackground(view.geoFileName));
    ShowOnImage(Form15->Image2, map);
    // The page grows downwards until it holds the legend block and notes.
    const QSize window(Form15->Image1->Width(), Form15->Image1->Height());
    // Only the missing height is added to the form, since its own height need not equal that of
    // Image1. With Image1 500 high and a page needing 560, the form grows by 60. The sizes are
    // read again afterwards, so the page relies on Image1 following the form.
    Form15->SetHeight(Form15->Height() + JpegPageSize(view, layout, window).height() - window.height());
    const QSize pageSize(Form15->Image1->Width(), Form15->Image1->Height());
    const QRect image2(Form15->Image2->Left(), Form15->Image2->Top(), Form15->Image2->Width(),
                       Form15->Image2->Height());
    const int header = Form7->Panel13->Height() + Form7->Panel14->Height();
    // The copy and the page composer must get the same page size, Image2 rectangle and header
    // height, all taken after the form has grown.
    const MapCopy copy = JpegMapCopy(screen, IsWorldLevel(view.geoFileName), pageSize, image2, header);
    const QImage page = ComposeJpegPage(view, layout, pageSize, map, copy, image2, header);
    ShowOnImage(Form15->Image1, page);
    // The page goes to the front of the list, so it is written before its companions. Extensions
    // are added without a dot, so the stem has to end in one: "mapa." gives "mapa.jpg" and
    // "mapa.CAMADA.jpg". The map comparison looks for companions by these same suffixes.
    files.emplace(files.begin(), name->stem + QStringLiteral("jpg"), page);
    // This branch and the next exclude each other through view.categorical, so the list holds at
    // most one "legenda.jpg".
    if (view.mapPainted == 1 && !view.categorical) {
        const QImage separate = ComposeSeparateLegendWindow(view, screen, layout.offsets.y);
        if (!recognised) files.emplace_back(name->stem + QStringLiteral("legenda.jpg"), separate);
    }
    if (view.categorical) {
        const vcl::TGraphic* drawn = Form16->Image1->Picture()->Graphic();
        // Without a drawn legend a blank one of the control's size is used. It has to be filled
        // because a new QImage starts with undefined pixels.
        QImage legend = drawn && !drawn->Empty()
                            ? drawn->image().convertToFormat(QImage::Format_RGB32)
                            : QImage(Form16->Image1->Width(), Form16->Image1->Height(), QImage::Format_RGB32);
        if (!drawn || drawn->Empty()) legend.fill(Qt::white);
        DrawCategoryTitle(legend, CategoryLegendTitle(), CategoryLegendCaption(), true);
        ShowOnImage(Form16->Image1, legend);
        files.emplace_back(name->stem + QStringLiteral("legenda.jpg"), legend);
    }
    QStringList targets;
    for (const auto& file : files) targets << file.first;
    // All the names go into one question before the first write, so a refusal leaves every
    // existing file as it was.
    if (!MayReplace(targets)) return;
    for (const auto& [file, image] : files) SaveJpeg(image, file);
}

// The small class legend the BMP export draws on the map picture, with the
// texts of every page's legend.
void drawBmpLegend(QImage& picture, const MapLegendView& view)
{
    QPainter p(&picture);
    PageDrawer d(p);
    d.setFont(QStringLiteral("Small Fonts"), 6);
    d.box(2, 295, 150, 406, vcl::clGray);
    d.text(10, 270, view.variableTitle.value(0));
    d.text(10, 290, view.variableTitle.value(1));
    d.text(10, 310, view.unit);
    // Rows are 15 pixels apart and each swatch is 10 high, starting one below its row. The fifth
    // covers 382 to 392, still inside the gray box that ends at 406.
    const int rowY[5] = {321, 336, 351, 366, 381};
    for (int k = 0; k < 5; ++k) {
        // Rows 1 and 2 always; 3 to 5 by the class count.
        if (k >= 2 && !ClassRowDrawn(k + 1, view.classCount)) continue;
        // Positions follow the class number, not the number of rows drawn, so a skipped row leaves
        // its place empty.
        const PageRow& r = view.rows[size_t(k)];
        d.text(30, rowY[k], r.lower);
        d.text(80, rowY[k], r.separator);
        d.text(120, rowY[k], r.upper);
        d.box(5, rowY[k] + 1, 20, rowY[k] + 11, r.colour);
        d.brush = vcl::clGray;
    }
}

void exportBmp()
{
    const std::optional<OutputName> name =
        ChooseOutputFile(QStringLiteral("*.BMP"), QStringLiteral("All files (*.bmp)|*.BMP"),
                         QStringLiteral("BMP"), QStringLiteral("O sistema só grava dados com extensão BMP"));
    // The single target is known as soon as the name is chosen, so the question comes before any
    // drawing, unlike in the JPEG export.
    if (!name || !MayReplace({name->stem + QStringLiteral("BMP")})) return;
    const OutputScratch scratch;
    // QPainter cannot draw on indexed images, so the picture is brought to RGB32 before the legend
    // goes onto it.
    QImage picture = TakeMapPicture(scratch).convertToFormat(QImage::Format_RGB32);
    drawBmpLegend(picture, ReadMapLegend());
    ShowOnImage(Form15->Image1, picture);
    SaveBmp(picture, name->stem + QStringLiteral("BMP"));
}

} // namespace

void ArquivoImagemJPEG1Click(TForm1&, vcl::TObject*)
{
    // A click that context help takes exports nothing. The topic is the one the save button uses.
    if (ContextHelp(QStringLiteral("grava"))) return;
    RunOutputCommand(exportJpeg);
}

void SpeedButton19Click(TForm1&, vcl::TObject*) { RunOutputCommand(exportBmp); }

} // namespace census
