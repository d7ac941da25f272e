// The map window (`TForm7`, form variable `Form7`): the borderless window
// right of the variable window and below the toolbar, holding the map
// control, the hint line, the legend and source-notes boxes and two caption
// lines.
#pragma once
#include "common/MapViewState.h"

#include <bde/table.h>
#include <maplt/map.h>
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <functional>
#include <map>
#include <optional>
#include <memory>

namespace census {

class TForm7 : public vcl::TForm {
public:
    explicit TForm7(vcl::TComponent* AOwner);

    vcl::TPanel* Panel1;
    maplt::TMapLT* MapLT1;
    vcl::TPanel* Panel3; // hint line
    vcl::TPanel* Panel2; // legend box of the painted map
    vcl::TLabel* Label13;
    vcl::TMemo* Memo1;
    vcl::TPanel* Panel9;
    vcl::TLabel* Label8;
    vcl::TPanel* ClassSwatches[5]; // Panel4 .. Panel8
    vcl::TLabel* LowerLabels[5];   // Label2, Label4, Label6, Label10, Label9
    vcl::TLabel* DashLabels[5];    // Label15 .. Label19
    vcl::TLabel* UpperLabels[5];   // Label3, Label5, Label7, Label11, Label12
    vcl::TPanel* Panel10;
    vcl::TLabel* Label1;
    vcl::TPanel* Panel11;
    vcl::TLabel* Label14;
    vcl::TPanel* Panel12; // source-notes box
    vcl::TMemo* Memo2;
    vcl::TPanel* Panel13;
    vcl::TPanel* Panel14;
    vcl::TPanel* Panel15; // selection legend
    vcl::TPanel* Panel16;
    vcl::TLabel* Label20;
    vcl::TEdit* Edit[14]; // hidden scratch edits Edit1 .. Edit13 (index = number)
    vcl::TListBox* ListBox1;
    vcl::TListBox* ListBox2;
    std::unique_ptr<bde::TTable> Table1;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormResize(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void Panel3MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void MapLT1StartDrag(vcl::TObject* Sender);
    void MapLT1EndDrag(vcl::TObject* Sender, vcl::TObject* Target, int X, int Y);
    // The hover identify: the item under the pointer in the hint line (and
    // the floating strip), with the painted value (shell/src/MapHover.cpp).
    void MapLT1MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    // After each layer is drawn: the caption and source notes, both
    // legends, the selection over the map and the legend window
    // (shell/src/MapAfterDraw.cpp).
    void MapLT1AfterLayerDraw(vcl::TObject* Sender, int index, QPainter* canvas);

    // Draws one feature of the selection over the map; the map's DrawShape
    // unless replaced (a test records the calls).
    std::function<void(const maplt::Feature& feature, const maplt::Symbol& symbol)> DrawOverlayShape;

    // A press on the map: the tool that is down on the toolbar acts. Bound
    // by census/app to the map tools (maptools/MapTools.h); a press does
    // nothing while it is empty.
    using PressCommand = std::function<void(TForm7& form, vcl::TObject* Sender, vcl::TMouseButton Button,
                                            vcl::TShiftState Shift, int X, int Y)>;
    PressCommand MapPress;

    void delay(int ms);
    void PostKeyEx32(std::uint16_t key, unsigned shift, bool extended);

    // Adds the base layer of the current table: `file` with a white fill and
    // a black outline.
    void AddBaseLayer(const QString& file);

private:
    void layout(bool activation);
    void adjustFor480(bool resize);
    void readSourceNotes(const QString& file);
    void showSelectionLegend();
    void drawSelectionOverlay();
    void showLegendWindow();
};

extern TForm7* Form7;

// The toolbar's map output commands switched on: print, save and distance.
void EnableMapOutputCommands();

// Puts the table's own layer alone on the map again after a consultation
// changed the map's layers.
void ResetMapLayers(const QString& folder);

} // namespace census
