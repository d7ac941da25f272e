/*
 * Lets the user pick a theme from tabbed pages of radio buttons and opens it. The constructor
 * makes a page and a radio group for each entry of ThemeChooserPages(), so page, group and table
 * entry share one index. Activating the window or clicking the notebook goes through
 * TabbedNotebook1Click, which shows the current group and selects its first item. Button1Click
 * turns page and item into a ThemeChoice, records it in shared state, shows three other windows
 * and hands the theme to Form11.
 */
#include "chooser/pasta.h"

#include "chooser/Unit11.h"
#include "common/Commands.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/SelectionState.h"
#include "common/SessionState.h"
#include "common/ThemeOpen.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"

namespace census {

// The constructor does not assign this pointer; it has to be set before CloseThemeQuery, which
// dereferences it, is called.
TForm20* Form20 = nullptr;

namespace {

constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 12;
// The sources that painted a variable; the chooser's "Ok" then puts the
// base layer back first.
constexpr int kFirstPaintSource = 1;
constexpr int kLastPaintSource = 4;

} // namespace

TForm20::TForm20(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form20");
    SetCaption(QStringLiteral("Consulta por Temas"));
    SetBorderStyle(vcl::bsSizeToolWin);
    SetClientSize(536, 300);
    Font()->SetName(QStringLiteral("MS Sans Serif"));
    Font()->SetSize(8);

    // At the set height of 300 this is 300 - 8 - 25 = 267. The notebook then gets 267 - 16 = 251
    // units from top 8, so it ends at 259, one margin above the buttons.
    const int buttonsTop = ClientHeight() - kMargin - kButtonHeight;
    TabbedNotebook1 = new vcl::TTabbedNotebook(this);
    TabbedNotebook1->Name = QStringLiteral("TabbedNotebook1");
    TabbedNotebook1->SetParent(this);
    TabbedNotebook1->SetBounds(kMargin, kMargin, ClientWidth() - 2 * kMargin, buttonsTop - 2 * kMargin);
    TabbedNotebook1->OnClick = [this](vcl::TObject* s) { TabbedNotebook1Click(s); };
    const std::vector<ThemePage>& pages = ThemeChooserPages();
    TabbedNotebook1->Pages()->Clear();
    for (const ThemePage& p : pages) TabbedNotebook1->Pages()->Add(p.caption);
    for (int i = 0; i < int(pages.size()); ++i) {
        vcl::TTabPage* page = TabbedNotebook1->Page(i);
        auto* group = new vcl::TRadioGroup(this);
        group->Name = pages[size_t(i)].radioGroup;
        group->SetParent(page);
        group->SetBounds(kMargin, kMargin, page->Width() - 2 * kMargin, page->Height() - 2 * kMargin);
        group->SetColumns(pages[size_t(i)].columns);
        for (const QString& item : pages[size_t(i)].items) group->Items()->Add(item);
        // The vector keeps page order, because the handlers index it by the notebook's PageIndex.
        RadioGroups.push_back(group);
    }
    // These are named handles on the first four groups, so the page table must hold at least four
    // entries.
    RadioGroup1 = RadioGroups[0];
    RadioGroup2 = RadioGroups[1];
    RadioGroup3 = RadioGroups[2];
    RadioGroup4 = RadioGroups[3];
    TabbedNotebook1->SetPageIndex(0);

    Button1 = makeHintedButton(this, QStringLiteral("Button1"), QStringLiteral("Ok"),
                               QStringLiteral("Confirma Escolha de Tema"));
    Button2 = makeHintedButton(this, QStringLiteral("Button2"), QStringLiteral("Cancelar"),
                               QStringLiteral("Cancela Escolha de Tema"));
    Button3 = makeHintedButton(this, QStringLiteral("Button3"), QStringLiteral("Ajuda"),
                               QStringLiteral("Ajuda da Consulta de Tema"));
    // Right-aligns the row: with a client width of 536 it is 536 - 8 - 225 - 24 = 279, so the
    // buttons start at 279, 366 and 453 and the last ends at 528.
    int left = ClientWidth() - kMargin - 3 * kButtonWidth - 2 * kButtonGap;
    for (vcl::TButton* b : {Button1, Button2, Button3}) {
        b->SetBounds(left, buttonsTop, kButtonWidth, kButtonHeight);
        left += kButtonWidth + kButtonGap;
    }
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](vcl::TObject* s) { Button2Click(s); };
    Button3->OnClick = [this](vcl::TObject* s) { Button3Click(s); };
    Button1->Default = true;
    Button2->Cancel = true;
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm20::FormActivate(vcl::TObject*)
{
    CentreOnScreen(this);
    TabbedNotebook1->SetPageIndex(0);
    // Called directly so that the first item is selected whether or not setting the page index
    // raises a click.
    TabbedNotebook1Click(TabbedNotebook1);
}

void TForm20::TabbedNotebook1Click(vcl::TObject*)
{
    const int page = TabbedNotebook1->PageIndex();
    for (int i = 0; i < int(RadioGroups.size()); ++i) RadioGroups[size_t(i)]->SetVisible(i == page);
    // Clicking a page replaces any earlier choice on it with the first item. The range check
    // covers an index that has no group, such as -1.
    if (page >= 0 && page < int(RadioGroups.size())) RadioGroups[size_t(page)]->SetItemIndex(0);
}

void TForm20::Button2Click(vcl::TObject*) { Close(); }

void TForm20::Button3Click(vcl::TObject*) { OpenHelpFromAppDir(QStringLiteral("pasta")); }

void TForm20::Button1Click(vcl::TObject*)
{
    // After a paint the current table's base layer comes back alone first.
    if (VariableSource >= kFirstPaintSource && VariableSource <= kLastPaintSource) ResetMapLayers(DataDir);
    const int page = TabbedNotebook1->PageIndex();
    // An index without a group gives item -1, and ThemeChoiceOf decides what that pair means.
    const int item =
        page >= 0 && page < int(RadioGroups.size()) ? RadioGroups[size_t(page)]->ItemIndex() : -1;
    const std::optional<ThemeChoice> choice = ThemeChoiceOf(page, item);
    // Without a choice the window stays open and the theme indices keep their previous values.
    if (!choice) return;
    if (page == int(RadioGroups.size()) - 1) vcl::Screen->SetCursor(vcl::crDefault);
    // The flag is raised but not cleared here, so an unmarked theme leaves an earlier 1 in place.
    if (choice->marksChooserUsed) ThemeChooserUsed = 1;
    ThemeTabIndex = page;
    ThemeRadioIndex = item;
    // The start menu closes when it is open (closing it otherwise would end
    // the program).
    vcl::TForm* startMenu = Commands().start.startMenu();
    if (startMenu && startMenu->Visible()) startMenu->Close();
    Close();
    Form1->Show();
    Form11->Show();
    Form7->Show();
    // Comes last, once the chooser has been closed and Form11 shown.
    Form11->OpenTheme(choice->entry, choice->themeName);
}

void CloseThemeQuery() { Form20->Close(); }

} // namespace census
