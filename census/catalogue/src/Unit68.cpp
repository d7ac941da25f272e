/*
 * Asks for the name and unit of each imported variable and for the source of the data. The rows
 * are created at run time from the list of names given to the constructor, and the controls below
 * them and the form's height follow from the row count. Ok ends the dialog only when no box is
 * empty. The caller reads the boxes after ShowModal returns and before it releases the form.
 */
#include "catalogue/Unit68.h"

#include "common/FormSupport.h"

namespace census {

TForm68* Form68 = nullptr;

namespace {

// The design's grid: rows 30 pixels apart, the first at 50.
constexpr int kFirstRowTop = 50;
constexpr int kRowStep = 30;
constexpr int kNameLeft = 64;
constexpr int kUnitLeft = 216;
constexpr int kNumberLeft = 16;
constexpr int kBoxWidth = 121;
constexpr int kBoxHeight = 21;
constexpr int kDialogButtonWidth = 75;
constexpr int kDialogButtonHeight = 25;
constexpr int kClientWidth = 360;

vcl::TEdit* rowEdit(vcl::TForm* form, int number, int left, int top)
{
    vcl::TEdit* e = makeEdit(form, form, QStringLiteral("edit%1").arg(number), true);
    e->SetBounds(left, top, kBoxWidth, kBoxHeight);
    return e;
}

} // namespace

// Without names there are no rows, and Ok asks for the source alone.
TForm68::TForm68(vcl::TComponent* AOwner) : TForm68(AOwner, {}) {}

TForm68::TForm68(vcl::TComponent* AOwner, const QStringList& names) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form68");
    SetCaption(QStringLiteral("Nome de Variáveis"));
    SetBorderStyle(vcl::bsDialog);
    Label1 =
        makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Nome da Variável"), kNameLeft, 24);
    Label2 =
        makeLabel(this, this, QStringLiteral("Label2"), QStringLiteral("Unidade de Medida"), kUnitLeft, 24);
    Label3 = makeLabel(this, this, QStringLiteral("Label3"), QStringLiteral("Fonte :"), kNumberLeft, 0);
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), true);
    Button1 = makeHintedButton(this, QStringLiteral("Button1"), QStringLiteral("Ok"),
                               QStringLiteral("Confirma Legenda"));
    Button2 = makeHintedButton(this, QStringLiteral("Button2"), QStringLiteral("Cancela"),
                               QStringLiteral("Limpa Legenda"));
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](vcl::TObject* s) { Button2Click(s); };
    Button1->Default = true;
    Button2->Cancel = true;
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    build(names);
}

void TForm68::build(const QStringList& names)
{
    const int count = int(names.size());
    int tab = 0;
    for (int n = 1; n <= count; ++n) {
        // Row 1 lands at 50, which is kFirstRowTop, and row 3 at 110.
        const int top = 20 + kRowStep * n;
        // Number 1 belongs to the source box, so rows start at 2. With 3 variables the name boxes
        // are edit2 to edit4 and the unit boxes edit5 to edit7, with no number used twice.
        vcl::TEdit* name = rowEdit(this, n + 1, kNameLeft, top);
        name->SetText(names[n - 1]);
        vcl::TLabel* number = makeLabel(this, this, QStringLiteral("Label%1").arg(3 + n),
                                        QStringLiteral("%1 - ").arg(n), kNumberLeft, top + 3);
        number->SetAutoSize(false);
        number->SetBounds(kNumberLeft, top + 3, 20, 13);
        vcl::TEdit* unit = rowEdit(this, count + n + 1, kUnitLeft, top);
        // Tab goes across a row, from name to unit, before it moves down.
        name->TabOrder = tab++;
        unit->TabOrder = tab++;
        NameEdits.push_back(name);
        RowLabels.push_back(number);
        UnitEdits.push_back(unit);
    }
    // Below the last row (or the headings): the source, then the buttons.
    const int rowsBottom = (count > 0 ? 20 + kRowStep * count : 20) + kBoxHeight;
    // With 3 rows rowsBottom is 20 + 90 + 21 = 131, which puts the label at 138 and the box at
    // 136.
    Label3->SetTop(rowsBottom + 7);
    // The width, 216 + 121 - 64 = 273, makes the box end level with the unit boxes.
    Edit1->SetBounds(kNameLeft, rowsBottom + 5, kUnitLeft + kBoxWidth - kNameLeft, kBoxHeight);
    Edit1->TabOrder = tab++;
    // Measured from the label's real height, so the buttons move down with a larger font.
    const int buttonsTop = Label3->Top() + Label3->Height() + 10;
    Button1->SetBounds(kNameLeft + 30, buttonsTop, kDialogButtonWidth, kDialogButtonHeight);
    Button2->SetBounds(kUnitLeft + 10, buttonsTop, kDialogButtonWidth, kDialogButtonHeight);
    Button1->TabOrder = tab++;
    Button2->TabOrder = tab++;
    SetClientWidth(kClientWidth);
    // Height includes the title bar and frame, unlike the client width set above.
    SetHeight(buttonsTop + kDialogButtonHeight + 40);
}

// Entry n - 1 belongs to variable n, as in Units(), so the caller can pair the two lists by index.
QStringList TForm68::Names() const
{
    QStringList out;
    for (const vcl::TEdit* e : NameEdits) out << e->Text();
    return out;
}

QStringList TForm68::Units() const
{
    QStringList out;
    for (const vcl::TEdit* e : UnitEdits) out << e->Text();
    return out;
}

void TForm68::FormCreate(vcl::TObject*) { CentreOnScreen(this); }

// The boxes are checked in the order names, units, source, and the first empty one gets the focus.
// An empty name in row 3 is thus found before an empty unit in row 1. A box holding just spaces
// counts as filled.
void TForm68::Button1Click(vcl::TObject*)
{
    std::vector<vcl::TEdit*> boxes = NameEdits;
    boxes.insert(boxes.end(), UnitEdits.begin(), UnitEdits.end());
    boxes.push_back(Edit1);
    for (vcl::TEdit* e : boxes)
        if (e->Text().isEmpty()) {
            if (e->CanFocus()) e->SetFocus();
            return;
        }
    // A non-zero modal result is what ends ShowModal; the early return above leaves the dialog
    // open.
    SetModalResult(vcl::mrOk);
}

void TForm68::Button2Click(vcl::TObject*) { SetModalResult(vcl::mrCancel); }

} // namespace census
