// The toolbar's map tools: Zoom+, Zoom- with the place-name layer sweep, pan,
// identify and distance.
#include "maptools/ToolbarMapTools.h"

#include "common/FormSupport.h"
#include "common/LayerLists.h"
#include "common/SharedState.h"
#include "maptools/SectorAndProfileTools.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTools.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "shell/Unit7.h"

#include <vcl/dialogs.h>

namespace census {

// Drops the last four characters, the length of an extension such as ".shp", and compares the end
// case-sensitively: "C:\base\toponimia.shp" matches, "C:\base\Toponimia.shp" does not. The clamp
// to 0 matters because left() with a negative length returns the whole string.
bool IsToponymLayerPath(const QString& path)
{
    return path.left(std::max<qsizetype>(0, path.size() - 4)).endsWith(QLatin1String("toponimia"));
}

// The indexes come out in ascending order, and sweepToponymLayers relies on that when it walks
// them backwards.
std::vector<int> ToponymLayerIndexes(const QStringList& insertedPaths)
{
    std::vector<int> out;
    for (int k = 0; k < insertedPaths.size(); ++k)
        if (IsToponymLayerPath(insertedPaths[k])) out.push_back(k);
    return out;
}

// The flag follows the level before the step: level 2 gives {1, true}, level 1 gives {0, true},
// and only level 0 gives {0, false}, the full extent. A negative level is returned unchanged and
// still enlarges.
ZoomOutStep NextZoomOut(double zoomLevel)
{
    if (zoomLevel == 0) return {0, false};
    return {zoomLevel > 0 ? zoomLevel - 1 : zoomLevel, true};
}

// A drag that reaches kZoomClickPixels in either direction becomes the new view as drawn. A
// smaller one counts as a click and shrinks the shown view around the pressed point: with a step
// of 2, a view 800 wide becomes 400 wide, 200 to each side. Top is Y plus half the height because
// map Y grows upwards.
maplt::Rectangle ZoomInView(const maplt::Rectangle& shown, const maplt::Rectangle& dragged,
                            const maplt::Point& pressed, double unitsPerPixel)
{
    if (dragged.IsEmpty()) return shown;
    const double clickSize = kZoomClickPixels * unitsPerPixel;
    if (dragged.Width() >= clickSize || dragged.Height() >= clickSize) return dragged;
    const double halfWidth = shown.Width() / kZoomStep / 2, halfHeight = shown.Height() / kZoomStep / 2;
    return {pressed.x - halfWidth, pressed.Y + halfHeight, pressed.x + halfWidth, pressed.Y - halfHeight};
}

namespace {

// Removes the place-name layers from the map and their entries from the
// layer lists, the most recent first so the other entries keep their
// places.
void sweepToponymLayers()
{
    LayerLists lists = LayerListsShown();
    const std::vector<int> toponyms = ToponymLayerIndexes(lists.paths);
    if (toponyms.empty()) return;
    // Working from the highest index down keeps the lower indexes valid while entries leave the
    // lists.
    for (auto it = toponyms.rbegin(); it != toponyms.rend(); ++it) {
        const int k = *it;
        // Map positions run from the most recent insertion (position 0).
        const int position = int(lists.paths.size()) - 1 - k;
        // The position must be worked out before the list entry goes, since it depends on the
        // current list length: with four paths, index 3 is position 0 and index 1 is position 2. A
        // position the map does not hold is skipped, but the list entry is still removed.
        if (position >= 0 && position < Form7->MapLT1->Layers.Count()) Form7->MapLT1->Layers.Remove(position);
        if (RemoveInsertedLayer(lists, k, IdentifyLayerPath)) ThemeLayerShown = 0;
    }
    ShowLayerLists(lists);
    if (lists.paths.isEmpty()) {
        // With no inserted layer left there is nothing for the layer legend to show, so its button
        // and menu entry go off together.
        SetDataChooserEntries(true);
        toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
        Form1->Legendadascamadas1->SetEnabled(false);
    }
}

// Labels off on the base layer; place names need a new zoom-in.
void labelsOffAfterZoomOut()
{
    // The base layer may not be on the map, so the pointer is tested. ToponymsOn is cleared either
    // way, and SpeedButton11Click then refuses names on levels that need a zoom.
    if (auto layer = Form7->MapLT1->Layers.Item(BaseFileName)) layer->labelfield.clear();
    ToponymsOn = 0;
}

} // namespace

void ZoomBtnClick(TForm1&, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("zoom"))) return;
    ProfileWindowSweep();
    SetMapCursor(vcl::crDefault);
}

void Expandemapa1Click(TForm1& form, vcl::TObject*)
{
    // Reached from the menu, so the zoom button has to be pressed by code. Help mode is ended
    // here, before the topic opens, so that the next click acts normally.
    form.ZoomBtn->SetDown(true);
    if (ContextHelpMode == 1) {
        vcl::Screen->SetCursor(vcl::crDefault);
        ContextHelpMode = 0;
        OpenHelpTopic(QStringLiteral("zoom"));
        return;
    }
    ProfileWindowSweep();
    SetMapCursor(vcl::crDefault);
}

void FullExtentBtnClick(TForm1& form, vcl::TObject*)
{
    form.FullExtentBtn->SetDown(true);
    if (ContextHelp(QStringLiteral("original"))) return;
    ProfileWindowSweep();
    CloseSectorWindows();
    sweepToponymLayers();
    labelsOffAfterZoomOut();
    // The step is taken from the old level. From level 1 this click stores 0 yet still enlarges
    // the rectangle; the click after it shows the full extent.
    const ZoomOutStep step = NextZoomOut(ZoomLevel);
    ZoomLevel = step.level;
    if (!step.enlarge) {
        Form7->MapLT1->SetExtent(Form7->MapLT1->FullExtent());
    } else {
        // The rectangle itself grows, so each Zoom- enlarges it again.
        ZoomRectangle.ScaleRectangle(kZoomStep);
        Form7->MapLT1->SetExtent(ZoomRectangle);
    }
    SetMapCursor(vcl::crDefault);
    HideDistanceReadout();
}

// The right button goes straight to the full extent whatever the level, skipping the steps of
// FullExtentBtnClick. Other buttons are left to the click handler.
void FullExtentBtnMouseDown(TForm1&, vcl::TObject*, vcl::TMouseButton Button, vcl::TShiftState, int, int)
{
    if (Button != vcl::mbRight) return;
    sweepToponymLayers();
    if (ZoomLevel > 0) ZoomLevel = 0;
    labelsOffAfterZoomOut();
    Form7->MapLT1->SetExtent(Form7->MapLT1->FullExtent());
    SetMapCursor(vcl::crDefault);
    HideDistanceReadout();
}

void PanBtnClick(TForm1& form, vcl::TObject*)
{
    form.PanBtn->SetDown(true);
    if (ContextHelp(QStringLiteral("movecart"))) return;
    ProfileWindowSweep();
    SetMapCursor(kPanCursor);
}

void IdentifyBtnClick(TForm1&, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("infsel"))) return;
    // Refused only when an indicator column is set and the list has an item past the first
    // selected; index 0 or no selection (-1) lets the tool start.
    if (IndicatorColumn != 0 && Form32->ListBox1->ItemIndex() > 0) {
        vcl::ShowMessage(QStringLiteral("Opção não disponível para camadas com Indicador"));
        return;
    }
    SetMapCursor(kPointingCursor);
}

// Empties the distance text that TForm19 reads and rewrites when it is activated, so an earlier
// measurement does not linger.
void SpeedButton17Click(TForm1& form, vcl::TObject*)
{
    form.Edit8->SetText(QString());
    SetMapCursor(vcl::crDefault);
}

void Calculadistncia1Click(TForm1& form, vcl::TObject* Sender)
{
    toolbarButton(ToolbarButton::Distance)->SetDown(true);
    SpeedButton17Click(form, Sender);
}

} // namespace census
