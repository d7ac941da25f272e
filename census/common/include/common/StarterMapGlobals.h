// The globals of the toolbar window's unit (StarterMap), held by the groups of the shared state:
// the folders (DataDir, ThemeDir, PdfReaderPath, ViewerExePath);
// the file names (BaseFileName, BaseDbfName, LevelBaseName, ... 16 names);
// the thematic state (MapPainted, ClassCount, ClassBreaks, ... 30 names);
// the map window state (ContextHelpMode, HintsEnabled, IdentifyLayerHasData, ... 27 names);
// the selection state (SelectionActive, SelectionPainted, SelectionFromKey, ... 14 names);
// the indicator state (IndicatorColumn, IndicatorImported, IndicatorFromToolbar, ImportVariableCount);
// the run flags (BaseDriveFound, UpdateDriveChosen, UpdateReturnAction, ReturningToStart,
// ExitInProgress).
//
// Names used elsewhere for the same globals: `PickSource` is `VariableSource`,
// `SearchHitCount` is `VariableFieldNumber`, `SelectionMarkCount` is
// `SelectionGridRows`, `MappedRowCount` is `PaintedRowCount`.
#pragma once
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
