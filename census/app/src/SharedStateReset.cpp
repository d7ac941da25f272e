/*
 * Returns seven program-wide state objects to their default values, each independently of the
 * others.
 */
#include "app/Program.h"

#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/IndicatorState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/SessionState.h"
#include "common/ThematicState.h"

namespace census {

void ResetSharedState()
{
    // Assigning {} replaces the whole object, so fields added later are reset too.
    folderState = {};
    fileNameState = {};
    thematicState = {};
    mapViewState = {};
    selectionState = {};
    indicatorState = {};
    sessionState = {};
}

} // namespace census
