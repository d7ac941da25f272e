/*
 * Lists the layers inserted in the map and removes the one the user picks. The hidden ListBox1
 * keeps full paths in list order, ListBox2 the same paths reversed to match map positions, and
 * ListBox4 shows bare file names. Form32's list runs one row ahead, because its row 0 is the
 * level's own layer. A removal has to update the map, the colours and these lists together, since
 * they are matched by index.
 */
#include "shell/Unit28.h"

#include "common/FormSupport.h"
#include "common/MapViewState.h"
#include "common/SharedState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit32.h"
#include "shell/Unit7.h"

#include <win/path.h>

namespace census {

TForm28* Form28 = nullptr;

vcl::TSpeedButton* LayerWindowButton(vcl::TForm* form, const QString& name, const QString& hint,
                                     const QString& caption, int left, int top)
{
    auto* b = makeSpeedButton(form, form, name, left, top, hint);
    b->SetCaption(caption);
    return b;
}

TForm28::TForm28(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form28");
    SetBorderStyle(vcl::bsToolWindow);
    SetCaption(QStringLiteral("Camadas"));
    SetClientSize(250, 160);
    label1 = makeLabel(this, this, QStringLiteral("label1"), QStringLiteral("Escolha a Camada ser deletado:"),
                       8, 6);
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
    ListBox2 = hiddenList(this, QStringLiteral("ListBox2"));
    ListBox3 = hiddenList(this, QStringLiteral("ListBox3"));
    ListBox4 = new vcl::TListBox(this);
    ListBox4->Name = QStringLiteral("ListBox4");
    ListBox4->SetParent(this);
    ListBox4->SetBounds(8, 24, 200, 100);
    // A single click on a row already deletes that layer; the button runs the same handler on the
    // current row.
    ListBox4->OnClick = [this](vcl::TObject* s) { ListBox1DblClick(s); };
    Button3 = new vcl::TButton(this);
    Button3->Name = QStringLiteral("Button3");
    Button3->SetParent(this);
    Button3->SetBounds(214, 24, 28, 25);
    Button3->SetCaption(QStringLiteral(">"));
    Button3->SetHint(QStringLiteral("Deleta Município Selecionado"));
    Button3->OnClick = [this](vcl::TObject* s) { ListBox1DblClick(s); };
    SpeedButton2 = LayerWindowButton(this, QStringLiteral("SpeedButton2"),
                                     QStringLiteral("Retorna à Tela Anterior"), QStringLiteral("<"), 8, 130);
    SpeedButton2->OnClick = [this](vcl::TObject*) { Close(); };
    SpeedButton6 = LayerWindowButton(this, QStringLiteral("SpeedButton6"), QStringLiteral("Ajuda"),
                                     QStringLiteral("?"), 36, 130);
    SpeedButton6->OnClick = [](vcl::TObject*) { OpenHelpFromAppDir(QStringLiteral("camexc")); };
    OnCreate = [this](vcl::TObject*) { CentreOnScreen(this); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

// Refills ListBox2 with ListBox1 reversed: paths A, B, C become C, B, A, so the position of a path
// in ListBox2 is its index in Form7's map layers.
void RebuildMapOrder()
{
    const QStringList paths = Form28->ListBox1->Items()->toStringList();
    Form28->ListBox2->Clear();
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) Form28->ListBox2->Items()->Add(*it);
}

// Refills the visible list from the stored paths on activation, so row k of ListBox4 stands for
// row k of ListBox1.
void TForm28::FormActivate(vcl::TObject*)
{
    ListBox4->Clear();
    for (const QString& p : ListBox1->Items()->toStringList())
        ListBox4->Items()->Add(win::ExtractFileName(p));
}

void TForm28::ListBox1DblClick(vcl::TObject*)
{
    const int k = ListBox4->ItemIndex();
    // ItemIndex is negative when no row is chosen, and then nothing is deleted.
    if (k < 0 || k >= ListBox1->Items()->Count()) return;
    const QString path = ListBox1->Items()->Strings(k);
    // Brings ListBox2 up to date before it is searched. With A, B, C listed, choosing A (k = 0)
    // gives position 2, and map layer 2 is removed.
    RebuildMapOrder();
    const int position = ListBox2->Items()->IndexOf(path);
    if (position >= 0 && position < Form7->MapLT1->Layers.Count()) Form7->MapLT1->Layers.Remove(position);
    if (k < int(InsertedLayerColors.size())) InsertedLayerColors.erase(InsertedLayerColors.begin() + k);
    // Taken from the size of the colour list, so count and colours agree after the removal.
    InsertedLayerCount = int(InsertedLayerColors.size());
    const int i = ListBox1->Items()->IndexOf(path);
    ListBox1->Items()->Delete(i);
    // Both lists run parallel to ListBox1 but may hold fewer rows, hence the check before
    // deleting.
    for (vcl::TListBox* l : {ListBox3, ListBox4})
        if (i < l->Items()->Count()) l->Items()->Delete(i);
    vcl::TStrings* identify = Form32->ListBox1->Items();
    // Inserted layer i sits at row i + 1 of the identify list. When the deleted layer is the one
    // being identified, row i takes over; for i = 0 that is the level's own layer. This is done
    // before row i + 1 is deleted below.
    if (i + 1 < identify->Count() && identify->Strings(i + 1) == IdentifyLayerPath) {
        // The layer inserted before it (or the level's own) is identified now.
        ThemeLayerShown = 0;
        Form32->FormActivate(Form32);
        Form32->ListBox2->SetItemIndex(i);
        Form32->ListBox1DblClick(Form32);
    }
    if (i + 1 < identify->Count()) identify->Delete(i + 1);
    if (i + 1 < Form32->ListBox2->Items()->Count()) Form32->ListBox2->Items()->Delete(i + 1);
    RebuildMapOrder();
    // With no inserted layer left, the indicator commands are available again and the layer legend
    // has nothing to show.
    if (ListBox1->Items()->Count() == 0) {
        toolbarButton(ToolbarButton::Indicator)->SetEnabled(true);
        Form1->Calculaindicador1->SetEnabled(true);
        toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
        Form1->Legendadascamadas1->SetEnabled(false);
    }
}

// Empties the path lists and Form32's list and turns the legend commands off. Unlike
// ResetLayerLists it leaves the colours and their count alone and puts no level layer back in
// Form32's list.
void ForgetInsertedLayers()
{
    Form28->ListBox2->Clear();
    Form28->ListBox1->Clear();
    Form28->ListBox3->Clear();
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    Form1->Legendadascamadas1->SetEnabled(false);
    Form32->ListBox1->Clear();
}

// Returns the layer state to that of a level without inserted layers: lists, colours, count and
// shown theme layer are all cleared.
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
    // Puts the level's own shapefile in row 0, on which the i + 1 offset in ListBox1DblClick
    // rests.
    Form32->ListBox1->Items()->Add(InFolder(DataDir, BaseFileName + QStringLiteral(".shp")));
}

} // namespace census
