/*
 * Shows a legend of map layers in a small window that stays on top, with a coloured bar and a name
 * for each layer. ShowRows builds the rows and fits the window's height to their number, while
 * activation places the window relative to Form7 and Form1. Swatches and Names keep the controls
 * of earlier calls too, which is why ShowRows hides them before it adds new ones.
 */
#include "layers/Unit33.h"

#include "common/FormSupport.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"

namespace census {

TForm33* Form33 = nullptr;

namespace {

constexpr vcl::TColor kLegendGrey = 0x727272;
constexpr int kRowStep = 15;
constexpr int kFirstHeight = 50;
constexpr int kFirstSwatchTop = 16;
constexpr int kFirstLabelTop = 10;

// The variable window's height (the map window's left neighbour spans the
// same height below the toolbar).
int variableWindowHeight() { return Form7 ? Form7->Height() : 0; }

} // namespace

TForm33::TForm33(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form33");
    SetBorderStyle(vcl::bsSizeToolWin);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetFormStyle(vcl::fsStayOnTop);
    SetCaption(QStringLiteral("Legenda das Camadas"));
    SetColor(kLegendGrey);
    SetClientSize(210, 80);
    Image1 = new vcl::TImage(this);
    Image1->Name = QStringLiteral("Image1");
    Image1->SetParent(this);
    Image1->SetAlign(vcl::alClient);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 0, 0);
    Panel1->SetVisible(false);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QString(), 16, 4);
    Label1->SetVisible(false);
    Label2 = makeLabel(this, this, QStringLiteral("Label2"), QStringLiteral("Camadas"), 16, 4);
    Label2->Font()->SetName(QStringLiteral("Arial"));
    Label2->Font()->SetStyle(vcl::fsBold);
    Label2->Font()->SetColor(vcl::clWhite);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

// Placing the window this early is possible because FormActivate returns at once while Form7 or
// Form1 does not exist yet.
void TForm33::FormCreate(vcl::TObject*) { FormActivate(this); }

void TForm33::FormActivate(vcl::TObject*)
{
    if (!Form7 || !Form1) return;
    SetLeft(Form7->Left());
    // The window's own height is subtracted, so a taller legend starts higher and its bottom edge
    // stays put. With heights 600, 100, 80 and 20 the top is 600. ShowRows does not move the
    // window, so a new height takes effect here at the next activation.
    SetTop(variableWindowHeight() + Form1->Height() - Height() - Form7->Panel3->Height());
}

void TForm33::ShowRows(const QStringList& names, const std::vector<std::uint32_t>& colours)
{
    // Earlier rows stay on the window, hidden.
    for (vcl::TPanel* p : Swatches) p->SetVisible(false);
    for (vcl::TLabel* l : Names) l->SetVisible(false);
    Label1->SetVisible(false);
    Label2->SetVisible(true);
    int h = kFirstHeight, s = kFirstSwatchTop, t = kFirstLabelTop;
    for (int k = 0; k < names.size(); ++k) {
        // Each row is placed from the one before it, whose tops are read back into s and t: the
        // first bar is at 31 and its label at 25, the next at 46 and 40.
        auto* swatch = makePanel(this, this, QString(), 16, s + kRowStep, 30, 4);
        // A name without a matching colour gets a black bar, so the colour list may be shorter
        // than the names.
        swatch->SetColor(k < int(colours.size()) ? vcl::TColor(colours[k]) : vcl::clBlack);
        auto* label = makeLabel(this, this, QString(), names[k], 50, t + kRowStep);
        label->SetBounds(50, t + kRowStep, 145, 10);
        label->Font()->SetColor(vcl::clWhite);
        Swatches.push_back(swatch);
        Names.push_back(label);
        s = swatch->Top();
        t = label->Top();
        h += kRowStep;
        SetHeight(h);
    }
    // One extra step is left below the last row: three names give 50 + 45 + 15 = 110, and an empty
    // list gives 65.
    SetHeight(h + kRowStep);
}

} // namespace census
