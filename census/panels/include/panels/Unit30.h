// Category chooser (`TForm30`, form variable `Form30`, caption
// "Categorias"): the user picks the categories of the painted categorized
// variable to show in colour and repaints with them.
#pragma once
#include "common/ThematicState.h"

#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <QStringList>

namespace census {

class TForm30 : public vcl::TForm {
public:
    explicit TForm30(vcl::TComponent* AOwner);
    vcl::TListBox* ListBox1;          // the category list (sorted, multi-selection)
    vcl::TListBox* ListBox2;          // the chosen list (sorted)
    vcl::TButton* Button1;            // ">"  add the clicked category
    vcl::TButton* Button2;            // ">>" add the selected categories
    vcl::TButton* Button3;            // ">"  remove the highlighted chosen category
    vcl::TButton* Button4;            // ">>" empty the chosen list
    vcl::TSpeedButton* SpeedButton1;  // "Pinta Cartograma "
    vcl::TSpeedButton* SpeedButton2;  // "Retorna à Tela Anterior"
    vcl::TSpeedButton* SpeedButton6;  // "Ajuda"
    vcl::TSpeedButton* SpeedButton16; // hidden: the sheet of the chosen items
    vcl::TLabel* Label1;

    void FormCreate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void ListBox1Click(vcl::TObject* Sender);
    void ListBox1DblClick(vcl::TObject* Sender);
    void Button1Click(vcl::TObject* Sender);
    void Button2Click(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
    void Button4Click(vcl::TObject* Sender);
    // A drop of the selected categories on `target`.
    void ListBox1DragDrop(vcl::TListBox* target);
    // A list takes a drag from the other list.
    bool ListBox1DragOver(vcl::TObject* Sender, vcl::TObject* Source);
    // Shows the sheet of the items of the chosen categories.
    void SpeedButton16Click(vcl::TObject* Sender);
    // The pointer over a list: the item under it highlighted and, when its
    // name is wider than the list, shown in the strip Form59 (the strip
    // routines SpeedButton3Click and SpeedButton4Click).
    void ListBox1MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void ListBox2MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void SpeedButton3Click(vcl::TObject* Sender);
    void SpeedButton4Click(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void SpeedButton1Click(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    void SpeedButton6Click(vcl::TObject* Sender);

private:
    void addOne(int index);
    void listHover(vcl::TListBox* list, int y);
    void categoryStrip(vcl::TListBox* list);
    void addSelected(vcl::TListBox* target);
};

extern TForm30* Form30;

// The chooser's category lines.
QStringList CategoryFileLines();
// The category lines of the painted categorical map, as the map's hover
// reads them: the chooser's after a paint by chosen categories, else the
// variable window's.
QStringList CategoryLines();

} // namespace census
