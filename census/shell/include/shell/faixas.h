// The class-limit store (`TForm3`, form variable `Form3`, caption
// "Variáveis"): never shown; its edits and colour panels hold the limits,
// the class colours and the caption of the painted variable for the legends.
#pragma once
#include "common/ThematicState.h"

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm3 : public vcl::TForm {
public:
    explicit TForm3(vcl::TComponent* AOwner);
    // The caption of the painted variable.
    vcl::TEdit* Edit16;
    // Limits: Edit7/Edit8 class 1 .. Edit13/Edit14 class 4, Edit15 the lower
    // limit of the last class.
    vcl::TEdit* Edit7;
    vcl::TEdit* Edit8;
    vcl::TEdit* Edit9;
    vcl::TEdit* Edit10;
    vcl::TEdit* Edit11;
    vcl::TEdit* Edit12;
    vcl::TEdit* Edit13;
    vcl::TEdit* Edit14;
    vcl::TEdit* Edit15;
    // Class colours 1 to 5 in their Color.
    vcl::TPanel* Panel1;
    vcl::TPanel* Panel2;
    vcl::TPanel* Panel4;
    vcl::TPanel* Panel5;
    vcl::TPanel* Panel6;
    vcl::TPanel* Panel3; // holds the limit grid
    // The limit edits in class order (Edit7 .. Edit15) and the swatches.
    vcl::TEdit* LimitEdit(int n) const;         // n = 7 .. 15
    vcl::TPanel* Swatch(int classNumber) const; // 1 .. 5

    void FormCreate(vcl::TObject* Sender);
};

extern TForm3* Form3;

} // namespace census
