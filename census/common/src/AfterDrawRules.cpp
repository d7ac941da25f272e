/*
 * Works out, from its arguments alone, what accompanies a drawn map: the folder its notes are read
 * from, the split of the source notes between sheet and map, and the selection to draw over it.
 * Nothing is read or drawn here; each function returns a value for its caller to carry out. The
 * overlay plan also carries the draw state that should follow, so the caller has to store it for
 * the sequence to advance.
 */
#include "common/AfterDrawRules.h"

#include "common/LegendRows.h"

#include <win/text.h>

#include <algorithm>

namespace census {

namespace {

const char* const kEducationSchoolCensusNote =
    "Fontes: Ministério da Educação - INEP, Censo Educacional 2002;";
const char* const kEducationMapCitation = "Fonte: VELQ, Malha Municipal Digital do Brasil";

} // namespace

QString NotesFolder(const QString& base, const QString& geo, const QString& appDir, const QString& dataDir)
{
    const bool inApp = base == QLatin1String("ini_municipio") || base.startsWith(QLatin1String("ind")) ||
                       base == QStringLiteral("ini_") + geo;
    return inApp ? appDir : dataDir;
}

SourceNoteLines SplitSourceNotes(const QList<QByteArray>& lines, const QString& sourceNoteFile)
{
    SourceNoteLines out;
    // The word is looked for from the second character, so the file name needs exactly one
    // character before it.
    const bool education = sourceNoteFile.mid(1, 8) == QLatin1String("Educacao");
    for (const QByteArray& line : lines) {
        // An empty line does not start with '1' and so goes to the sheet.
        if (!line.startsWith('1')) {
            out.sheet << win::column(line, 2, 250);
        } else if (education) {
            // Only the second character of an education line counts: 'F' picks the census note,
            // and anything else, or a line of one character, the map citation.
            out.map << QString::fromUtf8(line.size() > 1 && line[1] == 'F' ? kEducationSchoolCensusNote
                                                                           : kEducationMapCitation);
        } else {
            out.map << win::column(line, 2, 250);
        }
    }
    return out;
}

OverlayPlan PlanSelectionOverlay(const OverlayInputs& in)
{
    OverlayPlan p;
    // Set before the early returns, so that a plan that draws nothing leaves the state as it was.
    p.nextDrawState = in.mapDrawState;
    const bool selecting = in.selectionActive == 1 && in.selectionTotalsDone == 0;
    // std::clamp needs its low bound not above the high one, so foundFeatures must not be
    // negative.
    auto take = [&](int n) { p.count = std::clamp(n, 0, in.foundFeatures); };
    switch (in.mapDrawState) {
    case 1:
        if (!selecting) return p;
        p.color = 0x0000FF;
        p.selectionStrip = true;
        take(in.selectedItemCount);
        break;
    case 2:
        if (!selecting) return p;
        p.outlineColor = SelectionColour(in.rampStart, false);
        p.style = 2;
        // Two grid rows are not counted as units: 5 rows give 3, and a grid of one row gives -1,
        // which take() raises to 0.
        take(in.selectionGridRows - 2);
        break;
    case 3:
        p.style = 2;
        p.outlineColor = SelectionColour(in.rampStart, true);
        take(in.selectionListCount);
        break;
    case 4:
        p.style = 5;
        p.outlineColor = in.mapPainted == 0 ? 0x0000FF : 0;
        take(1);
        break;
    case 5:
        p.style = 2;
        p.outlineColor = SelectionColour(in.rampStart, true);
        take(1);
        // State 6 has no case here, so the one feature is planned once and not again until the
        // state is set back.
        p.nextDrawState = 6;
        break;
    default: return p;
    }
    p.draw = true;
    return p;
}

} // namespace census
