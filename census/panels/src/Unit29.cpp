/*
 * Shows the legend of a categorical map as a list of rows, each a colour box, a name and a count.
 * A paint is expected to call HideRows first and then AddRow once per category; `shownRows_`
 * counts the rows in use, while `Rows` keeps those ever made so that they can serve again. For
 * printing, the title edits give way to labels and are put back afterwards. The free functions at
 * the end let other windows drive the legend through Form29.
 */
#include "panels/Unit29.h"

#include "common/FormSupport.h"
#include "panels/Unit14.h"

namespace census {

TForm29* Form29 = nullptr;

namespace {

constexpr int kSmallFontSize = 6;

// Sets the font alone; the background is left as it is, which is what the labels need. greyTitle
// adds the grey for the edits and the memo.
void whiteSmall(vcl::TControl* c)
{
    c->Font()->SetName(QStringLiteral("Small Fonts"));
    c->Font()->SetSize(kSmallFontSize);
    c->Font()->SetColor(vcl::clWhite);
}

// The window's title controls: borderless, grey, white "Small Fonts".
void greyTitle(vcl::TControl* c)
{
    c->SetColor(vcl::clGray);
    whiteSmall(c);
}

} // namespace

TForm29::TForm29(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form29");
    SetCaption(QStringLiteral("Legenda"));
    SetBorderStyle(vcl::bsSizeToolWin);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetColor(vcl::clGray);
    SetBounds(0, 0, 315, 122);
    // Beneath every other control.
    Image1 = makeClientImage(this, QStringLiteral("Image1"), false);
    Image1->SetTransparent(true);
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), true);
    Edit1->SetBounds(8, 0, 200, 16);
    Edit1->SetText(QStringLiteral("Variável"));
    Edit1->SetReadOnly(true);
    Edit1->SetBorderStyle(vcl::bsNone);
    greyTitle(Edit1);
    Edit1->Font()->SetStyle(vcl::fsBold);
    Memo1 = new vcl::TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->SetParent(this);
    Memo1->SetBounds(8, 16, 289, 41);
    Memo1->SetReadOnly(true);
    Memo1->SetBorderStyle(vcl::bsNone);
    greyTitle(Memo1);
    Edit2 = makeEdit(this, this, QStringLiteral("Edit2"), true);
    Edit2->SetBounds(16, 57, 120, 14);
    Edit2->SetText(QStringLiteral("Categoriais"));
    Edit2->SetBorderStyle(vcl::bsNone);
    greyTitle(Edit2);
    Label5 = makeLabel(this, this, QStringLiteral("Label5"), QStringLiteral("Obs:"), 272, 57);
    whiteSmall(Label5);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 16, 72, 17, 10);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QString(), 48, 72);
    Label6 = makeLabel(this, this, QStringLiteral("Label6"), QString(), 272, 72);
    for (vcl::TLabel* l : {Label1, Label6}) whiteSmall(l);
    Label2 = makeLabel(this, this, QStringLiteral("Label2"), QString(), 8, 0);
    Label3 = makeLabel(this, this, QStringLiteral("Label3"), QStringLiteral("Variável"), 8, 0);
    Label4 = makeLabel(this, this, QStringLiteral("Label4"), QStringLiteral("Categorias"), 16, 57);
    // These serve the printed legend and stay hidden until ShowPrintCaptions.
    for (vcl::TLabel* l : {Label2, Label3, Label4}) {
        whiteSmall(l);
        l->SetVisible(false);
    }
    Label3->Font()->SetStyle(vcl::fsBold);
    Button1 = new vcl::TButton(this);
    Button1->Name = QStringLiteral("Button1");
    Button1->SetParent(this);
    Button1->SetBounds(192, 64, 1, 1);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

// Label3 and Label4 lie where Edit1 and Edit2 are, so each pair must never be visible together.
// HidePrintCaptions has to follow once the image is taken.
void TForm29::ShowPrintCaptions()
{
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{Memo1, Label3, Label4, Label5})
        c->SetVisible(true);
    Edit1->SetVisible(false);
    Edit2->SetVisible(false);
    Label3->SetCaption(QStringLiteral("Variáveis"));
    Label4->SetCaption(QStringLiteral("Categorias"));
}

void TForm29::HidePrintCaptions()
{
    for (vcl::TLabel* l : {Label2, Label3, Label4}) l->SetVisible(false);
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{Edit1, Edit2, Memo1}) c->SetVisible(true);
}

// Hides the rows without destroying them and sets the count back to 0, so the next AddRow starts
// again at the top. Without this call new rows would go below those of the last paint.
void TForm29::HideRows()
{
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{Panel1, Label1, Label6})
        c->SetVisible(false);
    for (Row& r : Rows) {
        r.colour->SetVisible(false);
        r.name->SetVisible(false);
        r.count->SetVisible(false);
    }
    Label5->SetVisible(false);
    shownRows_ = 0;
}

// Places the row by its number: the first at 79, the third at 79 + 15 * 2 = 109. A new set of
// controls is made only when all in `Rows` are in use; after HideRows on a legend of 5 rows, the
// next 5 calls make none.
void TForm29::AddRow(std::uint32_t colour, const QString& name, int count)
{
    // Rows of an earlier paint are used again before new ones are made.
    if (shownRows_ == int(Rows.size())) {
        Row r;
        r.colour = makePanel(this, this, QString(), 16, 0, 17, 10);
        r.name = makeLabel(this, this, QString(), QString(), 40, 0);
        r.name->SetWidth(145);
        r.count = makeLabel(this, this, QString(), QString(), 272, 0);
        r.count->SetWidth(40);
        whiteSmall(r.name);
        whiteSmall(r.count);
        Rows.push_back(r);
    }
    // Taken after the push_back, which may move the vector's elements and would leave an earlier
    // reference dangling.
    Row& r = Rows[size_t(shownRows_)];
    const int top = 79 + 15 * shownRows_;
    r.colour->SetTop(top);
    r.colour->SetColor(colour);
    r.name->SetTop(top);
    r.name->SetCaption(QStringLiteral("  ") + name);
    r.count->SetTop(top);
    r.count->SetCaption(QStringLiteral("(%1)").arg(count));
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{r.colour, r.name, r.count})
        c->SetVisible(true);
    ++shownRows_;
}

void TForm29::FormCreate(vcl::TObject*) { PlaceUnderVariableWindow(this); }

// The placement depends on the form's present size, and the border lets the user change it, so it
// is worked out again on each activation. Focus goes to the one-pixel button and not to a title
// edit. The "Obs:" label, hidden by HideRows, comes back here.
void TForm29::FormActivate(vcl::TObject*)
{
    PlaceUnderVariableWindow(this);
    if (Button1->CanFocus()) Button1->SetFocus();
    Label5->SetVisible(true);
}

void CloseMapStatistics()
{
    if (Form14->Visible()) Form14->Close();
    if (Form29->Visible()) Form29->Close();
}

// Acts only on a change of state, so a legend already on screen is not shown a second time.
void ShowCategoryLegend(bool shown)
{
    if (shown && !Form29->Visible()) Form29->Show();
    if (!shown && Form29->Visible()) Form29->Hide();
}

// The form must stay first in the list, as callers take the legend image from it.
QList<vcl::TControl*> CategoryLegendControls()
{
    if (!Form29) return {};
    return QList<vcl::TControl*>{Form29, Form29->Memo1, Form29->Edit1, Form29->Edit2};
}

void SetCategoryLegendPrintCaptions(bool printing)
{
    if (printing)
        Form29->ShowPrintCaptions();
    else
        Form29->HidePrintCaptions();
}

} // namespace census
