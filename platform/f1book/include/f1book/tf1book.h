// The spreadsheet control of the census windows: a window-layer control
// holding a Book. Headless it is the Book alone; once the front end realizes
// it, an F1BookView mirrors it on screen. On screen, the control's own sort
// command asks for the key column and FilePrint(true) shows the print
// dialog, both through the window layer's prompt service.
#pragma once

#include "f1book/book.h"

#include <vcl/controls.h>

namespace vcl {
class TPrintDialog;
}

namespace f1book {

// Points printer() at what the user chose in a print dialog: a PDF file when
// printing to a file, else the system's printer; the number of copies.
void applyPrintDialog(const vcl::TPrintDialog& dialog);

class F1BookView;

class TF1Book : public vcl::TWinControl, public Book {
public:
    explicit TF1Book(vcl::TComponent* AOwner = nullptr);
    ~TF1Book() override;

    // Text of the current cell (the sheet's Text, not a caption).
    using Book::SetText;
    using Book::Text;

    F1BookView* view() const;

    // The column width (1/256 of a character) in which `text` shows whole in
    // a cell of this sheet, at any view scale (trailing blanks left out).
    int TextColWidth(const QString& text) const;
    // The width column `c` needs so that each of its texts that cannot run
    // on over its right neighbour (a filled cell) shows whole; 0 when there
    // is none.
    int ColWidthForTexts(int c) const;

protected:
    bool WantsSyntheticClick() const override { return false; }
    void contentChanged() override;
};

} // namespace f1book
