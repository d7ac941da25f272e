/*
 * Builds a small tool window for information about a layer: a heading above a read-only memo that
 * fills the rest of the client area.
 */
#include "shell/most_hist.h"

#include "common/FormSupport.h"

namespace census {

TForm41* Form41 = nullptr;

TForm41::TForm41(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form41");
    SetBorderStyle(vcl::bsToolWindow);
    SetCaption(QStringLiteral("Camada"));
    SetClientSize(300, 220);
    Label1 =
        makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Informações sobre camada"), 8, 6);
    // Label2 sits exactly where Label1 does, so it starts hidden to keep the two texts from
    // overlapping.
    Label2 = makeLabel(this, this, QStringLiteral("Label2"), QString(), 8, 6);
    Label2->SetVisible(false);
    Memo1 = new vcl::TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->SetParent(this);
    // Leaves a margin of 8 at the left, right and bottom of the 300 by 220 client area.
    Memo1->SetBounds(8, 24, 284, 188);
    Memo1->SetReadOnly(true);
    Memo1->SetScrollBars(vcl::ssVertical);
}

} // namespace census
