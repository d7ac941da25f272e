// The map window's state under its global names: tools, hints, inserted and
// identified layers, the clicked item, distances, the globe viewer and the
// KML files shown in it.
#pragma once
#include <maplt/layer.h>
#include <maplt/types.h>

#include <QString>

#include <cstdint>
#include <vector>

namespace census {

// Gathers the map window's mutable state into one plain struct with a single shared instance, and
// gives each member a second name at namespace level. Those names are references generated from
// one table, so a write through either spelling changes the same storage and is seen in every
// source file that includes the header. The struct has no methods and keeps no relation between
// its members: code that changes one of a related group must update the others itself. A new
// member gets a namespace-level name only when a row is added to the table.
struct MapViewState {
    int MapDrawState = 0;
    double ZoomLevel = 0.0;
    // The empty braces value-initialise the rectangle, so that a state created as a local object
    // starts like the shared one.
    maplt::Rectangle ZoomRectangle{};
    int MapIdle = 0;
    // Tools and hints.
    int ContextHelpMode = 0;
    // Starts at 1, unlike most switches here: hints are on until something sets this to 0.
    int HintsEnabled = 1;
    int HelpPopupsBuilt = 0;
    int ToponymsOn = 0;
    QString ToponymField; // the label field chosen in Form34
    int SectorToolUsed = 0;
    int ListsLoaded = 0;
    QString HoverLabel;
    // Layers.
    int InsertedLayerCount = 0;
    // Starts empty, and nothing in the struct ties its size to InsertedLayerCount. Raising the
    // count adds no element, so the vector must be grown before a new layer's index is used.
    std::vector<std::uint32_t> InsertedLayerColors; // grows with the layers
    QString ActiveLayerName;
    QString ActiveLayerFile;
    int ThemeLayerShown = 0;
    int ThemeTableOpen = 0;
    int CoordinateLayerActive = 0;
    // Identify and find.
    int IdentifyLayerHasData = 1;
    int IdentifyLayerChosen = 0;
    QString IdentifyLayerPath;
    // Growth can move the elements, so a reference or pointer to one must not be kept across an
    // insertion.
    std::vector<maplt::Feature> FoundFeatures; // grows as needed
    QString ClickedItemKey;
    QString ClickedItemText;
    QString ClickedItemCode;
    QString ProfileKey;
    // Distances.
    int DistanceClickCount = 0;
    QString DistanceLabel1;
    QString DistanceLabel2;
    // Documents, KML and the globe viewer.
    QString SectorPdfFile;
    int PdfReaderFound = 0;
    // These numbers are not the values of the ProfileMedia enumeration, where Photos is 0 and
    // Videos is 1; a cast between the two would take photos (1) for videos. The starting 0 is
    // neither list.
    int ProfileMediaKind = 0; // the profile's file list: 1 photos, 2 videos
    QString AreaKmlName;
    QString ShownKmlFile;
    // Starts empty, which is not the two lower-case hex digits that IsKmlAlpha describes, so it
    // has to be set before it can serve as an alpha. It is a QString, whereas KmlRestyleOptions
    // takes a QByteArray and has its own default of "ff".
    QString KmlAlpha;
    int PaintedKmlShown = 0;
    int PlainKmlShown = 0;
    // Held in 64 bits so that a window handle of pointer size fits without being cut; 0 is the
    // starting value.
    std::int64_t ViewerWindow = 0;
    int ViewerStartedFromMap = 0;
};

// The program's one map window state.
inline MapViewState mapViewState;

// The global names and the members of `mapViewState` they stand for: the
// aliases below and the tests are made from this one table.
#define CENSUS_MAP_VIEW_STATE_NAMES(NAME)                                                                    \
    NAME(MapDrawState, MapDrawState)                                                                         \
    NAME(ZoomLevel, ZoomLevel)                                                                               \
    NAME(ZoomRectangle, ZoomRectangle)                                                                       \
    NAME(MapIdle, MapIdle)                                                                                   \
    NAME(ContextHelpMode, ContextHelpMode)                                                                   \
    NAME(HintsEnabled, HintsEnabled)                                                                         \
    NAME(HelpPopupsBuilt, HelpPopupsBuilt)                                                                   \
    NAME(ToponymsOn, ToponymsOn)                                                                             \
    NAME(ToponymField, ToponymField)                                                                         \
    NAME(SectorToolUsed, SectorToolUsed)                                                                     \
    NAME(ListsLoaded, ListsLoaded)                                                                           \
    NAME(HoverLabel, HoverLabel)                                                                             \
    NAME(InsertedLayerCount, InsertedLayerCount)                                                             \
    NAME(InsertedLayerColors, InsertedLayerColors)                                                           \
    NAME(ActiveLayerName, ActiveLayerName)                                                                   \
    NAME(ActiveLayerFile, ActiveLayerFile)                                                                   \
    NAME(ThemeLayerShown, ThemeLayerShown)                                                                   \
    NAME(ThemeTableOpen, ThemeTableOpen)                                                                     \
    NAME(CoordinateLayerActive, CoordinateLayerActive)                                                       \
    NAME(IdentifyLayerHasData, IdentifyLayerHasData)                                                         \
    NAME(IdentifyLayerChosen, IdentifyLayerChosen)                                                           \
    NAME(IdentifyLayerPath, IdentifyLayerPath)                                                               \
    NAME(FoundFeatures, FoundFeatures)                                                                       \
    NAME(ClickedItemKey, ClickedItemKey)                                                                     \
    NAME(ClickedItemText, ClickedItemText)                                                                   \
    NAME(ClickedItemCode, ClickedItemCode)                                                                   \
    NAME(ProfileKey, ProfileKey)                                                                             \
    NAME(DistanceClickCount, DistanceClickCount)                                                             \
    NAME(DistanceLabel1, DistanceLabel1)                                                                     \
    NAME(DistanceLabel2, DistanceLabel2)                                                                     \
    NAME(SectorPdfFile, SectorPdfFile)                                                                       \
    NAME(PdfReaderFound, PdfReaderFound)                                                                     \
    NAME(ProfileMediaKind, ProfileMediaKind)                                                                 \
    NAME(AreaKmlName, AreaKmlName)                                                                           \
    NAME(ShownKmlFile, ShownKmlFile)                                                                         \
    NAME(KmlAlpha, KmlAlpha)                                                                                 \
    NAME(PaintedKmlShown, PaintedKmlShown)                                                                   \
    NAME(PlainKmlShown, PlainKmlShown)                                                                       \
    NAME(ViewerWindow, ViewerWindow)                                                                         \
    NAME(ViewerStartedFromMap, ViewerStartedFromMap)

// The type is deduced from the member, so changing a member's type needs no change here. With
// constinit, a row whose reference cannot be bound at compile time is a compile error, and the
// names are bound before any dynamic initialisation runs. Being inline, each name is one entity
// across all source files.
#define CENSUS_MAP_VIEW_STATE_NAME(name, member) inline constinit auto& name = mapViewState.member;
// Each row becomes one definition: NAME(ZoomLevel, ZoomLevel) gives a double& called ZoomLevel
// bound to mapViewState.ZoomLevel. A row naming a member that does not exist fails to compile
// here. The helper macro is dropped afterwards, while the table stays defined for other
// expansions.
CENSUS_MAP_VIEW_STATE_NAMES(CENSUS_MAP_VIEW_STATE_NAME)
#undef CENSUS_MAP_VIEW_STATE_NAME

} // namespace census
