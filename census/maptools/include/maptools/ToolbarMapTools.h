// The toolbar's map tools: Zoom+, Zoom- (with the place-name layer sweep),
// pan, identify and distance, free functions bound to their buttons and
// menu items by census/app; and the rules of Zoom- and the place-name
// layers.
#pragma once
#include <maplt/types.h>
#include <vcl/controls.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace census {

class TForm1;

// The step of one zoom: Zoom- grows the last zoom rectangle by it, and a
// Zoom+ press without a drag shows the view this much smaller.
inline constexpr double kZoomStep = 1.5;
// A Zoom+ press whose rectangle is narrower and lower than this, in pixels,
// is a click, not a drag.
inline constexpr double kZoomClickPixels = 5;

// One Zoom- from `zoomLevel`: level 0 shows the full extent; above it the
// level drops by one and the last zoom rectangle grows kZoomStep times.
struct ZoomOutStep {
    double level;
    bool enlarge; // false: the full extent
};
ZoomOutStep NextZoomOut(double zoomLevel);

// What a Zoom+ press on the map shows, from the view `shown`: the rectangle
// `dragged`; a press that moved less than kZoomClickPixels either way (a
// rectangle of a few pixels would show one item's inside, a blank map)
// makes the view kZoomStep times smaller around the point `pressed`, so
// that one Zoom- gives the view its size back; a drag that tracked nothing
// (no area) leaves the view. `unitsPerPixel` is the map's scale.
maplt::Rectangle ZoomInView(const maplt::Rectangle& shown, const maplt::Rectangle& dragged,
                            const maplt::Point& pressed, double unitsPerPixel);

// A place-name layer: an inserted file whose name without its extension
// ends in "toponimia".
bool IsToponymLayerPath(const QString& path);
// The insertion indexes of the place-name layers among `insertedPaths`.
std::vector<int> ToponymLayerIndexes(const QStringList& insertedPaths);

void ZoomBtnClick(TForm1& form, vcl::TObject* Sender);
void Expandemapa1Click(TForm1& form, vcl::TObject* Sender); // Zoom+ of the main menu
void FullExtentBtnClick(TForm1& form, vcl::TObject* Sender);
// A right press on Zoom-: the whole map at once.
void FullExtentBtnMouseDown(TForm1& form, vcl::TObject* Sender, vcl::TMouseButton Button,
                            vcl::TShiftState Shift, int X, int Y);
void PanBtnClick(TForm1& form, vcl::TObject* Sender);
void IdentifyBtnClick(TForm1& form, vcl::TObject* Sender);
void SpeedButton17Click(TForm1& form, vcl::TObject* Sender); // distance
void Calculadistncia1Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
