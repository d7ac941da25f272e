// Selected geographic items (`TForm47`, form variable `Form47`, "Ítens
// Geográficos Selecionados"): the items picked on the map or by the
// selection tools; delete, paint and save them.
#pragma once
#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

namespace census {

// The file the selected codes are saved to: the chosen name with its
// extension (of the file-name part only) replaced by "XLS".
QString SelectionSaveName(const QString& chosen);
// Whether the chosen name asks for another extension than XLS (the user is
// told so, and the file is saved as XLS).
bool HasOtherExtensionThanXls(const QString& chosen);

class TForm47 : public vcl::TForm {
public:
    explicit TForm47(vcl::TComponent* AOwner);
    ~TForm47() override;
    vcl::TLabel* Label1;
    vcl::TSpeedButton* SpeedButton1; // "Pinta Cartograma "
    vcl::TSpeedButton* SpeedButton2; // back
    vcl::TSpeedButton* SpeedButton4; // save
    vcl::TSpeedButton* SpeedButton6; // help
    vcl::TButton* Button3;           // ">": delete
    // Column 0 the item's text, column 1 its code; filled rows from row 0.
    vcl::TStringGrid* StringGrid7;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void Button3Click(vcl::TObject* Sender);
    void SpeedButton1Click(vcl::TObject* Sender);
    void SpeedButton4Click(vcl::TObject* Sender);
    void SpeedButton6Click(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
};

extern TForm47* Form47;

// The selected items hidden when shown (the window never stays open over a
// new tool).
void HideSelectedItems();

} // namespace census
