// The toolbar window (`TForm1`, form variable `Form1`): the program's command
// strip across the top of the screen, the owner of most of the shared state
// and of hidden working controls that other windows use as state.
#pragma once
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"

#include <bde/query.h>
#include <bde/session.h>
#include <bde/table.h>
#include <maplt/map.h>
#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/extctrls.h>
#include <vcl/filectrl.h>
#include <vcl/forms.h>
#include <vcl/menus.h>
#include <vcl/stdctrls.h>

#include <memory>

namespace census {

class TForm1 : public vcl::TForm {
public:
    // Made from the button and menu tables (shell/src/ToolbarWindow.cpp).
    explicit TForm1(vcl::TComponent* AOwner);

    // ---- Controls -------------------------------------------------------------
    vcl::TPanel* MapToolbar;
    vcl::TBevel* Bevel2;
    vcl::TPanel* Panel4;
    // The map tools of group 1 that have names of their own.
    vcl::TSpeedButton* ZoomBtn;
    vcl::TSpeedButton* FullExtentBtn;
    vcl::TSpeedButton* PanBtn;
    vcl::TSpeedButton* IdentifyBtn;
    // Coordinate read-out of the distance and position tools.
    vcl::TEdit* Edit4;
    vcl::TEdit* Edit5;
    vcl::TEdit* Edit8;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TLabel* Label11;
    // Hidden working controls.
    vcl::TPanel* Panel2;
    maplt::TMapLT* MapLT1;
    vcl::TEdit* Edit1; // the hidden search box (first in the tab order)
    vcl::TEdit* Edit3;
    vcl::TEdit* Edit6;
    vcl::TEdit* Edit7;
    vcl::TListBox* ListBox4; // variable descriptions
    vcl::TListBox* ListBox8; // codigos.txt
    vcl::TListBox* ListBox9; // base.txt
    vcl::TMemo* Memo2;       // notes of the table
    vcl::TFileListBox* FileListBox3;
    vcl::TDirectoryListBox* DirectoryListBox1;
    vcl::TDriveComboBox* DriveComboBox1;
    vcl::TPanel* Panel5;
    // Menus.
    vcl::TMainMenu* MainMenu1;
    vcl::TMenuItem* AjudadeContexto1;
    vcl::TMenuItem* CursorOriginal1;
    vcl::TMenuItem* SobreasBasedeInformaes1;
    vcl::TMenuItem* Mostralegenda1; // "Seleciona variável"
    vcl::TMenuItem* Legendadascamadas1;
    vcl::TMenuItem* Imprimemapa1;
    vcl::TMenuItem* Gravamapa1;
    vcl::TMenuItem* Calculadistncia1;
    vcl::TMenuItem* Perfildomunicpio1;
    vcl::TMenuItem* Calculaindicador1;
    vcl::TMenuItem* Visualizamapadosetorcensitriourbano1;
    vcl::TMenuItem* Descriodosetorurbano1;
    vcl::TMenuItem* Mostratabeladosmunicpiosselecionados1;
    vcl::TMenuItem* Seleodetensgeogrficoporunidadesgeogrfica2;
    vcl::TMenuItem* Informaodotemselecionada1;
    vcl::TPopupMenu* PopupMenu7;
    vcl::TPopupMenu* PopupMenu8;

    // ---- Handlers ---------------------------------------------------------------
    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormDeactivate(vcl::TObject* Sender);
    void ApplicationActivate(vcl::TObject* Sender);
    void ConnectToDB();
    void SpeedButton29Click(vcl::TObject* Sender); // "Ajuda de Contexto"
    void SpeedButton44Click(vcl::TObject* Sender); // census-2010 synopsis move
    void SobreasBasedeInformaes1Click(vcl::TObject* Sender);
    void PopupMenu7Click(vcl::TObject* Sender);
    void PopupMenu8Click(vcl::TObject* Sender);
    void Panel2Resize(vcl::TObject* Sender);
    // The pop-up of the class-count menus (thematic/ClassMenus.h).
    vcl::TPopupMenu* PopupMenu2 = nullptr;

    // "Seleção pelo mapa" / "Seleção pelo código" of the sector description
    // (made by the map tools, maptools/SectorAndProfileTools.h).
    vcl::TPopupMenu* PopupMenu5 = nullptr;

    // ---- Menus and commands (shell/src/ToolbarTools.cpp) ------------------------
    void SpeedButton2Click(vcl::TObject* Sender); // legend of the map
    void Cartogramaporcamadas1Click(vcl::TObject* Sender);
    void SpeedButton16Click(vcl::TObject* Sender); // sheet of the variable's units
    void Mostratabelademunicpios1Click(vcl::TObject* Sender);
    void SpeedButton3Click(vcl::TObject* Sender); // colour menu
    void SpeedButton3MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                               int Y);
    void Cor1Click(vcl::TObject* Sender);
    void azul1Click(vcl::TObject* Sender);
    void Verde1Click(vcl::TObject* Sender);
    void Lilas1Click(vcl::TObject* Sender);
    void SpeedButton21Click(vcl::TObject* Sender); // help menu
    void SpeedButton22Click(vcl::TObject* Sender); // back to the start menu
    void Retornatelainicial1Click(vcl::TObject* Sender);
    void SpeedButton32Click(vcl::TObject* Sender); // minimise
    void Cartogramaporvarivel1Click(vcl::TObject* Sender);
    void Municpios1Click(vcl::TObject* Sender);
    void UnidadesdaFederao1Click(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void MapToolbarMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    // A hint text of a button shown in the map window's hint line.
    void ShowHintText(const QString& text);
    void SpeedButton28Click(vcl::TObject* Sender); // "Cursor Original"
    // The hidden search box's Enter: the item of that name found on the map.
    void Edit1KeyPress(vcl::TObject* Sender, char16_t& Key);

    // ---- Dialogs and the selection pop-up --------------------------------------
    // The open and colour dialogs (the inserted layers, the map comparison).
    vcl::TOpenDialog* OpenDialog1;
    vcl::TColorDialog* ColorDialog1;
    // The pop-up of the multiple selections and its level-group entry, made
    // by the selection commands (selection/SelectionCommands.h).
    vcl::TPopupMenu* PopupMenu4 = nullptr;
    vcl::TMenuItem* TodosMesorregiesdedeterminadasUnidadesdaFederao1 = nullptr;

    // ---- Working tables ---------------------------------------------------------
    std::unique_ptr<bde::TQuery> Query1 = std::make_unique<bde::TQuery>();
    std::unique_ptr<bde::TSession> Session1 = std::make_unique<bde::TSession>();

    // ---- The globe viewer's controls (its commands: output/GlobeViewer.h, output/PaintedKml.h)
    // The colour table "trivok.dbf" the painted KML writer refills.
    std::unique_ptr<bde::TTable> Table5 = std::make_unique<bde::TTable>();
    // The viewer menu: "Trivok Transparente" and "Trivok Pintado" with its
    // four opacities.
    vcl::TPopupMenu* PopupMenu9 = nullptr;
    vcl::TMenuItem* TrivokTransparente1 = nullptr;
    vcl::TMenuItem* TrivokPintado1 = nullptr;
    vcl::TMenuItem* N251 = nullptr;
    vcl::TMenuItem* N501 = nullptr;
    vcl::TMenuItem* N751 = nullptr;
    vcl::TMenuItem* N1001 = nullptr;

    // The map output's controls: the save menu ("Grava Cartograma") with its
    // JPEG and vector items and the dialogs (its commands: output/MapOutput.h).
    vcl::TPopupMenu* PopupMenu6 = nullptr;
    vcl::TMenuItem* ArquivoImagemJPEG1 = nullptr;
    vcl::TMenuItem* ArquivoVetorialWMF1 = nullptr;
    vcl::TPrintDialog* PrintDialog1 = nullptr;
    vcl::TSaveDialog* SaveDialog1 = nullptr;

    // Waits and key strokes, as the globe-viewer road calls them.
    void delay(int ms);
    void PostKeyEx32(std::uint16_t key, unsigned shift, bool special);
    void verifica();

private:
    // Reads a text file's lines, cut to their first `width` characters, into
    // `list`; false when it cannot be opened.
    bool readColumns(const QString& file, vcl::TListBox* list, int first, int width);
    void readDictionary(const QString& file);
};

extern TForm1* Form1;

// Fills Form1.ListBox4 from AppDir\var_Brasilmunicipio.txt; a missing file
// is reported and leaves the list empty.
void LoadVariableNames();

} // namespace census
