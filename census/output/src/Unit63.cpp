/*
 * Builds a small tool window for a class legend: a read-only memo under the variable heading, five
 * rows with a swatch and two labels, and a white row for other values. The constructor leaves the
 * range labels empty and keeps the row controls in arrays, so they can be reached by row number.
 */
#include "output/Unit63.h"

#include "common/FormSupport.h"

namespace census {

TForm63* Form63 = nullptr;

namespace {

constexpr int kRowHeight = 15;
// The class rows start at 89, 104, 119, 134 and 149. The last row starts at 89 + 5 * 15 = 164 and
// its 12-pixel swatch ends at 176, inside the client height of 185, so a further row needs a
// taller window.
constexpr int kFirstRowTop = 89;
// Also bounds the index into ClassSwatches, LowerLabels and UpperLabels, which must hold at least
// this many entries.
constexpr int kClassRows = 5;

} // namespace

TForm63::TForm63(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form63");
    SetCaption(QStringLiteral("Legenda Trivok"));
    SetBorderStyle(vcl::bsToolWindow);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetColor(vcl::clBtnFace);
    SetClientSize(229, 185);
    Label13 = makeLabel(this, this, QStringLiteral("Label13"), QStringLiteral("Variável :"), 8, 3);
    Label13->Font()->SetStyle(vcl::fsBold);
    Memo1 = placedControl<vcl::TMemo>(this, this, QStringLiteral("Memo1"), 8, 18, 213, 32);
    Memo1->SetReadOnly(true);
    Label8 = makeLabel(this, this, QStringLiteral("Label8"), QStringLiteral("Faixas"), 34, 73);
    Label8->Font()->SetStyle(vcl::fsBold);
    int name = 2; // the row labels are Label2 .. Label11 in pairs
    for (int row = 0; row < kClassRows; ++row) {
        const int top = kFirstRowTop + row * kRowHeight;
        // Rows 0 to 4 take the names Panel2 to Panel6, which leaves Panel7 for the row below them.
        ClassSwatches[row] = makePanel(this, this, QStringLiteral("Panel%1").arg(row + 2), 8, top, 20, 12);
        LowerLabels[row] = makeLabel(this, this, QStringLiteral("Label%1").arg(name++), QString(), 34, top);
        UpperLabels[row] = makeLabel(this, this, QStringLiteral("Label%1").arg(name++), QString(), 106, top);
    }
    Panel7 =
        makePanel(this, this, QStringLiteral("Panel7"), 8, kFirstRowTop + kClassRows * kRowHeight, 20, 12);
    Panel7->SetColor(vcl::clWhite);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Outros"), 34,
                       kFirstRowTop + kClassRows * kRowHeight);
}

} // namespace census
