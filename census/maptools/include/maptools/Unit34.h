// Toponimias (`TForm34`, form variable `Form34`): the field that labels each
// item of the base layer (its code, its name or a variable of the data's
// dictionary) and the label font.
#pragma once
#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <QString>

namespace census {

// The label field of place-name item `index`: 0 the code "id_", 1 the name
// "name1_", from 2 the variable of dictionary line index - 1 ("V01" ...).
QString ToponymFieldForItem(int index);

// The zoom level a level needs before place names are put on it: 2 for the
// state-like levels, 3 for municipalities and sectors, 0 for the others;
// -1 when the level never takes them (census-2000 sector files).
int ToponymZoomNeeded(const QString& geoFileName);

class TForm34 : public vcl::TForm {
public:
    explicit TForm34(vcl::TComponent* AOwner);

    vcl::TComboBox* ComboBox1;
    vcl::TEdit* Edit1;
    vcl::TBitBtn* BitBtn1; // "Ok"
    vcl::TBitBtn* BitBtn2; // "Cancela"
    vcl::TFontDialog* FontDialog1;

    void FormCreate(vcl::TObject* Sender);
    void ComboBox1Click(vcl::TObject* Sender);
    void BitBtn1Click(vcl::TObject* Sender);
    void BitBtn2Click(vcl::TObject* Sender);
};

extern TForm34* Form34;

class TForm1;

// The toolbar's "Coloca Toponimias": this window filled with the code, the
// name and the dictionary's variables, when the level and the zoom take
// place names.
void SpeedButton11Click(TForm1& form, vcl::TObject* Sender);
// "Retira Toponimias": the base layer's labels off.
void SpeedButton23Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
