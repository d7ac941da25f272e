/*
 * Keeps the lists of inserted layers and removes a layer from them and from the map. The hidden
 * list boxes are the data itself: paths and names in insertion order, and the map order derived
 * from the paths. A removal takes a copy of the lists, changes it and writes it back, together
 * with the lists of Form32, which must exist by then. Colours and count are kept apart in shared
 * state and must follow each change.
 */
#include "layers/Unit28.h"

#include "common/FormSupport.h"
#include "common/MapViewState.h"
#include "common/SharedState.h"
#include "shell/StarterMap.h"
#include "layers/LayerWindows.h"
#include "shell/Toolbar.h"
#include "layers/Unit32.h"
#include "shell/Unit7.h"

#include <win/path.h>

namespace census {

TForm28* Form28 = nullptr;

TForm28::TForm28(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form28");
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
    ListBox2 = hiddenList(this, QStringLiteral("ListBox2"));
    ListBox3 = hiddenList(this, QStringLiteral("ListBox3"));
    const LayerListWindowParts parts = SetUpLayerListWindow(
        this,
        {QStringLiteral("Escolha a Camada ser deletado:"), QStringLiteral("ListBox4"), QStringLiteral(">"),
         QStringLiteral("Deleta Município Selecionado"), QStringLiteral("camexc")},
        [this](vcl::TObject* s) { ListBox1DblClick(s); });
    label1 = parts.prompt;
    ListBox4 = parts.list;
    Button3 = parts.choose;
    SpeedButton2 = parts.back;
    SpeedButton6 = parts.help;
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

namespace {

// Replaces the whole content, keeping the order of `lines`; an empty list just clears the box.
void showList(vcl::TListBox* box, const QStringList& lines)
{
    box->Clear();
    for (const QString& line : lines) box->Items()->Add(line);
}

} // namespace

void RebuildMapOrder() { showList(Form28->ListBox2, MapOrder(Form28->ListBox1->Items()->toStringList())); }

// The result is a copy: changing it has no effect on the windows until ShowLayerLists writes it
// back.
LayerLists LayerListsShown()
{
    LayerLists lists;
    lists.paths = Form28->ListBox1->Items()->toStringList();
    lists.names = Form28->ListBox3->Items()->toStringList();
    lists.shownNames = Form28->ListBox4->Items()->toStringList();
    lists.identifyPaths = Form32->ListBox1->Items()->toStringList();
    lists.identifyShown = Form32->ListBox2->Items()->toStringList();
    return lists;
}

void ShowLayerLists(const LayerLists& lists)
{
    showList(Form28->ListBox1, lists.paths);
    // The map order is worked out again from the paths and is not carried in LayerLists, so the
    // two cannot disagree.
    showList(Form28->ListBox2, MapOrder(lists.paths));
    showList(Form28->ListBox3, lists.names);
    showList(Form28->ListBox4, lists.shownNames);
    showList(Form32->ListBox1, lists.identifyPaths);
    showList(Form32->ListBox2, lists.identifyShown);
}

// Row k shown is the file name of path k, which lets the removal use the chosen row as an index
// into the paths.
void TForm28::FormActivate(vcl::TObject*)
{
    ListBox4->Clear();
    for (const QString& p : ListBox1->Items()->toStringList())
        ListBox4->Items()->Add(win::ExtractFileName(p));
}

void TForm28::ListBox1DblClick(vcl::TObject*)
{
    const int k = ListBox4->ItemIndex();
    // ItemIndex is -1 when nothing is chosen, as when Enter presses the side button at once.
    if (k < 0 || k >= ListBox1->Items()->Count()) return;
    LayerLists lists = LayerListsShown();
    const QString path = lists.paths.at(k);
    // The map holds the latest layer first: with paths a, b, c, removing a (k = 0) looks in c, b,
    // a and finds position 2. This has to be read before the path leaves the lists.
    const int position = MapOrder(lists.paths).indexOf(path);
    if (position >= 0 && position < Form7->MapLT1->Layers.Count()) Form7->MapLT1->Layers.Remove(position);
    // A layer has a colour only once it was named, hence the check of the size.
    if (k < int(InsertedLayerColors.size())) InsertedLayerColors.erase(InsertedLayerColors.begin() + k);
    InsertedLayerCount = int(InsertedLayerColors.size());
    // Paths are unique, so this equals k; it is kept for the choice of the next layer to identify.
    const int i = int(lists.paths.indexOf(path));
    const bool wasIdentified = RemoveInsertedLayer(lists, i, IdentifyLayerPath);
    ShowLayerLists(lists);
    if (wasIdentified) {
        // The layer inserted before it (or the level's own) is identified now.
        ThemeLayerShown = 0;
        Form32->FormActivate(Form32);
        // In Form32 entry 0 is the table's own layer and inserted layer k is entry k + 1. Removing
        // layer 1 (entry 2) therefore chooses entry 1, layer 0; removing layer 0 chooses the
        // table's own.
        Form32->ListBox2->SetItemIndex(i);
        Form32->ListBox1DblClick(Form32);
    }
    if (lists.paths.isEmpty()) {
        toolbarButton(ToolbarButton::Indicator)->SetEnabled(true);
        Form1->Calculaindicador1->SetEnabled(true);
        toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
        Form1->Legendadascamadas1->SetEnabled(false);
    }
}

// Form32's list ends empty here, without the table's own layer that ResetLayerLists puts back.
void ForgetInsertedLayers()
{
    Form28->ListBox2->Clear();
    Form28->ListBox1->Clear();
    Form28->ListBox3->Clear();
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    Form1->Legendadascamadas1->SetEnabled(false);
    Form32->ListBox1->Clear();
}

void ResetLayerLists()
{
    for (vcl::TListBox* l : {Form28->ListBox1, Form28->ListBox2, Form28->ListBox3, Form28->ListBox4})
        l->Clear();
    InsertedLayerColors.clear();
    InsertedLayerCount = 0;
    ThemeLayerShown = 0;
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    Form1->Legendadascamadas1->SetEnabled(false);
    Form32->ListBox1->Clear();
    // The table's own layer must come first in the emptied list: later insertions append, which
    // gives inserted layer k its entry k + 1.
    Form32->ListBox1->Items()->Add(InFolder(DataDir, BaseFileName + QStringLiteral(".shp")));
}

} // namespace census
