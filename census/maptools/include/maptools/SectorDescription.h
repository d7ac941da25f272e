// The census-sector description windows' common part ("Descrição de
// setor"): the item list of the level, the description of one sector read
// from its state's description table into a read-only memo, and its print
// and save. `Ttextosetor` (map click) and `TDesetor` (chosen code) are its
// two windows.
#pragma once
#include <bde/table.h>
#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

#include <memory>

namespace census {

class SectorDescriptionForm : public vcl::TForm {
public:
    vcl::TLabel* Label1; // "Descrição do Setor :"
    vcl::TLabel* Label2; // the sector code shown
    vcl::TLabel* Label7; // "  Digite o código do ítem geográfico"
    vcl::TMemo* Memo1;
    vcl::TSpeedButton* SpeedButton9;  // print
    vcl::TSpeedButton* SpeedButton10; // save
    vcl::TSpeedButton* SpeedButton2;  // back
    vcl::TEdit* Edit1;
    vcl::TStringGrid* StringGrid1; // column 0 the item's text, column 1 its code
    vcl::TButton* Button8;         // "OK" (hidden)
    vcl::TButton* Button9;         // "Cancela" (hidden)
    vcl::TButton* Button1;         // hidden: caret to the memo's start
    std::unique_ptr<bde::TTable> Table1 = std::make_unique<bde::TTable>(); // the item list
    std::unique_ptr<bde::TTable> Table2 = std::make_unique<bde::TTable>(); // the descriptions
    vcl::TPrintDialog* PrintDialog1;
    vcl::TSaveDialog* SaveDialog1;

    void FormActivate(vcl::TObject* Sender);
    // Shows the description of the chosen sector (also "OK").
    void StringGrid1DblClick(vcl::TObject* Sender);
    void Edit1Change(vcl::TObject* Sender);
    void SpeedButton9Click(vcl::TObject* Sender);
    void SpeedButton10Click(vcl::TObject* Sender);
    void Button1Click(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    // The level's items into StringGrid1; a missing table is told and
    // leaves the list empty.
    void LoadNameList();

protected:
    explicit SectorDescriptionForm(vcl::TComponent* AOwner);
    // The code of the sector to describe, as this window gets it.
    virtual QString chosenCode() = 0;
    // Whether a "Y" as eighth character marks a census-2010 file here.
    virtual bool yMarks2010() const = 0;
    virtual bool listUsesPrefix() const = 0;
    // After the list is loaded at activation.
    virtual void activated() = 0;
};

} // namespace census
