/*
 * Lets the user gather categories from ListBox1 into ListBox2 and repaints the map with them.
 * Buttons, double clicks and drags end in addOne or addSelected, which keep ListBox2 free of
 * duplicates and ChosenCategoryCount in step with it. SpeedButton1Click hands the chosen lines to
 * `rea`, runs the paint and copies the matching items to the sheet in Form31. Closing the window
 * empties the choice, so whatever needs it must run before Close. Moving the pointer over a list
 * also changes its current item, which is why the clicked index is kept apart.
 */
#include "panels/Unit30.h"
#include "variables/VariableWindow.h"

#include "common/FormSupport.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "common/HoverRules.h"
#include "shell/Unit31.h"
#include "shell/Unit59.h"
#include "shell/Unit60.h"
#include "shell/tabela.h"
#include "panels/Unit29.h"
#include "common/Commands.h"
#include "variables/procura.h"

namespace census {

TForm30* Form30 = nullptr;

namespace {

vcl::TButton* button(TForm30* f, const QString& name, const QString& caption, int left, int top)
{
    auto* b = new vcl::TButton(f);
    b->Name = name;
    b->SetParent(f);
    b->SetCaption(caption);
    b->SetBounds(left, top, 25, 25);
    return b;
}

// Both lists share one size and are sorted, so an added line goes to its sorted place and an index
// may point to another line after an addition.
vcl::TListBox* list(TForm30* f, const QString& name, int left)
{
    auto* l = new vcl::TListBox(f);
    l->Name = name;
    l->SetParent(f);
    l->SetBounds(left, 56, 193, 137);
    l->SetSorted(true);
    return l;
}

void closeLegend()
{
    if (Form29->Visible()) Form29->Close();
}

} // namespace

TForm30::TForm30(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form30");
    SetCaption(QStringLiteral("Categorias"));
    SetBorderStyle(vcl::bsToolWindow);
    SetClientSize(528, 212);
    SpeedButton2 = makeSpeedButton(this, this, QStringLiteral("SpeedButton2"), 0, 0,
                                   QStringLiteral("Retorna à Tela Anterior"));
    SpeedButton1 = makeSpeedButton(this, this, QStringLiteral("SpeedButton1"), 24, 0,
                                   QStringLiteral("Pinta Cartograma "));
    SpeedButton6 =
        makeSpeedButton(this, this, QStringLiteral("SpeedButton6"), 48, 0, QStringLiteral("Ajuda"));
    SpeedButton16 =
        makeSpeedButton(this, this, QStringLiteral("SpeedButton16"), 128, 0,
                        QStringLiteral("Mostra Planilha dos Ítens Geográficos para Variável Selecionada"));
    // Hidden from the start; its click handler shows Form31, the sheet that SpeedButton1Click
    // fills.
    SpeedButton16->SetVisible(false);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"),
                       QStringLiteral("Seleciona as categorias desejadas :"), 16, 32);
    ListBox1 = list(this, QStringLiteral("ListBox1"), 8);
    ListBox1->SetMultiSelect(true);
    ListBox2 = list(this, QStringLiteral("ListBox2"), 248);
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral(">"), 216, 96);
    Button1->SetHint(QStringLiteral("Seleciona Categoria"));
    Button2 = button(this, QStringLiteral("Button2"), QStringLiteral(">>"), 216, 136);
    Button3 = button(this, QStringLiteral("Button3"), QStringLiteral(">"), 456, 96);
    Button3->SetHint(QStringLiteral("Deleta Categoria"));
    Button4 = button(this, QStringLiteral("Button4"), QStringLiteral(">>"), 456, 136);
    ListBox1->OnClick = [this](vcl::TObject* s) { ListBox1Click(s); };
    ListBox1->OnDblClick = [this](vcl::TObject* s) { ListBox1DblClick(s); };
    // A double click in the chosen list removes the line, just as Button3 does.
    ListBox2->OnDblClick = [this](vcl::TObject* s) { Button3Click(s); };
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](vcl::TObject* s) { Button2Click(s); };
    Button3->OnClick = [this](vcl::TObject* s) { Button3Click(s); };
    Button4->OnClick = [this](vcl::TObject* s) { Button4Click(s); };
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
    SpeedButton16->OnClick = [this](vcl::TObject* s) { SpeedButton16Click(s); };
    // Enter acts as the ">" button and adds the clicked category.
    Button1->Default = true;
    SpeedButton2->Cancel = true;
    // A drag of selected categories from one list onto the other adds them.
    for (vcl::TListBox* l : {ListBox1, ListBox2}) {
        l->DragMode = vcl::dmAutomatic;
        l->OnDragOver = [this](vcl::TObject* s, vcl::TObject* source, int, int, vcl::TDragState,
                               bool& accept) { accept = ListBox1DragOver(s, source); };
        l->OnDragDrop = [this, l](vcl::TObject*, vcl::TObject*, int, int) { ListBox1DragDrop(l); };
    }
    ListBox1->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        ListBox1MouseMove(s, sh, x, y);
    };
    ListBox2->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        ListBox2MouseMove(s, sh, x, y);
    };
    // The form gets no mouse moves while the pointer is over a child control, so these hide the
    // name strip themselves.
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{Label1, Button1, Button2})
        c->OnMouseMove = [](vcl::TObject*, vcl::TShiftState, int, int) { Form59->Hide(); };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
}

void TForm30::FormCreate(vcl::TObject*)
{
    ChosenCategoryCount = 0;
    CategoryScratchList.clear();
    CentreOnScreen(this);
}

// Drops the choice each time the window closes, also after a paint. ListBox1 and
// CategoryMapPainted are left alone, so CategoryLines can go on reading the categories.
void TForm30::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    ChosenCategoryCount = 0;
    ListBox2->Clear();
}

// Kept because listHover moves ItemIndex with the pointer: on the way from the clicked line to
// Button1 the current item may change, but this index does not.
void TForm30::ListBox1Click(vcl::TObject*) { CategoryClickIndex = ListBox1->ItemIndex(); }

// Adds one line of ListBox1 to the chosen list. An index out of range is ignored silently; a blank
// line or one already chosen gets a message. The legend is closed even when nothing is added.
void TForm30::addOne(int index)
{
    if (ChosenCategoryCount < 0) ChosenCategoryCount = 0;
    closeLegend();
    if (index < 0 || index >= ListBox1->Items()->Count()) return;
    const QString line = ListBox1->Items()->Strings(index);
    if (line.isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de categoria"));
        return;
    }
    if (ListBox2->Items()->IndexOf(line) >= 0) {
        vcl::ShowMessage(QStringLiteral("Categoria já selecionada"));
        return;
    }
    ListBox2->Items()->Add(line);
    ++ChosenCategoryCount;
}

// ItemIndex only tells whether there is a current item; the line added is the one last clicked.
void TForm30::Button1Click(vcl::TObject*)
{
    if (ListBox1->ItemIndex() < 0) return;
    addOne(CategoryClickIndex);
}

void TForm30::ListBox1DblClick(vcl::TObject*)
{
    if (ListBox1->ItemIndex() < 0) return;
    addOne(ListBox1->ItemIndex());
}

// Works in two passes: the selected lines not yet chosen are gathered in CategoryScratchList, then
// added to `target`. Lines already chosen are skipped without a message, unlike in addOne.
void TForm30::addSelected(vcl::TListBox* target)
{
    if (ChosenCategoryCount < 0) ChosenCategoryCount = 0;
    CategoryScratchList.clear();
    for (int i = 0; i < ListBox1->Items()->Count(); ++i) {
        const QString line = ListBox1->Items()->Strings(i);
        if (ListBox1->Selected(i) && !CategoryScratchList.contains(line) &&
            ListBox2->Items()->IndexOf(line) < 0)
            CategoryScratchList << line;
    }
    for (const QString& line : CategoryScratchList) target->Items()->Add(line);
    ListBox1->SetMultiSelect(false);
    ListBox1->SetMultiSelect(true);
    // With no current item, Button1Click does nothing until the user clicks or points at a
    // category again.
    ListBox1->SetItemIndex(-1);
    // Recounted from the list itself, since several lines may have been added at once.
    ChosenCategoryCount = ListBox2->Items()->Count();
}

void TForm30::Button2Click(vcl::TObject*) { addSelected(ListBox2); }

void TForm30::ListBox1DragDrop(vcl::TListBox* target) { addSelected(target); }

void TForm30::Button3Click(vcl::TObject*)
{
    closeLegend();
    // The highlighted line is the one last clicked or pointed at, as listHover moves the index in
    // this list too.
    const int i = ListBox2->ItemIndex();
    if (i < 0 || ListBox2->Items()->Strings(i).isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de categoria"));
        return;
    }
    ListBox2->Items()->Delete(i);
    --ChosenCategoryCount;
}

void TForm30::Button4Click(vcl::TObject*)
{
    CategoryScratchList.clear();
    ListBox2->Clear();
    ListBox1->SetMultiSelect(false);
    ListBox1->SetMultiSelect(true);
    ChosenCategoryCount = 0;
}

// Order matters here: the chosen lines are copied to `rea`, the map is painted, the sheet is
// filled from ListBox2, and Close comes last because FormClose empties that list. The copy in
// rea->ListBox3 outlives the window.
void TForm30::SpeedButton1Click(vcl::TObject*)
{
    if (ListBox2->Items()->Count() == 0) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de categoria"));
        return;
    }
    rea->ListBox3->Clear();
    for (int i = 0; i < ListBox2->Items()->Count(); ++i)
        rea->ListBox3->Items()->Add(ListBox2->Items()->Strings(i));
    CategoryMapPainted = 1;
    closeLegend();
    Commands().thematic.paintCategoryMap();
    // The sheet is filled and its menu entry and toolbar button enabled only when a map is painted
    // after the command.
    if (MapPainted == 1) {
        Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(true);
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
        f1book::TF1Book* out = Form31->F1Book1;
        out->SetShowVScrollBar(1);
        // Rows of an earlier, longer choice would otherwise remain below the new ones.
        out->ClearAll();
        const f1book::TF1Book* items = Form4->F1Book1;
        int r = 0;
        // A text that is not a number converts to 0, and then no item is copied.
        const int rows = PaintedRowCount.toInt();
        // Items start at sheet row 9 in both sheets, with the category in column 3. `r` counts the
        // copied rows, so the result has no gaps: matches at i = 2, 5 and 7 come from rows 11, 14
        // and 16 and go to rows 9, 10 and 11.
        for (int i = 0; i < rows; ++i) {
            const QString category = items->TextRC(i + 9, 3);
            // A list line carries six characters before the category name, so the comparison
            // starts at the seventh: "abcdefMata" is compared as "Mata". At most 74 characters are
            // taken.
            for (int k = 0; k < ListBox2->Items()->Count(); ++k)
                if (category == ListBox2->Items()->Strings(k).mid(6, 74)) {
                    for (int c = 1; c <= 3; ++c) out->SetTextRC(r + 9, c, items->TextRC(i + 9, c));
                    ++r;
                }
        }
        // The first line of Memo2 goes below the items after three blank rows: with 3 items in
        // rows 9 to 11 it lands in row 15.
        if (Form1->Memo2->Lines()->Count() > 0) out->SetTextRC(r + 12, 1, Form1->Memo2->Lines()->Strings(0));
    }
    SpeedButton16->SetEnabled(true);
    Close();
}

void TForm30::SpeedButton2Click(vcl::TObject*) { Close(); }

// A list refuses its own drag, and the cast refuses a source that is no list box or is null.
bool TForm30::ListBox1DragOver(vcl::TObject* Sender, vcl::TObject* Source)
{
    return dynamic_cast<vcl::TListBox*>(Source) != nullptr && Source != Sender;
}

void TForm30::SpeedButton16Click(vcl::TObject*)
{
    closeLegend();
    Form31->Show();
}

namespace {
// Used to turn a pointer position into a row, so it has to match the height at which the lists
// draw their items.
constexpr int kItemHeight = 14;
constexpr int kStripZoneHeight = 125;
} // namespace

// Reads CategoryHoverIndex and CategoryHoverRow, so listHover must have set them for the same
// list. The row places the strip beside the item: for row 2 of a list at top 56 it is 56 + 28 + 21
// = 105 below the window's top. The name is cut to 60 characters.
void TForm30::categoryStrip(vcl::TListBox* list)
{
    const QString text = list->Items()->Strings(CategoryHoverIndex).left(60);
    Form59->SetHeight(14);
    Form59->ShowText(text, Left() + list->Left() + 100,
                     Top() + list->Top() + kItemHeight * CategoryHoverRow + 21, StripWidth(text),
                     list->Width());
}

// Finds the item under the pointer from its height and the scroll position: y = 30 is row 2, and
// with TopIndex 5 that is item 7. Outside 1 to 124 the highlight and the strip stay as they are;
// below the last item the strip is hidden.
void TForm30::listHover(vcl::TListBox* list, int y)
{
    CategoryHoverRow = y / kItemHeight;
    CategoryHoverIndex = CategoryHoverRow + std::max(0, list->TopIndex());
    if (!(y > 0 && y < kStripZoneHeight)) return;
    if (CategoryHoverRow < list->Items()->Count() && CategoryHoverIndex < list->Items()->Count()) {
        list->SetItemIndex(CategoryHoverIndex);
        if (list == ListBox1)
            SpeedButton3Click(list);
        else
            SpeedButton4Click(list);
    } else {
        Form59->Hide();
    }
}

void TForm30::SpeedButton3Click(vcl::TObject*) { categoryStrip(ListBox1); }
void TForm30::SpeedButton4Click(vcl::TObject*) { categoryStrip(ListBox2); }
void TForm30::ListBox1MouseMove(vcl::TObject*, vcl::TShiftState, int, int Y) { listHover(ListBox1, Y); }
void TForm30::ListBox2MouseMove(vcl::TObject*, vcl::TShiftState, int, int Y) { listHover(ListBox2, Y); }

// Over the bare window both strips are hidden and, with a map painted, each visible grid of `rea`
// goes back to the row in HintGridRow.
void TForm30::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    if (MapPainted == 1)
        for (vcl::TStringGrid* g : {rea->StringGrid5, rea->StringGrid4})
            if (g->Visible()) g->SetRow(HintGridRow);
    Form59->Hide();
    Form60->Hide();
}

void TForm30::SpeedButton6Click(vcl::TObject*) { OpenHelpFromAppDir(QStringLiteral("moscat")); }

// Gives an empty list while the window has not been made. The lines come from ListBox1, so they
// are all the categories and not just the chosen ones.
QStringList CategoryFileLines() { return Form30 ? Form30->ListBox1->Items()->toStringList() : QStringList(); }

QStringList CategoryLines() { return CategoryMapPainted == 1 ? CategoryFileLines() : PaintedCategoryLines(); }

} // namespace census
