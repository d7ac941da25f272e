// The printed map page (SpeedButton9Click): the page composed on
// the page window from the map picture and the legend the map window
// shows, then printed with its further sheets (separate class legend,
// category legend, layer legend).
#include "common/Commands.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "output/MapOutput.h"
#include "output/MapOutputSteps.h"
#include "output/Unit46.h"
#include "shell/HintStrip.h"
#include "shell/StarterMap.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit7.h"
#include "panels/Unit29.h"

#include <vcl/forms.h>
#include <vcl/printers.h>
#include <win/path.h>
#include <win/language.h>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace census {

namespace {

constexpr int kLargePageWidth = 560, kLargePageHeight = 620;
constexpr int kLargeMapWidth = 535, kLargeMapHeight = 410;

// Builds the sheets from one reading of the legend, asks for the printer, then hands the chosen
// sheets to PrintJobs. The page size and map bounds come from the page window, so that window must
// be sized before they are read. Exceptions are left to RunOutputCommand.
void composeAndPrint()
{
    const ScreenClass screen = CurrentScreenClass();
    const MapLegendView view = ReadMapLegend();
    const bool recognised = IsRecognisedLevel(view.geoFileName);
    const PageLayout layout{screen, recognised, PrintOffsets(recognised, screen)};
    vcl::Screen->SetCursor(vcl::crHourGlass);

    // The page window's size.
    if (screen == ScreenClass::Medium) {
        Form46->SetWidth(Form7->Width() + 35);
        Form46->SetHeight(Form7->Height() + 85);
    } else {
        Form46->SetWidth(kLargePageWidth);
        Form46->SetHeight(kLargePageHeight);
        Form46->Image2->SetWidth(kLargeMapWidth);
        Form46->Image2->SetHeight(kLargeMapHeight);
    }
    const OutputScratch scratch;
    const QImage map = TakeMapPicture(scratch, PrintBackground(view.mapPainted, view.geoFileName));
    const QSize pageSize(Form46->ClientWidth(), Form46->ClientHeight());
    const QRect mapBounds(Form46->Image2->Left(), Form46->Image2->Top(), Form46->Image2->Width(),
                          Form46->Image2->Height());
    // The null map makes ComposePrintPage draw the header, legend and notes alone. The map goes on
    // the window's second image instead, and the printed sheet is taken from the window itself
    // further down.
    QImage page = ComposePrintPage(view, layout, pageSize, QImage(), mapBounds);
    ShowOnImage(Form46->Image1, page);
    ShowOnImage(Form46->Image2, map);

    vcl::TForm* categoryWindow = view.categorical ? CategoryLegendWindow() : nullptr;
    QImage categorySheet;
    // value(0) gives an empty string for an empty title list, so a missing title counts the same
    // as a blank one.
    const bool printCaptions =
        categoryWindow && view.mapPainted == 1 && !CategoryLegendTitle().value(0).isEmpty();
    if (printCaptions) SetCategoryLegendPrintCaptions(true);
    if (categoryWindow) {
        categorySheet = categoryWindow->GetFormImage().convertToFormat(QImage::Format_RGB32);
        if (categorySheet.isNull()) {
            // Nothing drawn on the window yet: a blank sheet of its size.
            categorySheet = QImage(std::max(1, categoryWindow->ClientWidth()),
                                   std::max(1, categoryWindow->ClientHeight()), QImage::Format_RGB32);
            categorySheet.fill(Qt::white);
        }
        if (printCaptions) DrawCategoryHeading(categorySheet, CategoryLegendTitle());
    }
    // Stays null for a categorical map or when none is painted; the check before its job relies on
    // that.
    QImage separate;
    if (view.mapPainted == 1 && !view.categorical)
        separate = ComposeSeparateLegendWindow(view, screen, layout.offsets.y);

    vcl::Screen->SetCursor(vcl::crDefault);
    // Each print asks afresh whether it goes to a file.
    Form1->PrintDialog1->PrintToFile = false;
    Form1->PrintDialog1->FileName.clear();
    if (!Form1->PrintDialog1->Execute()) return;

    std::vector<PrintJob> jobs;
    jobs.push_back({QStringLiteral("Form46"), Form46->PageImage()});
    // A recognised level already has its class legend on the page, so the separate sheet is
    // printed just for the others, although the window is filled for both.
    if (!recognised && !separate.isNull()) jobs.push_back({QStringLiteral("Form37"), separate});
    if (categoryWindow) {
        // The title has to be on the sheet before it joins the jobs, since the job takes the image
        // as it stands then.
        DrawCategoryTitle(categorySheet, CategoryLegendTitle(), CategoryLegendCaption(), false);
        jobs.push_back({QStringLiteral("Form29"), categorySheet});
        ShowCategoryLegend(false);
        SetCategoryLegendPrintCaptions(false);
    }
    if (!view.layers.empty())
        jobs.push_back({QStringLiteral("Form35"), ComposeLayerLegendWindow(view, LayerLegendStyle::Print)});
    PrintJobs(jobs, *Form1->PrintDialog1);
    Form7->Memo2->SetSelStart(0);
    Form7->Memo2->SetSelLength(0);
}

} // namespace

void PrintJobs(const std::vector<PrintJob>& jobs, const vcl::TPrintDialog& dialog)
{
    vcl::TPrinter* printer = vcl::Printer();
    // Turns screen pixels into printer dots so that a sheet keeps its physical size. At 600 dots
    // and 96 pixels per inch the scale is 6.25, and a page 560 wide becomes 3500 dots, about 5.8
    // inches both ways.
    const double scale = double(printer->PixelsPerInch) / vcl::Screen->PixelsPerInch();
    // Printing to a file without a name falls through to the printer.
    if (dialog.PrintToFile && !dialog.FileName.isEmpty()) {
        // Made in memory, then written whole.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter pdf(&buffer);
            // Set before the painter begins, so that the PDF's units are the printer dots the
            // scale was worked out for. The zero margins place the origin at the corner of the
            // sheet.
            pdf.setResolution(printer->PixelsPerInch);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p;
            if (!p.begin(&pdf))
                throw vcl::EFCreateError(win::translated("Cannot create file %1").arg(dialog.FileName));
            for (size_t i = 0; i < jobs.size(); ++i) {
                // Beginning the painter already opens the first page, so three jobs need two new
                // pages.
                if (i > 0) pdf.newPage();
                const QImage& img = jobs[i].image;
                p.drawImage(QRectF(0, 0, img.width() * scale, img.height() * scale), img);
            }
            // The PDF is only complete once painting has ended, so this must precede the reading
            // of the buffer below.
            p.end();
        }
        vcl::WritePrintFile(dialog.FileName, buffer.data());
        return;
    }
    // On the printer each sheet is a document of its own, with its own title, whereas the PDF
    // holds all sheets in one file. The number of copies applies here only and is raised to 1 if
    // the dialog gives less.
    for (const PrintJob& job : jobs) {
        vcl::TBitmap bitmap;
        bitmap.setImage(job.image);
        printer->Title = job.title;
        printer->Copies = std::max(1, dialog.Copies);
        printer->BeginDoc();
        printer->Canvas()->StretchDraw(
            vcl::Bounds(0, 0, int(job.image.width() * scale), int(job.image.height() * scale)), bitmap);
        printer->EndDoc();
    }
}

void SpeedButton9Click(TForm1&, vcl::TObject*)
{
    // When the help request takes the click, nothing is composed or printed.
    if (ContextHelp(QStringLiteral("imprimi"))) return;
    ProfileWindowSweep();
    RunOutputCommand(composeAndPrint);
}

// The menu item takes the button's path, so the help check and the failure handling apply to it as
// well.
void Imprimemapa1Click(TForm1& form, vcl::TObject* Sender) { SpeedButton9Click(form, Sender); }

void SpeedButton9MouseMove(TForm1&, vcl::TObject*, vcl::TShiftState, int, int)
{
    Form7->Panel3->SetCaption(QStringLiteral("Imprime Cartograma"));
}

} // namespace census
