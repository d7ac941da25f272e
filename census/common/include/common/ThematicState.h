// The thematic map's state under its global names: what the last paint left
// in force (classes, limits, counts), the user's ranges, the colour scheme,
// the mapped variable, the category map and the ranges window's entry state.
#pragma once
#include "common/ClassLimits.h"

#include <maplt/layer.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace census {

// Field names by field number: index n (1..250) holds "v0n" below 10, "vn"
// from 10; index 0 is unused.
using FieldNameTable = std::array<QString, 251>;

// What a paint computes and leaves in force. A paint that fails puts back
// the copy it took before (the sorted texts by their contents).
struct PaintedMap {
    int MapPainted = 0;
    ClassLimitSet limits;                             // ClassCount, ClassBreaks, CountLimits
    ClassCounts counts;                               // ClassUnitCount1..5, OtherUnitCount
    int UnitCount = 0;                                // units with a value
    QVariant PaintedRowCount;                         // unassigned until a paint; also called MappedRowCount
    std::shared_ptr<maplt::Strings> SortedValueTexts; // made by Form1
    int SpecialRowCount = 0;
    int SpecialRowsPresent = 0;
    int OthersRowShown = 0;
    int SheetRowCount = 0;
};

struct ThematicState {
    PaintedMap painted;
    // The user's ranges (the ranges window).
    int UserRangesOn = 0;
    int UserRangesPainted = 0;
    int LegendRebuildPending = 0;
    int RangesFromTrea = 0;
    int RangesChanged = 0;
    int SingleValueMode = 0;
    double SingleClassChosen = 0.0;
    std::uint16_t TextScanPos = 0;
    bool KeepRangeEntries = false;
    bool SkipNextRangeExit = false;
    int FirstRangeRefused = 0;
    int RangesWindowClosed = 0;
    // The colour scheme.
    Colour RampStartColor = 0xFFFF00;
    Colour RampEndColor = 0x800000;
    int DivergingScheme = 0;
    int OutlineOn = 0;
    // The mapped variable.
    double ItemValue = 0.0;
    int VariableDecimals = 0;
    QString VariableTypeFlag;
    QString MappedTypeFlag;
    int ChosenVariableIndex = 0;
    int HintGridRow = 0;
    QString LoadedDictionaryFile = QStringLiteral("        ");
    FieldNameTable DictionaryFieldNames{};
    // The category map.
    int CategoryMapPainted = 0;
    std::vector<std::uint32_t> CategoryColors; // grows with the categories
    std::vector<int> CategoryCounts;           // grows with the categories
    int ChosenCategoryCount = 0;
    int CategoryClickIndex = -1;
    int CategoryHoverRow = 0;
    int CategoryHoverIndex = 0;
    QStringList CategoryScratchList;
};

// The program's one thematic state.
inline ThematicState thematicState;

inline constinit int& MapPainted = thematicState.painted.MapPainted;
inline constinit int& ClassCount = thematicState.painted.limits.classCount;
inline constinit ClassLimits& ClassBreaks = thematicState.painted.limits.breaks;
inline constinit CountLimitArray& CountLimits = thematicState.painted.limits.countLimits;
inline constinit int& ClassUnitCount1 = thematicState.painted.counts.perClass[1];
inline constinit int& ClassUnitCount2 = thematicState.painted.counts.perClass[2];
inline constinit int& ClassUnitCount3 = thematicState.painted.counts.perClass[3];
inline constinit int& ClassUnitCount4 = thematicState.painted.counts.perClass[4];
inline constinit int& ClassUnitCount5 = thematicState.painted.counts.perClass[5];
inline constinit int& OtherUnitCount = thematicState.painted.counts.others;
inline constinit int& UnitCount = thematicState.painted.UnitCount;
inline constinit QVariant& PaintedRowCount = thematicState.painted.PaintedRowCount;
inline constinit std::shared_ptr<maplt::Strings>& SortedValueTexts = thematicState.painted.SortedValueTexts;
inline constinit int& SpecialRowCount = thematicState.painted.SpecialRowCount;
inline constinit int& SpecialRowsPresent = thematicState.painted.SpecialRowsPresent;
inline constinit int& OthersRowShown = thematicState.painted.OthersRowShown;
inline constinit int& SheetRowCount = thematicState.painted.SheetRowCount;
inline constinit int& UserRangesOn = thematicState.UserRangesOn;
inline constinit int& UserRangesPainted = thematicState.UserRangesPainted;
inline constinit int& LegendRebuildPending = thematicState.LegendRebuildPending;
inline constinit int& RangesFromTrea = thematicState.RangesFromTrea;
inline constinit int& RangesChanged = thematicState.RangesChanged;
inline constinit int& SingleValueMode = thematicState.SingleValueMode;
inline constinit double& SingleClassChosen = thematicState.SingleClassChosen;
inline constinit std::uint16_t& TextScanPos = thematicState.TextScanPos;
inline constinit bool& KeepRangeEntries = thematicState.KeepRangeEntries;
inline constinit bool& SkipNextRangeExit = thematicState.SkipNextRangeExit;
inline constinit int& FirstRangeRefused = thematicState.FirstRangeRefused;
inline constinit int& RangesWindowClosed = thematicState.RangesWindowClosed;
inline constinit Colour& RampStartColor = thematicState.RampStartColor;
inline constinit Colour& RampEndColor = thematicState.RampEndColor;
inline constinit int& DivergingScheme = thematicState.DivergingScheme;
inline constinit int& OutlineOn = thematicState.OutlineOn;
inline constinit double& ItemValue = thematicState.ItemValue;
inline constinit int& VariableDecimals = thematicState.VariableDecimals;
inline constinit QString& VariableTypeFlag = thematicState.VariableTypeFlag;
inline constinit QString& MappedTypeFlag = thematicState.MappedTypeFlag;
inline constinit int& ChosenVariableIndex = thematicState.ChosenVariableIndex;
inline constinit int& HintGridRow = thematicState.HintGridRow;
inline constinit QString& LoadedDictionaryFile = thematicState.LoadedDictionaryFile;
inline constinit FieldNameTable& DictionaryFieldNames = thematicState.DictionaryFieldNames;
inline constinit int& CategoryMapPainted = thematicState.CategoryMapPainted;
inline constinit std::vector<std::uint32_t>& CategoryColors = thematicState.CategoryColors;
inline constinit std::vector<int>& CategoryCounts = thematicState.CategoryCounts;
inline constinit int& ChosenCategoryCount = thematicState.ChosenCategoryCount;
inline constinit int& CategoryClickIndex = thematicState.CategoryClickIndex;
inline constinit int& CategoryHoverRow = thematicState.CategoryHoverRow;
inline constinit int& CategoryHoverIndex = thematicState.CategoryHoverIndex;
inline constinit QStringList& CategoryScratchList = thematicState.CategoryScratchList;

} // namespace census
