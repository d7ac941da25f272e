// Inserted layers (`TForm28`, form variable `Form28`).
// Controls not built yet, except those other windows use (below).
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

// The layer lists as a new table finds them: the inserted-layer lists
// (Form28) emptied, the layer legend's commands off, and the table's own
// layer (DataDir\BaseFileName.shp) the only layer to identify (Form32).
void ResetLayerLists();

} // namespace census
