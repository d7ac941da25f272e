// The toolbar's map tools: Zoom+, Zoom- (with the place-name layer sweep),
// pan, identify and distance, free functions bound to their buttons and
// menu items by census/app; and the rules of Zoom- and the place-name
// layers.
#pragma once
#include <vcl/controls.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace census {

class TForm1;

// One Zoom- from `zoomLevel`: level 0 shows the full extent; above it the
// level drops by one and the last zoom rectangle grows 1.5 times.
struct ZoomOutStep {
    double level;
    bool enlarge; // false: the full extent
};
ZoomOutStep NextZoomOut(double zoomLevel);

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
