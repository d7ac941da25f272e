// Comparison table (`Tjunta`, form variable `junta`): the sheet of chosen
// municipalities against chosen variables that `Tsele` builds, saved as an
// Excel file and printed.
#pragma once

#include <f1book/tf1book.h>
#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class Tjunta : public vcl::TForm {
public:
    explicit Tjunta(vcl::TComponent* AOwner);

    vcl::TPanel* Panel1;             // the toolbar
    vcl::TSpeedButton* SpeedButton1; // "Retorna à Tela Anterior "
    vcl::TSpeedButton* SpeedButton3; // "Imprime Planilha"
    vcl::TSpeedButton* SpeedButton2; // "Grava Planilha Excel"
    vcl::TSpeedButton* SpeedButton5; // "Criação de Gráfico"
    vcl::TSpeedButton* SpeedButton4; // "Ajuda"
    vcl::TLabel* Label1;             // "Tabela de Comparação de Municípios: "
    f1book::TF1Book* F1Book1;
    vcl::TSaveDialog* SaveDialog1;
    vcl::TPrintDialog* PrintDialog1;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    void SpeedButton3Click(vcl::TObject* Sender);
    void SpeedButton4Click(vcl::TObject* Sender);
    void SpeedButton5Click(vcl::TObject* Sender);
    void SpeedButton1Click(vcl::TObject* Sender);
};

extern Tjunta* junta;

} // namespace census
