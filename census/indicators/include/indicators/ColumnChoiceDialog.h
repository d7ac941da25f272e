// The column dialogs of the indicator sheet (`Tformula1`, `Tindimp`): a
// bold heading, the ten column letters and "OK". Activation places the
// dialog on the indicator sheet window's bottom-left corner and chooses the
// first letter.
#pragma once
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace f1book {
class TF1Book;
} // namespace f1book

namespace census {

class ColumnChoiceDialog : public vcl::TForm {
public:
    ColumnChoiceDialog(vcl::TComponent* AOwner, const QString& name, const QString& heading);

    vcl::TLabel* Label1;
    vcl::TRadioGroup* RadioGroup2;
    vcl::TButton* Button1; // "OK"

    // The chosen item (0 for "C") and its letter.
    int ChosenItem() const { return RadioGroup2->ItemIndex(); }
    QString ChosenLetter() const;

    void FormActivate(vcl::TObject* Sender);

    // The indicator sheet's window, on whose bottom-left corner activation
    // places the dialogs, and its book, which the statistics read: made
    // known by the sheet window while it exists (null otherwise).
    static void SetIndicatorSheet(vcl::TForm* window, f1book::TF1Book* book);

protected:
    static vcl::TForm* sheetWindow_;
    static f1book::TF1Book* sheetBook_;
};

} // namespace census
