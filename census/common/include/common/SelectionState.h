// The selection of items, the searches and the consultation windows' modes,
// under their global names.
#pragma once
#include <QString>

namespace census {

// Keeps the flags, counts and texts about selections that windows share in one plain struct with a
// single program-wide instance, and lets code reach each member by a bare global name. The name
// table pairs every global name with its member, and the alias macro turns each pair into a
// reference, so writing the bare name and writing through selectionState change the same storage.
// A member added to the struct gets a global name only once it has a row in the table too. Values
// stay as last assigned; clearing them is up to the callers.
struct SelectionState {
    // ResetPaintAndSelection clears this together with MapPainted, but leaves the selection counts
    // below to its caller.
    int SelectionActive = 0;
    int SelectionPainted = 0;
    int SelectionFromKey = 0;
    int SelectionListCount = 0;
    int SavedSelectionCount = 0;
    int SelectionGridRows = 0; // also called SelectionMarkCount
    // The painted map's reset clears this count, the data chooser's reset SelectedUnitCount, so
    // neither reset can be relied on for both.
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
    // Starts with a table name where the other two texts start empty, so a read before any group
    // is chosen gives "mun".
    QString GroupMemberTable = QStringLiteral("mun");
    QString SelectedGroupNames;
};

// The program's one selection state.
inline SelectionState selectionState;

// The global names and the members of `selectionState` they stand for: the
// aliases below and the tests are made from this one table.
#define CENSUS_SELECTION_STATE_NAMES(NAME)                                                                   \
    NAME(SelectionActive, SelectionActive)                                                                   \
    NAME(SelectionPainted, SelectionPainted)                                                                 \
    NAME(SelectionFromKey, SelectionFromKey)                                                                 \
    NAME(SelectionListCount, SelectionListCount)                                                             \
    NAME(SavedSelectionCount, SavedSelectionCount)                                                           \
    NAME(SelectionGridRows, SelectionGridRows)                                                               \
    NAME(SelectedItemCount, SelectedItemCount)                                                               \
    NAME(SelectionRowCount, SelectionRowCount)                                                               \
    NAME(SelectionTotalsDone, SelectionTotalsDone)                                                           \
    NAME(SelectedUnitCount, SelectedUnitCount)                                                               \
    NAME(LevelSearchStart, LevelSearchStart)                                                                 \
    NAME(VariableSource, VariableSource)                                                                     \
    NAME(VariableFieldNumber, VariableFieldNumber)                                                           \
    NAME(VariableWindowMode, VariableWindowMode)                                                             \
    NAME(VariableFromConsult, VariableFromConsult)                                                           \
    NAME(ComparisonMode, ComparisonMode)                                                                     \
    NAME(ThemeTabIndex, ThemeTabIndex)                                                                       \
    NAME(ThemeRadioIndex, ThemeRadioIndex)                                                                   \
    NAME(SheetFileType, SheetFileType)                                                                       \
    NAME(SelectionKeyLength, SelectionKeyLength)                                                             \
    NAME(SelectedGroupCount, SelectedGroupCount)                                                             \
    NAME(GroupMemberCount, GroupMemberCount)                                                                 \
    NAME(GroupRowCount, GroupRowCount)                                                                       \
    NAME(GroupCaption, GroupCaption)                                                                         \
    NAME(GroupMemberTable, GroupMemberTable)                                                                 \
    NAME(SelectedGroupNames, SelectedGroupNames)

// auto& takes the member's own type, so one line serves int and QString members alike. constinit
// makes the compiler refuse a binding that would wait for run time, so code running during
// start-up never meets an unbound name.
#define CENSUS_SELECTION_STATE_NAME(name, member) inline constinit auto& name = selectionState.member;
// The row for GroupCaption becomes a reference of that name bound to selectionState.GroupCaption.
// The instance must be defined above this line.
CENSUS_SELECTION_STATE_NAMES(CENSUS_SELECTION_STATE_NAME)
#undef CENSUS_SELECTION_STATE_NAME

} // namespace census
