// The class-count menus of the toolbar window: automatic ranges, ranges
// typed in the ranges window, a single value; the statistics commands. They
// set the class state only; the next paint uses it.
#include "common/ClassLimits.h"
#include "common/ClassMenuRules.h"
#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "shell/Unit6.h"
#include "selection/Unit47.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"
#include "thematic/ClassMenus.h"
#include "shell/ToolbarTools.h"
#include "panels/Unit14.h"
#include "panels/Unit18.h"

#include <vcl/dialogs.h>

namespace census {

namespace {

// Undoes the unlocking that userRanges and oneRange do, so no bound can be typed while the ranges
// are automatic.
void rangeEditsReadOnly()
{
    for (vcl::TEdit* e : {Form18->Edit1, Form18->Edit2, Form18->Edit4, Form18->Edit6, Form18->Edit8})
        e->SetReadOnly(true);
}

// Stores the wanted count first and the final one last. The message comes in between, so
// ClassCount still holds n while the user reads it.
void automaticRanges(int n)
{
    ClassCount = n;
    RangesFromTrea = UserRangesOn = RangesChanged = 0;
    // These are the "Novas faixas" and "Valor único" entries of both menus. BuildClassMenus leaves
    // them disabled, and choosing automatic ranges opens them.
    for (const char* name : {"N31", "Faixa1", "Valorunitrio1", "Novasfaixais1"})
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(true);
    rangeEditsReadOnly();
    if (Form18->Visible()) Form18->Hide();
    // A table of two to five units takes one class per unit.
    const QString message = SmallTableMessage(n, UnitCount);
    if (!message.isEmpty()) vcl::ShowMessage(message);
    ClassCount = AutomaticClassCount(n, UnitCount);
}

// In the VCL, SetFocus raises an exception on a control that is hidden or disabled, hence the test
// before it.
void focusIfPossible(vcl::TWinControl* c)
{
    if (c->CanFocus()) c->SetFocus();
}

// Prepares typed ranges for two to five classes; a single class goes through oneRange. The state
// is set before Form18 is shown, because showing it and moving the focus can run event handlers,
// which must find the new values.
void userRanges(int n)
{
    SkipNextRangeExit = true;
    ClassCount = n;
    UserRangesOn = 1;
    KeepRangeEntries = false;
    SingleValueMode = 0;
    // The first lower bound is the variable's minimum.
    Form18->Edit1->SetText(Form14->Panel1->Caption());
    // The first bound is given, so typing starts at Edit2. The four other edits are unlocked
    // whatever n is.
    Form18->Edit1->SetReadOnly(true);
    for (vcl::TEdit* e : {Form18->Edit2, Form18->Edit4, Form18->Edit6, Form18->Edit8}) e->SetReadOnly(false);
    Form18->Show();
    focusIfPossible(Form18->Edit2);
}

// Both bounds of the one class are typed, so Edit1 is unlocked here, unlike in userRanges, and
// takes the focus. The argument is 0 for a range and 1 for a single value, and goes straight into
// SingleValueMode.
void oneRange(int singleValue)
{
    ClassCount = 1;
    UserRangesOn = 1;
    SingleClassChosen = 1.0;
    KeepRangeEntries = false;
    SkipNextRangeExit = true;
    SingleValueMode = singleValue;
    Form18->Edit1->SetReadOnly(false);
    Form18->Edit2->SetReadOnly(false);
    Form18->Show();
    focusIfPossible(Form18->Edit1);
}

using Handler = void (*)(TForm1& form, vcl::TObject* Sender);

// Captions an item and hangs it under its parent. An item that already has a parent stays where it
// is, and a null handler leaves its OnClick as it was, so commands bound elsewhere survive.
vcl::TMenuItem* menuItem(vcl::TMenuItem* parent, const char* name, const QString& caption, Handler handler)
{
    vcl::TMenuItem* i = ToolbarItem(QString::fromLatin1(name));
    i->SetCaption(caption);
    if (handler) i->OnClick = [handler](vcl::TObject* s) { handler(*Form1, s); };
    if (parent && !i->Parent()) parent->Add(i);
    return i;
}

} // namespace

// Needs Form1 and its main menu to exist. PopupMenu2 doubles as the mark that the menus are built,
// so a second call returns at once. SpeedButton20Click uses that pointer unchecked and relies on
// this having run.
void BuildClassMenus()
{
    if (Form1->PopupMenu2) return;
    auto* popup = new vcl::TPopupMenu(Form1);
    popup->Name = QStringLiteral("PopupMenu2");
    Form1->PopupMenu2 = popup;
    // Both arrays run parallel to the name arrays below, so their order matters. Index k means k +
    // 2 classes in the first and k + 1 in the second: automatic[3] is N52Click under caption "5",
    // user[0] is N11Click under caption "1".
    const Handler automatic[] = {N22Click, N32Click, N42Click, N52Click};
    const Handler user[] = {N11Click, N23Click, N33Click, N43Click, N53Click};
    // The pop-up of SpeedButton20 and the main menu's "Ferramentas" group
    // name their items apart; both run the same handlers.
    struct Names {
        const char *ranges, *automatic[4], *newRanges, *user[5], *single, *categories;
    };
    // The names are lookup keys, odd spellings included. The loops that enable and disable items
    // use the same strings, so a name must change in all places together.
    const Names popupNames = {"N21",    {"N22", "N32", "N42", "N52"},
                              "N31",    {"N11", "N23", "N33", "N43", "N53"},
                              "Faixa1", "Selcionacategorias1"};
    const Names mainNames = {"Percentis1",    {"N24", "N34", "N41", "N51"},
                             "Novasfaixais1", {"N12", "N25", "N35", "N44", "N54"},
                             "Valorunitrio1", "Selecionacategorias1"};
    vcl::TMenuItem* tools = ToolbarItem(QStringLiteral("Ferramentas1"));
    tools->SetCaption(QStringLiteral("Ferramentas"));
    if (!tools->Parent()) Form1->MainMenu1->Items()->Add(tools);
    vcl::TMenuItem* classes =
        menuItem(tools, "Faixas1", QStringLiteral("Seleciona faixas/percentis/categorias"), nullptr);
    // The first pass fills the pop-up directly, the second fills the "Faixas1" submenu, with the
    // same four entries in the same order.
    for (int m = 0; m < 2; ++m) {
        const Names& n = m == 0 ? popupNames : mainNames;
        vcl::TMenuItem* parent = m == 0 ? popup->Items() : classes;
        vcl::TMenuItem* ranges = menuItem(parent, n.ranges, QStringLiteral("Faixas"), nullptr);
        for (int k = 0; k < 4; ++k) menuItem(ranges, n.automatic[k], QString::number(k + 2), automatic[k]);
        vcl::TMenuItem* fresh =
            menuItem(parent, n.newRanges,
                     m == 0 ? QStringLiteral("Novas  faixas") : QStringLiteral("Novas faixas"), nullptr);
        for (int k = 0; k < 5; ++k) menuItem(fresh, n.user[k], QString::number(k + 1), user[k]);
        menuItem(parent, n.single, QStringLiteral("Valor único"), Faixa1Click);
        vcl::TMenuItem* categories = ToolbarItem(QString::fromLatin1(n.categories));
        categories->SetCaption(QStringLiteral("Seleciona categorias"));
        if (!categories->Parent()) parent->Add(categories);
    }
    // Their commands are bound by census/app, as the toolbar's buttons are.
    menuItem(tools, "Estatsticas1", QStringLiteral("Mostra as estatísticas"), nullptr);
    menuItem(tools, "Comparacartogramas1", QStringLiteral("Compara cartogramas"), nullptr);
    menuItem(tools, "N5", QStringLiteral("Calcula indicador"), nullptr);
    // Disabling "Faixas1" shuts the whole main-menu branch, while the pop-up is shut through its
    // button below. Of the items listed, automaticRanges enables four again; the others are not
    // enabled here.
    for (const char* name : {"Faixas1", "N31", "Novasfaixais1", "Faixa1", "Valorunitrio1",
                             "Selcionacategorias1", "Selecionacategorias1", "Estatsticas1"})
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(false);
    toolbarButton(ToolbarButton::ClassMenus)->SetEnabled(false);
}

// A click answered by the context help goes no further. The window sweep and the cursor reset come
// before the level check, so they take place even when the command is then refused.
void SpeedButton20Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("faicat"))) return;
    ProfileWindowSweep();
    SetMapCursors(vcl::crDefault);
    if (RefusedForLevel()) return;
    const vcl::TSpeedButton* b = toolbarButton(ToolbarButton::ClassMenus);
    // For a button at left 100, top 2 and height 25 the menu opens at 104, 76.
    form.PopupMenu2->Popup(b->Left() + 4, b->Top() + 3 * b->Height() - 1);
}

// In these eight names the first digit is the class count. The second digit tells automatic (2)
// from typed (3) ranges.
void N22Click(TForm1&, vcl::TObject*) { automaticRanges(2); }
void N32Click(TForm1&, vcl::TObject*) { automaticRanges(3); }
void N42Click(TForm1&, vcl::TObject*) { automaticRanges(4); }
void N52Click(TForm1&, vcl::TObject*) { automaticRanges(5); }
void N23Click(TForm1&, vcl::TObject*) { userRanges(2); }
void N33Click(TForm1&, vcl::TObject*) { userRanges(3); }
void N43Click(TForm1&, vcl::TObject*) { userRanges(4); }
void N53Click(TForm1&, vcl::TObject*) { userRanges(5); }
void N11Click(TForm1&, vcl::TObject*) { oneRange(0); }
void Faixa1Click(TForm1&, vcl::TObject*) { oneRange(1); }

// Form10 is closed before the checks, so it stays closed even if the statistics are not shown. A
// variable counts as having none when both captions are exactly the text "0"; the comparison is
// not numeric.
void SpeedButton24Click(TForm1&, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("mosest"))) return;
    if (Form10->Visible()) Form10->Close();
    if (Form14->Panel1->Caption() == QLatin1String("0") && Form14->Panel2->Caption() == QLatin1String("0")) {
        vcl::ShowMessage(QStringLiteral("Opção não disponível para esta variável"));
        return;
    }
    if (RefusedForLevel()) return;
    Form14->Show();
}

void Estatsticas1Click(TForm1&, vcl::TObject*) { Form14->Show(); }

// The map comparison and the indicator commands run as their buttons do.
void Comparacartogramas1Click(TForm1&, vcl::TObject*)
{
    ToolbarNamedButton(QStringLiteral("SpeedButton18"))->Click();
}

void N5Click(TForm1&, vcl::TObject*) { toolbarButton(ToolbarButton::Indicator)->Click(); }

// Clears the readouts and hides Form60. It runs again with each mouse move over the panel, so it
// should stay cheap and harmless to repeat.
void Panel4MouseMove(TForm1& form, vcl::TObject*, vcl::TShiftState, int, int)
{
    Form7->Panel3->SetCaption(QString());
    form.Edit4->SetText(QString());
    form.Edit5->SetText(QString());
    form.Label11->SetVisible(false);
    Form60->Hide();
}

} // namespace census
