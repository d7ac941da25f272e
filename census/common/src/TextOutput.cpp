/*
 * Sends text lines to the printer or to a TXT file, each after its own dialog. Printing measures
 * the line height, lets the layout function place every line by page and height, and then draws
 * from those places. Saving settles the final name before it asks about replacing, and writes only
 * after a yes. Cancelling either dialog ends the work without output.
 */
#include "common/TextOutput.h"

#include "common/DataFolderGuard.h"
#include "common/SaveNames.h"
#include "common/WholeFiles.h"
#include "common/WriteProblems.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <vcl/printers.h>
#include <win/files.h>
#include <win/language.h>
#include <win/text.h>

namespace census {

namespace {

constexpr int kHeaderPoints = 12;
constexpr int kLinePoints = 9;
const QString kPrinterFont = QStringLiteral("courier new");

} // namespace

std::vector<PrintedLine> TextPageLayout(int lineCount, int lineHeight, int pageHeight)
{
    std::vector<PrintedLine> out;
    int page = 0;
    int y = 2 * lineHeight; // below the header
    for (int i = 0; i < lineCount; ++i) {
        // With a line height of 20 and a page of 100, lines fall at 40, 60 and 80; the fourth
        // would end at 120, so it opens page 1 at 0.
        if (y > 0 && y + lineHeight > pageHeight) {
            ++page;
            y = 0;
        }
        out.push_back({page, y});
        y += lineHeight;
    }
    return out;
}

void PrintTextLines(vcl::TPrintDialog* dialog, const QString& header, const QStringList& lines)
{
    if (!dialog->Execute()) return;
    vcl::TPrinter* printer = vcl::Printer();
    printer->FileName = dialog->PrintToFile ? dialog->FileName : QString();
    printer->Title = header;
    printer->BeginDoc();
    vcl::TCanvas* canvas = printer->Canvas();
    canvas->Font.SetName(kPrinterFont);
    canvas->Font.SetStyle(vcl::fsBold);
    canvas->Font.SetSize(kHeaderPoints);
    // Measured while the bold header font is set, so the smaller body lines get the header's
    // spacing. A text height of 25 gives 27, as the fraction is dropped.
    const int lineHeight = int(canvas->TextHeight(QStringLiteral("my")) * 1.1);
    canvas->TextOut(0, 0, header);
    canvas->Font.SetStyle(0);
    canvas->Font.SetSize(kLinePoints);
    const std::vector<PrintedLine> layout =
        TextPageLayout(int(lines.size()), lineHeight, printer->PageHeight());
    int page = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // The layout moves on by at most one page per line, so one NewPage is enough.
        if (layout[i].page != page) {
            printer->NewPage();
            page = layout[i].page;
        }
        canvas->TextOut(0, layout[i].y, lines[i]);
    }
    printer->EndDoc();
}

void SaveTextLines(vcl::TSaveDialog* dialog, const vcl::TStrings* lines)
{
    dialog->FileName = QStringLiteral("*.TXT");
    dialog->Filter = QStringLiteral("All files (*.TXT)|*.TXT");
    if (!dialog->Execute()) return;
    const QString chosen = dialog->FileName;
    // The message does not stop the save: the name below is changed to TXT and the work goes on.
    if (HasOtherExtension(chosen, QStringLiteral("TXT")))
        vcl::ShowMessage(QStringLiteral("O sistema só grava dados com extensão TXT"));
    const QString file = NameWithExtension(chosen, QStringLiteral("TXT"));
    // Asks about the final name, since that is the file to be written, not the one typed.
    if (!MayReplace({file})) return;
    // The memo's text as the class library saves it (Windows-1252), whole.
    int error = 0;
    if (!WriteWholeBytes(file, win::toCp1252(lines->Text()), &error)) {
        ShowCommandFailure(vcl::EFCreateError(
            WithWriteError(win::translated("Cannot create file %1").arg(file), file, error)));
        return;
    }
    vcl::MessageBox(QStringLiteral("Gravação Concluída. Arquivo:  ") + file, QString(), vcl::MB_OK);
    // Reached only after a successful write; the earlier returns leave the current folder alone.
    if (!win::SetCurrentDir(DataDir)) vcl::ShowMessage(QStringLiteral("Diretório não encontrado"));
}

} // namespace census
