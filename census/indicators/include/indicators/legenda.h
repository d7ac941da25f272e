// Indicator legend (`Tfleg`, form variable `fleg`): the name and the unit
// of measure of each of the five results of the indicator sheet; a row is
// editable only when its result column holds a formula or value in the
// first item row.
#pragma once
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <array>

namespace census {

class Tfleg : public vcl::TForm {
public:
    explicit Tfleg(vcl::TComponent* AOwner);

    // "Result1".."Result5" (Label1, Label4, Label5, Label6, Label7).
    std::array<vcl::TLabel*, 5> ResultLabels{};
    vcl::TLabel* Label2; // "Nome do Indicador"
    vcl::TLabel* Label3; // "Unidade de Medida "
    // Result r's name is Edit(2r-1), its unit Edit(2r).
    std::array<vcl::TEdit*, 10> Edits{};
    vcl::TButton* Button1; // "Ok"
    vcl::TButton* Button2; // "Cancela"
    vcl::TButton* Button3; // "Ajuda"

    vcl::TEdit* NameEdit(int result) const { return Edits[size_t(2 * result - 2)]; }
    vcl::TEdit* UnitEdit(int result) const { return Edits[size_t(2 * result - 1)]; }
    // Empties the ten edits.
    void ClearEdits();
    void SetEditsReadOnly(bool readOnly);

    void FormActivate(vcl::TObject* Sender);
    void Button1Click(vcl::TObject* Sender);
    void Button2Click(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
};

extern Tfleg* fleg;

// The indicator legend shown.
void ShowIndicatorLegend();

} // namespace census
