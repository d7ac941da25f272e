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

struct MapViewState {
    int MapDrawState = 0;
    double ZoomLevel = 0.0;
    maplt::Rectangle ZoomRectangle{};
    int MapIdle = 0;
    // Tools and hints.
    int ContextHelpMode = 0;
    int HintsEnabled = 1;
    int HelpPopupsBuilt = 0;
    int ToponymsOn = 0;
    QString ToponymField; // the label field chosen in Form34
    int SectorToolUsed = 0;
    int ListsLoaded = 0;
    QString HoverLabel;
    // Layers.
    int InsertedLayerCount = 0;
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
    int ProfileMediaKind = 0; // the profile's file list: 1 photos, 2 videos
    QString AreaKmlName;
    QString ShownKmlFile;
    QString KmlAlpha;
    int PaintedKmlShown = 0;
    int PlainKmlShown = 0;
    std::int64_t ViewerWindow = 0;
    int ViewerStartedFromMap = 0;
};

// The program's one map window state.
inline MapViewState mapViewState;

inline constinit int& MapDrawState = mapViewState.MapDrawState;
inline constinit double& ZoomLevel = mapViewState.ZoomLevel;
inline constinit maplt::Rectangle& ZoomRectangle = mapViewState.ZoomRectangle;
inline constinit int& MapIdle = mapViewState.MapIdle;
inline constinit int& ContextHelpMode = mapViewState.ContextHelpMode;
inline constinit int& HintsEnabled = mapViewState.HintsEnabled;
inline constinit int& HelpPopupsBuilt = mapViewState.HelpPopupsBuilt;
inline constinit int& ToponymsOn = mapViewState.ToponymsOn;
inline constinit QString& ToponymField = mapViewState.ToponymField;
inline constinit int& SectorToolUsed = mapViewState.SectorToolUsed;
inline constinit int& ListsLoaded = mapViewState.ListsLoaded;
inline constinit QString& HoverLabel = mapViewState.HoverLabel;
inline constinit int& InsertedLayerCount = mapViewState.InsertedLayerCount;
inline constinit std::vector<std::uint32_t>& InsertedLayerColors = mapViewState.InsertedLayerColors;
inline constinit QString& ActiveLayerName = mapViewState.ActiveLayerName;
inline constinit QString& ActiveLayerFile = mapViewState.ActiveLayerFile;
inline constinit int& ThemeLayerShown = mapViewState.ThemeLayerShown;
inline constinit int& ThemeTableOpen = mapViewState.ThemeTableOpen;
inline constinit int& CoordinateLayerActive = mapViewState.CoordinateLayerActive;
inline constinit int& IdentifyLayerHasData = mapViewState.IdentifyLayerHasData;
inline constinit int& IdentifyLayerChosen = mapViewState.IdentifyLayerChosen;
inline constinit QString& IdentifyLayerPath = mapViewState.IdentifyLayerPath;
inline constinit std::vector<maplt::Feature>& FoundFeatures = mapViewState.FoundFeatures;
inline constinit QString& ClickedItemKey = mapViewState.ClickedItemKey;
inline constinit QString& ClickedItemText = mapViewState.ClickedItemText;
inline constinit QString& ClickedItemCode = mapViewState.ClickedItemCode;
inline constinit QString& ProfileKey = mapViewState.ProfileKey;
inline constinit int& DistanceClickCount = mapViewState.DistanceClickCount;
inline constinit QString& DistanceLabel1 = mapViewState.DistanceLabel1;
inline constinit QString& DistanceLabel2 = mapViewState.DistanceLabel2;
inline constinit QString& SectorPdfFile = mapViewState.SectorPdfFile;
inline constinit int& PdfReaderFound = mapViewState.PdfReaderFound;
inline constinit int& ProfileMediaKind = mapViewState.ProfileMediaKind;
inline constinit QString& AreaKmlName = mapViewState.AreaKmlName;
inline constinit QString& ShownKmlFile = mapViewState.ShownKmlFile;
inline constinit QString& KmlAlpha = mapViewState.KmlAlpha;
inline constinit int& PaintedKmlShown = mapViewState.PaintedKmlShown;
inline constinit int& PlainKmlShown = mapViewState.PlainKmlShown;
inline constinit std::int64_t& ViewerWindow = mapViewState.ViewerWindow;
inline constinit int& ViewerStartedFromMap = mapViewState.ViewerStartedFromMap;

} // namespace census
