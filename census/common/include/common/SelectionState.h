// The selection of items, the searches and the consultation windows' modes,
// under their global names.
#pragma once
#include <QString>

namespace census {

struct SelectionState {
    int SelectionActive = 0;
    int SelectionPainted = 0;
    int SelectionFromKey = 0;
    int SelectionListCount = 0;
    int SavedSelectionCount = 0;
    int SelectionGridRows = 0; // also called SelectionMarkCount
    int SelectedItemCount = 0;
    int SelectionRowCount = 0;
    int SelectionTotalsDone = 0;
    int SelectedUnitCount = 0;
    int LevelSearchStart = 0;    // where the data chooser's level search goes on
    int VariableSource = 0;      // also called PickSource
    int VariableFieldNumber = 0; // also called SearchHitCount
    int VariableWindowMode = 0;
    int VariableFromConsult = 0;
    int ComparisonMode = 0;
    int ThemeTabIndex = 0;
    int ThemeRadioIndex = 0;
    int SheetFileType = 0;
    // The code-key selection and the group selection.
    int SelectionKeyLength = 0;
    int SelectedGroupCount = 0;
    int GroupMemberCount = 0;
    int GroupRowCount = 0;
    QString GroupCaption;
    QString GroupMemberTable = QStringLiteral("mun");
    QString SelectedGroupNames;
};

// The program's one selection state.
inline SelectionState selectionState;

inline constinit int& SelectionActive = selectionState.SelectionActive;
inline constinit int& SelectionPainted = selectionState.SelectionPainted;
inline constinit int& SelectionFromKey = selectionState.SelectionFromKey;
inline constinit int& SelectionListCount = selectionState.SelectionListCount;
inline constinit int& SavedSelectionCount = selectionState.SavedSelectionCount;
inline constinit int& SelectionGridRows = selectionState.SelectionGridRows;
inline constinit int& SelectedItemCount = selectionState.SelectedItemCount;
inline constinit int& SelectionRowCount = selectionState.SelectionRowCount;
inline constinit int& SelectionTotalsDone = selectionState.SelectionTotalsDone;
inline constinit int& SelectedUnitCount = selectionState.SelectedUnitCount;
inline constinit int& LevelSearchStart = selectionState.LevelSearchStart;
inline constinit int& VariableSource = selectionState.VariableSource;
inline constinit int& VariableFieldNumber = selectionState.VariableFieldNumber;
inline constinit int& VariableWindowMode = selectionState.VariableWindowMode;
inline constinit int& VariableFromConsult = selectionState.VariableFromConsult;
inline constinit int& ComparisonMode = selectionState.ComparisonMode;
inline constinit int& ThemeTabIndex = selectionState.ThemeTabIndex;
inline constinit int& ThemeRadioIndex = selectionState.ThemeRadioIndex;
inline constinit int& SheetFileType = selectionState.SheetFileType;
inline constinit int& SelectionKeyLength = selectionState.SelectionKeyLength;
inline constinit int& SelectedGroupCount = selectionState.SelectedGroupCount;
inline constinit int& GroupMemberCount = selectionState.GroupMemberCount;
inline constinit int& GroupRowCount = selectionState.GroupRowCount;
inline constinit QString& GroupCaption = selectionState.GroupCaption;
inline constinit QString& GroupMemberTable = selectionState.GroupMemberTable;
inline constinit QString& SelectedGroupNames = selectionState.SelectedGroupNames;

} // namespace census
