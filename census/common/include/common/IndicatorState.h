// The indicators' state under its global names (the globals of the
// indicator windows' unit among them): the indicator column, the sheet's
// last item, the picks' aggregation and level keys, the import and the file
// names the variable consultation keeps.
#pragma once
#include "common/FileNameState.h"

#include <array>

namespace census {

struct IndicatorState {
    int IndicatorColumn = 0;
    int IndicatorImported = 0;
    int IndicatorFromToolbar = 0;
    int ImportVariableCount = 0;
    // 1 after a row click of a variable list found the variable's files
    // unavailable; the choice reads and clears it.
    int VariableUnavailable = 0;
    QString IndicatorGeoName; // the level the indicator windows work on
    // The last item row of the indicator sheet less 4 (the number of items
    // loaded less one); also called IndicatorLastItem.
    int IndicatorColumnBase = 0;
    // 1 while a pick is added into the column of the variable before it.
    int AggregateWithPrevious = 0;
    // The level key every variable of the indicator has, and the picked one's.
    QString IndicatorLevelKey;
    QString CandidateLevelKey;
    // 1 after a slot list window closed: the indicator window's next
    // activation only clears it.
    int AggregateListChanged = 0;
    // Per indicator slot of the last inclusion: 1 when its values are whole
    // numbers (stored as they are), 0 when stored times 100.
    std::array<int, 5> IndicatorWholeFlags{1, 1, 1, 1, 1};
    // The file names of the data set last opened in the data chooser; empty
    // until one opens.
    FileNameFamily saved;
    // The chart window's: the sheet rows a chart was built from, and a
    // nonzero value when its print skips the many-cells warning.
    int ChartCellCount = 0;
    int ChartSkipWarning = 0;
};

// The program's one indicator state.
inline IndicatorState indicatorState;

inline constinit int& IndicatorColumn = indicatorState.IndicatorColumn;
inline constinit int& IndicatorImported = indicatorState.IndicatorImported;
inline constinit int& IndicatorFromToolbar = indicatorState.IndicatorFromToolbar;
inline constinit int& ImportVariableCount = indicatorState.ImportVariableCount;
inline constinit int& VariableUnavailable = indicatorState.VariableUnavailable;
inline constinit QString& IndicatorGeoName = indicatorState.IndicatorGeoName;
inline constinit int& IndicatorColumnBase = indicatorState.IndicatorColumnBase;
inline constinit int& AggregateWithPrevious = indicatorState.AggregateWithPrevious;
inline constinit QString& IndicatorLevelKey = indicatorState.IndicatorLevelKey;
inline constinit QString& CandidateLevelKey = indicatorState.CandidateLevelKey;
inline constinit int& AggregateListChanged = indicatorState.AggregateListChanged;
inline constinit std::array<int, 5>& IndicatorWholeFlags = indicatorState.IndicatorWholeFlags;
inline constinit QString& SavedDtbTable = indicatorState.saved.DtbTable;
inline constinit QString& SavedXlsTable = indicatorState.saved.XlsTable;
inline constinit QString& SavedIndTable = indicatorState.saved.IndTable;
inline constinit QString& SavedGeoFileName = indicatorState.saved.GeoFileName;
inline constinit QString& SavedBaseFileName = indicatorState.saved.BaseFileName;
inline constinit QString& SavedBaseDbfName = indicatorState.saved.BaseDbfName;
inline constinit QString& SavedDictionaryFile = indicatorState.saved.DictionaryFile;
inline constinit QString& SavedSourceNoteFile = indicatorState.saved.SourceNoteFile;
inline constinit int& ChartCellCount = indicatorState.ChartCellCount;
inline constinit int& ChartSkipWarning = indicatorState.ChartSkipWarning;

// The level's tables and the data set's file names in force become the
// saved copies that a later return to the saved state comes back to.
inline void SaveFileNames()
{
    SavedDtbTable = DtbTable;
    SavedXlsTable = XlsTable;
    SavedIndTable = IndTable;
    SavedGeoFileName = GeoFileName;
    SavedBaseFileName = BaseFileName;
    SavedBaseDbfName = BaseDbfName;
    SavedDictionaryFile = DictionaryFile;
    SavedSourceNoteFile = SourceNoteFile;
}

} // namespace census
