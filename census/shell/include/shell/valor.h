// Information sheet of the clicked item (`TForm8`, form variable `Form8`,
// "Tabela de Informações para o ítem selecionado"): a row per variable
// from row 6 (description, value, unit), the source notes after them.
#pragma once
#include "shell/ItemSheetWindow.h"

namespace census {

class TForm8 : public TItemSheetForm {
public:
    explicit TForm8(vcl::TComponent* AOwner);
    vcl::TSpeedButton* SpeedButton1; // print
    vcl::TSpeedButton* SpeedButton2; // save
    vcl::TSpeedButton* SpeedButton3; // chart
    vcl::TSpeedButton* SpeedButton6; // zoom
    void SpeedButton3Click(vcl::TObject* Sender) { ChartSelection(Sender); }

protected:
    void beforeClose() override;
};

extern TForm8* Form8;

} // namespace census
