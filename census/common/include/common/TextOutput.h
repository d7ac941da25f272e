// Printing and saving the text of a read-only memo (sector descriptions,
// municipal histories): a header and the lines on the program's printer,
// and the lines as a ".TXT" file.
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

namespace vcl {
class TPrintDialog;
class TSaveDialog;
class TStrings;
} // namespace vcl

namespace census {

// Where each line of a printout goes: the header on the first page at the
// top, two line heights before the first line; a line that would not fit
// on the page starts the next one.
struct PrintedLine {
    int page = 0; // from 0
    int y = 0;
};
std::vector<PrintedLine> TextPageLayout(int lineCount, int lineHeight, int pageHeight);

// The print dialog, then the header (courier new, bold, 12 points) and the
// lines (courier new, 9 points) at line heights of "my" × 1.1; to the
// chosen file as PDF when printing to a file. Cancel prints nothing.
void PrintTextLines(vcl::TPrintDialog* dialog, const QString& header, const QStringList& lines);
// The save dialog ("*.TXT"), the extension message when another one was
// typed, the lines written to the name with ".TXT", the completion message
// and the data folder current again. Cancel saves nothing.
void SaveTextLines(vcl::TSaveDialog* dialog, const vcl::TStrings* lines);

} // namespace census
