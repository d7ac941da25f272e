/*
 * Provides a hint strip that paints the chosen variable on a double click, whether it lands on the
 * form or on its panel.
 */
#include "shell/Unit58.h"

#include "common/Commands.h"

namespace census {

TForm58* Form58 = nullptr;

TForm58::TForm58(vcl::TComponent* AOwner) : THintStrip(AOwner, QStringLiteral("Form58"), 0xF2FFFF, true)
{
    OnDblClick = [this](vcl::TObject* s) { FormDblClick(s); };
    Panel2->OnDblClick = [this](vcl::TObject* s) { Panel2DblClick(s); };
}

void TForm58::FormDblClick(vcl::TObject* Sender)
{
    // Does nothing while no paint command has been set.
    if (Commands().thematic.paintChosenVariable) Commands().thematic.paintChosenVariable(Sender);
}

void TForm58::Panel2DblClick(vcl::TObject* Sender) { FormDblClick(Sender); }

} // namespace census
