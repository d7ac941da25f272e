/*
 * Collects a print job as one image per page and delivers it in EndDoc. BeginDoc starts the job
 * with a blank first sheet, NewPage adds further ones, and the canvas draws on the newest. The
 * finished pages go to LastJob and then to one destination: the OnJob handler, else a PDF file,
 * else the front end's printer.
 */
#include "vcl/printers.h"

#include "backend.h"

#include "vcl/forms.h"

#include <win/files.h>
#include <win/language.h>
#include <win/path.h>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace vcl {

namespace {

// Created on first use, so it is ready however early a writer is set.
PrintFileWriter& printFileWriter()
{
    static PrintFileWriter writer;
    return writer;
}

void saveWhole(const QString& fileName, const QByteArray& bytes)
{
    QString why;
    if (win::writeWholeFile(fileName, bytes, &why)) return;
    throw EFCreateError(win::translated("Cannot create file %1").arg(fileName) + QStringLiteral(" (") + why +
                        QLatin1Char(')'));
}

} // namespace

// An empty writer brings back the default, saveWhole.
void SetPrintFileWriter(PrintFileWriter writer) { printFileWriter() = std::move(writer); }

void WritePrintFile(const QString& fileName, const QByteArray& bytes)
{
    if (printFileWriter())
        printFileWriter()(fileName, bytes);
    else
        saveWhole(fileName, bytes);
}

void paintPages(QPagedPaintDevice& device, const std::vector<QImage>& pages)
{
    QPainter p(&device);
    for (size_t i = 0; i < pages.size(); ++i) {
        // The device already starts on its first page, so a new one is begun only from the second
        // image on.
        if (i > 0) device.newPage();
        // The image is stretched to the device's page, whatever its own size.
        p.drawImage(QRect(0, 0, device.width(), device.height()), pages[i]);
    }
}

// The page is looked up on each call, as adding a sheet may move the images in memory. Outside a
// job there is none and the result is null.
TPrinter::TPrinter() : canvas_([this] { return pages_.empty() ? nullptr : &pages_.back(); }) {}

int TPrinter::PageWidth() const
{
    // A4 in inches, cut down to whole pixels: 96 per inch gives 793 by 1122.
    const int w = int(8.27 * PixelsPerInch), h = int(11.69 * PixelsPerInch);
    return Orientation == poPortrait ? w : h;
}

int TPrinter::PageHeight() const
{
    const int w = int(8.27 * PixelsPerInch), h = int(11.69 * PixelsPerInch);
    return Orientation == poPortrait ? h : w;
}

void TPrinter::newSheet()
{
    QImage page(PageWidth(), PageHeight(), QImage::Format_RGB32);
    page.fill(Qt::white);
    pages_.push_back(page);
    // Only the pen position starts afresh; font, brush and pen carry over to the next page.
    canvas_.PenPos = {0, 0};
}

void TPrinter::BeginDoc()
{
    if (printing_) throw EPrinter(QStringLiteral("Printing in progress"));
    printing_ = true;
    aborted_ = false;
    pages_.clear();
    canvas_.Font = TFont();
    canvas_.Font.SetColor(clBlack);
    canvas_.PixelsPerInch = PixelsPerInch;
    canvas_.Brush = TBrush();
    canvas_.Pen = TPen();
    // The sheet takes its size from PixelsPerInch and Orientation as they are now; later changes
    // affect only later sheets.
    newSheet();
}

void TPrinter::NewPage()
{
    if (!printing_) throw EPrinter(QStringLiteral("Printer is not currently printing"));
    newSheet();
}

void TPrinter::Abort()
{
    // Without a job this does nothing, where NewPage and EndDoc throw.
    if (!printing_) return;
    printing_ = false;
    aborted_ = true;
    pages_.clear();
}

void TPrinter::EndDoc()
{
    if (!printing_) throw EPrinter(QStringLiteral("Printer is not currently printing"));
    // The job is closed before it is delivered, so a handler or writer that throws leaves the
    // printer ready for the next BeginDoc.
    printing_ = false;
    LastJob = pages_;
    pages_.clear();
    if (OnJob) {
        OnJob(Title, LastJob);
        return;
    }
    if (!FileName.isEmpty()) {
        // Made in memory, then written whole.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner block ends the writer before the buffer is read, so the PDF is complete by
            // then.
            QPdfWriter pdf(&buffer);
            pdf.setTitle(Title);
            pdf.setResolution(PixelsPerInch);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageOrientation(Orientation == poPortrait ? QPageLayout::Portrait
                                                             : QPageLayout::Landscape);
            paintPages(pdf, LastJob);
        }
        WritePrintFile(FileName, buffer.data());
        return;
    }
    // Without a front end the pages just stay in LastJob.
    if (Application->FrontEnd()) backend::print(Title, Copies, Orientation == poLandscape, LastJob);
}

TPrinter* Printer()
{
    static TPrinter printer;
    return &printer;
}

} // namespace vcl
