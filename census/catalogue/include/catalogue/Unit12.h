// Selection sheet (`Tform12`, form variable `form12`).
// Controls not built yet, except those other windows use (below).
#pragma once
#include "common/Unit12Globals.h"

#include <f1book/tf1book.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

namespace census {

class Tform12 : public vcl::TForm {
public:
    explicit Tform12(vcl::TComponent* AOwner);
    // The items of a painted selection and the items listed by level:
    // column 0 the display text, column 1 the code.
    vcl::TStringGrid* StringGrid7;
    vcl::TStringGrid* StringGrid1;
    // The codes of the selection from row 1, column 1.
    f1book::TF1Book* F1Book1;
    // The searches made for the selection.
    vcl::TListBox* ListBox1;
    vcl::TSaveDialog* SaveDialog1;

    // The selection painter and the name list (not built yet: they change
    // nothing).
    void SpeedButton1Click(vcl::TObject* Sender);
    void LoadNameList();
};

extern Tform12* form12;

} // namespace census
