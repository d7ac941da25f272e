// The printer: a canvas of page size at the printer's resolution, one job
// from BeginDoc to EndDoc.
//
// A finished job goes to OnJob when set (tests), else to FileName as a PDF
// when one is given (printing to a file, written whole through
// WritePrintFile), else to the system's default printer when the front end
// runs. The pages of the last job stay in LastJob.
#pragma once

#include "vcl/graphics.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace vcl {

enum TPrinterOrientation { poPortrait, poLandscape };

class EPrinter : public Exception {
public:
    using Exception::Exception;
};

class TPrinter {
public:
    TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Raises EPrinter "Printing in progress" when a job is open.
    void BeginDoc();
    // Raises EPrinter "Printer is not currently printing" without a job.
    void EndDoc();
    void NewPage();
    void Abort();
    bool Printing() const { return printing_; }
    bool Aborted() const { return aborted_; }
    int PageNumber() const { return int(pages_.size()); }

    TCanvas* Canvas() { return &canvas_; }
    // A4 at PixelsPerInch.
    int PageWidth() const;
    int PageHeight() const;
    int PixelsPerInch = 300;
    TPrinterOrientation Orientation = poPortrait;
    int Copies = 1;
    QString Title;
    QString FileName;

    std::function<void(const QString& title, const std::vector<QImage>& pages)> OnJob;
    std::vector<QImage> LastJob;

private:
    void newSheet();
    bool printing_ = false, aborted_ = false;
    std::vector<QImage> pages_;
    TCanvas canvas_;
};

// The program's printer.
TPrinter* Printer();

// Writes a file printed to (its whole text, `bytes`) under `fileName`, whole
// or not at all, and raises EFCreateError naming the file and why when it
// cannot. The program sets its own writer (one that keeps the file on its
// run's record while it is written); unset, the file is written under a
// temporary name in its folder and renamed when whole.
using PrintFileWriter = std::function<void(const QString& fileName, const QByteArray& bytes)>;
void SetPrintFileWriter(PrintFileWriter writer);
// The file printed to, written through the writer.
void WritePrintFile(const QString& fileName, const QByteArray& bytes);

} // namespace vcl
