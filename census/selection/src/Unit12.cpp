/*
 * Lets the user gather single geographic items, builds a table of their values from the painted
 * map's item sheet and marks them on the map. Items move from the name list to the chosen list,
 * and the three builders then share runBuilder, which calls buildTable when a map is painted.
 * Table and Key stop there, while Paint goes on to ask for a layer name and call
 * MarkSelectedUnits. The steps communicate through shared state: MapDrawState tells which list
 * holds the codes and SelectionGridRows how many to read, so both must be set before the marking.
 */
#include "selection/Unit12.h"

#include "selection/SelectionLists.h"
#include "common/FormSupport.h"
#include "common/ItemSheetRules.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ItemSheetWindow.h"
#include "shell/Unit13.h"
#include "selection/Unit48.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"
#include "shell/tabela.h"
#include "variables/VariableWindow.h"
#include "selection/SelectionSteps.h"

#include <bde/table.h>
#include <f1book/files.h>
#include <win/files.h>

#include <algorithm>

namespace census {

Tform12* form12 = nullptr;

namespace {

constexpr int kNameColumnWidth = 200;
constexpr int kItemColumns = 3;

} // namespace

// Column 3 is read both as text and as a number, so the rules applied later can use either form.
// With n zero or negative the loop does not run and the result is empty.
std::vector<ItemRow> ItemTableRows(const f1book::TF1Book* sheet, int n)
{
    std::vector<ItemRow> items;
    items.reserve(size_t(std::max(0, n)));
    for (int r = kSelectionFirstRow; r < kSelectionFirstRow + n; ++r)
        items.push_back(
            {sheet->TextRC(r, 1), sheet->TextRC(r, 2), sheet->TextRC(r, 3), sheet->NumberRC(r, 3)});
    return items;
}

namespace {

// The item table sorted by code, as the sheet's sort leaves it; a table
// already in order is left alone.
void sortItemTable(f1book::TF1Book* sheet, int n)
{
    bool ordered = true;
    // Neighbouring codes are compared as text, so "10" counts as before "9". Equal codes are in
    // order, and the scan ends at the first pair that is not.
    for (int r = kSelectionFirstRow + 1; ordered && r < kSelectionFirstRow + n; ++r)
        ordered = sheet->TextRC(r - 1, 1) <= sheet->TextRC(r, 1);
    if (!ordered)
        sheet->Sort(kSelectionFirstRow, 1, kSelectionFirstRow + n - 1, kItemColumns, true, {1, 1, 1});
    // The cursor goes back to the first item whether or not a sort was needed.
    sheet->SetSelection(kSelectionFirstRow, 1, kSelectionFirstRow, 1);
    sheet->SetActiveCell(kSelectionFirstRow, 1);
}

} // namespace

void WriteSelectionTable(f1book::TF1Book* sheet, const SelectionTable& t, int sourceRow)
{
    // Lives until the function returns, so it spans the clearing and the writes below.
    const f1book::Book::ChangeBurst burst(*sheet);
    sheet->SetShowVScrollBar(1);
    sheet->ClearAll();
    const int lines = Form1->Memo2->Lines()->Count();
    // The sheet must reach the end of the source lines as well as the total under the rows,
    // whichever is lower down. With sourceRow 30 and 4 lines the first term is 34; 40 rows would
    // ask for kSelectionFirstRow + 42 and win.
    const int needed = std::max(sourceRow + lines, kSelectionFirstRow + int(t.rows.size()) + 2);
    if (sheet->MaxRow() < needed) sheet->SetMaxRow(needed);
    int r = kSelectionFirstRow;
    for (const SelectionRow& row : t.rows) {
        sheet->SetTextRC(r, 1, row.code);
        sheet->SetTextRC(r, 2, row.name);
        // Text values stay text, so they are not forced into a number.
        if (row.value.isText)
            sheet->SetTextRC(r, 3, row.value.text);
        else
            sheet->SetNumberRC(r, 3, row.value.number);
        ++r;
    }
    if (t.hasTotal) {
        const int total = SelectionTotalRow(int(t.rows.size()));
        sheet->SetTextRC(total, 1, QStringLiteral("Total"));
        sheet->SetNumberRC(total, 3, t.sum);
    }
    // The lines of Memo2 go into column 1 from sourceRow on. They are written last, so the caller
    // has to choose a row below the table and its total.
    for (int i = 0; i < lines; ++i) sheet->SetTextRC(sourceRow + i, 1, Form1->Memo2->Lines()->Strings(i));
}

Tform12::Tform12(vcl::TComponent* AOwner)
    : TSelectionWindow(AOwner, QStringLiteral("form12"), QStringLiteral("Seleção de ítens geográficos"),
                       QStringLiteral("  Digite ou selecione o nome do ítem geográfico :"))
{
    Edit18->OnChange = [this](vcl::TObject* s) { Edit18Change(s); };
    StringGrid6->SetColWidths(0, kNameColumnWidth);
    StringGrid6->OnDblClick = [this](vcl::TObject* s) { StringGrid6DblClick(s); };
    // A double click on a chosen item removes it, just as Button3 does.
    StringGrid7->OnDblClick = [this](vcl::TObject* s) { Button3Click(s); };
    Button1->OnClick = [this](vcl::TObject* s) { StringGrid6DblClick(s); };
    Button3->OnClick = [this](vcl::TObject* s) { Button3Click(s); };
    auto button = [this](const char* name, const char* hint, const char* icon, int left) {
        return MakeWindowButton(this, name, hint, icon, left);
    };
    SpeedButton2 = button("SpeedButton2", "Retorna à Tela Anterior", "go-previous", 8);
    SpeedButton1 = button("SpeedButton1", "Pinta Cartograma ", "applications-graphics", 36);
    SpeedButton4 =
        button("SpeedButton4", "Grava tabela dos ítens geográficos selecionados", "document-save", 64);
    SpeedButton6 = button("SpeedButton6", "Ajuda", "help-browser", 92);
    SpeedButton3 = button("SpeedButton3", "", nullptr, 0);
    SpeedButton5 = button("SpeedButton5", "", nullptr, 0);
    // These two stay hidden but keep their handlers, which run the Table and Key builders when
    // called from code.
    SpeedButton3->SetVisible(false);
    SpeedButton5->SetVisible(false);
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject*) { Close(); };
    SpeedButton3->OnClick = [this](vcl::TObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](vcl::TObject* s) { SpeedButton5Click(s); };
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
    Button1->Default = true;
    SpeedButton2->Cancel = true;
    F1Book1 = hiddenControl<f1book::TF1Book>(this, QStringLiteral("F1Book1"));
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
    SaveDialog1 = new vcl::TSaveDialog(this);
    SaveDialog1->Name = QStringLiteral("SaveDialog1");
    OpenDialog1 = new vcl::TOpenDialog(this);
    OpenDialog1->Name = QStringLiteral("OpenDialog1");
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
}

void Tform12::FormCreate(vcl::TObject*)
{
    SelectedItemCount = 0;
    CentreOnScreen(this);
}

void Tform12::LoadNameList()
{
    // The chosen codes belong to the table loaded before, so they go together with the names. If
    // the new table cannot be opened, both lists stay empty with one row.
    StringGrid7->ClearCells();
    StringGrid7->SetRowCount(1);
    StringGrid6->ClearCells();
    StringGrid6->SetRowCount(1);
    bde::TTable table;
    if (!OpenAppTable(table, NameListTable(), QStringLiteral("codNOME"))) return;
    const bool byDataSet = NamesItemsByDataSet(GeoFileName);
    const int fields = table.FieldCount();
    StringGrid6->SetRowCount(std::max(1, table.RecordCount()));
    int row = 0;
    for (table.First(); !table.Eof(); table.Next(), ++row) {
        EnsureGridRow(StringGrid6, row);
        const QString name = fields > 1 ? table.Fields[1].AsString().trimmed() : QString();
        const QString second = fields > 2 ? table.Fields[2].AsString().trimmed() : QString();
        // The part after the hyphen is the shared ItemNamePrefix when the level is named by its
        // data set, otherwise the record's own third field.
        StringGrid6->SetCell(0, row, name + QStringLiteral("-") + (byDataSet ? ItemNamePrefix : second));
        StringGrid6->SetCell(1, row, table.Fields[0].AsString().trimmed());
    }
    // Cuts the grid to the records really read, since RecordCount was used as a first estimate.
    // One row is kept even for an empty table.
    StringGrid6->SetRowCount(std::max(1, row));
    table.Close();
}

void Tform12::Edit18Change(vcl::TObject*) { SelectRowStartingWith(StringGrid6, Edit18->Text()); }

void Tform12::StringGrid6DblClick(vcl::TObject*)
{
    // Other code can clear the list without touching the count, so an empty first row means
    // starting again from zero.
    if (SelectedItemCount < 0 || StringGrid7->Cell(0, 0).isEmpty()) SelectedItemCount = 0;
    const int row = StringGrid6->Row();
    const QString text = StringGrid6->Cell(0, row);
    const QString code = StringGrid6->Cell(1, row);
    if (text.isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de ítem geográfico"));
        return;
    }
    // Duplicates are found by code, not by text, so two places with the same name can both be
    // chosen.
    for (int r = 0; r < SelectedItemCount && r < StringGrid7->RowCount(); ++r)
        if (StringGrid7->Cell(1, r) == code) {
            vcl::ShowMessage(QStringLiteral("Ítem selecionado já selecionada"));
            return;
        }
    // Asks for one row more than the new item needs, which leaves a blank row at the end. With 3
    // items chosen the grid gets at least 5 rows: the new item goes into row 3 and row 4 stays
    // blank.
    EnsureGridRow(StringGrid7, SelectedItemCount + 1);
    StringGrid7->SetCell(0, SelectedItemCount, text);
    StringGrid7->SetCell(1, SelectedItemCount, code);
    ++SelectedItemCount;
    ReadyForNextName();
}

void Tform12::Button3Click(vcl::TObject*)
{
    const int row = StringGrid7->Row();
    if (StringGrid7->Cell(0, row).isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de ítem geográfico"));
        return;
    }
    EmptyGridRow(StringGrid7, row);
    --SelectedItemCount;
    // The rows below move up by one.
    int r = row;
    for (; r + 1 < StringGrid7->RowCount() && !StringGrid7->Cell(0, r + 1).isEmpty(); ++r) {
        StringGrid7->SetCell(0, r, StringGrid7->Cell(0, r + 1));
        StringGrid7->SetCell(1, r, StringGrid7->Cell(1, r + 1));
    }
    // The last row moved up still has its old copy below, which is blanked here. Removing row 1 of
    // A, B, C, D puts C in row 1 and D in row 2, then empties row 3. For the last item the loop
    // does not run and the same row is simply blanked again.
    EmptyGridRow(StringGrid7, r);
}

void Tform12::FormActivate(vcl::TObject*)
{
    StringGrid6->SetRow(0);
    StringGrid6->SetTopRow(0);
    Edit18->SetText(QString());
    if (Edit18->CanFocus()) Edit18->SetFocus();
    // The count follows the list (rows read back from a file carry their
    // code in both columns and stay).
    SelectedItemCount = FilledGridRows(StringGrid7);
    StringGrid7->SetTopRow(0);
}

void Tform12::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    // However the window is closed, the toolbar goes back to the identify tool.
    ToolbarNamedButton(QStringLiteral("IdentifyBtn"))->SetDown(true);
    vcl::Screen->SetCursor(vcl::crDefault);
}

void Tform12::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    // Either hint window may not exist yet, hence the tests.
    if (Form58) Form58->Hide();
    if (Form60) Form60->Hide();
    if (MapPainted == 1) RestoreHintGridRow();
}

void Tform12::SpeedButton6Click(vcl::TObject*) { OpenHelpFromAppDir(QStringLiteral("selgeo")); }

void Tform12::SpeedButton1Click(vcl::TObject* Sender) { runBuilder(SelectionBuilder::Paint, Sender); }
void Tform12::SpeedButton3Click(vcl::TObject* Sender) { runBuilder(SelectionBuilder::Table, Sender); }
void Tform12::SpeedButton5Click(vcl::TObject* Sender) { runBuilder(SelectionBuilder::Key, Sender); }

// The prefix is kept in the object because runBuilder passes on just the kind of builder. A later
// SpeedButton5Click therefore uses the last prefix given here.
void Tform12::SelectByKey(const QString& prefix, vcl::TObject* Sender)
{
    keyPrefix_ = prefix;
    runBuilder(SelectionBuilder::Key, Sender);
}

// Puts the chosen items in order of their codes, compared as text like the item table. Code and
// text travel as a pair, so a name stays with its code, and the smaller of count and grid size
// keeps the reads inside the grid.
void Tform12::sortSelectedList()
{
    const int n = std::min(SelectedItemCount, StringGrid7->RowCount());
    std::vector<std::pair<QString, QString>> rows; // code, text
    rows.reserve(size_t(std::max(0, n)));
    for (int r = 0; r < n; ++r) rows.emplace_back(StringGrid7->Cell(1, r), StringGrid7->Cell(0, r));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int r = 0; r < n; ++r) {
        StringGrid7->SetCell(1, r, rows[size_t(r)].first);
        StringGrid7->SetCell(0, r, rows[size_t(r)].second);
    }
}

int Tform12::buildTable(SelectionBuilder builder)
{
    if (toolbarButton(ToolbarButton::MunicipalTable)->Enabled()) {
        Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(true);
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
    }
    // The count is held as text; text that is not a number gives 0, which skips the sort and
    // yields no item rows.
    const int n = PaintedRowCount.toInt();
    f1book::TF1Book* items = Form4->F1Book1;
    // Sorting comes before the rows are read, so the copy taken below is already in code order.
    if (n > 0) sortItemTable(items, n);
    SelectionValueRules rules;
    rules.builder = builder;
    rules.variableDecimals = VariableDecimals;
    rules.categorized = VariableTypeFlag == QLatin1String("c");
    rules.specialLines = Form1->ListBox8->Items()->toStringList();
    const std::vector<ItemRow> rows = ItemTableRows(items, n);
    SelectionTable t;
    // The key builder takes its rows from the prefix and ignores the chosen list; the other two
    // look up the chosen codes.
    if (builder == SelectionBuilder::Key) {
        t = SelectionByKey(rows, keyPrefix_, SelectionKeyLength, rules);
        SelectionActive = 1;
    } else {
        sortSelectedList();
        const int count = std::min(SelectedItemCount, StringGrid7->RowCount());
        QStringList codes;
        for (int r = 0; r < count; ++r) codes << StringGrid7->Cell(1, r);
        t = SelectionByCodes(rows, codes, rules);
    }
    // Painting leaves the codes that reached the table in column 1 of StringGrid1, where the
    // marking step can read them. The extra row keeps the grid from having no rows when nothing
    // was found.
    if (builder == SelectionBuilder::Paint) {
        StringGrid1->ClearCells();
        StringGrid1->SetRowCount(int(t.rows.size()) + 1);
        for (int r = 0; r < int(t.rows.size()); ++r) StringGrid1->SetCell(1, r, t.rows[size_t(r)].code);
    }
    WriteSelectionTable(Form13->F1Book1, t, SelectionSourceRow(int(t.rows.size())));
    return int(t.rows.size());
}

// An empty name is asked for once more. The second answer is not tested, so callers cannot count
// on a name being there.
void Tform12::askLayerName()
{
    Form48->Edit1->SetText(QString());
    Form48->ShowModal();
    if (!Form48->Edit1->Text().isEmpty()) return;
    vcl::ShowMessage(QStringLiteral("Nomeie a camada"));
    Form48->ShowModal();
}

void Tform12::runBuilder(SelectionBuilder builder, vcl::TObject*)
{
    // Paint and Table need at least one chosen item; Key works from its prefix and goes on with an
    // empty list.
    if (builder != SelectionBuilder::Key && StringGrid7->Cell(1, 0).isEmpty()) return;
    if (Visible()) Close();
    Form7->Show();
    // Set after Close, because FormClose puts the default cursor back.
    vcl::Screen->SetCursor(vcl::crHourGlass);
    // In state 3 the counts come from the stored selection instead of the chosen list, and Table
    // has a stored count of its own.
    if (MapDrawState == 3)
        SelectedItemCount = builder == SelectionBuilder::Table ? SavedSelectionCount : SelectionListCount;
    // Must be cleared before the marking, which would otherwise set its row count to zero.
    SelectionTotalsDone = 0;
    if (MapDrawState == 3) SelectionRowCount = SelectionListCount;
    int written = 0;
    // Without a painted map there are no values to tabulate: state 1 makes the marking use the
    // chosen items directly. With one, Paint moves to state 2 and the codes come from the table
    // just built.
    if (MapPainted != 1) {
        MapDrawState = 1;
    } else {
        if (builder == SelectionBuilder::Paint) MapDrawState = 2;
        written = buildTable(builder);
    }
    if (builder != SelectionBuilder::Paint) {
        // A selection that came from a key has no chosen items behind it, so its counts are
        // dropped once and the flag is reset.
        if (SelectionFromKey == 1) {
            SelectedItemCount = 0;
            SelectionListCount = 0;
            SelectionFromKey = 0;
        }
        SelectionRowCount = SelectedItemCount;
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    SelectionRowCount = SelectedItemCount;
    SelectionActive = 1;
    SelectionPainted = 1;
    askLayerName();
    // MarkSelectedUnits takes the 2 off again: 5 chosen items are stored as 7 and read back as 5
    // rows. In state 1 the chosen items are counted, otherwise the rows written to the table.
    SelectionGridRows = MapDrawState == 1 ? SelectedItemCount + 2 : written + 2;
    MarkSelectedUnits();
}

void Tform12::SpeedButton4Click(vcl::TObject*)
{
    // Old codes are wiped first; otherwise a shorter list would be saved with the tail of a longer
    // one.
    F1Book1->ClearRange(1, 1, std::max(1, F1Book1->LastRow()), 1, f1book::ClearAll);
    // Grid rows count from 0 and sheet rows from 1. The first blank code ends the list.
    for (int k = 0; k < StringGrid7->RowCount(); ++k) {
        const QString code = StringGrid7->Cell(1, k);
        if (code.isEmpty()) break;
        F1Book1->SetTextRC(k + 1, 1, code);
    }
    SaveDialog1->FileName = QStringLiteral("*.XLS");
    SaveDialog1->Filter = QStringLiteral("All files (*.xls)|*.XLS");
    // A file dialog can change the current folder, so DataDir is restored even when the user
    // cancels.
    if (!SaveDialog1->Execute()) {
        win::SetCurrentDir(DataDir);
        return;
    }
    if (SaveSheetAsXls(F1Book1, SaveDialog1->FileName, true).isEmpty()) return;
    if (!win::SetCurrentDir(DataDir))
        vcl::MessageBox(QStringLiteral("Diretório não encontrado"), QString(), vcl::MB_OK);
}

// Hands out pointers to the window's own controls, which stay owned by form12. Without the window
// the result is value-initialised.
SelectionSheetParts SelectionSheet()
{
    if (!form12) return {};
    return {form12,           form12->StringGrid7, form12->StringGrid1, form12->F1Book1,
            form12->ListBox1, form12->SaveDialog1, form12->OpenDialog1};
}

// The item count is not touched here; the next activation recounts the list, and adding an item to
// an empty list restarts at zero.
void ClearSelectionSheet()
{
    form12->StringGrid7->ClearCells();
    form12->StringGrid7->SetTopRow(0);
}

namespace {

// The searches of the selection painter: the first feature whose code is
// the value (codes looked up in the layer's code index).
maplt::Recordset findCode(const std::shared_ptr<maplt::MapLayer>& layer, const QString& code)
{
    if (!layer) return {};
    try {
        return layer->FindValue(QStringLiteral("ID_"), code);
    } catch (const std::exception&) {
        return {}; // a layer without the code field finds nothing
    }
}

} // namespace

// Looks up the selected codes in the base layer and collects the features found in FoundFeatures
// for drawing. One match is enough to keep the selection; with none, the lists, counts and menu
// entries are reset and the user is told that the data do not fit the map. Callers set
// MapDrawState and SelectionGridRows first.
void MarkSelectedUnits()
{
    // The flag is left at 1 by a run that matched nothing, and the old count no longer holds then.
    if (SelectionTotalsDone == 1) SelectionRowCount = 0;
    SelectedUnitCount = SelectionRowCount;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    const SelectionSheetParts sheet = SelectionSheet();
    vcl::TStringGrid* source = MapDrawState == 1 ? sheet.painted : sheet.byLevel;
    auto layer = Form7->MapLT1->Layers.Item(BaseFileName);
    // Emptied first, so that the test after the loop speaks for this run alone.
    FoundFeatures.clear();
    // Takes off the 2 added by the caller; a count below 2 gives no rows instead of a negative
    // number.
    const int rows = std::max(0, SelectionGridRows - 2);
    for (int i = 0; i < rows; ++i) {
        const QString code = source->Cell(1, i);
        sheet.sheet->SetTextRC(i + 1, 1, code);
        SelectionActive = 1;
        const maplt::Recordset found = findCode(layer, code);
        // The search text is recorded whether or not the code was found.
        sheet.searches->Items()->Add(QStringLiteral("ID_ = '") + code + QStringLiteral("'"));
        Form1->Edit1->SetText(QString());
        // When several features share a code, just the first one is kept.
        if (!found.IsEmpty()) FoundFeatures.push_back(found.Item(0));
    }
    if (!FoundFeatures.empty()) {
        Form7->MapLT1->SetExtent(Form7->MapLT1->FullExtent());
        Form7->MapLT1->Refresh();
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    // No code matched the map: the selection is cleared.
    vcl::Screen->SetCursor(vcl::crDefault);
    // The selected-items window's list is there only while that window is.
    vcl::TStringGrid* const itemsList = SelectedItemsList();
    for (int i = 0; i < source->RowCount(); ++i) {
        if (source->Cell(0, i).isEmpty()) continue;
        for (vcl::TStringGrid* g : {itemsList, sheet.painted}) {
            // The test is needed because the registered list may be null.
            if (!g) continue;
            g->SetCell(0, i, QString());
            g->SetCell(1, i, QString());
        }
        sheet.sheet->SetTextRC(i + 1, 1, QString());
    }
    if (itemsList) itemsList->SetTopRow(0);
    sheet.painted->SetTopRow(0);
    SelectedUnitCount = SelectionListCount = SelectionRowCount = 0;
    // State 4 and the flag below record that the selection was dropped.
    MapDrawState = 4;
    SelectionTotalsDone = 1;
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(false);
    Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(false);
    SelectionPainted = 0;
    Form7->Panel15->SetVisible(false);
    Form7->MapLT1->SetExtent(Form7->MapLT1->FullExtent());
    vcl::ShowMessage(QStringLiteral("Arquivo não corresponde a malha digital visualizada"));
}

} // namespace census
