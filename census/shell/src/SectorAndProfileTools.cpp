// The toolbar's census-sector tools (the sector map and the sector
// description, by a map click or by the sector's code) and the municipality
// profile tool.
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
#include "shell/DESCSETOR.h"
#include "shell/Descricao.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTable.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit7.h"

#include <vcl/dialogs.h>

namespace census {

namespace {

const QString kLevelRefusal = QStringLiteral("Opção não disponível para este nível geográfico");

void closeSectorWindows()
{
    for (vcl::TForm* f : {static_cast<vcl::TForm*>(textosetor), static_cast<vcl::TForm*>(Desetor)})
        if (f && f->Visible()) f->Close();
}

} // namespace

void TForm1::BuildSectorMenu()
{
    PopupMenu5 = new vcl::TPopupMenu(this);
    PopupMenu5->Name = QStringLiteral("PopupMenu5");
    auto add = [this](const char* name, const char* caption, ToolbarCommand click) {
        auto* item = new vcl::TMenuItem(this);
        item->Name = QString::fromLatin1(name);
        item->SetCaption(QString::fromUtf8(caption));
        item->OnClick = [this, click](vcl::TObject* s) { click(*this, s); };
        PopupMenu5->Items()->Add(item);
    };
    add("mapa2", "Seleção pelo mapa", &TForm1::mapa1Click);
    add("cdigo2", "Seleção pelo código", &TForm1::cdigo1Click);
}

void TForm1::SpeedButton31Click(vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("pdf"))) return;
    ProfileWindowSweep();
    closeSectorWindows();
    if (SectorMapRefused(GeoFileName)) {
        vcl::ShowMessage(kLevelRefusal);
        return;
    }
    // The reader of the sector's map is the PDF reader setting (never a
    // fixed path under the application folder).
    vcl::Screen->SetCursor(vcl::crDefault);
    Form7->MapLT1->SetMousePointer(kPointingCursor);
}

void TForm1::SpeedButton33Click(vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("descricao"))) return;
    ProfileWindowSweep();
    closeSectorWindows();
    if (SectorDescriptionRefused(GeoFileName)) {
        vcl::ShowMessage(kLevelRefusal);
        return;
    }
    // "Seleção pelo mapa" or "Seleção pelo código", under the button.
    const vcl::TSpeedButton* b = toolbarButton(ToolbarButton::SectorDescription);
    PopupMenu5->Popup(b->Left() + 4, b->Top() + 3 * b->Height() - 1);
}

void TForm1::mapa1Click(vcl::TObject*)
{
    // Chosen from the main menu too: the description tool is the one down.
    toolbarButton(ToolbarButton::SectorDescription)->SetDown(true);
    Form7->MapLT1->SetMousePointer(kPointingCursor);
}

void TForm1::cdigo1Click(vcl::TObject*) { Desetor->Show(); }

void TForm1::SpeedButton34Click(vcl::TObject*)
{
    toolbarButton(ToolbarButton::MunicipalProfile)->SetDown(true);
    if (ContextHelp(QStringLiteral("perfil"))) return;
    Form7->MapLT1->SetMousePointer(kPointingCursor);
}

} // namespace census
