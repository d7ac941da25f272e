/*
 * Runs a comparison map window together with the legend windows held in Legends. A click on the
 * map shows the last of them, closing hides the visible ones and frees the window, and the
 * destructor takes Form17 off a legend of this window. Activation scales and places the window
 * from Form1, Form7 and the variable window.
 */
#include "output/Unit25.h"

#include "common/FormSupport.h"
#include "output/Unit17.h"
#include "shell/StarterMap.h"
#include "layers/Unit28.h"
#include "shell/Unit7.h"
#include "variables/VariableWindow.h"

#include <algorithm>

namespace census {

TForm25* Form25 = nullptr;

namespace {
// The legend picture the program had before any comparison.
TForm17* startupLegend = nullptr;
} // namespace

TForm25::TForm25(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form25");
    SetCaption(QStringLiteral("Form25"));
    SetColor(vcl::clGray);
    SetBorderStyle(vcl::bsSizeToolWin);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetBounds(0, 0, 719, 557);
    Image1 = makeClientImage(this, QStringLiteral("Image1"), true);
    Image1->OnClick = [this](vcl::TObject* s) { Image1Click(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
    // A legend with a Comparison belongs to a comparison window, so it is not recorded and the
    // earlier startup legend stays.
    if (Form17 && !Form17->Comparison) startupLegend = Form17;
}

TForm25::~TForm25()
{
    // Form25 may already point to a newer window, which must keep its pointer.
    if (Form25 == this) Form25 = nullptr;
    // Keeps ShowVariablePicture from using a legend of a destroyed window. Form17 becomes null if
    // no startup legend was recorded.
    if (std::find(Legends.begin(), Legends.end(), Form17) != Legends.end()) Form17 = startupLegend;
}

void TForm25::FormActivate(vcl::TObject*)
{
    ScaleToForm(this, 6);
    // Judged before the width changes: 719 gives 1.18, so the window becomes Form7's size plus 99
    // by 40; from 763 on it gets 35 each way.
    const bool small = Width() / 610.0 < 1.25;
    SetWidth(Form7->Width() + (small ? 99 : 35));
    SetHeight(Form7->Height() + (small ? 40 : 35));
    const vcl::TRect v = VariableWindowBounds();
    SetLeft(v.Left);
    SetTop(v.Height() + Form1->Height() - Height() - 30);
}

void TForm25::FormClose(vcl::TObject*, vcl::TCloseAction& Action)
{
    for (TForm17* legend : Legends)
        if (legend->Visible()) legend->Hide();
    Action = vcl::caFree;
}

void TForm25::Image1Click(vcl::TObject*)
{
    if (Form28->ListBox1->Items()->Count() < 1 || Legends.empty()) return;
    TForm17* current = Legends.back();
    DockAtBottomRight(current, this);
    current->Show();
}

} // namespace census
