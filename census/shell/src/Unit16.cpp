/*
 * Shows a fixed square picture window and, when the form is created, places it just right of the
 * variable window. Its vertical place comes from the heights of the variable window and of Form1.
 */
#include "shell/Unit16.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "shell/StarterMap.h"

namespace census {

TForm16* Form16 = nullptr;

namespace {

constexpr int kPictureSide = 378;
constexpr int kFootGap = 2;
constexpr int kBoxSide = 10;

} // namespace

TForm16::TForm16(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form16");
    SetCaption(QStringLiteral("Form16"));
    SetColor(vcl::clGray);
    SetClientSize(kPictureSide, kPictureSide);
    // The labels and the box lie under the picture, which fills the window.
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QString(), 8, 8);
    Label2 = makeLabel(this, this, QStringLiteral("Label2"), QStringLiteral("Variável"), 8, 24);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 8, 44, kBoxSide, kBoxSide);
    Image1 = new vcl::TImage(this);
    Image1->Name = QStringLiteral("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(0, 0, kPictureSide, kPictureSide);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
}

void TForm16::FormCreate(vcl::TObject*)
{
    // Without a bounds command an empty rectangle is used, which puts the left edge at 0.
    const vcl::TRect variable = Commands().variables.variableWindowBounds
                                    ? Commands().variables.variableWindowBounds()
                                    : vcl::TRect{};
    SetLeft(variable.Left + variable.Width());
    // With a variable window 500 high, Form1 80 and this form 378, the top is 500 + 80 - 378 - 2 =
    // 200, so the foot ends 2 above 580.
    SetTop(variable.Height() + (Form1 ? Form1->Height() : 0) - Height() - kFootGap);
}

} // namespace census
