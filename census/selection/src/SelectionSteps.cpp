/*
 * Keeps the pointer to the selected-items list and decides which window shows a finished selection
 * table.
 */
#include "selection/SelectionSteps.h"

#include "common/FormSupport.h"
#include "common/ThematicState.h"
#include "panels/Unit18.h"
#include "shell/Unit10.h"
#include "shell/Unit13.h"
#include "shell/Unit31.h"

namespace census {

namespace {

// Null until a list is registered, so readers must test it.
vcl::TStringGrid* selectedItemsList = nullptr;

} // namespace

vcl::TStringGrid* SelectedItemsList() { return selectedItemsList; }

void SetSelectedItemsList(vcl::TStringGrid* list) { selectedItemsList = list; }

void ShowSelectionTable()
{
    if (ContextHelp(QStringLiteral("tabsel"))) return;
    if (Form10->Visible()) Form10->Close();
    CloseRangesWindow();
    // A category map shows its table in Form31, other maps in Form13.
    if (CategoryMapPainted == 1)
        Form31->Show();
    else
        Form13->Show();
}

} // namespace census
