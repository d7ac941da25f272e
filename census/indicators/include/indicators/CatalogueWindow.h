// The operations that the consultation window (`Tvari1`) and the indicator
// window (`Tind`) run on the same set of controls: the catalogue load, the
// keyword search and its refinement, show all, the group lists with their
// hover panel, the row click that locates a variable's table and shows its
// notes, and the level and year change.
#pragma once
#include "common/TableFileIndex.h"
#include "common/VariableCatalogue.h"

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

#include <functional>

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
    vcl::TComboBox* years = nullptr;     // ComboBox1
    vcl::TComboBox* levels = nullptr;    // ComboBox2
    vcl::TComboBox* keys = nullptr;      // ComboBox3
};

enum class GroupKind { Theme, Base };

class CatalogueWindow {
public:
    // `reload` brings the full list back after a search without results
    // (the window's activation); `match` picks a table found twice.
    CatalogueWindow(const CatalogueControls& controls, std::function<void()> reload, TableMatch match);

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
    // False when the row is unavailable or not a table row.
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
    CatalogueControls c_;
    std::function<void()> reload_;
    TableMatch match_;
    TableFileIndex tables_;
    int hoverRow_ = 0;
};

} // namespace census
