/*
 * Runs the full-screen indicator window, a spreadsheet whose rows are items and whose columns hold
 * loaded variables and calculated results. LoadVariableColumn finds the dictionary line and the
 * table, checks the table's codes against the sheet's, writes one value per row and records the
 * item count, less one, in IndicatorColumnBase. The fill and navigation buttons reach the last
 * item through that number, so a load has to come before them. IndicatorColumn, shared with the
 * legend window, selects the columns in use. Leaving the window closes its helper windows and,
 * after an import, also empties the sheet and resets the shared state.
 */
#include "indicators/tabind.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/SharedState.h"
#include "common/VariableCatalogue.h"
#include "indicators/AggregatedLists.h"
#include "indicators/IndicatorWindowSteps.h"
#include "indicators/legenda.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "shell/ToolbarTable.h"
#include "shell/Unit7.h"
#include "indicators/IND_IMP.h"
#include "indicators/Unit51.h"
#include "panels/Unit57.h"
#include "chooser/Unit11.h"

#include <vcl/placement.h>

#include <bde/table.h>
#include <win/files.h>
#include <win/path.h>

namespace census {

Tfind* find = nullptr;

namespace {

constexpr int kToolbarHeight = 41;
constexpr int kSlotStripHeight = 62;
constexpr int kButtonStep = 27;
constexpr int kViewScale = 70;
// These two bound the clearing done when an imported table is left; PrepareDataArea stops at the
// last used row and column instead.
constexpr int kLastSheetRow = 16384;
constexpr int kLastSheetColumn = 256;
// The load's gauge moves every this many records.
constexpr int kGaugeStride = 64;

// The member pointer lets the constructor store each new button in its own field while it walks
// the table.
struct ToolbarEntry {
    vcl::TSpeedButton* Tfind::*button;
    const char* name;
    const char* hint;
    const char* icon;
};

// The order here is the order on screen: entry i is placed at 6 + 27 * i, so SpeedButton1 stands
// at 6, SpeedButton3 at 33 and SpeedButton5 at 60.
const ToolbarEntry kToolbar[] = {
    {&Tfind::SpeedButton1, "SpeedButton1", "Retorna à Tela Anterior", "go-previous"},
    {&Tfind::SpeedButton3, "SpeedButton3", "Inclui Indicador no Sistema", "list-add"},
    {&Tfind::SpeedButton5, "SpeedButton5", "Repete Função na Coluna", "go-down"},
    {&Tfind::SpeedButton4, "SpeedButton4", "Informações sobre Indicador", "dialog-information"},
    {&Tfind::SpeedButton11, "SpeedButton11", "Importa Indicador", "document-open"},
    {&Tfind::SpeedButton8, "SpeedButton8", "Imprime Planilha", "document-print"},
    {&Tfind::SpeedButton19, "SpeedButton19", "Grava Planilha Excel", "document-save"},
    {&Tfind::SpeedButton10, "SpeedButton10", "Mostra estatísticas das coluna desejada ",
     "accessories-calculator"},
    {&Tfind::SpeedButton18, "SpeedButton18", "Mostra Gráfico da Área Selecionada", "x-office-presentation"},
    {&Tfind::SpeedButton9, "SpeedButton9", "Ajuda", "help-browser"},
    {&Tfind::SpeedButton2, "SpeedButton2", "limpa tabela ", "edit-clear"},
};

// The first existing folder of the two that holds `name` ("\x.txt").
std::optional<QString> folderHolding(const QString& name)
{
    // DataDir is tried first and wins when both folders hold the file. An empty folder is skipped
    // because the name starts with a backslash, and on its own it would point at the root of the
    // current drive.
    for (const QString& folder : {DataDir, AppDir})
        if (!folder.isEmpty() && win::FileExists(folder + name)) return folder;
    return std::nullopt;
}

// Shared ending for a load or an import exit that finds no folder with the needed file; it also
// puts the working directory and the cursor back to their normal state.
void refuseMissingTable()
{
    vcl::ShowMessage(QStringLiteral("Não contêm tabela de indicadores"));
    win::SetCurrentDir(DataDir);
    vcl::Screen->SetCursor(vcl::crDefault);
}

IndicatorCell cellAt(const f1book::TF1Book* sheet, int r, int c)
{
    switch (sheet->TypeRC(r, c)) {
    case f1book::CellType::Empty: return {};
    case f1book::CellType::Number:
    // A formula with a numeric result counts as a plain number, so it can be aggregated like a
    // typed value. Whatever is neither empty nor numeric becomes a label carrying the cell's text.
    case f1book::CellType::FormulaNumber: return {IndicatorCell::Number, QString(), sheet->NumberRC(r, c)};
    default: return {IndicatorCell::Label, sheet->TextRC(r, c), 0};
    }
}

// Column 1 from the first item row down to its first empty cell.
QStringList itemRowCodes(const f1book::TF1Book* sheet)
{
    QStringList codes;
    for (int r = kIndicatorFirstItemRow; r <= sheet->LastRow(); ++r) {
        // Trimming makes a cell of blanks end the list, and it matches the trimming of the table's
        // codes in readVariableRecords, so padding cannot make equal codes differ.
        const QString code = sheet->TextRC(r, 1).trimmed();
        if (code.isEmpty()) break;
        codes << code;
    }
    return codes;
}

// Parallel lists: codes[n] and values[n] come from the same record, and both are filled in the
// same pass.
struct VariableRecords {
    QStringList codes;
    std::vector<double> values;
};

// The code (field 0) and the variable's field of every record, in table
// order; nothing when the table cannot be read or has no such field.
std::optional<VariableRecords> readVariableRecords(const QString& folder, int field)
{
    bde::TTable table;
    table.setDatabaseName(folder);
    table.setTableName(BaseDbfName);
    VariableRecords out;
    try {
        table.Open();
        // The index comes from a dictionary line number, so the table at hand may have fewer
        // fields than it asks for; this is tested before a record is read.
        if (field < 0 || field >= table.FieldCount()) {
            vcl::ShowMessage(QStringLiteral("Campo da variável não encontrado na tabela ") + BaseDbfName);
            return std::nullopt;
        }
        out.codes.reserve(table.RecordCount());
        // A negative count is raised to 0 first, because converted to size_t it would turn into an
        // enormous request.
        out.values.reserve(size_t(std::max(0, table.RecordCount())));
        for (table.First(); !table.Eof(); table.Next()) {
            out.codes << table.Fields[0].AsString().trimmed();
            out.values.push_back(table.Fields[field].AsFloat());
        }
    } catch (const std::exception& e) {
        vcl::ShowMessage(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    return out;
}

} // namespace

Tfind::Tfind(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("find");
    // Its frame neither moves nor resizes it.
    vcl::SetClientAreaHitTest(this, true);
    SetCaption(QStringLiteral("Virdantex"));
    SetClientSize(800, 560);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 800, kToolbarHeight);
    Panel1->SetAlign(vcl::alTop);
    int left = 6;
    for (const ToolbarEntry& e : kToolbar) {
        // The hints contain accented letters and are decoded as UTF-8, while the names are plain
        // ASCII, for which Latin-1 gives the same result.
        this->*e.button = PictureButton(this, QString::fromLatin1(e.name), QString::fromUtf8(e.hint), e.icon,
                                        left, 8, Panel1);
        left += kButtonStep;
    }
    // Being the last entry of kToolbar, this button leaves no gap in the strip when hidden.
    SpeedButton2->SetVisible(false);
    SpeedButton12 = makeSpeedButton(this, Panel1, QStringLiteral("SpeedButton12"), 800 - 27, 8,
                                    QStringLiteral("Fecha Janela"));
    SpeedButton12->SetCaption(QStringLiteral("X"));
    Label1 = makeLabel(this, this, QStringLiteral("Label1"),
                       QStringLiteral("Cada indicador é calculado para todos os ítens geográficos"), 6,
                       kToolbarHeight + 2);
    Label7 = makeLabel(this, this, QStringLiteral("Label7"), QStringLiteral("Variáveis selecionadas "), 420,
                       kToolbarHeight + 2);
    // The first three slots stack on the left at x = 6 and the rest at x = 420, 18 pixels apart.
    // For k = 4 the column is 420, top is 41 + 2 + 18 = 61 and y is 79; the button is
    // SpeedButton17 and shows V5.
    for (int k = 0; k < kIndicatorMaxVariables; ++k) {
        const int top = kToolbarHeight + 2 + (k % 3) * 18;
        const int x = k < 3 ? 6 : 420;
        const int y = top + 18;
        SlotButtons[size_t(k)] = makeSpeedButton(this, this, QStringLiteral("SpeedButton%1").arg(13 + k), x,
                                                 y, QStringLiteral("Lista de variável(eis) - %1").arg(k + 1));
        SlotButtons[size_t(k)]->SetBounds(x, y, 22, 16);
        SlotButtons[size_t(k)]->SetCaption(QStringLiteral("V%1").arg(k + 1));
        SlotButtons[size_t(k)]->SetVisible(false);
        // k is captured by value, so each button keeps its own slot number, and the list is looked
        // up at the click rather than while the form is being built.
        SlotButtons[size_t(k)]->OnClick = [k](vcl::TObject*) { AggregatedList(k + 1)->Show(); };
        SlotCaptions[size_t(k)] = makeLabel(this, this, QStringLiteral("Label%1").arg(2 + k),
                                            QStringLiteral("Variável %1:").arg(k + 1), x + 26, y + 1);
        SlotCaptions[size_t(k)]->SetVisible(false);
        SlotLabels[size_t(k)] =
            makeLabel(this, this, QStringLiteral("Label%1").arg(8 + k), QString(), x + 92, y + 1);
        SlotLabels[size_t(k)]->SetVisible(false);
    }
    // These fields are second names for the labels in SlotLabels, not extra controls; a caption
    // set through either one is the caption FormActivate tests.
    Label8 = SlotLabels[0];
    Label9 = SlotLabels[1];
    Label10 = SlotLabels[2];
    Label11 = SlotLabels[3];
    Label12 = SlotLabels[4];
    const int sheetTop = kToolbarHeight + kSlotStripHeight;
    F1Book1 = new f1book::TF1Book(this);
    F1Book1->Name = QStringLiteral("F1Book1");
    F1Book1->SetParent(this);
    F1Book1->SetBounds(0, sheetTop, 770, 560 - sheetTop);
    // The dialog class is given this sheet for as long as the form lives; the destructor takes it
    // back.
    ColumnChoiceDialog::SetIndicatorSheet(this, F1Book1);
    SpeedButton6 = PictureButton(this, QStringLiteral("SpeedButton6"),
                                 QStringLiteral("Vai para o fim da coluna"), "go-bottom", 772, sheetTop);
    SpeedButton7 = PictureButton(this, QStringLiteral("SpeedButton7"),
                                 QStringLiteral("Vai para o início da coluna"), "go-top", 772, 560 - 27);
    for (vcl::TEdit** e : {&Edit1, &Edit2, &Edit3, &Edit4}) {
        *e = hiddenControl<vcl::TEdit>(this, QStringLiteral("Edit%1").arg(1 + int(e - &Edit1)));
    }
    SaveDialog2 = new vcl::TSaveDialog(this);
    SaveDialog2->Name = QStringLiteral("SaveDialog2");
    OpenDialog1 = new vcl::TOpenDialog(this);
    OpenDialog1->Name = QStringLiteral("OpenDialog1");
    PrintDialog1 = new vcl::TPrintDialog(this);
    PrintDialog1->Name = QStringLiteral("PrintDialog1");

    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton12->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](vcl::TObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](vcl::TObject* s) { SpeedButton5Click(s); };
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
    SpeedButton7->OnClick = [this](vcl::TObject* s) { SpeedButton7Click(s); };
    SpeedButton9->OnClick = [this](vcl::TObject* s) { SpeedButton9Click(s); };
    SpeedButton10->OnClick = [this](vcl::TObject* s) { SpeedButton10Click(s); };
    SpeedButton4->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        SpeedButton4MouseMove(s, sh, x, y);
    };
    WireSheetCommands();
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
    OnHide = [this](vcl::TObject* s) { FormHide(s); };
    OnResize = [this](vcl::TObject* s) { FormResize(s); };
}

// Withdraws the registration made in the constructor, so that the dialog class does not keep
// pointers to a destroyed form and sheet.
Tfind::~Tfind() { ColumnChoiceDialog::SetIndicatorSheet(nullptr, nullptr); }

// Follows the most recent successful load, which is what sets IndicatorColumnBase.
int Tfind::LastItemRow() { return IndicatorColumnBase + kIndicatorFirstItemRow; }

// Aligns the left edges and makes the bottoms meet: with this window at top 0 and 600 high, a form
// 200 high goes to top 400.
void Tfind::DockOnBottom(vcl::TForm* form) const
{
    form->SetLeft(Left());
    form->SetTop(Top() + Height() - form->Height());
}

// Text() reads the active cell, so the cell has to be moved first. The move stays in effect
// afterwards: a caller that asks for several columns leaves the cursor on the last one.
QString Tfind::ResultText(int column)
{
    F1Book1->SetActiveCell(kIndicatorFirstItemRow, column);
    return F1Book1->Text();
}

void Tfind::NoteFirstResult(int column, const QString& text)
{
    Edit1->SetText(QString::number(column));
    Edit2->SetText(text);
}

std::optional<QRect> Tfind::SlotButtonOnScreen(int slot) const
{
    // Slots are numbered from 1 by callers and from 0 in the array.
    return ControlOnScreen(this, SlotButtons[size_t(slot - 1)]);
}

void Tfind::FormCreate(vcl::TObject*)
{
    SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
    FormResize(this);
}

// The order matters: SpeedButton6 is placed from the window's right edge, SpeedButton7 takes its
// left position, and the sheet is then sized from both. With a client height of 560 the lower
// button ends at 558, and as the sheet starts at 41 + 62 = 103 its height becomes 455. The limits
// at sheetTop and 0 keep a very small window from producing negative sizes.
void Tfind::FormResize(vcl::TObject*)
{
    const int sheetTop = kToolbarHeight + kSlotStripHeight;
    SpeedButton12->SetLeft(Panel1->Width() - SpeedButton12->Width() - 2);
    SpeedButton6->SetLeft(ClientWidth() - SpeedButton6->Width() - 2);
    SpeedButton7->SetLeft(SpeedButton6->Left());
    SpeedButton7->SetTop(std::max(sheetTop, ClientHeight() - SpeedButton7->Height() - 2));
    F1Book1->SetWidth(std::max(0, SpeedButton6->Left() - 5));
    F1Book1->SetHeight(std::max(0, SpeedButton7->Top() + SpeedButton7->Height() - sheetTop));
}

void Tfind::FormActivate(vcl::TObject*)
{
    HideColumnStatisticsOnSheetActivation();
    F1Book1->SetSelection(kIndicatorFirstItemRow, IndicatorColumn + 3, kIndicatorFirstItemRow,
                          IndicatorColumn + 3);
    F1Book1->SetActiveCell(kIndicatorFirstItemRow, IndicatorColumn + 3);
    CentreOnScreen(this);
    FormResize(this);
    for (int k = 0; k < kIndicatorMaxVariables; ++k) {
        // A slot is in use when its label has a caption. An unused slot has its two labels hidden,
        // but its button is left as it was.
        const bool shown = !SlotLabels[size_t(k)]->Caption().isEmpty();
        SlotLabels[size_t(k)]->SetVisible(shown);
        SlotCaptions[size_t(k)]->SetVisible(shown);
        if (shown) SlotButtons[size_t(k)]->SetVisible(true);
    }
    F1Book1->SetViewScale(kViewScale);
}

void Tfind::FormClose(vcl::TObject*, vcl::TCloseAction&) { win::SetCurrentDir(DataDir); }

void Tfind::FormHide(vcl::TObject*)
{
    // The statistics of a column and the dialogs that ask for a column of
    // the sheet: however the sheet leaves the screen, none of them stays.
    HideColumnStatistics();
    HideColumnDialogs();
}

// Loads the variable described at a one-based dictionary line into the column VariableColumn gives
// for the current indicator. Each refusal comes before the first cell is written, so a false
// return leaves the cells as they were; true means that the values, the heading and
// IndicatorColumnBase have been set.
bool Tfind::LoadVariableColumn(const QString& dictionaryLine, vcl::TEdit* loadedTable, vcl::TGauge* progress)
{
    if (BaseDbfName.isEmpty()) return false;
    const std::optional<QString> dictionaryFolder = folderHolding(DictionaryFile);
    if (!dictionaryFolder) {
        refuseMissingTable();
        return false;
    }
    bool lineNumber = false;
    // toInt clears lineNumber when the text is not a whole number; together with the range test on
    // k this protects the k - 1 index further down.
    const int k = dictionaryLine.trimmed().toInt(&lineNumber);
    const std::optional<QList<QByteArray>> dictionary = ReadTextLines(*dictionaryFolder + DictionaryFile);
    if (!dictionary || !lineNumber || k < 1 || k > dictionary->size()) {
        vcl::ShowMessage(QStringLiteral("Variável não encontrada no dicionário ") + DictionaryFile);
        win::SetCurrentDir(DataDir);
        return false;
    }
    // The flag taken from the dictionary line is used twice: StoredValueCell receives it with each
    // value, and it chooses between the whole-number and the decimal format.
    const bool storedAsIs = StoredAsIs(QString::fromLatin1((*dictionary)[k - 1]));
    const std::optional<QString> tableFolder = folderHolding(SourceNoteFile);
    if (!tableFolder) {
        refuseMissingTable();
        return false;
    }
    loadedTable->SetText(BaseDbfName);
    vcl::Screen->SetCursor(vcl::crHourGlass);
    const std::optional<VariableRecords> records = readVariableRecords(*tableFolder, k + 8);
    vcl::Screen->SetCursor(vcl::crDefault);
    if (!records) return false;
    // The progress of the load, one step per record.
    vcl::TGauge* gauge = progress;
    gauge->SetVisible(true);
    // The maximum stays at 1 or more, so an empty table does not give the gauge a range of zero.
    gauge->SetMaxValue(std::max(1, int(records->codes.size())));
    gauge->SetProgress(0);
    const auto hideGauge = [gauge] {
        gauge->SetMaxValue(1);
        gauge->SetVisible(false);
    };
    // The loop below writes by position, record n into row kIndicatorFirstItemRow + n, without
    // looking up any code. The two code lists therefore have to be compared before that.
    if (const std::optional<QString> refusal = RecordRowsRefusal(records->codes, itemRowCodes(F1Book1))) {
        // The gauge goes away first because the message box waits for the user.
        hideGauge();
        vcl::ShowMessage(*refusal);
        return false;
    }
    const int col = VariableColumn(IndicatorColumn);
    const QStringList special = Form1->ListBox8->Items()->toStringList();
    const bool aggregate = AggregateWithPrevious == 1;
    const QString format = storedAsIs ? kWholeNumberFormat : f1book::kPresetDecimalFormat;
    for (int n = 0; n < records->codes.size(); ++n) {
        const int r = kIndicatorFirstItemRow + n;
        const IndicatorCell value = StoredValueCell(records->values[size_t(n)], storedAsIs, special);
        // When aggregating, the cell's present content is read before being overwritten and is
        // combined with the new value. Otherwise an empty cell takes its place, which also means
        // that the number format is set for each numeric value.
        const IndicatorCell current = aggregate ? cellAt(F1Book1, r, col) : IndicatorCell{};
        const IndicatorCell cell = aggregate ? AggregatedCell(current, value) : value;
        F1Book1->SetActiveCell(r, col);
        if (cell.kind == IndicatorCell::Label) {
            F1Book1->SetText(cell.label);
        } else {
            // The column keeps the format of its first variable.
            if (current.kind == IndicatorCell::Empty) F1Book1->SetNumberFormat(format);
            F1Book1->SetNumber(cell.number);
        }
        // With 200 records the gauge is set at n = 0, 64, 128 and 192; the statement after the
        // loop brings it to 200.
        if (n % kGaugeStride == 0) gauge->SetProgress(n);
    }
    gauge->SetProgress(int(records->codes.size()));
    hideGauge();
    F1Book1->SetTextRC(kIndicatorHeadingRow, col, VariableHeading(IndicatorColumn));
    F1Book1->SetColWidth(col, kIndicatorColumnWidth);
    // Kept as the distance from the first item row to the last, not as a count: 10 records give 9,
    // and LastItemRow is then kIndicatorFirstItemRow + 9.
    IndicatorColumnBase = int(records->codes.size()) - 1;
    vcl::ShowMessage(QStringLiteral("Variável incluída na planilha"));
    return true;
}

// Repeats the first item row's cell of the active column down to the last item, then moves on to
// the top of the next column so that the next result can be entered.
void Tfind::SpeedButton5Click(vcl::TObject*)
{
    HideColumnStatistics();
    const int col = F1Book1->Col();
    // FillDown works on the selection and takes its top row as the source, so the selection must
    // start at the first item row.
    F1Book1->SetSelection(kIndicatorFirstItemRow, col, LastItemRow(), col);
    F1Book1->FillDown();
    F1Book1->SetActiveCell(LastItemRow(), col);
    F1Book1->ShowActiveCell();
    // The next indicator column, unless this is the last one.
    if (col < ResultColumn(IndicatorColumn, kIndicatorResultCount)) {
        F1Book1->SetSelection(kIndicatorFirstItemRow, col + 1, kIndicatorFirstItemRow, col + 1);
        F1Book1->SetActiveCell(kIndicatorFirstItemRow, col + 1);
    }
    F1Book1->ShowActiveCell();
}

void Tfind::SpeedButton6Click(vcl::TObject*)
{
    // The column is read before the selection changes, since selecting may move the active cell it
    // is taken from.
    const int col = F1Book1->Col();
    F1Book1->SetSelection(kIndicatorFirstItemRow, col, LastItemRow(), col);
    F1Book1->SetActiveCell(LastItemRow(), col);
    F1Book1->ShowActiveCell();
}

void Tfind::SpeedButton7Click(vcl::TObject*)
{
    const int col = F1Book1->Col();
    F1Book1->SetSelection(kIndicatorFirstItemRow, col, kIndicatorFirstItemRow, col);
    F1Book1->SetActiveCell(kIndicatorFirstItemRow, col);
    F1Book1->ShowActiveCell();
}

void Tfind::HideSlotDisplay()
{
    for (int k = 0; k < kIndicatorMaxVariables; ++k) {
        SlotCaptions[size_t(k)]->SetVisible(false);
        SlotLabels[size_t(k)]->SetVisible(false);
        // Emptying the caption is what keeps the slot hidden: FormActivate shows again any slot
        // whose caption still has text.
        SlotLabels[size_t(k)]->SetCaption(QString());
    }
}

// Clears from the heading row and the first variable column onwards, so the item codes in column 1
// are kept, and leaves the cursor on the first item row of activeColumn.
void Tfind::PrepareDataArea(int activeColumn)
{
    F1Book1->SetShowVScrollBar(1);
    // On a nearly empty sheet the last used row or column can lie before the start of the range;
    // the two maxima keep the range from running backwards.
    const int lastRow = std::max(kIndicatorHeadingRow, F1Book1->LastRow());
    const int lastCol = std::max(kIndicatorFirstVariableColumn, F1Book1->LastCol());
    F1Book1->ClearRange(kIndicatorHeadingRow, kIndicatorFirstVariableColumn, lastRow, lastCol,
                        f1book::ClearAll);
    F1Book1->ClearRange(kIndicatorHeadingRow, kIndicatorFirstVariableColumn, lastRow, lastCol,
                        f1book::ClearAll);
    F1Book1->SetSelection(kIndicatorFirstItemRow, activeColumn, kIndicatorFirstItemRow, activeColumn);
    F1Book1->SetActiveCell(kIndicatorFirstItemRow, activeColumn);
    F1Book1->FormatFixed2();
}

void Tfind::SpeedButton2Click(vcl::TObject*)
{
    HideSlotDisplay();
    ClearIndicatorSlotDisplay();
    fleg->SetEditsReadOnly(true);
    PrepareDataArea(IndicatorColumn + 3);
}

// Closes the windows that depend on this one before closing the form itself. For an ordinary table
// that is all, and the sheet keeps its content; an imported table goes on to the data chooser and
// a full reset.
void Tfind::SpeedButton1Click(vcl::TObject*)
{
    HideAggregatedLists();
    if (Form10->Visible()) Form10->Hide();
    HideIndicatorSearchCount();
    if (fleg->Visible()) fleg->Close();
    Close();
    if (IndicatorImported != 1) return;
    F1Book1->SetSelection(kIndicatorFirstItemRow, 2, kIndicatorFirstItemRow, 2);
    F1Book1->SetActiveCell(kIndicatorFirstItemRow, 2);
    F1Book1->ShowActiveCell();
    CloseIndicatorWindow();
    // This lookup decides whether the rest runs: without the folder there is no base layer to add,
    // and the handler ends before the sheet is cleared and the counters are zeroed.
    const std::optional<QString> tableFolder = folderHolding(SourceNoteFile);
    if (!tableFolder) {
        refuseMissingTable();
        return;
    }
    ShowDataChooser();
    Form7->AddBaseLayer(InFolder(*tableFolder, BaseDbfName));
    F1Book1->SetShowVScrollBar(1);
    F1Book1->ClearRange(kIndicatorHeadingRow, kIndicatorFirstVariableColumn, kLastSheetRow, kLastSheetColumn,
                        f1book::ClearAll);
    VariableFieldNumber = 0; // SearchHitCount
    // From 0, the next activation puts the cursor in column 3 of the first item row.
    IndicatorColumn = 0;
    VariableSource = 0; // PickSource
    MapPainted = 0;
}

void Tfind::SpeedButton4Click(vcl::TObject*)
{
    HideColumnStatistics();
    // An imported table goes to the column choice without a calculation test; otherwise the legend
    // window opens directly, once the current result column is found to be filled.
    const bool imported = IndicatorImported == 1;
    // The column choice sets it anew; it never goes below the first column.
    if (imported) IndicatorColumn = std::max(0, IndicatorColumn - 1);
    const int col = IndicatorColumn + kIndicatorFirstVariableColumn;
    const int lastRow = LastItemRow() > kIndicatorFirstItemRow ? LastItemRow() : kIndicatorFirstItemRow + 1;
    // Text in the first row alone is not enough, as the formula may not have been copied down yet;
    // the far end of the column is tested as well.
    if (!imported &&
        (F1Book1->TextRC(kIndicatorFirstItemRow, col).isEmpty() || F1Book1->TextRC(lastRow, col).isEmpty())) {
        vcl::ShowMessage(QStringLiteral("Calcule indicador"));
        return;
    }
    if (imported) {
        ShowIndicatorColumnChoice();
    } else {
        fleg->Show();
    }
}

void Tfind::SpeedButton4MouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    // The hint is chosen again on each mouse move, because IndicatorImported can change during the
    // life of the form.
    SpeedButton4->SetHint(IndicatorImported == 1
                              ? QStringLiteral("Marca Coluna do Indicador e Escreve Legenda")
                              : QStringLiteral("Escreve Legenda"));
}

void Tfind::SpeedButton10Click(vcl::TObject*)
{
    // Statistics already on screen are removed before the dialog asks for a new choice.
    HideColumnStatistics();
    ShowStatisticsDialog();
}

void Tfind::SpeedButton9Click(vcl::TObject*)
{
    HideColumnStatistics();
    OpenHelpFromAppDir(QStringLiteral("tabind"));
}

} // namespace census
