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
    // Lies inside the copied struct so that a failed paint puts the flag back together with the
    // limits and counts it vouches for.
    int MapPainted = 0;
    ClassLimitSet limits;                             // ClassCount, ClassBreaks, CountLimits
    // Class k is at perClass[k]: the global names cover indexes 1 to 5, and index 0 has none.
    // Units outside the classes are counted apart, in others.
    ClassCounts counts;                               // ClassUnitCount1..5, OtherUnitCount
    int UnitCount = 0;                                // units with a value
    // An unassigned QVariant is invalid yet converts to 0, so test isValid to tell "not painted
    // yet" from a paint with 0 rows.
    QVariant PaintedRowCount;                         // unassigned until a paint; also called MappedRowCount
    // Copying the struct copies the pointer, not the texts, so a saved copy and the live state
    // share one list. That is why a failed paint must restore the texts by their contents. Null
    // until the list is made.
    std::shared_ptr<maplt::Strings> SortedValueTexts; // made by Form1
    int SpecialRowCount = 0;
    int SpecialRowsPresent = 0;
    int OthersRowShown = 0;
    int SheetRowCount = 0;
};

// Only the painted part belongs to the copy a paint takes and puts back. The ranges, colours,
// variable and category fields below lie outside it, so a paint that changes one of them and then
// fails does not get it back from that copy.
struct ThematicState {
    // Kept as one member so that a single assignment saves or restores it. Restore by assigning
    // into this object: the global names refer to its members and then read the restored values
    // with no rebinding.
    PaintedMap painted;
    // The user's ranges (the ranges window).
    int UserRangesOn = 0;
    int UserRangesPainted = 0;
    int LegendRebuildPending = 0;
    int RangesFromTrea = 0;
    int RangesChanged = 0;
    int SingleValueMode = 0;
    double SingleClassChosen = 0.0;
    // Unsigned 16 bits: 65535 plus 1 stored here gives 0, and 0 minus 1 gives 65535, so a scan
    // running backwards cannot stop on a negative value.
    std::uint16_t TextScanPos = 0;
    bool KeepRangeEntries = false;
    bool SkipNextRangeExit = false;
    int FirstRangeRefused = 0;
    int RangesWindowClosed = 0;
    // The colour scheme.
    Colour RampStartColor = 0xFFFF00;
    // Both ends of the ramp start with a colour, and a different one, so a ramp exists before the
    // user picks any.
    Colour RampEndColor = 0x800000;
    int DivergingScheme = 0;
    int OutlineOn = 0;
    // The mapped variable.
    double ItemValue = 0.0;
    // Reads the other way round from its name: 1 means whole numbers and 0 means decimals, as
    // SelectionValueRules notes. The start value here is therefore "decimals", while the field of
    // that struct starts at 1.
    int VariableDecimals = 0;
    // "c" marks a categorized variable; the empty start value counts as not categorized.
    QString VariableTypeFlag;
    QString MappedTypeFlag;
    int ChosenVariableIndex = 0;
    int HintGridRow = 0;
    // Eight blanks, not an empty text: isEmpty is false from the start, and a comparison with an
    // empty name or with a real file name finds a difference.
    QString LoadedDictionaryFile = QStringLiteral("        ");
    // Has 251 slots so that a field number serves as the index without subtracting 1: once filled,
    // slot 7 holds "v07" and slot 12 "v12". The slots start as empty texts, and 250 is the last
    // valid index.
    FieldNameTable DictionaryFieldNames{};
    // The category map.
    int CategoryMapPainted = 0;
    // Growing can move the elements, so a pointer or reference to one entry must not be kept
    // across an append. The global name refers to the vector itself and stays good.
    std::vector<std::uint32_t> CategoryColors; // grows with the categories
    std::vector<int> CategoryCounts;           // grows with the categories
    // ResetPaintAndSelection sets this to 0 along with MapPainted; the colours and counts above
    // are not among the fields it names.
    int ChosenCategoryCount = 0;
    // Starts at -1 because 0 is a valid index, so "nothing clicked" differs from a click on the
    // first entry. CategoryHoverIndex starts at 0 and cannot tell the two apart by itself.
    int CategoryClickIndex = -1;
    int CategoryHoverRow = 0;
    int CategoryHoverIndex = 0;
    QStringList CategoryScratchList;
};

// The program's one thematic state.
inline ThematicState thematicState;

// The global names and the members of `thematicState` they stand for: the
// aliases below and the tests are made from this one table.
#define CENSUS_THEMATIC_STATE_NAMES(NAME)                                                                    \
    NAME(MapPainted, painted.MapPainted)                                                                     \
    NAME(ClassCount, painted.limits.classCount)                                                              \
    NAME(ClassBreaks, painted.limits.breaks)                                                                 \
    NAME(CountLimits, painted.limits.countLimits)                                                            \
    NAME(ClassUnitCount1, painted.counts.perClass[1])                                                        \
    NAME(ClassUnitCount2, painted.counts.perClass[2])                                                        \
    NAME(ClassUnitCount3, painted.counts.perClass[3])                                                        \
    NAME(ClassUnitCount4, painted.counts.perClass[4])                                                        \
    NAME(ClassUnitCount5, painted.counts.perClass[5])                                                        \
    NAME(OtherUnitCount, painted.counts.others)                                                              \
    NAME(UnitCount, painted.UnitCount)                                                                       \
    NAME(PaintedRowCount, painted.PaintedRowCount)                                                           \
    NAME(SortedValueTexts, painted.SortedValueTexts)                                                         \
    NAME(SpecialRowCount, painted.SpecialRowCount)                                                           \
    NAME(SpecialRowsPresent, painted.SpecialRowsPresent)                                                     \
    NAME(OthersRowShown, painted.OthersRowShown)                                                             \
    NAME(SheetRowCount, painted.SheetRowCount)                                                               \
    NAME(UserRangesOn, UserRangesOn)                                                                         \
    NAME(UserRangesPainted, UserRangesPainted)                                                               \
    NAME(LegendRebuildPending, LegendRebuildPending)                                                         \
    NAME(RangesFromTrea, RangesFromTrea)                                                                     \
    NAME(RangesChanged, RangesChanged)                                                                       \
    NAME(SingleValueMode, SingleValueMode)                                                                   \
    NAME(SingleClassChosen, SingleClassChosen)                                                               \
    NAME(TextScanPos, TextScanPos)                                                                           \
    NAME(KeepRangeEntries, KeepRangeEntries)                                                                 \
    NAME(SkipNextRangeExit, SkipNextRangeExit)                                                               \
    NAME(FirstRangeRefused, FirstRangeRefused)                                                               \
    NAME(RangesWindowClosed, RangesWindowClosed)                                                             \
    NAME(RampStartColor, RampStartColor)                                                                     \
    NAME(RampEndColor, RampEndColor)                                                                         \
    NAME(DivergingScheme, DivergingScheme)                                                                   \
    NAME(OutlineOn, OutlineOn)                                                                               \
    NAME(ItemValue, ItemValue)                                                                               \
    NAME(VariableDecimals, VariableDecimals)                                                                 \
    NAME(VariableTypeFlag, VariableTypeFlag)                                                                 \
    NAME(MappedTypeFlag, MappedTypeFlag)                                                                     \
    NAME(ChosenVariableIndex, ChosenVariableIndex)                                                           \
    NAME(HintGridRow, HintGridRow)                                                                           \
    NAME(LoadedDictionaryFile, LoadedDictionaryFile)                                                         \
    NAME(DictionaryFieldNames, DictionaryFieldNames)                                                         \
    NAME(CategoryMapPainted, CategoryMapPainted)                                                             \
    NAME(CategoryColors, CategoryColors)                                                                     \
    NAME(CategoryCounts, CategoryCounts)                                                                     \
    NAME(ChosenCategoryCount, ChosenCategoryCount)                                                           \
    NAME(CategoryClickIndex, CategoryClickIndex)                                                             \
    NAME(CategoryHoverRow, CategoryHoverRow)                                                                 \
    NAME(CategoryHoverIndex, CategoryHoverIndex)                                                             \
    NAME(CategoryScratchList, CategoryScratchList)

// The second argument is pasted whole after "thematicState.", so it may be a path or an array
// element: the row for ClassUnitCount3 binds to thematicState.painted.counts.perClass[3].
// constinit needs an address fixed at compile time, so an element of a growing vector such as
// CategoryCounts cannot have a row.
#define CENSUS_THEMATIC_STATE_NAME(name, member) inline constinit auto& name = thematicState.member;
// Code that uses the bare names need not know which fields sit inside painted: moving a field in
// or out of it changes only the field's row in the table.
CENSUS_THEMATIC_STATE_NAMES(CENSUS_THEMATIC_STATE_NAME)
#undef CENSUS_THEMATIC_STATE_NAME

} // namespace census
