// Identify attribute list (`TForm2`, form variable `Form2`, "Identify"): the
// field names and values of the item the identify tool clicked.
#pragma once
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm2 : public vcl::TForm {
public:
    explicit TForm2(vcl::TComponent* AOwner);
    vcl::TListBox* ListBox1;
};

extern TForm2* Form2;

} // namespace census
