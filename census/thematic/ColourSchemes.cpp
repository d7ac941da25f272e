/*
 * Repaints the thematic map in a colour scheme, either a two-colour ramp or a diverging scheme.
 * The menu handlers build a ColourScheme and hand it to PaintInScheme, which stores it in shared
 * globals, empties the map and runs the categorical or the numeric painter. PaintInCurrentScheme
 * goes the other way and rebuilds the scheme from those globals before painting.
 */
#include "thematic/ColourSchemes.h"

#include "shell/StarterMap.h"
#include "shell/Unit28.h"
#include "shell/Unit32.h"
#include "shell/Unit7.h"
#include "thematic/Commands.h"
#include "thematic/Unit18.h"
#include "thematic/procura.h"

namespace census {

namespace {

// Start and end colour of each ramp, as VCL 0xBBGGRR values. The start colours must differ, since
// PaintInCurrentScheme recognises a ramp by its start alone.
constexpr std::uint32_t kRamps[4][2] = {
    {0xFFFF00, 0x800000}, {0x80FFFF, 0x4B4B98}, {0x80FF80, 0x004000}, {0xE3E3FF, 0x0000D2}};

ColourScheme ramp(int number, int outline)
{
    // `number` counts from 1 and is not checked here: ramp(4, 1) gives {1, 0, 0xE3E3FF, 0x0000D2}.
    return {outline, 0, kRamps[number - 1][0], kRamps[number - 1][1]};
}

}  // namespace

void PaintInScheme(const ColourScheme& scheme, vcl::TObject* Sender)
{
    // 1. Nothing changes when the ranges are not all there.
    if (!CheckUserRanges()) return;
    // 2-3.
    Form28->ListBox2->Clear();
    Form28->ListBox1->Clear();
    Form32->ListBox1->Clear();
    Form28->ListBox3->Clear();
    ToolbarButton(27)->SetEnabled(false);
    Form1->Legendadascamadas1->SetEnabled(false);
    InsertedLayerCount = 0;
    ThemeLayerShown = 0;
    SetMainLayerEntry(DataDir);
    // 4-5.
    OutlineOn = scheme.outline;
    Form7->Panel2->SetVisible(false);
    Form7->Panel12->SetVisible(false);
    vcl::Screen->SetCursor(vcl::crHourGlass);
    if (scheme.diverging == 0) {
        RampStartColor = scheme.start;
        RampEndColor = scheme.end;
    }
    // Stored for ramps too: the 0 makes PaintInCurrentScheme pass over the diverging branch and
    // look at the ramp colours.
    DivergingScheme = scheme.diverging;
    // 6-7.
    maplt::TMapLT* map = Form7->MapLT1;
    // Goes from the last layer down, so a removal does not shift the indexes still to visit.
    for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
    if (VariableTypeFlag == QLatin1String("c")) {
        rea->PaintCategoryMap();
        vcl::Screen->SetCursor(vcl::crDefault);
    } else {
        Form1->RenderBtnClick(Sender);
    }
}

// True tells that a scheme was found, not that a map was painted: PaintInScheme returns early when
// the ranges check fails.
bool PaintInCurrentScheme(vcl::TObject* Sender)
{
    if (DivergingScheme == 1 || DivergingScheme == 2) {
        PaintInScheme({OutlineOn == 1 ? 1 : 0, DivergingScheme, 0, 0}, Sender);
        return true;
    }
    for (int r = 1; r <= 4; ++r)
        if (RampStartColor == kRamps[r - 1][0]) {
            PaintInScheme(ramp(r, OutlineOn == 1 ? 1 : 0), Sender);
            return true;
        }
    return false;
}

void TForm1::comcontorno1Click(vcl::TObject* Sender) { PaintInScheme(ramp(1, 1), Sender); }
void TForm1::semcontorno1Click(vcl::TObject* Sender) { PaintInScheme(ramp(1, 0), Sender); }
void TForm1::comcontorno2Click(vcl::TObject* Sender) { PaintInScheme(ramp(2, 1), Sender); }
void TForm1::semcontorno2Click(vcl::TObject* Sender) { PaintInScheme(ramp(2, 0), Sender); }
void TForm1::comcontorno3Click(vcl::TObject* Sender) { PaintInScheme(ramp(3, 1), Sender); }
void TForm1::semcontorno3Click(vcl::TObject* Sender) { PaintInScheme(ramp(3, 0), Sender); }
void TForm1::comcontorno4Click(vcl::TObject* Sender) { PaintInScheme(ramp(4, 1), Sender); }
void TForm1::semcontorno4Click(vcl::TObject* Sender) { PaintInScheme(ramp(4, 0), Sender); }
void TForm1::comcontorno9Click(vcl::TObject* Sender) { PaintInScheme({1, 1, 0, 0}, Sender); }
void TForm1::semcontorno9Click(vcl::TObject* Sender) { PaintInScheme({0, 1, 0, 0}, Sender); }
void TForm1::comcontorno11Click(vcl::TObject* Sender) { PaintInScheme({1, 2, 0, 0}, Sender); }
void TForm1::semcontorno11Click(vcl::TObject* Sender) { PaintInScheme({0, 2, 0, 0}, Sender); }

}  // namespace census
