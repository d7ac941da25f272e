// Camadas: the layer to identify (`TForm32`, form variable `Form32`). The
// choice can make an inserted layer with its own dictionary the current
// table, switching the toolbar's tool sets to match.
#pragma once
#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm32 : public vcl::TForm {
public:
    explicit TForm32(vcl::TComponent* AOwner);
    // The layers that can be identified; entry 0 is the table's own layer,
    // entry k + 1 the inserted layer k. ListBox2 (shown) their file names.
    vcl::TListBox* ListBox1;
    vcl::TListBox* ListBox2;
    vcl::TEdit* Edit1; // the path last chosen
    vcl::TLabel* label1;
    vcl::TButton* Button3; // "ok"
    vcl::TSpeedButton* SpeedButton2;
    vcl::TSpeedButton* SpeedButton6;

    void FormActivate(vcl::TObject* Sender);
    // Makes the layer chosen in ListBox2 the layer to identify.
    void ListBox1DblClick(vcl::TObject* Sender);
};

extern TForm32* Form32;

// The entry chosen in the list: 0 the table's own layer, k + 1 the inserted
// layer k; -1 when none is chosen.
int IdentifyLayerIndex();

// The level of a table file name: the text between its last "_" and its
// last "." (the whole name before the "." when it has no "_").
QString LevelOfTableName(const QString& dbfName);

// The toolbar's tool sets that the layer choice switches, each a button
// with its menu twin.
enum class ToolSet { GroupItems, VariableSheet, SelectionSheet, Identify, Indicator, Painting, Selection };
void SetToolSet(ToolSet set, bool enabled);
bool ToolSetEnabled(ToolSet set);

} // namespace census
