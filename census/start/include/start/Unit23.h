// Local update (`TForm23`, form variable `Form23`, "Atualização"): chooses
// the drive that holds the update folder ":\Nuq". Installers found there are
// never run: they are programs of another system on a removable medium.
#pragma once
#include "common/FolderState.h"

#include <vcl/buttons.h>
#include <vcl/extctrls.h>
#include <vcl/filectrl.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm23 : public vcl::TForm {
public:
    explicit TForm23(vcl::TComponent* AOwner);
    vcl::TPanel* Panel3;
    vcl::TLabel* Label4;
    vcl::TLabel* Label3;
    vcl::TDriveComboBox* DriveComboBox2;
    vcl::TDirectoryListBox* DirectoryListBox2;
    // "sem atualização" / "com atualização".
    vcl::TRadioGroup* RadioGroup2;
    vcl::TFileListBox* FileListBox1;
    vcl::TPanel* Panel2;
    vcl::TGroupBox* GroupBox1;
    // The drive actually used.
    vcl::TDriveComboBox* DriveComboBox1;
    vcl::TDirectoryListBox* DirectoryListBox1;
    vcl::TEdit* Edit1;
    vcl::TButton* Button1;
    vcl::TButton* Button2;
    vcl::TButton* Button3;

    // "Ok".
    void Button1Click(vcl::TObject* Sender);
};

extern TForm23* Form23;

} // namespace census
