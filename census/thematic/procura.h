// Variable window and value sheet (`Trea`, form variable `rea`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once
#include "thematic/procuraGlobals.h"

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class Trea : public vcl::TForm {
public:
    explicit Trea(vcl::TComponent* AOwner);
    // The dictionary lists: units and decimals flags of the variables.
    vcl::TListBox* ListBox1;
    vcl::TListBox* ListBox2;
    // The folder caption of the data chooser.
    vcl::TLabel* Label4;
    // Reloads the variable dictionary of the current table; lands with the
    // variable window's own issue, until then it has nothing to reload.
    void SpeedButton2Click(vcl::TObject* Sender);
    // Places the window below the toolbar, down to the bottom of the screen.
    void FormCreate(vcl::TObject* Sender);
};

extern Trea* rea;

}  // namespace census
