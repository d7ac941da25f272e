// The rules of the file-name family that every road that opens data
// follows, and the reset of the painted map's and the selection's flags that
// the roads which drop the painted map share. Every unit's globals return to
// their start values together with ResetSharedState (app/Program.h).
#pragma once
#include "common/FolderPath.h" // InFolder

#include <QString>

namespace census {

// The base table's names, set together: BaseFileName, BaseDbfName,
// DictionaryFile and SourceNoteFile.
void SetBaseNames(const QString& baseFileName);
// The level's names, set together: GeoFileName and the four level tables
// DtbTable, XlsTable, IndTable and VarTable.
void SetLevelNames(const QString& level);
// The level table (without ".dbf") that the name lists read from AppDir:
// DtbTable when it exists there; else the table of the level without its
// year code ("dtb_Acre" for "dtb_Acre06"); else, for a data set named
// "<level>_<name>" (an imported one), the table of that level or of its
// stem. DtbTable itself when none exists, so that the error names it.
QString NameListTable();
// The municipal defaults. `withLevelBase`: LevelBaseName too (only the start
// sequence sets it). VarTable is left alone, as the start roads do.
void SetMunicipalDefaults(bool withLevelBase);

// No map painted and no selection in force: MapPainted, SelectionActive,
// ChosenCategoryCount, VariableSource, IndicatorColumn and VariableWindowMode
// become 0. The selection counts are left to the caller: the data chooser's
// reset clears SelectedUnitCount, the painted map's reset SelectedItemCount.
void ResetPaintAndSelection();

} // namespace census
