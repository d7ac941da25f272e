// The map saved as a Windows metafile ("Arquivo Vetorial(WMF)"): the map
// control's picture with the header, the variable's title, the legend
// (class rows of the legend window, or the categories), the source notes
// and the selection and layer box, written as texts and boxes by fixed
// offsets from one anchor. The legend is a value (MetafileLegend) read from
// the windows by one step and drawn by another on a recording canvas.
#pragma once
#include "output/MapOutputRules.h"
#include "output/MapPage.h"

#include <vcl/graphics.h>

#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace vcl {
class TMetafileCanvas;
}

namespace census {

// Per screen class: the map export's scale, the legend's anchor (X0, Y0)
// and where the map's picture is drawn.
struct MetafileLayout {
    double scale = 0.7;
    QPoint anchor;
    QPoint mapOffset;
};
MetafileLayout MetafileLayoutFor(ScreenClass screen);

// A class row as the legend window shows it.
struct MetafileClassRow {
    QString lower, upper, observation;
    vcl::TColor colour = vcl::clWhite;
    bool drawn = false;
};

// A category of the list the legend uses: its line (code in characters
// 1-3, the name from the 7th), colour and number of units.
struct MetafileCategory {
    QString line;
    vcl::TColor colour = vcl::clWhite;
    int count = 0;
};

struct MetafileLegend {
    QPoint anchor;
    QString institute, program;
    bool mapPainted = false;
    QStringList variableTitle; // up to six lines
    QStringList notes;         // the source notes, up to six lines
    bool categorical = false;
    bool noInformation = false; // units without information are shown
    // Numeric maps: the five class rows and the no-information row.
    std::array<MetafileClassRow, 5> rows;
    QString noInformationLabel, noInformationObservation;
    // Categorical maps: the categories window's list (white entries
    // skipped, the other categories' row added) or the variable window's.
    bool fromCategoryWindow = false;
    std::vector<MetafileCategory> categories;
    QString otherCategoriesCount;
    int noInformationCount = 0;
    // The selection and the inserted layers.
    bool selectionPainted = false;
    QString selectionCaption;
    vcl::TColor selectionColour = vcl::clWhite;
    std::vector<LayerEntry> layers;
};

// Row k (1 to 5) of the legend window is drawn when it is row 1 or when
// the legend window shows it: the rows of the painted map's classes. (The
// window's bounds of a class not in use read "0" or "0,00", by the
// variable's decimals.)
bool MetafileRowDrawn(int row, bool shownInLegendWindow);

// The category's label: two blanks, then its line from the 7th character,
// at most 80 characters of it.
QString MetafileCategoryLabel(const QString& line);

// The no-information row's label: "Não informado" on the world level,
// "Outros" elsewhere.
QString MetafileNoInformationLabel(const QString& geoFileName);

// Draws the header, the title, the legend and notes (on a painted map) and
// the selection and layer box on the canvas, as the canvas's brush goes:
// a text stands on the colour of the last box drawn.
void DrawMetafileLegend(vcl::TMetafileCanvas& canvas, const MetafileLegend& legend);

// The legend as the windows and the painted map's state hold it now.
MetafileLegend ReadMetafileLegend(const MetafileLayout& layout);

} // namespace census
