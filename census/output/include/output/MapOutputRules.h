// The rules the map's printed page, images and vector picture share: the
// screen class, the recognised levels, the offsets of the page's movable
// blocks, the output file names and which legend rows are drawn.
#pragma once
#include <vcl/graphics.h>

#include <QString>

namespace census {

// The windows are scaled by r = toolbar width / 610: medium below 1.5, large
// from 1.5 (start-up refuses r below 1.25).
enum class ScreenClass { Medium, Large };
ScreenClass ScreenClassOf(int toolbarWidth);

// A level whose file name begins with one of the program's own level names
// (case-sensitive) or with a digit 1 to 9 (census sectors). Other levels get
// their class legend on a separate sheet.
bool IsRecognisedLevel(const QString& geoFileName);

// "Mundo" and "MercoSul" draw their map on a light blue background.
bool IsWorldLevel(const QString& geoFileName);

// Where the page's movable blocks go: X horizontal, Y and Y2 vertical.
struct PageOffsets {
    int x = 0, y = 0, y2 = 0;
    bool operator==(const PageOffsets&) const = default;
};
// The printed page's offsets.
PageOffsets PrintOffsets(bool recognised, ScreenClass screen);
// The JPEG page's offsets.
PageOffsets JpegOffsets(bool recognised, ScreenClass screen);

// The map background of the printed page and of the JPEG page: grey, or
// light blue for the world levels on a painted map (the printed page) or
// always (the JPEG page).
vcl::TColor PrintBackground(int mapPainted, const QString& geoFileName);
vcl::TColor JpegBackground(const QString& geoFileName);

// A chosen output path split for naming: `stem` is the path up to and
// including the last dot of its file-name part (a dot in a folder does not
// count); without one, the path followed by a dot. `extension` is what
// follows that dot, upper-cased ("" without one).
struct OutputName {
    QString stem;
    QString extension;
};
OutputName SplitOutputName(const QString& path);

// Legend row k (1 to 5) is drawn for these class counts: row 1 always, row
// k when ClassCount >= k.
bool ClassRowDrawn(int row, int classCount);

} // namespace census
