#include "vcl/printers.h"

#include "vcl/forms.h"

#include <win/path.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace vcl {

TPrinter::TPrinter() : canvas_([this] { return pages_.empty() ? nullptr : &pages_.back(); }) {}

int TPrinter::PageWidth() const
{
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
    newSheet();
}

void TPrinter::NewPage()
{
    if (!printing_) throw EPrinter(QStringLiteral("Printer is not currently printing"));
    newSheet();
}

void TPrinter::Abort()
{
    if (!printing_) return;
    printing_ = false;
    aborted_ = true;
    pages_.clear();
}

void TPrinter::EndDoc()
{
    if (!printing_) throw EPrinter(QStringLiteral("Printer is not currently printing"));
    printing_ = false;
    LastJob = pages_;
    pages_.clear();
    if (OnJob) {
        OnJob(Title, LastJob);
        return;
    }
    const QPageLayout::Orientation orient =
        Orientation == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape;
    auto paint = [this](QPaintDevice& device, auto nextPage) {
        QPainter p(&device);
        for (size_t i = 0; i < LastJob.size(); ++i) {
            if (i > 0) nextPage();
            p.drawImage(QRect(0, 0, device.width(), device.height()), LastJob[i]);
        }
    };
    if (!FileName.isEmpty()) {
        QPdfWriter pdf(win::resolvePath(FileName));
        pdf.setTitle(Title);
        pdf.setResolution(PixelsPerInch);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(orient);
        paint(pdf, [&] { pdf.newPage(); });
        return;
    }
    if (Application->FrontEnd()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(Title);
        printer.setCopyCount(Copies);
        printer.setPageOrientation(orient);
        paint(printer, [&] { printer.newPage(); });
    }
}

TPrinter* Printer()
{
    static TPrinter printer;
    return &printer;
}

} // namespace vcl
