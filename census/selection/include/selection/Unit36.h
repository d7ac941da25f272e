// Selection by group (`TForm36`, form variable `Form36`): the groups of a
// higher level (states, mesoregions, microregions, metropolitan regions),
// the chosen groups and their members, and the table of the members.
#pragma once
#include "selection/SelectionLists.h"
#include "common/Commands.h"
#include "common/GroupSelection.h"
#include "common/FileNameState.h"
#include "common/SelectionState.h"

#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

#include <vector>

namespace census {

class TForm36 : public TSelectionWindow {
public:
    explicit TForm36(vcl::TComponent* AOwner);
    // Label1 "Tipo de seleção - " + the level; StringGrid6 the groups: text,
    // code; StringGrid7 the chosen groups: text, key; StringGrid1 the member
    // list: member code, group key.
    vcl::TRadioGroup* RadioGroup1;   // hidden: the level, -1 for no group selection
    vcl::TStringGrid* StringGrid2;   // hidden: the members of the chosen groups: key, member code
    vcl::TSpeedButton* SpeedButton1; // "Gera planilha das unidades geográficos selecionados"
    vcl::TSpeedButton* SpeedButton2; // "Retorna à Tela Anterior"
    vcl::TSpeedButton* SpeedButton6; // "Ajuda"

    void RadioGroup1Click(vcl::TObject* Sender);
    void LoadGroupList();
    void LoadMemberList();
    void Edit18Change(vcl::TObject* Sender);
    void StringGrid6DblClick(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
    void SpeedButton1Click(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    void SpeedButton6Click(vcl::TObject* Sender);
    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    // The level index back to -1 (no group selection).
    void ClearChoice();
    // The chosen groups' keys and texts, first to last.
    QStringList ChosenKeys() const;
    QStringList ChosenNames() const;
    // The members of the chosen groups, in order.
    const std::vector<GroupMember>& Members() const { return chosenMembers_; }

private:
    void rebuildMembers();
    std::vector<GroupMember> memberList_;
    std::vector<GroupMember> chosenMembers_;
};

extern TForm36* Form36;

// The window shown with its list of the groups of `GroupTableName`.
void ShowGroupWindow();
// The window's level set: the level's tables and lists loaded.
void OpenGroupLevel(int level);
// The window's choice as the selection sheet's heading reads it.
GroupSelectionView GroupSelection();

} // namespace census
