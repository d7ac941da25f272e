// The rules of the map window's after-draw step: the folder of the source
// notes, where each note goes, and how the selection is drawn over the map
// in each draw state.
#pragma once
#include "common/ClassLimits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace census {

// The folder that holds the source notes: the application folder for the
// municipal base, the indicator tables and the level's own "ini_" table,
// the data folder otherwise.
QString NotesFolder(const QString& baseFileName, const QString& geoFileName, const QString& appDir,
                    const QString& dataDir);

// The notes of a source-notes file split by destination: lines marked "1"
// go to the map (for the education data set replaced by the fixed source
// texts), every other line to the notes written under the items sheet.
// Characters 2 to 251 of a line are its text.
struct SourceNoteLines {
    QStringList map;
    QStringList sheet;
};
SourceNoteLines SplitSourceNotes(const QList<QByteArray>& lines, const QString& sourceNoteFile);

// How the selection is drawn over the map for one draw state.
struct OverlayInputs {
    int mapDrawState = 0;
    int selectionActive = 0;
    int selectionTotalsDone = 0;
    int selectedItemCount = 0;
    int selectionGridRows = 0;
    int selectionListCount = 0;
    int mapPainted = 0;
    Colour rampStart = 0;
    int foundFeatures = 0; // features available to draw
};
struct OverlayPlan {
    bool draw = false;
    std::optional<Colour> color;
    std::optional<Colour> outlineColor;
    std::optional<int> style;
    int count = 0;               // features drawn, from the first
    bool selectionStrip = false; // the red selection swatch and strip shown (state 1)
    int nextDrawState = 0;
};
OverlayPlan PlanSelectionOverlay(const OverlayInputs& in);

} // namespace census
