// Manual class ranges (`TForm18`, form variable `Form18`, caption "Faixas"):
// the user types the upper bound of each range, the window checks that the
// bounds rise and computes the lower bound of the next range.
#pragma once
#include "common/ThematicState.h"

#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <QStringList>

namespace census {

// Completes a typed bound to two decimals (for variables in hundredths).
QString RangeTextCompletion(const QString& text);

class TForm18 : public vcl::TForm {
public:
    explicit TForm18(vcl::TComponent* AOwner);
    // Bounds: class k from Edit(2k-1) to Edit(2k); Edit3, Edit5, Edit7 and
    // Edit9 are computed lower bounds. Each panel lies over its edit and
    // shows the confirmed text.
    vcl::TEdit* Edit1;
    vcl::TEdit* Edit2;
    vcl::TEdit* Edit3;
    vcl::TEdit* Edit4;
    vcl::TEdit* Edit5;
    vcl::TEdit* Edit6;
    vcl::TEdit* Edit7;
    vcl::TEdit* Edit8;
    vcl::TEdit* Edit9;
    vcl::TPanel* Panel1;
    vcl::TPanel* Panel2;
    vcl::TPanel* Panel3;
    vcl::TPanel* Panel4;
    vcl::TPanel* Panel5;
    vcl::TPanel* Panel6;
    vcl::TPanel* Panel7;
    vcl::TPanel* Panel8;
    vcl::TPanel* Panel9;
    vcl::TLabel* RowLabel[6];        // Label1 .. Label5 (index = row)
    vcl::TLabel* Label6;             // title line
    vcl::TLabel* Label7;             // "= ou >"
    vcl::TSpeedButton* SpeedButton1; // "Pinta Cartograma "
    vcl::TSpeedButton* SpeedButton2; // "Retorna à Tela Anterior"
    vcl::TButton* Button1;
    vcl::TEdit* Bound(int n) const;  // Edit1 .. Edit9
    vcl::TPanel* Shown(int n) const; // Panel1 .. Panel9

    // Key filter and Enter of the bound edits 1, 2, 4, 6 and 8.
    void EditKeyPress(int n, char16_t& Key);
    // Leaving a bound edit confirms it.
    void EditExit(int n);
    void Edit1Exit(vcl::TObject*) { EditExit(1); }
    void Edit2Exit(vcl::TObject*) { EditExit(2); }
    void Edit4Exit(vcl::TObject*) { EditExit(4); }
    void Edit6Exit(vcl::TObject*) { EditExit(6); }
    void Edit8Exit(vcl::TObject*) { EditExit(8); }
    // A click on a confirmed bound reopens its edit.
    void PanelClick(int n);
    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void SpeedButton1Click(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    // The hover reset of the windows over the map.
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);

private:
    void confirm(int n, bool leaving);
    void reopen(int n);
};

extern TForm18* Form18;

// What the windows below ask of the ranges window: shown or not; closed when
// shown; its first range's two bounds; after a reset, its bounds read-only
// and the window hidden.
bool RangesWindowShown();
void CloseRangesWindow();
QStringList FirstUserRange();
void ResetRangesWindow();

// The check of the user's ranges before a paint (with UserRangesOn): every
// bound the class count uses must be filled. On a gap it tells the user,
// brings the ranges window up on the first empty bound and returns false.
bool CheckUserRanges();

} // namespace census
