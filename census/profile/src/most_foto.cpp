/*
 * Shows one picture stretched over a small tool window. Form39 makes a new window for each chosen
 * photo and sets the list, file name and picture before Show, since activation reads the first
 * two.
 */
#include "profile/most_foto.h"

#include "common/FormSupport.h"

namespace census {

TForm40* Form40 = nullptr;

namespace {

constexpr int kSmallFontSize = 6;

} // namespace

TForm40::TForm40(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form40");
    SetBorderStyle(vcl::bsToolWindow);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetCaption(QStringLiteral("Fotos"));
    SetClientSize(291, 241);
    Image1 = new vcl::TImage(this);
    Image1->Name = QStringLiteral("Image1");
    Image1->SetParent(this);
    Image1->SetAlign(vcl::alClient);
    Image1->SetStretch(true);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm40::FormCreate(vcl::TObject*) {}

void TForm40::FormActivate(vcl::TObject*)
{
    ScaleToForm(this, kSmallFontSize);
    // A list at left 100 and 150 wide puts the photo at left 250.
    if (List) {
        SetLeft(List->Left() + List->Width());
        SetTop(List->Top());
    }
    SetCaption(FileName);
}

} // namespace census
