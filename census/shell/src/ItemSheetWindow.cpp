/*
 * Builds and runs the item sheet windows: a spreadsheet under a toolbar whose buttons depend on
 * the names passed in. The constructor creates the controls and wires the events, and activation
 * then sets column widths, view scale and heading cells. The toolbar handlers work on that same
 * spreadsheet to print, save, sort or zoom it. Saving goes through SaveSheetAsXls to
 * WriteSheetWhole, and both report their outcome as a string, though an empty one means failure in
 * the first and success in the second.
 */
#include "shell/ItemSheetWindow.h"

#include "common/WholeFiles.h"
#include "common/WriteProblems.h"
#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/SaveNames.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/ToolbarTable.h"
#include "shell/Unit10.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"

#include <f1book/files.h>
#include <f1book/value.h>
#include <win/files.h>

#include <algorithm>

namespace census {

namespace {

constexpr int kToolbarHeight = 41;
constexpr int kButtonStep = 27;
// Sorting starts at this row, so the eight rows above it keep their place.
constexpr int kFirstDataRow = 9;
constexpr int kDataColumns = 3;
constexpr int kCodeWidth = 5000;
constexpr int kNameWidth = 10000;
constexpr int kViewScale = 70;
constexpr int kLargeScale = 100;
constexpr int kPrintScale = 80;

// A null name means the sheet has no such button: nothing is created and left does not advance, so
// later buttons close the gap. Starting from 6 with a step of 27, the first three buttons present
// stand at 6, 33 and 60.
vcl::TSpeedButton* toolbarButton(TItemSheetForm* form, const char* name, const QString& hint,
                                 const char* icon, int& left)
{
    if (!name) return nullptr;
    auto* b = makeSpeedButton(form, form->Panel2, QString::fromLatin1(name), left, 8, hint);
    const QString file = ToolbarIconFile(QString::fromLatin1(icon));
    if (!file.isEmpty())
        b->Glyph()->LoadFromFile(file);
    else
        b->SetCaption(hint.left(1));
    left += kButtonStep;
    return b;
}

// Unchanged names no folder and gives an empty string; the cancel path of SaveSheet tests for it
// before calling here.
QString folderOf(SheetFolder f)
{
    switch (f) {
    case SheetFolder::DataDir: return DataDir;
    case SheetFolder::HomeDir: return HomeDir;
    case SheetFolder::StartDir: return StartDir;
    case SheetFolder::Unchanged: break;
    }
    return {};
}

} // namespace

QString PrintedSheetHeader() { return QStringLiteral(" VIRDANTEX "); }

// Returns an empty string on success, otherwise the message to show. The bytes are built in full
// before WriteWholeBytes is called, so a sheet that cannot be converted throws before the file is
// touched.
QString WriteSheetWhole(const f1book::TF1Book* sheet, const QString& file)
{
    const QString failed = QStringLiteral("Não foi possível gravar o arquivo ") + file;
    try {
        int error = 0;
        if (!WriteWholeBytes(file, f1book::xlsBytes(sheet->sheet()), &error))
            return WithWriteError(failed, file, error);
    } catch (const std::exception& e) {
        // A sheet the format cannot hold.
        return failed + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    return {};
}

// Returns the name actually written, or an empty string when the user keeps an existing file or
// the write fails. Another extension only brings a warning; the save goes on under the name
// XlsSaveNameOf gives.
QString SaveSheetAsXls(const f1book::TF1Book* sheet, const QString& chosen, bool firstThree)
{
    const XlsSaveName name = XlsSaveNameOf(chosen, firstThree);
    if (name.otherExtension) vcl::ShowMessage(QStringLiteral("O sistema só grava dados com extensão XLS"));
    if (!MayReplace({name.file})) return {};
    // The write failed: one message, and the command ends.
    if (const QString failure = WriteSheetWhole(sheet, name.file); !failure.isEmpty()) {
        vcl::ShowMessage(failure);
        return {};
    }
    vcl::MessageBox(QStringLiteral("Gravação Concluída. Arquivo:  ") + name.file, QString(), vcl::MB_OK);
    return name.file;
}

// The print and save names must not be null, because their handlers are attached without a test;
// the back, sort, chart and zoom names may be.
TItemSheetForm::TItemSheetForm(vcl::TComponent* AOwner, ItemSheetKind kind, const QString& name,
                               const QString& caption, const ItemSheetButtons& buttons)
    : vcl::TForm(AOwner), Kind(kind)
{
    Name = name;
    SetCaption(caption);
    SetClientSize(620, 420);
    Panel2 = makePanel(this, this, QStringLiteral("Panel2"), 0, 0, 620, kToolbarHeight);
    Panel2->SetAlign(vcl::alTop);
    F1Book1 = new f1book::TF1Book(this);
    F1Book1->Name = QStringLiteral("F1Book1");
    F1Book1->SetParent(this);
    F1Book1->SetBounds(0, kToolbarHeight, 620, 420 - kToolbarHeight);
    SaveDialog1 = new vcl::TSaveDialog(this);
    SaveDialog1->Name = QStringLiteral("SaveDialog1");
    PrintDialog1 = new vcl::TPrintDialog(this);
    PrintDialog1->Name = QStringLiteral("PrintDialog1");
    // Passed by reference to each call below, so the order of the calls is the order of the
    // buttons.
    int left = 6;
    BackButton =
        toolbarButton(this, buttons.back, QStringLiteral("volta à tabela original"), "edit-undo", left);
    PrintButton =
        toolbarButton(this, buttons.print, QStringLiteral("Imprime Planilha"), "document-print", left);
    SaveButton =
        toolbarButton(this, buttons.save, QString::fromUtf8(buttons.saveHint), "document-save", left);
    SortButton =
        toolbarButton(this, buttons.sort, QStringLiteral("Ordena Planilha"), "view-sort-ascending", left);
    ChartButton = toolbarButton(this, buttons.chart, QStringLiteral("Mostra Gráfico da Área Selecionada"),
                                "x-office-presentation", left);
    ZoomButton = toolbarButton(this, buttons.zoom, QStringLiteral("Altera tamanho da fonte do texto"),
                               "zoom-in", left);
    if (BackButton) BackButton->OnClick = [this](vcl::TObject* s) { BackToTable(s); };
    if (ChartButton) ChartButton->OnClick = [this](vcl::TObject* s) { ChartSelection(s); };
    PrintButton->OnClick = [this](vcl::TObject* s) { PrintSheet(s); };
    SaveButton->OnClick = [this](vcl::TObject* s) { SaveSheet(s); };
    if (SortButton) {
        SortButton->OnClick = [this](vcl::TObject* s) { SortSheet(s); };
        // A hidden sort button still keeps its slot in the toolbar, unlike one whose name is null.
        SortButton->SetVisible(!buttons.sortHidden);
    }
    if (ZoomButton) {
        ZoomButton->OnClick = [this](vcl::TObject* s) { ZoomMenu(s); };
        PopupMenu1 = new vcl::TPopupMenu(this);
        PopupMenu1->Name = QStringLiteral("PopupMenu1");
        N701 = new vcl::TMenuItem(this);
        N701->Name = QStringLiteral("N701");
        N701->SetCaption(QStringLiteral("70%"));
        N701->OnClick = [this](vcl::TObject* s) { N701Click(s); };
        N1001 = new vcl::TMenuItem(this);
        N1001->Name = QStringLiteral("N1001");
        N1001->SetCaption(QStringLiteral("100%"));
        N1001->OnClick = [this](vcl::TObject* s) { N1001Click(s); };
        PopupMenu1->Items()->Add(N701);
        PopupMenu1->Items()->Add(N1001);
    }
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnResize = [this](vcl::TObject* s) { FormResize(s); };
    // Closing a Subdistrict sheet therefore neither runs beforeClose nor resets the current
    // directory.
    if (kind != ItemSheetKind::Subdistrict)
        OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
}

void TItemSheetForm::FormCreate(vcl::TObject*) { CentreOnScreen(this); }

// Collects the shared state the headings depend on. Form10 and Form7 may not exist yet, and the
// group callback may be unset; the fields they would fill then keep their defaults.
ItemSheetHeadingInputs TItemSheetForm::HeadingInputs() const
{
    ItemSheetHeadingInputs in;
    in.geoFileName = GeoFileName;
    in.baseFileName = BaseFileName;
    in.classCount = ClassCount;
    if (Form10) in.firstClassCountText = Form10->Label22->Caption();
    if (Form7) {
        in.captionLines = Form7->Memo1->Lines()->toStringList();
        in.unitText = Form7->Panel9->Caption();
    }
    if (Kind == ItemSheetKind::Selection && Commands().selection.groupSelection) {
        const GroupSelectionView g = Commands().selection.groupSelection();
        in.groupSelection = g.active;
        in.groupNames = g.names;
    }
    in.groupCaption = GroupCaption;
    in.itemName = ItemInfoName(GeoFileName, ItemNamePrefix, ClickedItemKey);
    in.itemCode = ClickedItemCode;
    return in;
}

// Runs on every activation, so the headings are written again and the view returns to 70% even if
// the user had chosen 100%.
void TItemSheetForm::FormActivate(vcl::TObject*)
{
    if (Kind == ItemSheetKind::ItemInfo) {
        // The variables' names stand beside their values: the column is as
        // wide as the longest of them needs.
        F1Book1->SetColWidth(1, std::max(kNameWidth, F1Book1->ColWidthForTexts(1)));
        for (int c = 2; c <= 5; ++c) F1Book1->SetColWidth(c, kCodeWidth);
    } else {
        F1Book1->SetColWidth(1, kCodeWidth);
        F1Book1->SetColWidth(2, kNameWidth);
        const int last = Kind == ItemSheetKind::Subdistrict ? 3 : 5;
        for (int c = 3; c <= last; ++c) F1Book1->SetColWidth(c, kCodeWidth);
    }
    F1Book1->SetViewScale(kViewScale);
    const ItemSheetHeadingInputs in = HeadingInputs();
    // Without an active group the names stored earlier are left as they are.
    if (Kind == ItemSheetKind::Selection && in.groupSelection)
        SelectedGroupNames = JoinedGroupNames(in.groupNames);
    const std::vector<HeadingCell> cells = ItemSheetHeadings(Kind, in);
    for (const HeadingCell& c : cells) {
        // SetText writes into the active cell, so each target must be made active first.
        F1Book1->SetActiveCell(c.row, c.col);
        F1Book1->SetText(c.text);
    }
}

void TItemSheetForm::FormResize(vcl::TObject*)
{
    F1Book1->SetTop(Panel2->Height());
    // The clamp matters when the window is shorter than its toolbar: a client height of 30 less a
    // panel of 41 would give -11.
    F1Book1->SetHeight(std::max(0, ClientHeight() - Panel2->Height()));
    F1Book1->SetWidth(ClientWidth());
}

void TItemSheetForm::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    // The hook runs first, while the current directory is still the one the window's work left;
    // DataDir is restored after it.
    beforeClose();
    win::SetCurrentDir(DataDir);
}

// Moving the pointer over the sheet clears floating windows such as the strip the map hover shows
// in Form60; either form may not exist yet.
void TItemSheetForm::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    if (Form58) Form58->Hide();
    if (Form60) Form60->Hide();
}

void TItemSheetForm::PrintSheet(vcl::TObject*)
{
    // Header, centring and scale are set before the dialog, so they stay on the sheet even when
    // printing is cancelled.
    F1Book1->PrintHeader = PrintedSheetHeader();
    F1Book1->PrintHCenter = true;
    F1Book1->SetPrintScale(kPrintScale, false, 1, 1);
    if (!PrintDialog1->Execute()) return;
    f1book::applyPrintDialog(*PrintDialog1);
    F1Book1->FilePrint(false);
}

// Cancelling and succeeding each have their own folder to return to; a save that is declined or
// fails changes no folder here.
void TItemSheetForm::SaveSheet(vcl::TObject*)
{
    SaveDialog1->FileName = QStringLiteral("*.XLS");
    SaveDialog1->Filter = QStringLiteral("All files (*.xls)|*.XLS");
    if (!SaveDialog1->Execute()) {
        if (cancelFolder != SheetFolder::Unchanged) win::SetCurrentDir(folderOf(cancelFolder));
        return;
    }
    if (SaveSheetAsXls(F1Book1, SaveDialog1->FileName, false).isEmpty()) return;
    if (!win::SetCurrentDir(folderOf(successFolder)))
        vcl::ShowMessage(QStringLiteral("Diretório não encontrado"));
}

// A Selection sheet works its row count out from two counters, while the other kinds use
// SheetRowCount directly.
int TItemSheetForm::DataRowCount() const
{
    if (Kind == ItemSheetKind::Selection) return SelectionSheetRows(SelectionRowCount, GroupRowCount);
    return SheetRowCount;
}

void TItemSheetForm::SortSheet(vcl::TObject*)
{
    const int n = DataRowCount();
    // Five data rows select rows 9 to 13. With none, the end row would be 8, above the start, so
    // the sort is skipped.
    if (n >= 1) {
        F1Book1->SetSelection(kFirstDataRow, 1, n + kFirstDataRow - 1, kDataColumns);
        F1Book1->SetActiveCell(kFirstDataRow, 1);
        F1Book1->SortSelection();
    }
    // Shrinks the selection back to the first data cell, also when nothing was sorted.
    F1Book1->SetSelection(kFirstDataRow, 1, kFirstDataRow, 1);
    F1Book1->SetActiveCell(kFirstDataRow, 1);
}

void TItemSheetForm::ZoomMenu(vcl::TObject*)
{
    // The menu is placed from the form's corner plus the button's offset; a button 25 high puts it
    // 60 below the button's top.
    PopupMenu1->Popup(Left() + ZoomButton->Left() + 4,
                      Top() + ZoomButton->Top() + 3 * ZoomButton->Height() - 15);
}

// Both choices change only the view scale; PrintSheet sets its own scale of 80.
void TItemSheetForm::N701Click(vcl::TObject*) { F1Book1->SetViewScale(kViewScale); }
void TItemSheetForm::N1001Click(vcl::TObject*) { F1Book1->SetViewScale(kLargeScale); }

void TItemSheetForm::BackToTable(vcl::TObject* Sender)
{
    if (Commands().thematic.paintChosenVariable) Commands().thematic.paintChosenVariable(Sender);
    Show();
    // Closed after the repaint, because drawing a painted map can show Form10 again through
    // showLegendWindow.
    if (Form10 && Form10->Visible()) Form10->Close();
}

} // namespace census
