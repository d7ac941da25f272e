// The toolbar's census-sector tools (the sector map and the sector
// description, by a map click or by the sector's code) and the municipality
// profile tool.
#include "maptools/SectorAndProfileTools.h"

#include "common/FormSupport.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/SectorRules.h"
#include "common/SharedState.h"
#include "maptools/DESCSETOR.h"
#include "maptools/Descricao.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTable.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit7.h"

#include <vcl/dialogs.h>

namespace census {

namespace {

const QString kSectorToolLevelRefusal = QStringLiteral("Opção não disponível para este nível geográfico");

} // namespace

void CloseSectorWindows()
{
    for (vcl::TForm* f : {static_cast<vcl::TForm*>(textosetor), static_cast<vcl::TForm*>(Desetor)})
        if (f && f->Visible()) f->Close();
}

void BuildSectorMenu(TForm1& form)
{
    form.PopupMenu5 = new vcl::TPopupMenu(&form);
    form.PopupMenu5->Name = QStringLiteral("PopupMenu5");
    auto add = [&form](const char* name, const char* caption, ToolbarCommand click) {
        auto* item = new vcl::TMenuItem(&form);
        item->Name = QString::fromLatin1(name);
        item->SetCaption(QString::fromUtf8(caption));
        item->OnClick = [&form, click](vcl::TObject* s) { click(form, s); };
        form.PopupMenu5->Items()->Add(item);
    };
    add("mapa2", "Seleção pelo mapa", mapa1Click);
    add("cdigo2", "Seleção pelo código", cdigo1Click);
}

void SpeedButton31Click(TForm1&, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("pdf"))) return;
    ProfileWindowSweep();
    CloseSectorWindows();
    if (SectorMapRefused(GeoFileName)) {
        vcl::ShowMessage(kSectorToolLevelRefusal);
        return;
    }
    // The reader of the sector's map is the PDF reader setting (never a
    // fixed path under the application folder).
    vcl::Screen->SetCursor(vcl::crDefault);
    Form7->MapLT1->SetMousePointer(kPointingCursor);
}

void SpeedButton33Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("descricao"))) return;
    ProfileWindowSweep();
    CloseSectorWindows();
    if (SectorDescriptionRefused(GeoFileName)) {
        vcl::ShowMessage(kSectorToolLevelRefusal);
        return;
    }
    // "Seleção pelo mapa" or "Seleção pelo código", under the button.
    const vcl::TSpeedButton* b = toolbarButton(ToolbarButton::SectorDescription);
    form.PopupMenu5->Popup(b->Left() + 4, b->Top() + 3 * b->Height() - 1);
}

void mapa1Click(TForm1&, vcl::TObject*)
{
    // Chosen from the main menu too: the description tool is the one down.
    toolbarButton(ToolbarButton::SectorDescription)->SetDown(true);
    Form7->MapLT1->SetMousePointer(kPointingCursor);
}

void cdigo1Click(TForm1&, vcl::TObject*) { Desetor->Show(); }

void SpeedButton34Click(TForm1&, vcl::TObject*)
{
    toolbarButton(ToolbarButton::MunicipalProfile)->SetDown(true);
    if (ContextHelp(QStringLiteral("perfil"))) return;
    Form7->MapLT1->SetMousePointer(kPointingCursor);
}

} // namespace census
