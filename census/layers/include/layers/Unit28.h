// Inserted layers (`TForm28`, form variable `Form28`, "Camadas"): the lists
// of the inserted layers (paths, map order, names) and the window that
// removes one.
#pragma once
#include "common/LayerLists.h"

#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm28 : public vcl::TForm {
public:
    explicit TForm28(vcl::TComponent* AOwner);
    // The inserted-layer lists, index k = insertion order: ListBox1 the
    // paths, ListBox3 the names the user gave; ListBox2 the paths in map
    // order (most recent first); ListBox4 (shown) the file names.
    vcl::TListBox* ListBox1;
    vcl::TListBox* ListBox2;
    vcl::TListBox* ListBox3;
    vcl::TListBox* ListBox4;
    vcl::TLabel* label1;
    vcl::TButton* Button3;           // ">"
    vcl::TSpeedButton* SpeedButton2; // back
    vcl::TSpeedButton* SpeedButton6; // help

    void FormActivate(vcl::TObject* Sender);
    // Removes the layer chosen in ListBox4.
    void ListBox1DblClick(vcl::TObject* Sender);
};

extern TForm28* Form28;

// The inserted-layer lists (Form28's paths, map order and names) and the
// layers to identify (Form32) emptied, the layer legend's commands off.
void ForgetInsertedLayers();

// The layer lists as a new table finds them: the inserted-layer lists
// (Form28) emptied, the layer legend's commands off, and the table's own
// layer (DataDir\BaseFileName.shp) the only layer to identify (Form32).
void ResetLayerLists();

// The layer lists as the two layer windows (Form28 and Form32) hold them,
// and their list boxes written from `lists` (Form28.ListBox2 in map order).
LayerLists LayerListsShown();
void ShowLayerLists(const LayerLists& lists);

// ListBox2 rebuilt: the paths in map order.
void RebuildMapOrder();

} // namespace census
