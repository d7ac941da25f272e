// Outside file import (`TForm67`, form variable `Form67`, "Aquivo
// externo"): the mesh year and level, the name of the data set to make, and
// the import of a .dbf, .xls or .csv file whose first column holds the
// units' codes. The window's level and year choice are its own: the file
// names it found (`VarTable`, `GeoFileName`) are put back when it closes.
#pragma once
#include "catalogue/OutsideImport.h"

#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/filectrl.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm68;

class TForm67 : public vcl::TForm {
public:
    explicit TForm67(vcl::TComponent* AOwner);

    vcl::TSpeedButton* SpeedButton1; // close
    vcl::TSpeedButton* SpeedButton2; // the import
    vcl::TLabel* Label1;             // "Escolha Arquivo de dados externo"
    vcl::TLabel* Label2;             // "Obs: chave de união tem que está na primeira coluna"
    vcl::TLabel* Label3;             // "Ano Malha Digital:"
    vcl::TLabel* Label4;             // "Nivél Geográfico:"
    vcl::TLabel* Label5;             // "Nome do arquivo a ser gerado :"
    vcl::TComboBox* ComboBox1;       // years (codigo_ano.txt)
    vcl::TComboBox* ComboBox2;       // level captions
    vcl::TComboBox* ComboBox3;       // level keys (hidden)
    vcl::TEdit* Edit1;               // the name of the data set
    vcl::TFileListBox* FileListBox1; // the level catalogues (hidden, "VAR*.TXT")
    vcl::TOpenDialog* OpenDialog1;

    // The mesh table of the chosen level and year ("ind_" + key + code).
    QString MeshTable() const;

    void FormActivate(vcl::TObject* Sender);
    void ComboBox1Change(vcl::TObject* Sender);
    void ComboBox2Change(vcl::TObject* Sender);
    void SpeedButton1Click(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);

private:
    // The naming window of the current import; nullptr between imports.
    TForm68* naming_ = nullptr;
    QString savedVarTable_, savedGeoFileName_;
    bool saved_ = false;
    // The import after the file was chosen.
    void importFile(const QString& path, const QString& name);
    void restoreNames();
};

extern TForm67* Form67;

class TForm1;

// The toolbar's "Importar arquivo externo" (bound by census/app to its
// control of the toolbar window): the level entry over the window's level,
// level-key and year lists, then the data chooser with its folder handlers
// run, and the window with its name box emptied, shown modally.
void SpeedButton48Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
