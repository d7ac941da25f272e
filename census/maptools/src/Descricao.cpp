/*
 * Runs the shared description form without its list: activation calls the double-click handler
 * directly, and Edit1, though hidden, still carries the code.
 */
#include "maptools/Descricao.h"

namespace census {

Ttextosetor* textosetor = nullptr;

Ttextosetor::Ttextosetor(vcl::TComponent* AOwner) : SectorDescriptionForm(AOwner)
{
    Name = QStringLiteral("textosetor");
    // Only the description shows; the code comes from the map.
    for (vcl::TControl* c : {static_cast<vcl::TControl*>(Edit1), static_cast<vcl::TControl*>(StringGrid1),
                             static_cast<vcl::TControl*>(Label7)})
        c->SetVisible(false);
    SetClientSize(412, 400);
    Label1->SetLeft(8);
    Label2->SetLeft(118);
    Memo1->SetLeft(8);
    SpeedButton9->SetLeft(8);
    SpeedButton10->SetLeft(40);
    SpeedButton2->SetLeft(72);
}

// Edit1 must be filled before the window is activated; its text is returned without trimming or
// checking.
QString Ttextosetor::chosenCode() { return Edit1->Text(); }

void Ttextosetor::activated() { StringGrid1DblClick(this); }

} // namespace census
