/*
 * Entry points through which other layers show the municipality strip or a record, or put the
 * profile windows away.
 */
#include "profile/Profile.h"

#include "profile/inf_munic.h"
#include "profile/most_foto.h"
#include "profile/most_hist.h"
#include "profile/most_video.h"
#include "profile/nomefotos.h"
#include "common/FormSupport.h"

namespace census {

void ShowMunicipalProfile() { Form38->Show(); }

void ShowLayerRecord(const QStringList& lines)
{
    Form41->Memo1->Clear();
    for (const QString& line : lines) Form41->Memo1->Lines()->Add(line);
    Form41->Strip = Form38;
    Form41->Show();
}

void HideProfileWindows()
{
    HideIfShown(Form40);
    HideIfShown(Form41);
    // Closed, not hidden, because the close handler is what stops the player.
    if (Form42 && Form42->Visible()) Form42->Close();
    HideIfShown(Form39);
    HideIfShown(Form38);
}

} // namespace census
