// History and reference-layer record (`TForm41`, form variable `Form41`,
// "Camada"): the municipality's history text, or the field lines of a
// clicked reference item, in a read-only memo that can be printed and saved.
#pragma once
#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm41 : public vcl::TForm {
public:
    explicit TForm41(vcl::TComponent* AOwner);
    vcl::TLabel* Label1; // "Informações sobre camada"
    vcl::TLabel* Label2; // hidden: the key
    vcl::TMemo* Memo1;
    vcl::TSpeedButton* SpeedButton2;  // back
    vcl::TSpeedButton* SpeedButton9;  // print
    vcl::TSpeedButton* SpeedButton10; // save
    vcl::TSaveDialog* SaveDialog1;
    vcl::TPrintDialog* PrintDialog1;
    // The profile strip (`Form38`): the record shows under it.
    vcl::TForm* Strip = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    void SpeedButton9Click(vcl::TObject* Sender);
    void SpeedButton10Click(vcl::TObject* Sender);
};

extern TForm41* Form41;

} // namespace census
