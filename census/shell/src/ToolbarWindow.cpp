// The toolbar window's making: its panels, the strip's buttons and the main
// menu from their tables (shell/ToolbarTable.h), and the hidden working
// controls the other windows use as state.
#include "shell/StarterMap.h"

#include "common/FormSupport.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTable.h"

namespace census {

// The order of steps matters: panels come before the controls placed on them, and the menu is
// built before its items are looked up. Every component is given the form as owner, which destroys
// it along with the form, so nothing here is deleted by hand.
TForm1::TForm1(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form1");
    // Registered before any child is made, so code called from the rest of the constructor can
    // already reach this window.
    SetToolbarWindow(this);
    SetBorderStyle(vcl::bsSingle);
    SetClientSize(646, 73);
    SetCaption(QStringLiteral("Velquara - Instituto de Estatística e Cartografia - VIRDANTEX"));

    // The hidden search box comes first, so typing in the window reaches it.
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), true);
    // Parked outside the client area rather than made invisible, because an invisible control
    // cannot take the focus; tab order 0 puts it first in line for it.
    Edit1->SetBounds(-200, -200, 121, 21);
    Edit1->TabOrder = 0;
    Edit1->OnKeyPress = [this](vcl::TObject* s, char16_t& k) { Edit1KeyPress(s, k); };

    MapToolbar = makePanel(this, this, QStringLiteral("MapToolbar"), 0, 0, 646, 73);
    MapToolbar->SetAlign(vcl::alTop);
    MapToolbar->SetBevelOuter(vcl::bvNone);
    Bevel2 = new vcl::TBevel(this);
    Bevel2->Name = QStringLiteral("Bevel2");
    Bevel2->SetParent(MapToolbar);
    Bevel2->SetShape(vcl::bsTopLine);
    Bevel2->SetBounds(0, 34, 646, 2);
    Panel4 = makePanel(this, MapToolbar, QStringLiteral("Panel4"), 0, 40, 643, 30);
    Panel4->SetBevelOuter(vcl::bvNone);

    BuildToolbarButtons(*this);
    OpenDialog1 = new vcl::TOpenDialog(this);
    OpenDialog1->Name = QStringLiteral("OpenDialog1");
    ColorDialog1 = new vcl::TColorDialog(this);
    ColorDialog1->Name = QStringLiteral("ColorDialog1");
    // The panel covers the whole 646 by 73 client area and receives the mouse in place of the form
    // beneath it, so it needs a handler of its own that passes the moves on.
    MapToolbar->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        MapToolbarMouseMove(s, sh, x, y);
    };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };

    Edit8 = makeEdit(this, MapToolbar, QStringLiteral("Edit8"), false);
    Edit8->SetBounds(0, 8, 60, 21);
    Label11 = makeLabel(this, MapToolbar, QStringLiteral("Label11"),
                        QStringLiteral("Graus e decimais de graus"), 0, 12);
    // Starts hidden; FormMouseMove hides it again whenever the pointer crosses the bare strip, and
    // HideDistanceReadout hides it together with Edit8.
    Label11->SetVisible(false);
    Edit5 = makeEdit(this, MapToolbar, QStringLiteral("Edit5"), false);
    Edit5->SetBounds(0, 8, 80, 21);
    Label3 = makeLabel(this, MapToolbar, QStringLiteral("Label3"), QStringLiteral("Y:"), 0, 12);
    Label3->SetVisible(false);
    Edit4 = makeEdit(this, MapToolbar, QStringLiteral("Edit4"), false);
    Edit4->SetBounds(0, 8, 80, 21);
    Label2 = makeLabel(this, MapToolbar, QStringLiteral("Label2"), QStringLiteral("X:"), 0, 12);
    Label2->SetVisible(false);

    // Holds this form's own MapLT1, which is a different control from the Form7->MapLT1 that the
    // toolbar commands zoom and flash. Its resizes go to Panel2Resize even though the panel stays
    // invisible.
    Panel2 = makePanel(this, this, QStringLiteral("Panel2"), -400, -400, 200, 150);
    Panel2->SetVisible(false);
    Panel2->OnResize = [this](vcl::TObject* s) { Panel2Resize(s); };
    MapLT1 = new maplt::TMapLT(this);
    MapLT1->Name = QStringLiteral("MapLT1");
    MapLT1->SetParent(Panel2);
    Edit3 = makeEdit(this, this, QStringLiteral("Edit3"), false);
    Edit6 = makeEdit(this, this, QStringLiteral("Edit6"), false);
    Edit7 = makeEdit(this, this, QStringLiteral("Edit7"), false);
    ListBox4 = hiddenList(this, QStringLiteral("ListBox4"));
    ListBox8 = hiddenList(this, QStringLiteral("ListBox8"));
    ListBox9 = hiddenList(this, QStringLiteral("ListBox9"));
    Memo2 = hiddenControl<vcl::TMemo>(this, QStringLiteral("Memo2"));
    FileListBox3 = hiddenControl<vcl::TFileListBox>(this, QStringLiteral("FileListBox3"));
    DirectoryListBox1 = hiddenControl<vcl::TDirectoryListBox>(this, QStringLiteral("DirectoryListBox1"));
    DriveComboBox1 = hiddenControl<vcl::TDriveComboBox>(this, QStringLiteral("DriveComboBox1"));
    Panel5 = makePanel(this, this, QStringLiteral("Panel5"), 0, 0, 10, 10);
    Panel5->SetVisible(false);

    MainMenu1 = new vcl::TMainMenu(this);
    BuildMainMenu(*this);
    // FindComponent gives null for an unknown name and the cast checks no type, so each name below
    // must be that of a menu item already made by BuildMainMenu. A misspelt one leaves its field
    // null and shows up only when the field is used.
    auto menuItem = [this](const char* name) {
        return static_cast<vcl::TMenuItem*>(FindComponent(QString::fromLatin1(name)));
    };
    AjudadeContexto1 = menuItem("AjudadeContexto1");
    CursorOriginal1 = menuItem("CursorOriginal1");
    SobreasBasedeInformaes1 = menuItem("SobreasBasedeInformaes1");
    Mostralegenda1 = menuItem("Mostralegenda1");
    Legendadascamadas1 = menuItem("Legendadascamadas1");
    Imprimemapa1 = menuItem("Imprimemapa1");
    Gravamapa1 = menuItem("Gravamapa1");
    Calculadistncia1 = menuItem("Calculadistncia1");
    Perfildomunicpio1 = menuItem("Perfildomunicpio1");
    // This item's component name is N5, unlike the others, whose field and component names agree.
    // SetDataChooserEntries reaches it through the field, so the lookup must keep the odd name.
    Calculaindicador1 = menuItem("N5");
    Visualizamapadosetorcensitriourbano1 = menuItem("Visualizamapadosetorcensitriourbano1");
    Descriodosetorurbano1 = menuItem("Descriodosetorurbano1");
    Mostratabeladosmunicpiosselecionados1 = menuItem("Mostratabeladosmunicpiosselecionados1");
    Seleodetensgeogrficoporunidadesgeogrfica2 = menuItem("Seleodetensgeogrficoporunidadesgeogrfica2");
    Informaodotemselecionada1 = menuItem("Informaodotemselecionada1");
    // Made without entries here; SpeedButton21Click opens it under the help button.
    PopupMenu7 = new vcl::TPopupMenu(this);
    PopupMenu7->Name = QStringLiteral("PopupMenu7");
    PopupMenu8 = new vcl::TPopupMenu(this);
    PopupMenu8->Name = QStringLiteral("PopupMenu8");

    // Attached last, when all the controls the handlers may touch exist.
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnDeactivate = [this](vcl::TObject* s) { FormDeactivate(s); };
}

} // namespace census
