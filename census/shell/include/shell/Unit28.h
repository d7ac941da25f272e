// Inserted layers (`TForm28`, form variable `Form28`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm28 : public vcl::TForm {
public:
    explicit TForm28(vcl::TComponent* AOwner);
    // The inserted-layer lists: paths, names and symbols of the layers.
    vcl::TListBox* ListBox1;
    vcl::TListBox* ListBox2;
    vcl::TListBox* ListBox3;
};

extern TForm28* Form28;

} // namespace census
