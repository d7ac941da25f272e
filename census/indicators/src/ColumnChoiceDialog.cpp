/*
 * Base dialog for picking a sheet column by letter, with a heading, a radio group filled from the
 * shared letter table and an OK button. The dialog built on it supplies name and heading and must
 * attach its own OK handler, as none is set here. Activation docks the window to the foot of the
 * sheet window, when one has been registered, and resets the choice.
 */
#include "indicators/ColumnChoiceDialog.h"

#include "common/ColumnChoice.h"
#include "common/FormSupport.h"

namespace census {

namespace {

constexpr int kClientWidth = 260;
constexpr int kClientHeight = 136;
constexpr int kLetterColumns = 5;

} // namespace

ColumnChoiceDialog::ColumnChoiceDialog(vcl::TComponent* AOwner, const QString& name, const QString& heading)
    : vcl::TForm(AOwner)
{
    Name = name;
    SetClientSize(kClientWidth, kClientHeight);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), heading, 8, 8);
    Label1->Font()->SetName(QStringLiteral("Arial"));
    Label1->Font()->SetStyle(vcl::fsBold);
    RadioGroup2 = placedControl<vcl::TRadioGroup>(this, this, QStringLiteral("RadioGroup2"), 8, 30,
                                                  kClientWidth - 16, 62);
    RadioGroup2->SetColumns(kLetterColumns);
    for (const char* letter : kColumnChoiceLetters) RadioGroup2->Items()->Add(QString::fromLatin1(letter));
    RadioGroup2->SetItemIndex(0);
    // (260 - 75) / 2 = 92 centres the button.
    Button1 = placedControl<vcl::TButton>(this, this, QStringLiteral("Button1"), (kClientWidth - 75) / 2, 100,
                                          75, 25);
    Button1->SetCaption(QStringLiteral("OK"));
    Button1->SetHint(QStringLiteral("Confirma Seleção da Coluna do Primeiro Indicador"));
    Button1->ShowHint = true;
    Button1->Default = true;
    CloseOnEscape = true;
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

// Static, so one registration serves all dialogs of this class; null until SetIndicatorSheet runs.
vcl::TForm* ColumnChoiceDialog::sheetWindow_ = nullptr;
f1book::TF1Book* ColumnChoiceDialog::sheetBook_ = nullptr;

void ColumnChoiceDialog::SetIndicatorSheet(vcl::TForm* window, f1book::TF1Book* book)
{
    sheetWindow_ = window;
    sheetBook_ = book;
}

QString ColumnChoiceDialog::ChosenLetter() const { return ColumnChoiceLetter(ChosenItem()); }

void ColumnChoiceDialog::FormActivate(vcl::TObject*)
{
    if (sheetWindow_) {
        // Left and bottom edges line up: a sheet at top 100, 500 high, puts a 170-high dialog at
        // 430.
        SetLeft(sheetWindow_->Left());
        SetTop(sheetWindow_->Top() + sheetWindow_->Height() - Height());
    }
    RadioGroup2->SetItemIndex(0);
}

} // namespace census
