#include "shell/Unit10.h"

#include "common/FormSupport.h"

namespace census {

TForm10* Form10 = nullptr;

TForm10::TForm10(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form10");
    Panel7 = makePanel(this, this, QStringLiteral("Panel7"), 8, 150, 20, 14);
    Panel7->SetColor(0xFFFFFF);
    Panel3 = makePanel(this, this, QStringLiteral("Panel3"), 8, 4, 213, 17);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Outros       "), 34, 150);
    Label21 = makeLabel(this, this, QStringLiteral("Label21"), QStringLiteral("Obs."), 190, 40);
    vcl::TLabel** counts[] = {&Label22, &Label23, &Label24, &Label25, &Label26, &Label27};
    for (int i = 0; i < 6; ++i)
        *counts[i] =
            makeLabel(this, this, QStringLiteral("Label%1").arg(22 + i), QString(), 190, 60 + i * 18);
}

vcl::TLabel* TForm10::CountLabel(int n) const
{
    vcl::TLabel* const labels[] = {Label21, Label22, Label23, Label24, Label25, Label26, Label27};
    return labels[n - 21];
}

} // namespace census
