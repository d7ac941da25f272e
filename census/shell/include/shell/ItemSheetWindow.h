// The item sheet windows: a toolbar strip over a spreadsheet of geographic
// items, with print, save as .XLS, sort, zoom and, for two of them, back to
// the full table. `TForm4`, `TForm13`, `TForm31`, `TForm8` and `TForm24`
// are this window with their own buttons, headings and folders.
#pragma once
#include "common/ItemSheetRules.h"

#include <f1book/tf1book.h>
#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/menus.h>
#include <vcl/stdctrls.h>

namespace census {

// The toolbar's operations and the name of each one's button (empty: the
// window has none).
struct ItemSheetButtons {
    const char* back = nullptr;
    const char* print = "SpeedButton1";
    const char* save = "SpeedButton2";
    const char* sort = nullptr;
    const char* chart = nullptr;
    const char* zoom = nullptr;
    bool sortHidden = false;
    const char* saveHint = "Grava Planilha";
};

// Where the current folder goes after a save and after a cancelled one.
enum class SheetFolder { DataDir, HomeDir, StartDir, Unchanged };

class TItemSheetForm : public vcl::TForm {
public:
    TItemSheetForm(vcl::TComponent* AOwner, ItemSheetKind kind, const QString& name, const QString& caption,
                   const ItemSheetButtons& buttons);

    ItemSheetKind Kind;
    vcl::TPanel* Panel2;
    f1book::TF1Book* F1Book1;
    vcl::TSaveDialog* SaveDialog1;
    vcl::TPrintDialog* PrintDialog1;
    vcl::TPopupMenu* PopupMenu1 = nullptr;
    vcl::TMenuItem* N701 = nullptr;
    vcl::TMenuItem* N1001 = nullptr;
    // The toolbar's buttons by operation (null when the window has none).
    vcl::TSpeedButton* BackButton = nullptr;
    vcl::TSpeedButton* PrintButton = nullptr;
    vcl::TSpeedButton* SaveButton = nullptr;
    vcl::TSpeedButton* SortButton = nullptr;
    vcl::TSpeedButton* ChartButton = nullptr;
    vcl::TSpeedButton* ZoomButton = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormResize(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    // "Imprime Planilha", "Grava Planilha", "Ordena Planilha", the zoom
    // menu and its two items, "volta à tabela original".
    void PrintSheet(vcl::TObject* Sender);
    void SaveSheet(vcl::TObject* Sender);
    void SortSheet(vcl::TObject* Sender);
    void ZoomMenu(vcl::TObject* Sender);
    void N701Click(vcl::TObject* Sender);
    void N1001Click(vcl::TObject* Sender);
    void BackToTable(vcl::TObject* Sender);
    // "Mostra Gráfico da Área Selecionada": the selected block charted in
    // the chart window, or one message.
    void ChartSelection(vcl::TObject* Sender);

    // The heading block's inputs as the windows hold them now.
    ItemSheetHeadingInputs HeadingInputs() const;
    // The number of data rows the sort moves.
    int DataRowCount() const;

protected:
    SheetFolder successFolder = SheetFolder::DataDir;
    SheetFolder cancelFolder = SheetFolder::HomeDir;
    // Written before the headings (TForm8 resets the map cursor on close).
    virtual void beforeClose() {}
};

// The program's title as printed sheets carry it.
QString PrintedSheetHeader();

// Writes `sheet` whole as an Excel 97 workbook at `file`; the message of a
// failure (which file, and why), empty when written.
QString WriteSheetWhole(const f1book::TF1Book* sheet, const QString& file);

// Writes `sheet` as an .XLS workbook under the name `chosen` gives
// (XlsSaveNameOf, told when the extension is another), then says where it
// went; the file written, or empty after the one message of a failed write.
QString SaveSheetAsXls(const f1book::TF1Book* sheet, const QString& chosen, bool firstThree);

} // namespace census
