// Remote update (`TForm43`, form variable `Form43`): the user points at a
// web browser's program, which is then started with the update page's
// address as its one argument.
#pragma once

#include <vcl/buttons.h>
#include <vcl/filectrl.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm43 : public vcl::TForm {
public:
    explicit TForm43(vcl::TComponent* AOwner);
    vcl::TSpeedButton* SpeedButton1; // "Retorna à Tela Anterior"
    vcl::TSpeedButton* SpeedButton2; // "Conectar "
    vcl::TSpeedButton* SpeedButton3; // "Ajuda"
    vcl::TLabel* Label1;             // "DRIVE DO BROWSE: "
    vcl::TLabel* Label2;             // "DIRETÓRIO DO BROWSE: "
    vcl::TLabel* Label3;             // "ARQUIVO DO  BROWSE: "
    vcl::TLabel* Label4;             // "URL DO VELQ:"
    vcl::TLabel* Label5;             // "BROWSE" (hidden)
    vcl::TDriveComboBox* DriveComboBox1;
    vcl::TDirectoryListBox* DirectoryListBox1;
    vcl::TFileListBox* FileListBox1;
    vcl::TEdit* Edit1; // the chosen browser (hidden)
    vcl::TEdit* Edit2; // the update page's address

    void SpeedButton1Click(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    void SpeedButton3Click(vcl::TObject* Sender);
    void DriveComboBox1Change(vcl::TObject* Sender);
    void DirectoryListBox1Change(vcl::TObject* Sender);
    void FileListBox1Change(vcl::TObject* Sender);
    void FileListBox1Click(vcl::TObject* Sender);
};

extern TForm43* Form43;

} // namespace census
