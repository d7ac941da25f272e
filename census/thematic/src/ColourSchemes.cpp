/*
 * Repaints the map in a chosen colour scheme and builds the pop-up and main-menu entries that
 * offer the schemes. Each entry's click handler makes a ramp or palette scheme, with or without
 * outline, and hands it to PaintInScheme. That function stores the scheme in shared state, empties
 * the map and calls the painter for the variable's kind. PaintInCurrentScheme goes the other way:
 * it works out the scheme from the stored state and paints with it again.
 */
#include "thematic/ColourSchemes.h"

#include "shell/StarterMap.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "shell/Unit7.h"
#include "shell/Toolbar.h"
#include "thematic/NumericPainter.h"
#include "panels/Unit18.h"
#include "thematic/ChosenVariable.h"
#include "variables/procura.h"

namespace census {

// The order matters: the ranges are checked before anything is touched, and the scheme is stored
// before painting because PaintCategoryMap takes its colours and outline from the shared state,
// not from an argument.
void PaintInScheme(const ColourScheme& scheme, vcl::TObject* Sender)
{
    // Nothing changes when the ranges are not all there.
    if (!CheckUserRanges()) return;
    // The inserted layers go; the table's layer is the one to identify.
    Form28->ListBox2->Clear();
    Form28->ListBox1->Clear();
    Form32->ListBox1->Clear();
    Form28->ListBox3->Clear();
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    Form1->Legendadascamadas1->SetEnabled(false);
    InsertedLayerCount = 0;
    ThemeLayerShown = 0;
    SetMainLayerEntry(DataDir);
    // The scheme is stored (a diverging one keeps the ramp colours); the map's
    // legend and source-notes boxes close.
    OutlineOn = scheme.outline;
    Form7->Panel2->SetVisible(false);
    Form7->Panel12->SetVisible(false);
    vcl::Screen->SetCursor(vcl::crHourGlass);
    if (scheme.diverging == 0) {
        RampStartColor = scheme.start;
        RampEndColor = scheme.end;
    }
    DivergingScheme = scheme.diverging;
    // Every layer goes and the painter of the variable's kind paints anew.
    maplt::TMapLT* map = Form7->MapLT1;
    // Counts down because removing a layer shifts those after it. With three layers it removes 2,
    // 1, 0; counting up would skip one.
    for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
    // Any other flag, an empty one included, goes to the numeric painter.
    if (VariableTypeFlag == QLatin1String("c")) {
        PaintCategoryMap();
        // PaintCategoryMap itself resets the cursor only when it catches an error, so after a
        // successful paint the hourglass is taken down here.
        vcl::Screen->SetCursor(vcl::crDefault);
    } else {
        RenderBtnClick(*Form1, Sender);
    }
}

// Returns false, with nothing changed, when the stored state matches no scheme. True means that a
// scheme was found, not that the map was painted: PaintInScheme can still stop at the range check.
bool PaintInCurrentScheme(vcl::TObject* Sender)
{
    const std::optional<ColourScheme> scheme = SchemeInForce(DivergingScheme, OutlineOn, RampStartColor);
    if (!scheme) return false;
    PaintInScheme(*scheme, Sender);
    return true;
}

// The pop-up is owned by Form1, so its name is found on a second call, which then adds nothing.
// Without this test the same component names would be given twice under one owner.
void BuildColourMenus()
{
    if (Form1->FindComponent(QStringLiteral("PopupMenu1"))) return;
    using Handler = void (*)(TForm1 & form, vcl::TObject * Sender);
    struct Group {
        const char* popupName;
        const char* mainName;
        const char* caption;
        int popupNumber, mainNumber;
        Handler with, without;
    };
    // The two numbers only keep the item names unique. "Azul" gives comcontorno1 in the pop-up and
    // comcontorno5 in the main menu, and both run comcontorno1Click; numbers 5 to 8, 10 and 12
    // have no handlers of their own.
    const Group groups[] = {{"Cor1", "Azul2", "Azul", 1, 5, comcontorno1Click, semcontorno1Click},
                            {"azul1", "Amarelo1", "Amarelo", 2, 6, comcontorno2Click, semcontorno2Click},
                            {"Verde1", "Verde2", "Verde", 3, 7, comcontorno3Click, semcontorno3Click},
                            {"Lilas1", "Vermelho1", "Vermelho", 4, 8, comcontorno4Click, semcontorno4Click},
                            {"Coresdivergentes1", "Coresdivergentes2", "Cores divergentes 1", 9, 10,
                             comcontorno9Click, semcontorno9Click},
                            {"Coresdivergentes3", "Coresdivergentes21", "Cores divergentes 2", 11, 12,
                             comcontorno11Click, semcontorno11Click}};
    auto* popup = new vcl::TPopupMenu(Form1);
    popup->Name = QStringLiteral("PopupMenu1");
    vcl::TMenuItem* main = ToolbarItem(QStringLiteral("Selecionanovacor1"));
    main->SetCaption(QStringLiteral("Altera cor do cartograma "));
    auto item = [](const QString& name, const QString& caption) {
        auto* i = new vcl::TMenuItem(Form1);
        i->Name = name;
        i->SetCaption(caption);
        return i;
    };
    for (const Group& g : groups) {
        vcl::TMenuItem* parents[] = {item(QString::fromLatin1(g.popupName), QString::fromUtf8(g.caption)),
                                     item(QString::fromLatin1(g.mainName), QString::fromUtf8(g.caption))};
        const int numbers[] = {g.popupNumber, g.mainNumber};
        for (int m = 0; m < 2; ++m) {
            vcl::TMenuItem* with =
                item(QStringLiteral("comcontorno%1").arg(numbers[m]), QStringLiteral("com contorno"));
            vcl::TMenuItem* without =
                item(QStringLiteral("semcontorno%1").arg(numbers[m]), QStringLiteral("sem contorno"));
            // The handlers are copied and captured by value, since the table and the loop
            // variables are gone by the time an item is clicked.
            const Handler w = g.with, wo = g.without;
            with->OnClick = [w](vcl::TObject* s) { w(*Form1, s); };
            without->OnClick = [wo](vcl::TObject* s) { wo(*Form1, s); };
            parents[m]->Add(with);
            parents[m]->Add(without);
        }
        popup->Items()->Add(parents[0]);
        main->Add(parents[1]);
    }
    vcl::TSpeedButton* button = toolbarButton(ToolbarButton::NewColour);
    // A handler bound earlier is kept, and the button then does not open this pop-up through the
    // code here.
    if (!button->OnClick)
        button->OnClick = [popup, button](vcl::TObject*) {
            // The form's position is added to the button's: a form at 10, 20 and a button at 100,
            // 5 with height 25 open the menu at 110, 50.
            popup->Popup(Form1->Left() + button->Left(), Form1->Top() + button->Top() + button->Height());
        };
}

// The second argument is the outline flag. The first picks the ramp, 1 to 4, or the palette, so
// handlers 9 and 11 stand for palettes 1 and 2.
void comcontorno1Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(RampScheme(1, 1), Sender); }
void semcontorno1Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(RampScheme(1, 0), Sender); }
void comcontorno2Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(RampScheme(2, 1), Sender); }
void semcontorno2Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(RampScheme(2, 0), Sender); }
void comcontorno3Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(RampScheme(3, 1), Sender); }
void semcontorno3Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(RampScheme(3, 0), Sender); }
void comcontorno4Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(RampScheme(4, 1), Sender); }
void semcontorno4Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(RampScheme(4, 0), Sender); }
void comcontorno9Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(PaletteScheme(1, 1), Sender); }
void semcontorno9Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(PaletteScheme(1, 0), Sender); }
void comcontorno11Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(PaletteScheme(2, 1), Sender); }
void semcontorno11Click(TForm1&, vcl::TObject* Sender) { PaintInScheme(PaletteScheme(2, 0), Sender); }

} // namespace census
