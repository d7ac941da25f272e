// The map window's hover identify: one identify per mouse move, the found
// item flashed, its label (with the painted value) in the hint line and, on
// some levels, in the floating strip next to the pointer.
#include "common/Commands.h"
#include "common/HoverRules.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"

namespace census {

namespace {

// The state the hover reads, with the identified item's field texts.
HoverInputs readHoverState(maplt::TMapLT* map, int x, int y, maplt::Feature& found)
{
    HoverInputs in;
    const auto layer = map->Layers.Item(ThemeLayerShown == 1 ? ActiveLayerName : BaseFileName);
    const maplt::Point p = map->ToMapPoint(x, y);
    in.mapX = p.x;
    in.mapY = p.Y;
    in.layerFound = layer != nullptr;
    if (layer) {
        found = layer->IdentifyFeature(p, map->ToMapDistance(10));
        try {
            if (found.IsValid()) in.values = layer->Values(found).list();
        } catch (const maplt::EMapError&) {
            // A table another program changed: the hover shows nothing; a
            // click that reads the item (identify, the paint) says why.
            found = {};
        }
    }
    in.geoFileName = GeoFileName;
    in.itemNamePrefix = ItemNamePrefix;
    in.themeLayerShown = ThemeLayerShown;
    in.identifyLayerChosen = IdentifyLayerChosen;
    in.coordinateLayerActive = CoordinateLayerActive;
    in.identifyLayerHasData = IdentifyLayerHasData;
    in.hintsEnabled = HintsEnabled;
    in.mapPainted = MapPainted;
    in.variableTypeFlag = VariableTypeFlag;
    in.variableDecimals = VariableDecimals;
    in.variableSource = VariableSource;
    in.variableFieldNumber = VariableFieldNumber;
    in.indicatorColumn = IndicatorColumn;
    in.identifyLayerIndex = Commands().layers.identifyLayerIndex();
    in.mapCursor = map->MousePointer();
    in.mapIdle = MapIdle;
    const CommandTable::Variables& variables = Commands().variables;
    if (MapPainted == 1) {
        if ((VariableSource == 1 || VariableSource == 2) && variables.chosenListRow)
            in.chosenListRow = variables.chosenListRow(VariableSource);
        if (variables.variableUnit) in.unitText = variables.variableUnit();
        const std::function<QStringList()>& categoryLines = Commands().panels.categoryLines;
        if (VariableTypeFlag == QLatin1String("c") && categoryLines) in.categoryLines = categoryLines();
    }
    in.codeLines = Form1->ListBox8->Items()->toStringList();
    return in;
}

// The floating strip: moved and shown again only when its text changes.
void showMapStrip(const QString& text, int x, int y)
{
    if (Form60->Panel2->Caption() == text) return;
    Form60->Hide();
    const StripPlace place = MapStripPlace(text, Form7->Left(), Form7->Top(), Form7->Width(), x, y);
    Form60->Panel2->SetCaption(text);
    Form60->SetBounds(place.left, place.top, place.width, Form60->Height());
    Form60->Show();
}

} // namespace

void TForm7::MapLT1MouseMove(vcl::TObject*, vcl::TShiftState, int X, int Y)
{
    Form58->Hide();
    if (MapPainted == 1 && Commands().variables.restoreHintGridRow) Commands().variables.restoreHintGridRow();
    Panel3->SetCaption(QString());
    Edit[7]->SetText(QStringLiteral(" "));
    maplt::Feature found;
    const HoverInputs in = readHoverState(MapLT1, X, Y, found);
    const HoverResult r = ComputeHover(in);
    // The one step that writes: flash, strip, hidden holders, hint line.
    if (r.flash) MapLT1->FlashShape(found, 3);
    if (r.hideStrip) {
        Form60->Panel2->SetCaption(QString());
        Form60->Hide();
    }
    if (r.strip) showMapStrip(*r.strip, X, Y);
    Edit[7]->SetText(r.valueText);
    if (r.hoverLabel) HoverLabel = *r.hoverLabel;
    if (r.unitText && Commands().variables.setVariableUnit) Commands().variables.setVariableUnit(*r.unitText);
    Panel3->SetCaption(r.hint);
}

} // namespace census
