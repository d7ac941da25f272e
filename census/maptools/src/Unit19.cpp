/*
 * Shows the measured distance between two map items as a three-line text in a small tool window.
 * The measurement arrives through shared state: the two labels and the text of Edit8 on Form1 must
 * be set before the window is activated, because FormActivate rebuilds the report from them each
 * time.
 */
#include "maptools/Unit19.h"

#include "common/MapViewState.h"
#include "shell/StarterMap.h"
#include "variables/VariableWindow.h"

namespace census {

TForm19* Form19 = nullptr;

// Cuts without rounding, at a decimal comma only: "12,3456" becomes "12,34", "1,999" becomes
// "1,99", and "12,3" or "12" stays as it is. Cutting twice changes nothing, so repeated activation
// is harmless.
QString CutToTwoDecimals(const QString& text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    return comma < 0 ? text : text.left(comma + 3);
}

QStringList DistanceReport(const QString& label1, const QString& label2, const QString& distance)
{
    return {QStringLiteral("Distância entre um ponto do ítem geográfico - ") + label1,
            QStringLiteral("e um ponto do ítem geográfico - ") + label2,
            QStringLiteral("é aproximadamente ") + distance + QStringLiteral(" Km")};
}

TForm19::TForm19(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form19");
    SetBorderStyle(vcl::bsSizeToolWin);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetColor(vcl::clBtnFace);
    SetCaption(QStringLiteral("Distância"));
    SetClientSize(360, 112);
    Memo1 = new vcl::TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->SetParent(this);
    Memo1->SetAlign(vcl::alClient);
    Memo1->SetReadOnly(true);
    Memo1->Font()->SetName(QStringLiteral("Arial"));
    Memo1->Font()->SetSize(8);
    Memo1->SetColor(vcl::clScrollBar);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm19::FormCreate(vcl::TObject*)
{
    // Starts where a window as wide as the variable window would end at the screen's left edge,
    // centred vertically.
    SetLeft(VariableWindowBounds().Width());
    SetTop((vcl::Screen->Height() - Height()) / 2);
}

void TForm19::FormActivate(vcl::TObject*)
{
    // The shortened text goes back into Edit8 first, so the toolbar and the report show the same
    // figure.
    Form1->Edit8->SetText(CutToTwoDecimals(Form1->Edit8->Text()));
    Memo1->Clear();
    for (const QString& l : DistanceReport(DistanceLabel1, DistanceLabel2, Form1->Edit8->Text()))
        Memo1->Lines()->Add(l);
}

} // namespace census
