#include "shell/Unit28.h"

#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "common/StarterMapGlobals.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit32.h"

namespace census {

TForm28* Form28 = nullptr;

TForm28::TForm28(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form28");
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
    ListBox2 = hiddenList(this, QStringLiteral("ListBox2"));
    ListBox3 = hiddenList(this, QStringLiteral("ListBox3"));
}

void ResetLayerLists()
{
    Form28->ListBox1->Clear();
    Form28->ListBox2->Clear();
    Form28->ListBox3->Clear();
    InsertedLayerCount = 0;
    ThemeLayerShown = 0;
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    Form1->Legendadascamadas1->SetEnabled(false);
    Form32->ListBox1->Clear();
    Form32->ListBox1->Items()->Add(InFolder(DataDir, BaseFileName + QStringLiteral(".shp")));
}

} // namespace census
