// The operations that the consultation window (`Tvari1`) and the indicator
// window (`Tind`) run on the same set of controls: the catalogue load, the
// keyword search and its refinement, show all, the group lists with their
// hover panel, the row click that locates a variable's table and shows its
// notes, and the level and year change.
#pragma once
#include "common/TableFileIndex.h"
#include "common/VariableCatalogue.h"

#include <vcl/extctrls.h>
#include <vcl/filectrl.h>
#include <vcl/forms.h>
#include <vcl/buttons.h>
#include <vcl/grids.h>
#include <vcl/menus.h>
#include <vcl/stdctrls.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace census {

// The controls of a catalogue window, by role.
struct CatalogueControls {
    vcl::TForm* form = nullptr;
    vcl::TStringGrid* records = nullptr; // StringGrid1: the rows behind the shown list
    vcl::TStringGrid* scratch = nullptr; // StringGrid2: the refinement's rows
    vcl::TStringGrid* all = nullptr;     // StringGrid4: every variable
    vcl::TStringGrid* hits = nullptr;    // StringGrid5: the search's results
    vcl::TStringGrid* groups = nullptr;  // StringGrid6: themes or bases
    vcl::TListBox* members = nullptr;    // ListBox1: group membership lines
    vcl::TEdit* query = nullptr;         // Edit1
    vcl::TButton* search = nullptr;      // Button4
    vcl::TButton* refine = nullptr;      // Button5
    vcl::TControl* countLabel = nullptr; // "Encontrada(s)"
    vcl::TEdit* count = nullptr;
    vcl::TControl* countUnit = nullptr; // "ocorrência(s)"
    vcl::TGauge* gauge = nullptr;
    vcl::TPanel* hover = nullptr;        // Panel2
    vcl::TLabel* groupHeading = nullptr; // Label17
    vcl::TMemo* notes = nullptr;         // Memo1
    vcl::TEdit* remark = nullptr;        // Edit11 (consultation window only)
    // Memo2 of the indicator window: its second note box, placed at the top
    // right corner of the variable list. Set for the indicator window only,
    // whose row click keeps its own rules.
    vcl::TMemo* cornerNotes = nullptr;
    vcl::TComboBox* years = nullptr;  // ComboBox1
    vcl::TComboBox* levels = nullptr; // ComboBox2
    vcl::TComboBox* keys = nullptr;   // ComboBox3
};

enum class GroupKind { Theme, Base };

// The controls both catalogue windows are made of: a list grid of 5,000
// rows of 18 pixels selected by row, a push button, a drop-down list, a
// button of the toolbar `panel` (70 pixels wide for a word, 25 for a sign)
// and a hidden toolbar button.
vcl::TStringGrid* MakeCatalogueGrid(vcl::TForm* w, const QString& name, int left, int top, int width,
                                    int height, int columns, bool visible);
vcl::TButton* MakeFormButton(vcl::TForm* w, const QString& name, const QString& caption, bool visible);
vcl::TComboBox* MakeListCombo(vcl::TForm* w, const QString& name, int left, int top, int width);
vcl::TSpeedButton* MakeToolButton(vcl::TForm* w, vcl::TPanel* panel, const QString& name, int left,
                                  const QString& caption, const QString& hint);
vcl::TSpeedButton* MakeHiddenToolButton(vcl::TForm* w, vcl::TPanel* panel, const QString& name);
// A button of the toolbar panel both catalogue windows open with: the member
// it fills, its name, its left edge, caption and hint; a button without a
// caption is hidden (it keeps its hint).
struct ToolPanelButton {
    vcl::TSpeedButton** button;
    QString name;
    int left = 0;
    QString caption{};
    QString hint{};
};
// The toolbar panel across the window's top (`Panel1`) with its buttons, made
// in the order given.
vcl::TPanel* MakeToolPanel(vcl::TForm* w, const std::vector<ToolPanelButton>& buttons);
// The toolbar panel of a catalogue window: "Retorna" and "Seleção" first,
// then the window's own `shown` buttons, the hidden choose button
// (SpeedButton4, with `chooseHint`) and the two hidden search buttons
// (SpeedButton3, SpeedButton5), then the window's own `hidden` buttons.
template <class Window>
vcl::TPanel* MakeCatalogueToolPanel(Window* w, std::initializer_list<ToolPanelButton> shown,
                                    const QString& chooseHint, std::initializer_list<ToolPanelButton> hidden)
{
    std::vector<ToolPanelButton> buttons{{&w->SpeedButton1, QStringLiteral("SpeedButton1"), 2,
                                          QStringLiteral("Retorna"),
                                          QStringLiteral("Retorna à Tela Anterior ")},
                                         {&w->SpeedButton9, QStringLiteral("SpeedButton9"), 74,
                                          QStringLiteral("Seleção"), QStringLiteral("Tipo de Seleção")}};
    buttons.insert(buttons.end(), shown);
    buttons.push_back({&w->SpeedButton4, QStringLiteral("SpeedButton4"), 0, QString(), chooseHint});
    buttons.push_back({&w->SpeedButton3, QStringLiteral("SpeedButton3")});
    buttons.push_back({&w->SpeedButton5, QStringLiteral("SpeedButton5")});
    buttons.insert(buttons.end(), hidden);
    return MakeToolPanel(w, buttons);
}
// The "Tipo de Seleção" menu: "Seleçao por Base de informação " and
// "Seleçao por Tema", in that order.
struct SelectionTypeMenu {
    vcl::TPopupMenu* menu;
    vcl::TMenuItem* byBase;
    vcl::TMenuItem* byTheme;
};
SelectionTypeMenu MakeSelectionTypeMenu(vcl::TForm* w);
// The query row (prompt, query box, the two "Busca" buttons and the hidden
// "recomeça pesquisa") and the level row (level and year lists with their
// labels, the hidden level keys and the catalogue file list) at their
// places in both windows; the labels are named by the caller.
struct QueryAndLevelRows {
    vcl::TLabel* prompt;
    vcl::TEdit* query;
    vcl::TButton* search;
    vcl::TButton* refine;
    vcl::TButton* restart;
    vcl::TLabel* levelLabel;
    vcl::TComboBox* levels;
    vcl::TComboBox* keys;
    vcl::TLabel* yearLabel;
    vcl::TComboBox* years;
    vcl::TFileListBox* files;
};
QueryAndLevelRows MakeQueryAndLevelRows(vcl::TForm* w, const QString& promptName,
                                        const QString& levelLabelName, const QString& yearLabelName);

// The captions of the ten theme shortcut labels, in their order.
inline constexpr const char* kThemeShortcutCaptions[10] = {"Posição e Extensão",
                                                           "Características das Pessoas",
                                                           "Vida e Risco de Vida",
                                                           "Educação",
                                                           "Saúde",
                                                           "Participação Política",
                                                           "Estrutura Empresarial",
                                                           "Agropecuária",
                                                           "Instituições Financeiras",
                                                           "Finanças Públicas"};

// The year list on its first entry, then on the first entry whose code
// (characters 29-30) is the current table's (the two characters before
// ".dbf" in BaseDbfName).
void SelectYearOfCurrentTable(vcl::TComboBox* years);

class CatalogueWindow {
public:
    // `reload` brings the full list back after a search without results
    // (the window's activation); `match` picks a table found twice;
    // `hover` says which widths decide whether the hover panel shows.
    CatalogueWindow(const CatalogueControls& controls, std::function<void()> reload, TableMatch match,
                    HoverMeasure hover);

    const CatalogueControls& controls() const { return c_; }
    // The list shown (the results after a search, else every variable).
    vcl::TStringGrid* ShownList() const;

    // The catalogue into the lists and the shared lists, then the theme
    // groups; false after the message when a file is missing.
    bool LoadLists();
    void Search();
    void Refine();
    // Enter in the query box: narrows the results while they are shown,
    // else searches the catalogue.
    void QueryKeyPress(char16_t& key);
    void ShowAll();
    void LoadGroups(GroupKind kind);
    void SelectGroup();
    // The mouse over the group list at height `y`: its row becomes current
    // and the hover panel is placed.
    void GroupListMouseMove(int y);
    void PlaceHoverPanel();
    void HideHoverPanel();
    // A click on a list row: the row's table becomes the current table.
    // False when the row is unavailable or not a table row. The indicator
    // window takes the folder found whatever its indicator column and needs
    // the table's source notes.
    bool RowClick(vcl::TStringGrid* clicked);
    // The level and year lists changed: the window's catalogue follows;
    // `afterChange` reloads the window.
    void LevelChange(const std::function<void()>& afterChange);
    void RestoreLevel();
    // Forgets where the tables lie (the next click reads the tree).
    void ForgetTableFiles() { tables_.Invalidate(); }

private:
    void clearLists(std::initializer_list<vcl::TStringGrid*> grids);
    // The rows as the full list (and the shared lists of the toolbar and the
    // variable window), the query box emptied.
    void listRows(const QList<CatalogueRow>& rows, bool withSharedLists);
    // Empties the note boxes; false after the message when the query box is
    // empty.
    bool queryTyped();
    void setRecord(int row, const CatalogueRow& r);
    void showCount(int n);
    void resetToAll();
    void alignCombosWithData();
    // The table of a row below the application folder; none after the
    // message, with the names put back, when it is found nowhere.
    std::optional<QString> locateTable(const std::optional<TableNames>& names);
    // The source notes of the current table into the note boxes.
    void showNotes(const QString& file);
    CatalogueControls c_;
    std::function<void()> reload_;
    TableMatch match_;
    HoverMeasure hover_;
    TableFileIndex tables_;
    int hoverRow_ = 0;
};

} // namespace census
