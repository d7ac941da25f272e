/*
 * Fills a small tool window with one line per category: a colour swatch, a name and a count in
 * brackets. A list is restarted with HideRows and then built by one AddRow call per line, top to
 * bottom. The controls stay in Rows between lists, and shownRows_ tells how many of them belong to
 * the current one. The window is placed relative to the variable window at creation and again at
 * each activation.
 */
#include "thematic/Unit29.h"

#include "common/FormSupport.h"
#include "thematic/Unit14.h"

namespace census {

TForm29* Form29 = nullptr;

namespace {

void whiteSmall(vcl::TControl* c)
{
    c->Font()->SetName(QStringLiteral("Small Fonts"));
    c->Font()->SetSize(6);
    c->Font()->SetColor(0xFFFFFF);
}

} // namespace

TForm29::TForm29(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form29");
    SetCaption(QStringLiteral("Legenda"));
    SetBorderStyle(vcl::bsSizeToolWin);
    SetColor(vcl::clGray);
    SetBounds(0, 0, 315, 122);
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), true);
    Edit1->SetBounds(8, 0, 200, 16);
    Edit1->SetText(QStringLiteral("Variável"));
    Edit1->SetReadOnly(true);
    Memo1 = new vcl::TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->SetParent(this);
    Memo1->SetBounds(8, 16, 289, 41);
    Memo1->SetReadOnly(true);
    whiteSmall(Memo1);
    Edit2 = makeEdit(this, this, QStringLiteral("Edit2"), true);
    Edit2->SetBounds(16, 57, 120, 14);
    Edit2->SetText(QStringLiteral("Categoriais"));
    whiteSmall(Edit2);
    Label5 = makeLabel(this, this, QStringLiteral("Label5"), QStringLiteral("Obs:"), 272, 57);
    whiteSmall(Label5);
    Button1 = new vcl::TButton(this);
    Button1->Name = QStringLiteral("Button1");
    Button1->SetParent(this);
    Button1->SetBounds(192, 64, 1, 1);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

// Nothing is deleted here. The controls stay in Rows, and the zeroed counter makes the next AddRow
// start again at the first of them.
void TForm29::HideRows()
{
    for (Row& r : Rows) {
        r.colour->SetVisible(false);
        r.name->SetVisible(false);
        r.count->SetVisible(false);
    }
    Label5->SetVisible(false);
    shownRows_ = 0;
}

void TForm29::AddRow(std::uint32_t colour, const QString& name, int count)
{
    // Rows of an earlier paint are used again before new ones are made.
    if (shownRows_ == int(Rows.size())) {
        // Reached only when every kept row is in use; the form owns the new controls, and Rows
        // holds just pointers to them.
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
    // Taken after the push_back above, which may move the vector's elements and would leave an
    // earlier reference dangling.
    Row& r = Rows[size_t(shownRows_)];
    // Rows are 15 pixels apart below the header controls: the first at 79, the second at 94, the
    // third at 109.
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

void TForm29::FormActivate(vcl::TObject*)
{
    PlaceUnderVariableWindow(this);
    // The one-pixel button takes the focus, so it does not rest in one of the text boxes.
    if (Button1->CanFocus()) Button1->SetFocus();
    Label5->SetVisible(true);
}

} // namespace census
