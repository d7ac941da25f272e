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

// The global names and the members of `indicatorState` they stand for: the
// aliases below and the tests are made from this one table.
#define CENSUS_INDICATOR_STATE_NAMES(NAME)                                                                   \
    NAME(IndicatorColumn, IndicatorColumn)                                                                   \
    NAME(IndicatorImported, IndicatorImported)                                                               \
    NAME(IndicatorFromToolbar, IndicatorFromToolbar)                                                         \
    NAME(ImportVariableCount, ImportVariableCount)                                                           \
    NAME(VariableUnavailable, VariableUnavailable)                                                           \
    NAME(IndicatorGeoName, IndicatorGeoName)                                                                 \
    NAME(IndicatorColumnBase, IndicatorColumnBase)                                                           \
    NAME(AggregateWithPrevious, AggregateWithPrevious)                                                       \
    NAME(IndicatorLevelKey, IndicatorLevelKey)                                                               \
    NAME(CandidateLevelKey, CandidateLevelKey)                                                               \
    NAME(AggregateListChanged, AggregateListChanged)                                                         \
    NAME(IndicatorWholeFlags, IndicatorWholeFlags)                                                           \
    NAME(SavedDtbTable, saved.DtbTable)                                                                      \
    NAME(SavedXlsTable, saved.XlsTable)                                                                      \
    NAME(SavedIndTable, saved.IndTable)                                                                      \
    NAME(SavedGeoFileName, saved.GeoFileName)                                                                \
    NAME(SavedBaseFileName, saved.BaseFileName)                                                              \
    NAME(SavedBaseDbfName, saved.BaseDbfName)                                                                \
    NAME(SavedDictionaryFile, saved.DictionaryFile)                                                          \
    NAME(SavedSourceNoteFile, saved.SourceNoteFile)                                                          \
    NAME(ChartCellCount, ChartCellCount)                                                                     \
    NAME(ChartSkipWarning, ChartSkipWarning)

#define CENSUS_INDICATOR_STATE_NAME(name, member) inline constinit auto& name = indicatorState.member;
CENSUS_INDICATOR_STATE_NAMES(CENSUS_INDICATOR_STATE_NAME)
#undef CENSUS_INDICATOR_STATE_NAME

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
