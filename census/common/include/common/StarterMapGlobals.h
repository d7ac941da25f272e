// Globals of the toolbar window's unit (StarterMap): folders, the file-name
// family, map and thematic state, tools, selection and start/exit flags.
//
// Names used elsewhere for the same globals: `PickSource` is `VariableSource`,
// `SearchHitCount` is `VariableFieldNumber`, `SelectionMarkCount` is
// `SelectionGridRows`, `MappedRowCount` is `PaintedRowCount`.
#pragma once
#include "common/GlobalsSupport.h"

#include <maplt/layer.h>
#include <maplt/types.h>

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace census {

using Colour = std::uint32_t;                  // Windows colour value $00BBGGRR
using ClassLimits = std::array<double, 7>;     // used 1..6
using CountLimitArray = std::array<double, 6>; // used 1..5

#define CENSUS_STARTERMAP_GLOBALS(X)                                                                         \
    /* folders */                                                                                            \
    X(QString, DataDir, {})                                                                                  \
    X(QString, ThemeDir, {})                                                                                 \
    X(QString, PdfReaderPath, {})                                                                            \
    X(QString, ViewerExePath, {})                                                                            \
    /* file-name family */                                                                                   \
    X(QString, BaseFileName, QStringLiteral("ini_municipio"))                                                \
    X(QString, BaseDbfName, QStringLiteral("ini_municipio.dbf"))                                             \
    X(QString, LevelBaseName, QStringLiteral("ini_municipio"))                                               \
    X(QString, DictionaryFile, QStringLiteral("\\ini_municipio.txt"))                                        \
    X(QString, SourceNoteFile, QStringLiteral("\\ini_municipio.fonte.txt"))                                  \
    X(QString, GeoFileName, QStringLiteral("municipio"))                                                     \
    X(QString, DtbTable, QStringLiteral("dtb_municipio"))                                                    \
    X(QString, XlsTable, QStringLiteral("xls_municipio"))                                                    \
    X(QString, IndTable, QStringLiteral("ind_municipio"))                                                    \
    X(QString, VarTable, {})                                                                                 \
    X(QString, MapDbfName, {})                                                                               \
    X(QString, NameListSource, {})                                                                           \
    X(QString, CurrentVariable, QStringLiteral("v01"))                                                       \
    X(QString, ThemeName, {})                                                                                \
    X(QString, ImportLevelName, {})                                                                          \
    X(QString, ImportTableName, {})                                                                          \
    /* map and thematic state */                                                                             \
    X(int, MapPainted, 0)                                                                                    \
    X(int, ClassCount, 5)                                                                                    \
    X(ClassLimits, ClassBreaks, {})                                                                          \
    X(CountLimitArray, CountLimits, {})                                                                      \
    X(int, ClassUnitCount1, 0)                                                                               \
    X(int, ClassUnitCount2, 0)                                                                               \
    X(int, ClassUnitCount3, 0)                                                                               \
    X(int, ClassUnitCount4, 0)                                                                               \
    X(int, ClassUnitCount5, 0)                                                                               \
    X(int, OtherUnitCount, 0)                                                                                \
    X(int, UserRangesOn, 0)                                                                                  \
    X(int, UserRangesPainted, 0)                                                                             \
    X(int, LegendRebuildPending, 0)                                                                          \
    X(int, RangesFromTrea, 0)                                                                                \
    X(int, RangesChanged, 0)                                                                                 \
    X(int, SingleValueMode, 0)                                                                               \
    X(double, SingleClassChosen, 0.0)                                                                        \
    X(Colour, RampStartColor, 0xFFFF00)                                                                      \
    X(Colour, RampEndColor, 0x800000)                                                                        \
    X(int, DivergingScheme, 0)                                                                               \
    X(int, OutlineOn, 0)                                                                                     \
    X(int, UnitCount, 0)                                                                                     \
    X(QVariant, PaintedRowCount, {})                         /* unassigned until a paint */                  \
    X(std::shared_ptr<maplt::Strings>, SortedValueTexts, {}) /* made by Form1 */                             \
    X(int, SpecialRowCount, 0)                                                                               \
    X(int, SpecialRowsPresent, 0)                                                                            \
    X(int, OthersRowShown, 0)                                                                                \
    X(int, SheetRowCount, 0)                                                                                 \
    X(double, ItemValue, 0.0)                                                                                \
    X(int, VariableDecimals, 0)                                                                              \
    /* map window, tools and layers */                                                                       \
    X(int, ContextHelpMode, 0)                                                                               \
    X(int, HintsEnabled, 1)                                                                                  \
    X(int, IdentifyLayerHasData, 1)                                                                          \
    X(int, IdentifyLayerChosen, 0)                                                                           \
    X(double, ZoomLevel, 0.0)                                                                                \
    X(int, ToponymsOn, 0)                                                                                    \
    X(int, MapDrawState, 0)                                                                                  \
    X(int, InsertedLayerCount, 0)                                                                            \
    X(std::vector<Colour>, InsertedLayerColors, {}) /* grows with the layers */                              \
    X(QString, ActiveLayerName, {})                                                                          \
    X(QString, ActiveLayerFile, {})                                                                          \
    X(QString, IdentifyLayerPath, {})                                                                        \
    X(int, DistanceClickCount, 0)                                                                            \
    X(QString, SectorPdfFile, {})                                                                            \
    X(QString, AreaKmlName, {})                                                                              \
    X(int, PdfReaderFound, 0)                                                                                \
    X(int, ThemeLayerShown, 0)                                                                               \
    X(int, ThemeTableOpen, 0)                                                                                \
    X(int, SectorToolUsed, 0)                                                                                \
    X(int, ListsLoaded, 0)                                                                                   \
    X(int, HelpPopupsBuilt, 0)                                                                               \
    X(std::vector<maplt::Feature>, FoundFeatures, {}) /* grows as needed */                                  \
    X(std::int64_t, ViewerWindow, 0)                                                                         \
    X(int, PaintedKmlShown, 0)                                                                               \
    X(int, PlainKmlShown, 0)                                                                                 \
    X(int, ViewerStartedFromMap, 0)                                                                          \
    X(QString, KmlAlpha, {})                                                                                 \
    /* selection, search and consultation */                                                                 \
    X(int, SelectionActive, 0)                                                                               \
    X(int, SelectionPainted, 0)                                                                              \
    X(int, SelectionFromKey, 0)                                                                              \
    X(int, SelectionListCount, 0)                                                                            \
    X(int, SavedSelectionCount, 0)                                                                           \
    X(int, SelectionGridRows, 0)                                                                             \
    X(int, VariableSource, 0)                                                                                \
    X(int, VariableFieldNumber, 0)                                                                           \
    X(int, VariableWindowMode, 0)                                                                            \
    X(int, VariableFromConsult, 0)                                                                           \
    X(int, ComparisonMode, 0)                                                                                \
    X(int, ThemeTabIndex, 0)                                                                                 \
    X(int, ThemeRadioIndex, 0)                                                                               \
    X(int, IndicatorColumn, 0)                                                                               \
    X(int, IndicatorImported, 0)                                                                             \
    X(int, IndicatorFromToolbar, 0)                                                                          \
    X(int, SheetFileType, 0)                                                                                 \
    X(int, ImportVariableCount, 0)                                                                           \
    /* start-up, exit and update flags */                                                                    \
    X(int, BaseDriveFound, 0)                                                                                \
    X(int, UpdateDriveChosen, 0)                                                                             \
    X(int, UpdateReturnAction, 0)                                                                            \
    X(int, ReturningToStart, 0)                                                                              \
    X(double, ExitInProgress, 0.0)

CENSUS_STARTERMAP_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetStarterMapGlobals();

} // namespace census
